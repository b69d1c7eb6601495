// The calls on levels behave alike for every kind of level and every way of
// reaching one: a level reached through itself (a texture's surface, a
// volume, a render target) or by number through its texture. For each kind
// and call, an injected fault is the call's whole result, changes nothing,
// leaves a handed-out pointer null and is recorded once; the next call runs.
#include "d3d9_test_fixture.h"

#include "com/com_holder.h"

#include <ostream>
#include <string>
#include <tuple>

namespace {

// What the calls reach, made for each test.
struct Subjects {
    ComHolder<IDirect3DTexture9> texture;
    ComHolder<IDirect3DSurface9> level;  // level 0 of `texture`
    ComHolder<IDirect3DVolumeTexture9> volumeTexture;
    ComHolder<IDirect3DVolume9> volume;  // level 0 of `volumeTexture`
    ComHolder<IDirect3DSurface9> renderTarget;
};

// One call on a level; `out` receives what the call hands out, if anything.
using LevelCallFn = HRESULT (*)(Subjects& s, IUnknown** out);

enum class LevelMethod { Lock, Unlock, Describe, HandOut, GetDevice };

// One kind of level: the interface the calls are recorded under and, per
// method, the short name and the call.
struct LevelKind {
    const char* name;
    const char* interfaceName;
    struct Entry {
        const char* method;
        LevelCallFn call;
    } lock, unlock, describe, handOut, getDevice;

    const Entry& For(LevelMethod method) const
    {
        switch (method) {
        case LevelMethod::Lock: return lock;
        case LevelMethod::Unlock: return unlock;
        case LevelMethod::Describe: return describe;
        case LevelMethod::HandOut: return handOut;
        default: return getDevice;
        }
    }
};

template <class T>
T** As(IUnknown** out)
{
    return reinterpret_cast<T**>(out);
}

// Columns: lock, unlock, describe, hand out (the level, or a level's container), GetDevice.
const LevelKind kKinds[] = {
    {"TextureLevel",
     "IDirect3DSurface9",
     {"LockRect",
      [](Subjects& s, IUnknown**) {
          D3DLOCKED_RECT locked;
          return s.level->LockRect(&locked, nullptr, 0);
      }},
     {"UnlockRect", [](Subjects& s, IUnknown**) { return s.level->UnlockRect(); }},
     {"GetDesc",
      [](Subjects& s, IUnknown**) {
          D3DSURFACE_DESC desc;
          return s.level->GetDesc(&desc);
      }},
     {"GetContainer",
      [](Subjects& s, IUnknown** out) {
          return s.level->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(out));
      }},
     {"GetDevice", [](Subjects& s, IUnknown** out) { return s.level->GetDevice(As<IDirect3DDevice9>(out)); }}},
    {"RenderTarget",
     "IDirect3DSurface9",
     {"LockRect",
      [](Subjects& s, IUnknown**) {
          D3DLOCKED_RECT locked;
          return s.renderTarget->LockRect(&locked, nullptr, 0);
      }},
     {"UnlockRect", [](Subjects& s, IUnknown**) { return s.renderTarget->UnlockRect(); }},
     {"GetDesc",
      [](Subjects& s, IUnknown**) {
          D3DSURFACE_DESC desc;
          return s.renderTarget->GetDesc(&desc);
      }},
     {"GetContainer",
      [](Subjects& s, IUnknown** out) {
          return s.renderTarget->GetContainer(IID_IDirect3DDevice9, reinterpret_cast<void**>(out));
      }},
     {"GetDevice", [](Subjects& s, IUnknown** out) { return s.renderTarget->GetDevice(As<IDirect3DDevice9>(out)); }}},
    {"Texture",
     "IDirect3DTexture9",
     {"LockRect",
      [](Subjects& s, IUnknown**) {
          D3DLOCKED_RECT locked;
          return s.texture->LockRect(0, &locked, nullptr, 0);
      }},
     {"UnlockRect", [](Subjects& s, IUnknown**) { return s.texture->UnlockRect(0); }},
     {"GetLevelDesc",
      [](Subjects& s, IUnknown**) {
          D3DSURFACE_DESC desc;
          return s.texture->GetLevelDesc(0, &desc);
      }},
     {"GetSurfaceLevel",
      [](Subjects& s, IUnknown** out) { return s.texture->GetSurfaceLevel(0, As<IDirect3DSurface9>(out)); }},
     {"GetDevice", [](Subjects& s, IUnknown** out) { return s.texture->GetDevice(As<IDirect3DDevice9>(out)); }}},
    {"VolumeLevel",
     "IDirect3DVolume9",
     {"LockBox",
      [](Subjects& s, IUnknown**) {
          D3DLOCKED_BOX locked;
          return s.volume->LockBox(&locked, nullptr, 0);
      }},
     {"UnlockBox", [](Subjects& s, IUnknown**) { return s.volume->UnlockBox(); }},
     {"GetDesc",
      [](Subjects& s, IUnknown**) {
          D3DVOLUME_DESC desc;
          return s.volume->GetDesc(&desc);
      }},
     {"GetContainer",
      [](Subjects& s, IUnknown** out) {
          return s.volume->GetContainer(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(out));
      }},
     {"GetDevice", [](Subjects& s, IUnknown** out) { return s.volume->GetDevice(As<IDirect3DDevice9>(out)); }}},
    {"VolumeTexture",
     "IDirect3DVolumeTexture9",
     {"LockBox",
      [](Subjects& s, IUnknown**) {
          D3DLOCKED_BOX locked;
          return s.volumeTexture->LockBox(0, &locked, nullptr, 0);
      }},
     {"UnlockBox", [](Subjects& s, IUnknown**) { return s.volumeTexture->UnlockBox(0); }},
     {"GetLevelDesc",
      [](Subjects& s, IUnknown**) {
          D3DVOLUME_DESC desc;
          return s.volumeTexture->GetLevelDesc(0, &desc);
      }},
     {"GetVolumeLevel",
      [](Subjects& s, IUnknown** out) { return s.volumeTexture->GetVolumeLevel(0, As<IDirect3DVolume9>(out)); }},
     {"GetDevice", [](Subjects& s, IUnknown** out) { return s.volumeTexture->GetDevice(As<IDirect3DDevice9>(out)); }}},
};

const LevelMethod kMethods[] = {LevelMethod::Lock, LevelMethod::Unlock, LevelMethod::Describe, LevelMethod::HandOut,
                                LevelMethod::GetDevice};

// A code no level call answers by itself.
constexpr HRESULT kFault = D3DERR_DEVICELOST;

class LevelCallTest : public D3DDeviceTest,
                      public testing::WithParamInterface<std::tuple<const LevelKind*, LevelMethod>> {
protected:
    void SetUp() override
    {
        D3DDeviceTest::SetUp();
        ASSERT_EQ(m_device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, m_s.texture.Receive(), nullptr),
                  D3D_OK);
        ASSERT_EQ(m_s.texture->GetSurfaceLevel(0, m_s.level.Receive()), D3D_OK);
        ASSERT_EQ(m_device->CreateVolumeTexture(4, 4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                m_s.volumeTexture.Receive(), nullptr),
                  D3D_OK);
        ASSERT_EQ(m_s.volumeTexture->GetVolumeLevel(0, m_s.volume.Receive()), D3D_OK);
        ASSERT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                               m_s.renderTarget.Receive(), nullptr),
                  D3D_OK);
    }
    void TearDown() override
    {
        m_s = Subjects();
        D3DDeviceTest::TearDown();
    }

    Subjects m_s;
};

TEST_P(LevelCallTest, InjectedFaultIsTheWholeResultAndIsRecordedOnce)
{
    const LevelKind& kind = *std::get<0>(GetParam());
    const LevelMethod method = std::get<1>(GetParam());
    const LevelKind::Entry& entry = kind.For(method);
    const std::string qualified = std::string(kind.interfaceName) + "::" + entry.method;
    if (method == LevelMethod::Unlock) {
        ASSERT_EQ(kind.lock.call(m_s, nullptr), D3D_OK);
    }

    D3DStandInInjectFault(qualified.c_str(), kFault, 1);
    D3DStandInRecordCalls(true);
    IUnknown* faultedOut = m_device;  // any non-null value
    EXPECT_EQ(entry.call(m_s, &faultedOut), kFault);
    // The fault changed nothing: the same call now runs as it would have (a
    // faulted lock did not lock, a faulted unlock did not unlock).
    ComHolder<IUnknown> out;
    EXPECT_EQ(entry.call(m_s, out.Receive()), D3D_OK);
    D3DStandInRecordCalls(false);

    if (method == LevelMethod::HandOut) {
        EXPECT_EQ(faultedOut, nullptr) << "a fault hands nothing out";
    }
    if (method == LevelMethod::HandOut || method == LevelMethod::GetDevice) {
        EXPECT_TRUE(out) << "handed out";
    }
    const std::vector<D3DStandInCall> calls = D3DStandInCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, qualified);
    EXPECT_EQ(calls[0].result, kFault);
    EXPECT_EQ(calls[1].method, qualified);
    EXPECT_EQ(calls[1].result, D3D_OK);
    if (method == LevelMethod::Lock) {
        EXPECT_EQ(kind.unlock.call(m_s, nullptr), D3D_OK);
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<const LevelKind*, LevelMethod>>& info)
{
    const LevelKind& kind = *std::get<0>(info.param);
    return std::string(kind.name) + "_" + kind.For(std::get<1>(info.param)).method;
}

const LevelKind* KindPointers[] = {&kKinds[0], &kKinds[1], &kKinds[2], &kKinds[3], &kKinds[4]};
static_assert(sizeof(KindPointers) / sizeof(KindPointers[0]) == sizeof(kKinds) / sizeof(kKinds[0]),
              "one pointer per kind");

INSTANTIATE_TEST_SUITE_P(LevelKinds, LevelCallTest,
                         testing::Combine(testing::ValuesIn(KindPointers), testing::ValuesIn(kMethods)), CaseName);

// GetLevelCount cannot fail; both texture kinds answer the chain's length
// and record the call with it.
TEST_F(D3DDeviceTest, LevelCountIsTheChainLengthForEveryTextureKind)
{
    ComHolder<IDirect3DTexture9> texture;
    ASSERT_EQ(m_device->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive(), nullptr),
              D3D_OK);
    ComHolder<IDirect3DVolumeTexture9> volume;
    ASSERT_EQ(m_device->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, volume.Receive(), nullptr),
              D3D_OK);
    D3DStandInInjectFault("IDirect3DTexture9::GetLevelCount", kFault, -1);
    D3DStandInInjectFault("IDirect3DVolumeTexture9::GetLevelCount", kFault, -1);
    D3DStandInRecordCalls(true);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(volume->GetLevelCount(), 4u);
    EXPECT_EQ(D3DStandInCallTexts("GetLevelCount"), (std::vector<std::string>{"GetLevelCount()", "GetLevelCount()"}));
}

}  // namespace
