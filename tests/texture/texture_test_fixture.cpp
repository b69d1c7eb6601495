#include "texture_test_fixture.h"

#include "byte_writer.h"

#include <cstring>

#include "pixel/debug_mute.h"

namespace {

// File header and BITMAPINFOHEADER of a bottom-up bitmap.
void BmpHeaders(ByteWriter& out, uint32_t width, uint32_t height, uint32_t bitCount, uint32_t paletteBytes,
                uint32_t pixelBytes)
{
    const uint32_t offset = 14 + 40 + paletteBytes;
    out.U8('B').U8('M').U32(offset + pixelBytes).U32(0).U32(offset);
    out.U32(40).U32(width).U32(height).U16(1).U16(bitCount).U32(0).U32(pixelBytes).U32(2835).U32(2835);
    out.U32(bitCount == 8 ? 256 : 0).U32(0);
}

}  // namespace

void TextureDeviceTest::SetUp()
{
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

void TextureDeviceTest::TearDown()
{
    D3DStandInClearFaults();
    if (m_device) {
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

IDirect3DTexture9* TextureDeviceTest::MakeTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                  D3DPOOL pool)
{
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr), D3D_OK);
    return texture;
}

IDirect3DSurface9* TextureDeviceTest::Level(IDirect3DTexture9* texture, UINT level)
{
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    return surface;
}

std::vector<uint32_t> TextureDeviceTest::ReadLevel32(IDirect3DTexture9* texture, UINT level)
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

void TextureDeviceTest::WriteLevel32(IDirect3DTexture9* texture, UINT level, const std::vector<uint32_t>& texels)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, &texels[size_t(y) * desc.Width],
                    desc.Width * 4u);
    }
    texture->UnlockRect(level);
}

void TextureDeviceTest::UseTypicalWithCaps(DWORD removed, DWORD added)
{
    D3DStandInProfile profile;
    ASSERT_TRUE(D3DStandInProfileByName("typical", &profile));
    profile.textureCaps = (profile.textureCaps & ~removed) | added;
    D3DStandInSetProfile(profile);
}

std::vector<uint8_t> MakeDds32(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, uint32_t levels)
{
    ByteWriter out;
    out.U8('D').U8('D').U8('S').U8(' ');
    out.U32(124).U32(levels > 1 ? 0x2100Fu : 0x100Fu).U32(height).U32(width).U32(width * 4).U32(0).U32(levels);
    out.Fill(44, 0);
    out.U32(32).U32(0x41).U32(0).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    out.U32(levels > 1 ? 0x401008u : 0x1000u).U32(0).U32(0).U32(0).U32(0);
    for (uint32_t texel : texels) out.U32(texel);
    return out.Take();
}

std::vector<uint8_t> MakeBmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& indices)
{
    const uint32_t stride = (width + 3) & ~3u;
    ByteWriter out;
    BmpHeaders(out, width, height, 8, 1024, stride * height);
    for (uint32_t i = 0; i < 256; ++i) out.U32(i < palette.size() ? palette[i] : 0);
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) out.U8(indices[size_t(y) * width + x]);
        out.Fill(stride - width, 0);
    }
    return out.Take();
}

std::vector<uint8_t> MakeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    const uint32_t stride = (width * 3 + 3) & ~3u;
    ByteWriter out;
    BmpHeaders(out, width, height, 24, 0, stride * height);
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t texel = texels[size_t(y) * width + x];
            out.U8(texel).U8(texel >> 8).U8(texel >> 16);
        }
        out.Fill(stride - width * 3, 0);
    }
    return out.Take();
}
