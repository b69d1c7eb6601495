// Device creation, queries, default states, fault injection, the call log,
// reference counting and released objects, and the in-process d3d9.dll.
#include "d3d9_test_fixture.h"

#include <cstring>
#include <string>

namespace {

// --- Creation -------------------------------------------------------------------------

class D3DCreationTest : public ::testing::Test {
protected:
    // Creation tests make their own devices, so this fixture stops at the window and the Direct3D
    // object; the 40×30 window gives the client area the zero-size test expects.
    void SetUp() override
    {
        D3DStandInReset();
        m_window = StandInCreateWindow(40, 30);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override
    {
        // Expecting a count of 0 requires each test to release every device it created, since a
        // device holds a reference to its Direct3D object.
        if (m_d3d) {
            EXPECT_EQ(m_d3d->Release(), 0u);
        }
        StandInDestroyWindow(m_window);
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
        D3DStandInReset();
    }
    // The out pointer is poisoned with 0x1 first so a test can see that a failed creation writes
    // null into it rather than leaving it untouched.
    HRESULT Create(D3DDEVTYPE type, D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device,
                   DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING)
    {
        *device = reinterpret_cast<IDirect3DDevice9*>(0x1);  // must be overwritten
        return m_d3d->CreateDevice(D3DADAPTER_DEFAULT, type, m_window, flags, parameters, device);
    }

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
};

TEST_F(D3DCreationTest, ZeroBackBufferSizeTakesTheClientArea)
{
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(0, 0);
    ComHolder<IDirect3DDevice9> device;
    // Zero back-buffer sizes are replaced by the window's client size and written back into the
    // caller's parameters.
    ASSERT_EQ(Create(D3DDEVTYPE_HAL, &parameters, device.Receive()), D3D_OK);
    EXPECT_EQ(parameters.BackBufferWidth, 40u);
    EXPECT_EQ(parameters.BackBufferHeight, 30u);
    ComHolder<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // Detach so the holder does not release a second time; the 1 left is the device's own count.
    EXPECT_EQ(back.Detach()->Release(), 1u);  // the back buffer counts through its device
    EXPECT_EQ(device.Detach()->Release(), 0u);
}

TEST_F(D3DCreationTest, HalFollowsTheProfileAndRefIsAlwaysThere)
{
    // The nohal profile refuses HAL devices with NOTAVAILABLE while REF devices still succeed, and
    // the REF device reports its type in both its caps and its creation parameters.
    ASSERT_TRUE(D3DStandInUseProfile("nohal"));
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(40, 30);
    ComHolder<IDirect3DDevice9> device;
    EXPECT_EQ(Create(D3DDEVTYPE_HAL, &parameters, device.Receive()), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device.Get(), nullptr);
    ASSERT_EQ(Create(D3DDEVTYPE_REF, &parameters, device.Receive()), D3D_OK);
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    D3DDEVICE_CREATION_PARAMETERS creation;
    ASSERT_EQ(device->GetCreationParameters(&creation), D3D_OK);
    EXPECT_EQ(creation.BehaviorFlags, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    EXPECT_EQ(creation.hFocusWindow, m_window);
    EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(device.Detach()->Release(), 0u);
}

TEST_F(D3DCreationTest, RefusesParametersARealDeviceRefuses)
{
    struct Case {
        const char* name;
        void (*change)(D3DPRESENT_PARAMETERS&);
        DWORD flags;
    };
    // Each case starts from the plug-in's parameters and changes one field, or keeps them and
    // passes other flags; a missing vertex-processing flag is refused as well as software and
    // hardware together.
    const Case cases[] = {
        {"full screen", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; }, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"flip swap", [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = D3DSWAPEFFECT_FLIP; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"multisample", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"depth format", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"back buffer format", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"two back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; },
         D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {"no vertex processing", [](D3DPRESENT_PARAMETERS&) {}, 0},
        {"two vertex processings", [](D3DPRESENT_PARAMETERS&) {},
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING},
    };
    // A fresh copy of the plug-in parameters per case keeps one change from leaking into the next.
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(40, 30);
        c.change(parameters);
        ComHolder<IDirect3DDevice9> device;
        EXPECT_EQ(Create(D3DDEVTYPE_HAL, &parameters, device.Receive(), c.flags), D3DERR_INVALIDCALL) << c.name;
        EXPECT_EQ(device.Get(), nullptr) << c.name;
    }
    ComHolder<IDirect3DDevice9> device;
    // Null presentation parameters are refused too, and the zero device count shows that no
    // refused call left a device behind.
    EXPECT_EQ(Create(D3DDEVTYPE_HAL, nullptr, device.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DStandInLiveObjects().devices, 0);
}

TEST(D3DCreate, OnlySdkVersion32)
{
    D3DStandInReset();
    // Only D3D_SDK_VERSION, which is 32, is accepted here; 31 gives null.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(32));
    ASSERT_NE(d3d.Get(), nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
}

// --- Queries and default states ------------------------------------------------------------

TEST_F(D3DDeviceTest, ReportsDisplayModeAndGivesBackItsDirect3D)
{
    D3DDISPLAYMODE mode;
    ASSERT_EQ(m_device->GetDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Swap chain 1 is refused as invalid, unlike the implicit swap chain 0.
    EXPECT_EQ(m_device->GetDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    ComHolder<IDirect3D9> d3d;
    ASSERT_EQ(m_device->GetDirect3D(d3d.Receive()), D3D_OK);
    EXPECT_EQ(d3d.Get(), m_d3d);
    // The device holds one reference and GetDirect3D added one.
    EXPECT_EQ(d3d.Detach()->Release(), 2u);
}

TEST_F(D3DDeviceTest, StatesStartAtTheirDirect3DDefaults)
{
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // FOGEND is a float kept in a DWORD; 0x3F800000 is the bit pattern of 1.0f.
    const Case renderStates[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_FOGEND, 0x3F800000},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_WRAP0, 0},
    };
    for (const Case& c : renderStates) {
        // The sentinel makes a getter that writes nothing fail the comparison instead of passing
        // by chance.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(m_device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    DWORD value = 0;
    // Return codes of these getters go unchecked; each comparison relies on the getter having
    // written value.
    m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    m_device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
    m_device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    m_device->GetSamplerState(0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    m_device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
    D3DVIEWPORT9 viewport;
    ASSERT_EQ(m_device->GetViewport(&viewport), D3D_OK);
    // The default viewport covers the whole 64×48 back buffer.
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kWidth));
    EXPECT_EQ(viewport.Height, static_cast<DWORD>(kHeight));
}

TEST_F(D3DDeviceTest, KeepsStatesItIsGiven)
{
    ASSERT_EQ(m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFF102030), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(m_device->GetRenderState(D3DRS_FOGCOLOR, &value), D3D_OK);
    EXPECT_EQ(value, 0xFF102030u);
    // Out-of-range indices are refused: render state 300, texture stage 8 and sampler 16.
    EXPECT_EQ(m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetSamplerState(16, D3DSAMP_MINFILTER, 1), D3DERR_INVALIDCALL);
    D3DMATRIX projection{};
    // Setting _34 as well as the diagonal makes the read-back compare more than an identity; the
    // memcmp demands every byte match.
    projection._11 = projection._22 = projection._33 = projection._34 = 1.0f;
    ASSERT_EQ(m_device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    D3DMATRIX read{};
    ASSERT_EQ(m_device->GetTransform(D3DTS_PROJECTION, &read), D3D_OK);
    EXPECT_EQ(std::memcmp(&read, &projection, sizeof(read)), 0);
    // WORLD was never set, so its default identity shows in the corner entries.
    ASSERT_EQ(m_device->GetTransform(D3DTS_WORLD, &read), D3D_OK);
    EXPECT_EQ(read._11, 1.0f);
    EXPECT_EQ(read._44, 1.0f);
}

TEST(D3DDeviceNoDepth, ZEnableStartsFalseAndDepthClearIsRefused)
{
    D3DStandInReset();
    HWND window = StandInCreateWindow(16, 16);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(16, 16);
    parameters.EnableAutoDepthStencil = FALSE;
    ComHolder<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                device.Receive()),
              D3D_OK);
    DWORD value = 1;
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(D3DStandInDepthValues(device.Get()).width, 0);
    EXPECT_EQ(device.Detach()->Release(), 0u);
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
    StandInDestroyWindow(window);
}

TEST_F(D3DDeviceTest, HandsOutItsBuffersAndBindingsWithAReference)
{
    ComHolder<IDirect3DSurface9> target;
    // Render target 0 and back buffer 0 are the same surface; render target 1 is not found and its
    // poisoned out pointer is nulled.
    ASSERT_EQ(m_device->GetRenderTarget(0, target.Receive()), D3D_OK);
    ComHolder<IDirect3DSurface9> back;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Receive()), D3D_OK);
    EXPECT_EQ(target.Get(), back.Get());
    IDirect3DSurface9* none = reinterpret_cast<IDirect3DSurface9*>(0x1);
    EXPECT_EQ(m_device->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    ComHolder<IDirect3DSurface9> depth;
    ASSERT_EQ(m_device->GetDepthStencilSurface(depth.Receive()), D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24X8);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "D24X8 is not lockable";
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "the back buffer is not lockable";
    // Surfaces report the device's count: the fixture's 1 plus three fetched surfaces is 4, so the
    // three releases drop it to 3, 2 and 1.
    EXPECT_EQ(depth.Detach()->Release(), 3u);
    EXPECT_EQ(back.Detach()->Release(), 2u);
    EXPECT_EQ(target.Detach()->Release(), 1u);

    // The caller holds the new texture once; binding it adds a second reference.
    ComHolder<IDirect3DTexture9> texture = MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_EQ(m_device->SetTexture(0, texture.Get()), D3D_OK);
    ComHolder<IDirect3DBaseTexture9> bound;
    ASSERT_EQ(m_device->GetTexture(0, bound.Receive()), D3D_OK);
    EXPECT_EQ(bound.Get(), static_cast<IDirect3DBaseTexture9*>(texture.Get()));
    // Caller and binding hold the texture, so dropping GetTexture's reference leaves 2;
    // QueryInterface below adds and removes one the same way.
    EXPECT_EQ(bound.Detach()->Release(), 2u);
    void* unknown = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture9, &unknown), S_OK);
    EXPECT_EQ(static_cast<IDirect3DTexture9*>(unknown)->Release(), 2u);
    // An interface the texture lacks gives E_NOINTERFACE and nulls the out pointer.
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DSurface9, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    ComHolder<IDirect3DTexture9> sysmem = MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(m_device->SetTexture(0, sysmem.Get()), D3DERR_INVALIDCALL) << "system memory cannot be sampled";
    // Stage 16 is refused as out of range.
    EXPECT_EQ(m_device->SetTexture(16, texture.Get()), D3DERR_INVALIDCALL);
    // Unbinding drops the binding's reference so the caller's release reaches 0.
    ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(texture.Detach()->Release(), 0u);
    EXPECT_EQ(sysmem.Detach()->Release(), 0u);
    // Preset to 1 so a 0 proves GetFVF wrote the default.
    DWORD fvf = 1;
    ASSERT_EQ(m_device->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);
}

// --- Profiles: caps and formats -------------------------------------------------------------

struct ProfileCase {
    const char* name;
    DWORD capsSet;    // bits that must be set
    DWORD capsClear;  // bits that must be clear
    // Expected for both MaxTextureWidth and MaxTextureHeight.
    DWORD maxWidth;
    bool l8Supported;
    bool dxt5Supported;
};

// Each parameter selects a named profile; Reset on both sides keeps the selected profile from
// reaching other tests.
class D3DProfileTest : public ::testing::TestWithParam<ProfileCase> {
protected:
    void SetUp() override { D3DStandInReset(); }
    void TearDown() override { D3DStandInReset(); }
};

TEST_P(D3DProfileTest, CapsAndCheckDeviceFormat)
{
    const ProfileCase& c = GetParam();
    ASSERT_TRUE(D3DStandInUseProfile(c.name));
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_NE(d3d.Get(), nullptr);
    D3DCAPS9 caps;
    // Caps and format checks use the REF device type for every profile, nohal included.
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.TextureCaps & c.capsSet, c.capsSet);
    EXPECT_EQ(caps.TextureCaps & c.capsClear, 0u);
    EXPECT_EQ(caps.MaxTextureWidth, c.maxWidth);
    EXPECT_EQ(caps.MaxTextureHeight, c.maxWidth);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    // Checks a texture format against the X8R8G8B8 display format; usage defaults to none.
    auto check = [&d3d](D3DFORMAT format, DWORD usage = 0) {
        return d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, usage, D3DRTYPE_TEXTURE, format);
    };
    EXPECT_EQ(check(D3DFMT_A8R8G8B8), D3D_OK);
    EXPECT_EQ(check(D3DFMT_L8), c.l8Supported ? D3D_OK : D3DERR_NOTAVAILABLE);
    EXPECT_EQ(check(D3DFMT_DXT5), c.dxt5Supported ? D3D_OK : D3DERR_NOTAVAILABLE);
    // Never texture formats: depth formats without depth usage, index data, unknown codes.
    EXPECT_EQ(check(D3DFMT_D24X8), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(check(D3DFMT_D24X8, D3DUSAGE_DEPTHSTENCIL), D3D_OK);
    EXPECT_EQ(check(D3DFMT_INDEX16), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(check(static_cast<D3DFORMAT>(76)), D3DERR_NOTAVAILABLE);
    // An R5G6B5 adapter format is refused even though A8R8G8B8 passed above with X8R8G8B8.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE)
        << "adapter format other than the display's";
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
}

// Short names for the texture-cap bits in the table below.
const DWORD kMip = D3DPTEXTURECAPS_MIPMAP;
const DWORD kPow2 = D3DPTEXTURECAPS_POW2;
const DWORD kCond = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
const DWORD kSquare = D3DPTEXTURECAPS_SQUAREONLY;

// Rows name a profile and its expected caps, e.g. pow2 must set MIPMAP and POW2 and clear
// NONPOW2CONDITIONAL and SQUAREONLY, while tiny limits textures to 256; the name generator turns
// each row's profile name into its test name.
INSTANTIATE_TEST_SUITE_P(Profiles, D3DProfileTest,
                         ::testing::Values(ProfileCase{"typical", kMip | kPow2 | kCond, kSquare, 4096, true, true},
                                           ProfileCase{"pow2", kMip | kPow2, kCond | kSquare, 4096, true, true},
                                           ProfileCase{"square", kMip | kPow2 | kSquare, kCond, 4096, true, true},
                                           ProfileCase{"fewformats", kMip, 0, 4096, false, false},
                                           ProfileCase{"nomipmap", kPow2, kMip, 4096, true, true},
                                           ProfileCase{"nohal", kMip, 0, 4096, true, true},
                                           ProfileCase{"tiny", kMip, 0, 256, true, true}),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(D3DProfiles, UnknownNameChangesNothingAndCustomListsAreHonoured)
{
    D3DStandInReset();
    // An unknown name returns false and leaves the default typical profile selected.
    EXPECT_FALSE(D3DStandInUseProfile("nonsense"));
    EXPECT_EQ(D3DStandInGetProfile().name, "typical");
    // Seven, as many as the rows of the Profiles instantiation.
    EXPECT_EQ(D3DStandInProfileNames().size(), 7u);
    D3DStandInProfile profile = D3DStandInGetProfile();
    // With allTextureFormats off, the formats list decides: DXT1 is accepted and A8R8G8B8, which
    // every named profile accepts, is refused.
    profile.allTextureFormats = false;
    profile.formats = {D3DFMT_DXT1};
    D3DStandInSetProfile(profile);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
    // Reset again so the custom profile does not outlive this test.
    D3DStandInReset();
}

// --- Fault injection ------------------------------------------------------------------------

TEST_F(D3DDeviceTest, FaultOnceThenNormal)
{
    // Faults are keyed by Interface::Method; without a count the fault hits one call only, so the
    // next Present succeeds.
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3DDeviceTest, FaultForeverUntilCleared)
{
    // A count of -1 keeps the fault until ClearFaults; each failing Lock also nulls the data
    // pointer.
    D3DStandInInjectFault("IDirect3DVertexBuffer9::Lock", E_FAIL, -1);
    ComHolder<IDirect3DVertexBuffer9> buffer;
    // Creation itself is not faulted; only Lock is.
    ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0x1C4, D3DPOOL_DEFAULT, buffer.Receive(), nullptr), D3D_OK);
    for (int i = 0; i < 3; ++i) {
        void* data = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), E_FAIL);
        EXPECT_EQ(data, nullptr);
    }
    D3DStandInClearFaults();
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer.Detach()->Release(), 0u);
}

TEST_F(D3DDeviceTest, PositiveFaultCodesAreReturnedAndTheCallDoesNothing)
{
    // S_FALSE counts as success in COM, yet the faulted call still returns it, makes no texture
    // and nulls the out pointer.
    D3DStandInInjectFault("IDirect3DDevice9::CreateTexture", S_FALSE, 2);
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_FALSE);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 0);
    // A positive code outside the usual set is returned unchanged, and the buffer's release
    // reaching 0 shows the faulted call took no reference.
    D3DStandInInjectFault("IDirect3DDevice9::SetStreamSource", 0x08760001, 1);
    ComHolder<IDirect3DVertexBuffer9> buffer = MakeVertexBuffer(QuadVertices(0, 0, 1, 1, 0));
    EXPECT_EQ(m_device->SetStreamSource(0, buffer.Get(), 0, 32), 0x08760001);
    EXPECT_EQ(buffer.Detach()->Release(), 0u) << "a faulted SetStreamSource must not hold the buffer";
}

// Every method here that hands out an object is faulted once in turn: each must return the
// injected code, null the poisoned out pointer and leave the live totals as they were.
TEST_F(D3DDeviceTest, FaultedCreationsLeaveTheOutPointerNullAndMakeNothing)
{
    ComHolder<IDirect3DTexture9> texture = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    struct Case {
        const char* method;
        HRESULT (*call)(IDirect3DDevice9*, IDirect3DTexture9*, void**);
    };
    const Case cases[] = {
        {"IDirect3DDevice9::CreateTexture",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     reinterpret_cast<IDirect3DTexture9**>(out), nullptr);
         }},
        {"IDirect3DDevice9::CreateVolumeTexture",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->CreateVolumeTexture(8, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           reinterpret_cast<IDirect3DVolumeTexture9**>(out), nullptr);
         }},
        {"IDirect3DDevice9::CreateVertexBuffer",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->CreateVertexBuffer(64, 0, 0x1C4, D3DPOOL_DEFAULT,
                                          reinterpret_cast<IDirect3DVertexBuffer9**>(out), nullptr);
         }},
        {"IDirect3DDevice9::CreateIndexBuffer",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         reinterpret_cast<IDirect3DIndexBuffer9**>(out), nullptr);
         }},
        {"IDirect3DDevice9::CreateRenderTarget",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE,
                                          reinterpret_cast<IDirect3DSurface9**>(out), nullptr);
         }},
        {"IDirect3DTexture9::GetSurfaceLevel",
         [](IDirect3DDevice9*, IDirect3DTexture9* t, void** out) {
             return t->GetSurfaceLevel(0, reinterpret_cast<IDirect3DSurface9**>(out));
         }},
        {"IDirect3DDevice9::GetDirect3D",
         [](IDirect3DDevice9* d, IDirect3DTexture9*, void** out) {
             return d->GetDirect3D(reinterpret_cast<IDirect3D9**>(out));
         }},
    };
    for (const Case& c : cases) {
        D3DStandInInjectFault(c.method, D3DERR_OUTOFVIDEOMEMORY);
        // Snapshot so the check below sees any object the faulted call made.
        const D3DStandInLiveCounts before = D3DStandInLiveObjects();
        // Poisoned so a faulted call that leaves the pointer alone is caught.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.call(m_device, texture.Get(), &out), D3DERR_OUTOFVIDEOMEMORY) << c.method;
        EXPECT_EQ(out, nullptr) << c.method;
        EXPECT_EQ(D3DStandInLiveObjects().Total(), before.Total()) << c.method;
    }
    EXPECT_EQ(texture.Detach()->Release(), 0u) << "no faulted call took a reference";
}

TEST_F(D3DDeviceTest, CreateDeviceFaultsPerDeviceType)
{
    // A /HAL suffix confines the fault to HAL creation, so REF still succeeds; the bare name later
    // fails a REF creation as well.
    D3DStandInInjectFault("IDirect3D9::CreateDevice/HAL", D3DERR_NOTAVAILABLE, -1);
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(kWidth, kHeight);
    ComHolder<IDirect3DDevice9> device;
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                  device.Receive()),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device.Get(), nullptr);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                  device.Receive()),
              D3D_OK);
    EXPECT_EQ(device.Detach()->Release(), 0u);
    D3DStandInInjectFault("IDirect3D9::CreateDevice", E_OUTOFMEMORY, 1);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                  device.Receive()),
              E_OUTOFMEMORY);
    EXPECT_EQ(device.Get(), nullptr);
}

TEST(D3DFaults, Direct3DCreate9CanFail)
{
    D3DStandInReset();
    // The first creation fails with null and the second succeeds, since the single fault is spent.
    D3DStandInInjectFault("Direct3DCreate9", E_FAIL);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    ASSERT_NE(d3d.Get(), nullptr);
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
}

// --- Call log -------------------------------------------------------------------------------

TEST(D3DCallLog, RecordsCreationWithFlattenedPresentationParameters)
{
    D3DStandInReset();
    HWND window = StandInCreateWindow(32, 16);
    // Recording starts before Direct3DCreate9 so the log holds exactly the creation and
    // CreateDevice.
    D3DStandInRecordCalls(true);
    ComHolder<IDirect3D9> d3d(Direct3DCreate9(D3D_SDK_VERSION));
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(32, 16);
    ComHolder<IDirect3DDevice9> device;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                device.Receive()),
              D3D_OK);
    const std::vector<D3DStandInCall> calls = D3DStandInCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "Direct3DCreate9");
    EXPECT_EQ(calls[0].text, "Direct3DCreate9(32)");
    const D3DStandInCall& create = calls[1];
    EXPECT_EQ(create.method, "IDirect3D9::CreateDevice");
    // The text prints enums and flags as numbers (HAL is 1, software vertex processing 32),
    // pointers as ptr and the null device window as null; the braces hold the presentation
    // parameters field by field, matching want below.
    EXPECT_EQ(create.text, "CreateDevice(0, 1, ptr, 32, {32, 16, 22, 1, 0, 0, 3, null, 1, 1, 77, 0, 0, 0}, ptr)");
    EXPECT_EQ(create.result, D3D_OK);
    // adapter, type, window, flags, present flag, 14 fields, out pointer
    ASSERT_EQ(create.args.size(), 4u + 1u + 14u + 1u);
    // The window is recorded by its pointer value, widened to 64 bits.
    EXPECT_EQ(create.args[2], static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window)));
    EXPECT_EQ(create.args[4], 1u);
    // Slice out the 14 field values that follow the adapter, type, window, flags and present flag.
    const std::vector<uint64_t> fields(create.args.begin() + 5, create.args.begin() + 19);
    const std::vector<uint64_t> want = {32, 16, D3DFMT_X8R8G8B8, 1, 0, 0, D3DSWAPEFFECT_COPY, 0,
                                        1,  1,  D3DFMT_D24X8,    0, 0, 0};
    EXPECT_EQ(fields, want);
    D3DStandInRecordCalls(false);
    EXPECT_EQ(device.Detach()->Release(), 0u);
    EXPECT_EQ(d3d.Detach()->Release(), 0u);
    // Still 2: the two releases after recording stopped were not logged.
    EXPECT_EQ(D3DStandInCalls().size(), 2u) << "nothing is recorded while recording is off";
    StandInDestroyWindow(window);
    D3DStandInReset();
}

TEST_F(D3DDeviceTest, RecordsTextsArgumentsAndResults)
{
    // Only calls from here on are logged; the fixture device was created earlier.
    D3DStandInRecordCalls(true);
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    m_device->SetRenderState(D3DRS_FOGSTART, 0x42BE0000);  // 95.0f
    m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    D3DVIEWPORT9 viewport{1, 2, 30, 40, 0.0f, 1.0f};
    m_device->SetViewport(&viewport);
    const RECT source{0, 0, 30, 40};
    m_device->Present(&source, nullptr, nullptr, nullptr);
    m_device->EndScene();  // refused: not in a scene
    m_device->AddRef();
    m_device->Release();
    // 1119748096 is 0x42BE0000 in decimal: texts print DWORDs in decimal and floats such as
    // Clear's z as plain numbers.
    const std::vector<std::string> want = {
        "SetRenderState(7, 1)",
        "SetRenderState(36, 1119748096)",
        "Clear(0, null, 2, 0, 1, 0)",
        "SetViewport({1, 2, 30, 40, 0, 1})",
        "Present({0, 0, 30, 40}, null, null, null)",
        "EndScene()",
        "AddRef()",
        "Release()",
    };
    EXPECT_EQ(D3DStandInCallTexts(), want);
    const std::vector<D3DStandInCall> calls = D3DStandInCalls();
    ASSERT_EQ(calls.size(), want.size());
    // Clear's arguments: count 0, null rects as 0, flags 2, colour 0, z as the bit pattern of
    // 1.0f, stencil 0.
    EXPECT_EQ(calls[2].args, (std::vector<uint64_t>{0, 0, 2, 0, 0x3F800000, 0}));
    // A leading 1 marks the viewport pointer as present, then X, Y, Width, Height, MinZ 0 and MaxZ
    // as the bits of 1.0f.
    EXPECT_EQ(calls[3].args, (std::vector<uint64_t>{1, 1, 2, 30, 40, 0, 0x3F800000}));
    // EndScene is refused outside a scene yet still logged with its result.
    EXPECT_EQ(calls[5].result, D3DERR_INVALIDCALL);
    EXPECT_EQ(calls[6].result, 2);  // AddRef and Release record the new count
    EXPECT_EQ(calls[7].result, 1);
    // Filtering accepts a bare method name or an Interface::Method name.
    EXPECT_EQ(D3DStandInCallTexts("SetRenderState"),
              (std::vector<std::string>{"SetRenderState(7, 1)", "SetRenderState(36, 1119748096)"}));
    EXPECT_EQ(D3DStandInCallTexts("IDirect3DDevice9::Present"),
              (std::vector<std::string>{"Present({0, 0, 30, 40}, null, null, null)"}));
    D3DStandInClearCalls();
    EXPECT_TRUE(D3DStandInCalls().empty());
}

// --- Reference counts and released objects ----------------------------------------------------

TEST_F(D3DDeviceTest, ResourcesHoldTheDeviceAndBindingsHoldResources)
{
    ComHolder<IDirect3DTexture9> texture = MakeTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_EQ(m_device->SetTexture(0, texture.Get()), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);  // the caller, the binding, this AddRef
    EXPECT_EQ(texture->Release(), 2u);
    ComHolder<IDirect3DSurface9> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.Receive()), D3D_OK);
    EXPECT_EQ(level.Detach()->Release(), 2u) << "a level counts through its texture";
    ComHolder<IDirect3DDevice9> owner;
    ASSERT_EQ(texture->GetDevice(owner.Receive()), D3D_OK);
    EXPECT_EQ(owner.Get(), m_device);
    // The caller, the texture and GetDevice hold the device.
    EXPECT_EQ(owner.Detach()->Release(), 2u);
    EXPECT_EQ(texture.Detach()->Release(), 1u) << "still bound";
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1);
    // Unbinding drops the last reference, so the texture is destroyed.
    ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 0);
}

TEST_F(D3DDeviceTest, LiveCountsFollowCreationAndRelease)
{
    // Levels 0 asks for a full mip chain; the chain still counts as one texture.
    ComHolder<IDirect3DTexture9> texture = MakeTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    ComHolder<IDirect3DVertexBuffer9> vertices = MakeVertexBuffer(QuadVertices(0, 0, 1, 1, 0));
    // Three 16-bit indices, 6 bytes, in a managed buffer.
    ComHolder<IDirect3DIndexBuffer9> indices = MakeIndexBuffer({0, 1, 2});
    ComHolder<IDirect3DSurface9> target;
    ASSERT_EQ(
        m_device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, target.Receive(), nullptr),
        D3D_OK);
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.direct3d, 1);
    EXPECT_EQ(live.devices, 1);
    EXPECT_EQ(live.textures, 1);
    EXPECT_EQ(live.surfaces, 1) << "texture levels are not stand-alone surfaces";
    EXPECT_EQ(live.vertexBuffers, 1);
    EXPECT_EQ(live.indexBuffers, 1);
    EXPECT_EQ(D3DStandInDescribeLive(), "d3d 1, devices 1, textures 1, surfaces 1, vertex buffers 1, index buffers 1");
    // Releasing the device first leaves it alive until its resources go.
    EXPECT_EQ(m_device->Release(), 4u);
    IDirect3DDevice9* device = m_device;
    // Nulled so TearDown does not release the device again.
    m_device = nullptr;
    // 1 remains because the still-living device holds the Direct3D object.
    EXPECT_EQ(m_d3d->Release(), 1u);
    m_d3d = nullptr;
    EXPECT_EQ(texture.Detach()->Release(), 0u);
    EXPECT_EQ(vertices.Detach()->Release(), 0u);
    EXPECT_EQ(indices.Detach()->Release(), 0u);
    // The render target is the last holder keeping the device alive.
    EXPECT_EQ(D3DStandInLiveObjects().devices, 1);
    EXPECT_EQ(target.Detach()->Release(), 0u);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    (void)device;
}

using D3DReleasedDeathTest = D3DDeviceTest;

// Names ending in DeathTest run before other tests under gtest; each EXPECT_DEATH runs its call in
// a child process that must abort with a message naming the released interface and method.
TEST_F(D3DReleasedDeathTest, CallsOnReleasedObjectsDieLoudly)
{
    // Two levels so level 1 exists; Detach leaves the sole reference in the raw pointer.
    IDirect3DTexture9* texture = MakeTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED).Detach();
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    // The level's reference counts through the texture, so releasing it first lets the texture's
    // release reach 0.
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_DEATH(texture->GetLevelCount(), "released IDirect3DTexture9 used: GetLevelCount");
    EXPECT_DEATH(texture->Release(), "released IDirect3DTexture9 used: Release");
    EXPECT_DEATH(level->UnlockRect(), "released IDirect3DSurface9 used: UnlockRect");
    // Passing a released texture to the device dies too, with SetTexture named in the message.
    EXPECT_DEATH(m_device->SetTexture(0, texture), "released IDirect3DTexture9 used: SetTexture");
    IDirect3DVertexBuffer9* buffer = MakeVertexBuffer(QuadVertices(0, 0, 1, 1, 0)).Detach();
    // Vertex buffers die the same way after their last release.
    EXPECT_EQ(buffer->Release(), 0u);
    void* data = nullptr;
    EXPECT_DEATH(buffer->Lock(0, 0, &data, 0), "released IDirect3DVertexBuffer9 used: Lock");
    IDirect3DDevice9* device = m_device;
    IDirect3D9* d3d = m_d3d;
    // ReleaseAll nulls the members, so the saved raw pointers reach the released objects and
    // TearDown releases nothing again.
    ReleaseAll();
    EXPECT_DEATH(device->BeginScene(), "released IDirect3DDevice9 used: BeginScene");
    EXPECT_DEATH(d3d->GetAdapterCount(), "released IDirect3D9 used: GetAdapterCount");
}

// --- The in-process d3d9.dll ----------------------------------------------------------------

TEST_F(D3DDeviceTest, D3d9ModuleExportsDebugSetMute)
{
    HMODULE module = GetModuleHandleA("d3d9.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandleA("D3D9.DLL"), module);
    FARPROC proc = GetProcAddress(module, "DebugSetMute");
    ASSERT_NE(proc, nullptr);
    // Export lookup is exact: a longer name is not found.
    EXPECT_EQ(GetProcAddress(module, "DebugSetMuteX"), nullptr);
    using MuteProc = int(WINAPI*)(int);
    // Casting through a plain void function pointer avoids a direct cast between unrelated
    // function pointer types.
    MuteProc mute = reinterpret_cast<MuteProc>(reinterpret_cast<void (*)()>(proc));
    mute(1);
    mute(0);
    // The record keeps the call count, the last value and every value in order.
    const D3DStandInMuteRecord record = D3DStandInDebugSetMuteRecord();
    EXPECT_EQ(record.calls, 2);
    EXPECT_EQ(record.lastValue, 0);
    EXPECT_EQ(record.values, (std::vector<int>{1, 0}));
    D3DStandInResetDebugSetMute();
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().calls, 0);
}

}  // namespace
