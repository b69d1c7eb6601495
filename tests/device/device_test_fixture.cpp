#include "device_test_fixture.h"

#include <cstring>

#include "device/debug_mute.h"

void DeviceTest::SetUp()
{
    // State is reset before the device is built, so no switch, fault or cached mute value from an
    // earlier test applies.
    D3DStandInReset();
    StandInRegClear();
    ResetDebugMuteForTesting();
    m_window = StandInCreateWindow(64, 48);
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(64, 48);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &parameters, &m_device),
              D3D_OK);
}

void DeviceTest::TearDown()
{
    // Faults a test injected are cleared first, so the releases below run without them.
    D3DStandInClearFaults();
    if (m_device) {
        // Release returns the remaining reference count. Anything above 0 means the test kept a
        // reference to the device or its resources.
        EXPECT_EQ(m_device->Release(), 0u) << "the test left resources alive";
    }
    if (m_d3d) {
        EXPECT_EQ(m_d3d->Release(), 0u);
    }
    if (m_window) StandInDestroyWindow(m_window);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    D3DStandInReset();
    StandInRegClear();
    ResetDebugMuteForTesting();
}

// Creation failure is reported with EXPECT rather than ASSERT, so the test goes on and the caller
// must check for a null result.
IDirect3DTexture9* DeviceTest::MakeTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr), D3D_OK);
    return texture;
}

IDirect3DSurface9* DeviceTest::Level(IDirect3DTexture9* texture, UINT level)
{
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    return surface;
}

// Assumes 4 bytes per texel. Each row copies only Width * 4 bytes, because the locked Pitch may be
// wider than a row. If the lock fails, a zero-filled vector of the right size is returned along
// with the failure.
std::vector<uint32_t> DeviceTest::ReadLevel32(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    std::vector<uint32_t> texels(size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        ADD_FAILURE() << "level " << level << " cannot be locked";
        return texels;
    }
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(&texels[size_t(y) * desc.Width],
                    static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, desc.Width * 4u);
    }
    texture->UnlockRect(level);
    return texels;
}

void DeviceTest::WriteLevel32(IDirect3DTexture9* texture, UINT level, const std::vector<uint32_t>& texels)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    // ASSERT inside a void helper only returns from the helper, without writing. The calling test
    // keeps running.
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, &texels[size_t(y) * desc.Width],
                    desc.Width * 4u);
    }
    texture->UnlockRect(level);
}

// Clears the `removed` bits before setting `added`. Tests remove D3DPTEXTURECAPS_POW2, for
// example, so they can create 12 x 12 textures.
void DeviceTest::UseTypicalWithCaps(DWORD removed, DWORD added)
{
    D3DStandInProfile profile;
    ASSERT_TRUE(D3DStandInProfileByName("typical", &profile));
    profile.textureCaps = (profile.textureCaps & ~removed) | added;
    D3DStandInSetProfile(profile);
}
