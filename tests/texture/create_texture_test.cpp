// CreateTextureFromImageMemory: sizes, formats, palettes, colour keys,
// staging, MATCH_FILE failures and releasing everything on every failure.
#include "texture_test_fixture.h"

#include <cstdlib>

#include "filter/filter_flags.h"
#include "texture/create_texture.h"

namespace {

// Fixture whose Create helper always passes width and height 0, one level and no filters, so each
// test varies only the format, pool, usage, key and outputs.
class CreateTextureTest : public TextureDeviceTest {
protected:
    // The full form with the plug-in's texture-loading arguments, format and pool overridable.
    HRESULT Create(const std::vector<uint8_t>& file, IDirect3DTexture9** texture, D3DFORMAT format = D3DFMT_A8R8G8B8,
                   D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0, D3DCOLOR colorKey = 0, ImageInfo* info = nullptr,
                   PALETTEENTRY* palette = nullptr)
    {
        return CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 1, usage,
                                            format, pool, FilterNone, FilterNone, colorKey, info, palette, texture);
    }

    // The result of GetLevelDesc is not checked; if it fails, the caller sees a zeroed
    // description.
    static D3DSURFACE_DESC Desc(IDirect3DTexture9* texture, UINT level = 0)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        return desc;
    }
};

// 100 x 60: blue everywhere, red in the last column, green in the last row.
std::vector<uint32_t> EdgeImage()
{
    std::vector<uint32_t> texels(100 * 60, 0xFF0000FFu);
    // The red column covers all 60 rows, including the corner (99, 59), because the green row
    // below stops at x = 98.
    for (uint32_t y = 0; y < 60; ++y) texels[y * 100 + 99] = 0xFFFF0000u;
    for (uint32_t x = 0; x < 99; ++x) texels[59 * 100 + x] = 0xFF00FF00u;
    return texels;
}

// Largest difference over the four bytes of two colours. For example, 0xFF0000FF against
// 0xFF0002FD gives 2.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

std::vector<uint32_t> GreyRamp()
{
    std::vector<uint32_t> palette(256);
    // Entry i repeats i in each of red, green and blue, with a zero top byte: entry 0x80 is
    // 0x808080.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010101u;
    return palette;
}

std::vector<uint32_t> ThreeThreeTwoRamp()
{
    static const uint32_t kThree[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static const uint32_t kTwo[4] = {0, 85, 170, 255};
    std::vector<uint32_t> palette(256);
    // The top three bits of the index pick the red level, the next three pick green and the low
    // two pick blue. Index 0xFF is white and index 0 is black.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = kThree[i >> 5] << 16 | kThree[(i >> 2) & 7] << 8 | kTwo[i & 3];
    return palette;
}

std::vector<uint8_t> Indices(uint32_t count)
{
    std::vector<uint8_t> indices(count);
    // Because 37 is odd, the first 256 indices are all distinct: 5, 42, 79 and so on, wrapping
    // modulo 256. A mix-up between indices would therefore show in the checks.
    for (uint32_t i = 0; i < count; ++i) indices[i] = static_cast<uint8_t>(i * 37 + 5);
    return indices;
}

// The plug-in's load: one level, no filter, the image in the top-left corner
// of the power-of-two texture and transparent black around it.
TEST_F(CreateTextureTest, PluginLoadPlacesTheImageTopLeft)
{
    const std::vector<uint32_t> image = EdgeImage();
    ComHolder<IDirect3DTexture9> texture;
    // 100 x 60 has to round up to the power-of-two 128 x 64 that the assertions below expect.
    ASSERT_EQ(Create(MakeDds32(100, 60, image), texture.Receive()), S_OK);
    ASSERT_NE(texture.Get(), nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    const D3DSURFACE_DESC desc = Desc(texture.Get());
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    const std::vector<uint32_t> texels = ReadLevel32(texture.Get(), 0);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            // Texels outside the 100 x 60 image must read as 0, with alpha 0 included.
            const uint32_t want = x < 100 && y < 60 ? image[y * 100 + x] : 0u;
            ASSERT_EQ(texels[y * 128 + x], want) << "texel " << x << ", " << y;
        }
    }
}

// The short form (device restoration): full chain, the image stretched over
// the whole top level by the triangle filter.
TEST_F(CreateTextureTest, ShortFormStretchesAndBuildsTheFullChain)
{
    const std::vector<uint8_t> file = MakeDds32(100, 60, EdgeImage());
    ComHolder<IDirect3DTexture9> texture;
    ASSERT_EQ(
        CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), texture.Receive()),
        S_OK);
    // A 128 x 64 top level gives eight levels: 128, 64, 32, 16, 8, 4, 2 and 1 along the longer
    // side.
    EXPECT_EQ(texture->GetLevelCount(), 8u);
    EXPECT_EQ(Desc(texture.Get()).Width, 128u);
    EXPECT_EQ(Desc(texture.Get()).Height, 64u);
    const std::vector<uint32_t> top = ReadLevel32(texture.Get(), 0);
    // Edges wrap, so the border texels mix in the opposite edge; the image
    // still reaches every edge (no transparent padding).
    EXPECT_LE(ChannelDistance(top[32 * 128 + 64], 0xFF0000FFu), 2);
    const uint32_t right = top[20 * 128 + 127];
    // Row 20, column 127 is the rightmost texel, where the stretched red column must dominate.
    EXPECT_GT((right >> 16) & 0xFF, 0x80u) << "the last column reaches the right edge";
    const uint32_t bottom = top[63 * 128 + 10];
    EXPECT_GT((bottom >> 8) & 0xFF, 0x80u) << "the last row reaches the bottom edge";
    // Every texel is opaque, which shows that nothing of the texture is left as padding.
    for (uint32_t texel : top) ASSERT_EQ(texel >> 24, 0xFFu);
    const std::vector<uint32_t> last = ReadLevel32(texture.Get(), 7);
    EXPECT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0] >> 24, 0xFFu);
}

TEST_F(CreateTextureTest, ExactSizeWhenTheDeviceAllowsIt)
{
    const std::vector<uint8_t> file = MakeDds32(100, 60, EdgeImage());
    ComHolder<IDirect3DTexture9> texture;
    // DEFAULT_EXACT in width and height, with format D3DFMT_UNKNOWN, keeps the file's 100 x 60 and
    // its pixels unchanged, so the readback must equal EdgeImage exactly.
    ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), DEFAULT_EXACT,
                                           DEFAULT_EXACT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterNone, FilterNone,
                                           0, nullptr, nullptr, texture.Receive()),
              S_OK);
    EXPECT_EQ(Desc(texture.Get()).Width, 100u);
    EXPECT_EQ(Desc(texture.Get()).Height, 60u);
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), EdgeImage());
}

TEST_F(CreateTextureTest, MatchFileFailsWhenTheDeviceForcesAnotherSize)
{
    const std::vector<uint8_t> file = MakeDds32(100, 60, EdgeImage());
    ImageInfo info{};
    ComHolder<IDirect3DTexture9> texture;
    ASSERT_TRUE(D3DStandInUseProfile("pow2"));
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), MATCH_FILE, 0, 1,
                                           0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterNone, FilterNone, 0, &info,
                                           nullptr, texture.Receive()),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture.Get(), nullptr);
    // The image information is still filled from the file even though the creation failed.
    EXPECT_EQ(info.Width, 100u);
    ASSERT_TRUE(D3DStandInUseProfile("typical"));
    // Every size, level and format argument is MATCH_FILE here, and under the "typical" profile
    // that succeeds with the file's 100 width and its single level.
    ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), MATCH_FILE,
                                           MATCH_FILE, MATCH_FILE, 0, static_cast<D3DFORMAT>(MATCH_FILE),
                                           D3DPOOL_MANAGED, FilterNone, FilterNone, 0, nullptr, nullptr,
                                           texture.Receive()),
              S_OK);
    EXPECT_EQ(Desc(texture.Get()).Width, 100u);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture.Reset();
    // A level count the device cannot give.
    ASSERT_TRUE(D3DStandInUseProfile("nomipmap"));
    // A 4 x 4 file with three levels holds 16 + 4 + 1 texels.
    const std::vector<uint8_t> chain = MakeDds32(4, 4, std::vector<uint32_t>(16 + 4 + 1, 0xFF808080u), 3);
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, chain.data(), static_cast<uint32_t>(chain.size()), 0, 0,
                                           MATCH_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterNone, FilterNone, 0,
                                           &info, nullptr, texture.Receive()),
              D3DERR_NOTAVAILABLE);
    // The file's level count is reported even though the call failed.
    EXPECT_EQ(info.MipLevels, 3u);
}

// A palette test case: the test-name suffix, the palette builder, and the direct format that
// palette must map to.
struct PaletteCase {
    const char* name;
    std::vector<uint32_t> (*palette)();
    D3DFORMAT want;
};

const PaletteCase kPaletteCases[] = {
    {"GreyRampIsL8", &GreyRamp, D3DFMT_L8},
    {"ThreeThreeTwoRampIsR3G3B2", &ThreeThreeTwoRamp, D3DFMT_R3G3B2},
};

class CreateTexturePalette : public CreateTextureTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(CreateTexturePalette, FixedPalettesBecomeDirectFormats)
{
    const PaletteCase& c = GetParam();
    const std::vector<uint8_t> indices = Indices(8 * 4);
    ComHolder<IDirect3DTexture9> texture;
    // With D3DFMT_UNKNOWN, the format is chosen from the file's palette.
    ASSERT_EQ(Create(MakeBmp8(8, 4, c.palette(), indices), texture.Receive(), D3DFMT_UNKNOWN), S_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, c.want);
    // The indices are the texels of the direct format.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // Bytes are addressed through locked.Pitch, because rows of the locked level may be
            // wider than 8 bytes.
            EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[y * locked.Pitch + x], indices[y * 8 + x]);
        }
    }
    texture->UnlockRect(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateTexturePalette, ::testing::ValuesIn(kPaletteCases),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) { return info.param.name; });

// A palette of its own: opaque gives X8R8G8B8; a key that hits an entry makes
// that entry transparent and the texture A8R8G8B8.
TEST_F(CreateTextureTest, KeyedPaletteNeedsAlpha)
{
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = (i * 7u) << 16 | (255 - i) << 8 | 0x33;
    // Entry 5 is magenta, which the key 0xFFFF00FF below matches. Indices 5 at positions 1 and 3
    // make texels 1 and 3 keyed.
    palette[5] = 0xFF00FF;
    std::vector<uint8_t> indices = {1, 5, 2, 5};
    const std::vector<uint8_t> file = MakeBmp8(2, 2, palette, indices);

    ComHolder<IDirect3DTexture9> texture;
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_UNKNOWN), S_OK);
    // Without a key and with D3DFMT_UNKNOWN, the file's palette gives an opaque format.
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_X8R8G8B8);
    texture.Reset();

    PALETTEENTRY used[256];
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 0xFFFF00FFu), S_OK);
    // Texel 1 uses entry 5, so the key turns it into transparent black even though the format was
    // forced.
    EXPECT_EQ(ReadLevel32(texture.Get(), 0)[1], 0u);
    texture.Reset();
    ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterNone, FilterNone, 0xFFFF00FFu,
                                           nullptr, nullptr, texture.Receive()),
              S_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_A8R8G8B8);
    const std::vector<uint32_t> texels = ReadLevel32(texture.Get(), 0);
    EXPECT_EQ(texels[1], 0u);
    // Texel 0 uses entry 1 with full alpha added: 7 << 16 | 254 << 8 | 0x33.
    EXPECT_EQ(texels[0], 0xFF000000u | palette[1]);
    texture.Reset();

    // With a palette to receive, the texture stays palettised and the copy shows the key applied.
    ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterNone, FilterNone, 0xFFFF00FFu,
                                           nullptr, used, texture.Receive()),
              S_OK);
    // Red 7 in entry 1 comes from 1 * 7 in the red byte. The keyed entry 5 comes back with both
    // flags and red at 0.
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_P8);
    EXPECT_EQ(used[5].peFlags, 0);
    EXPECT_EQ(used[5].peRed, 0);
    EXPECT_EQ(used[1].peRed, 7);
    EXPECT_EQ(used[1].peFlags, 255);
    texture.Reset();

    // MATCH_FILE format on a palettised image that cannot stay palettised.
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 1, 0,
                                           static_cast<D3DFORMAT>(MATCH_FILE), D3DPOOL_MANAGED, FilterNone, FilterNone,
                                           0, nullptr, nullptr, texture.Receive()),
              D3DERR_INVALIDCALL);
}

TEST_F(CreateTextureTest, PaletteOutputWithoutFilePaletteIsOpaqueWhite)
{
    PALETTEENTRY used[256] = {};
    ComHolder<IDirect3DTexture9> texture;
    // A 32-bit DDS carries no palette, yet a palette output is still passed.
    ASSERT_EQ(Create(MakeDds32(2, 2, std::vector<uint32_t>(4, 0xFF112233u)), texture.Receive(), D3DFMT_UNKNOWN,
                     D3DPOOL_MANAGED, 0, 0, nullptr, used),
              S_OK);
    for (const PALETTEENTRY& entry : used) {
        // The four bytes are ANDed, so the result is 255 only when every field of every entry is
        // 255.
        ASSERT_EQ(entry.peRed & entry.peGreen & entry.peBlue & entry.peFlags, 255);
    }
}

TEST_F(CreateTextureTest, ColourKeyOn24BitGivesAlpha)
{
    // A 2 x 1 24-bit file whose second pixel is magenta, the colour the key below matches.
    const std::vector<uint8_t> file = MakeBmp24(2, 1, {0x102030u, 0xFF00FFu});
    ComHolder<IDirect3DTexture9> texture;
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_UNKNOWN), S_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_X8R8G8B8) << "R8G8B8 only in the scratch pool";
    texture.Reset();
    // With the magenta key, the second texel becomes 0 and the first gains full alpha.
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, 0xFFFF00FFu), S_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), (std::vector<uint32_t>{0xFF102030u, 0u}));
    texture.Reset();
    // The scratch pool keeps the file's 24-bit layout.
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_UNKNOWN, D3DPOOL_SCRATCH), S_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_R8G8B8);
}

TEST_F(CreateTextureTest, DefaultPoolIsFilledThroughOneUpdateTexture)
{
    const std::vector<uint8_t> file = MakeDds32(4, 4, std::vector<uint32_t>(16, 0xFF445566u));
    ComHolder<IDirect3DTexture9> texture;
    D3DStandInRecordCalls(true);
    // With call recording on, the creation is expected to make a default-pool texture (pool 0) and
    // a staging texture in the system-memory pool (pool 2), both with the value 21 of
    // D3DFMT_A8R8G8B8.
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT), S_OK);
    EXPECT_EQ(Calls("CreateTexture"), (std::vector<std::string>{"CreateTexture(4, 4, 1, 0, 21, 0, ptr, null)",
                                                                "CreateTexture(4, 4, 1, 0, 21, 2, ptr, null)"}));
    EXPECT_EQ(Calls("UpdateTexture").size(), 1u);
    // The default-pool texture is filled only by the one UpdateTexture from the staging copy.
    EXPECT_FALSE(Called("IDirect3DDevice9::UpdateSurface")) << "the default-pool texture is never locked";
    texture.Reset();

    // The log is cleared so that the dynamic case counts only its own calls.
    D3DStandInClearCalls();
    ASSERT_EQ(Create(file, texture.Receive(), D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC), S_OK);
    // A dynamic default-pool texture needs no staging copy: exactly one CreateTexture, no
    // UpdateTexture, and the readback still shows the file's texels.
    EXPECT_EQ(Calls("CreateTexture").size(), 1u);
    EXPECT_FALSE(Called("UpdateTexture"));
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), std::vector<uint32_t>(16, 0xFF445566u));
}

// Chain generation reads levels of the texture; direct loading reads only the file.
TEST_F(CreateTextureTest, MipFilterChoosesChainOrDirectLevels)
{
    const std::vector<uint8_t> file = MakeDds32(8, 8, std::vector<uint32_t>(64, 0xFF808080u));
    struct Case {
        uint32_t filter;
        uint32_t mipFilter;
        size_t sourceLocks;
    };
    // Each case pairs a filter and a mip filter with the number of read locks logged with the
    // arguments matched below. Three means each of levels 0 to 2 is read while making levels 1 to
    // 3. Zero means the lower levels came from the file alone.
    const Case cases[] = {{0x80004u, FilterBox, 3}, {FilterTriangle, FilterLinear, 0}, {FilterNone, FilterLinear, 3}};
    for (const Case& c : cases) {
        ComHolder<IDirect3DTexture9> texture;
        D3DStandInRecordCalls(true);
        D3DStandInClearCalls();
        ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0,
                                               DEFAULT_VALUE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, c.filter, c.mipFilter,
                                               0, nullptr, nullptr, texture.Receive()),
                  S_OK);
        // DEFAULT_VALUE levels on an 8 x 8 image give the full chain 8, 4, 2, 1.
        EXPECT_EQ(texture->GetLevelCount(), 4u);
        EXPECT_EQ(Calls("LockRect(ptr, null, 2064)").size(), c.sourceLocks) << "filter " << c.filter;
        // Whichever way the chain is made, the 1 x 1 level of a uniform grey must stay within 1 of
        // that grey.
        EXPECT_LE(ChannelDistance(ReadLevel32(texture.Get(), 3)[0], 0xFF808080u), 1);
    }
}

// The file's own levels are loaded; the missing ones come from the file's
// smallest level, by chain generation or by direct loading.
TEST_F(CreateTextureTest, MissingLevelsComeFromTheFilesSmallestLevel)
{
    std::vector<uint32_t> texels(16, 0xFF808080u);
    texels.insert(texels.end(), 4, 0xFF204060u);
    // The file holds two levels: a grey 4 x 4 and a differently coloured 2 x 2.
    const std::vector<uint8_t> file = MakeDds32(4, 4, texels, 2);
    for (uint32_t mipFilter : {uint32_t(FilterBox), uint32_t(FilterLinear)}) {
        ComHolder<IDirect3DTexture9> texture;
        ASSERT_EQ(CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), 0, 0, 0, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterTriangle, mipFilter, 0, nullptr,
                                               nullptr, texture.Receive()),
                  S_OK);
        // A level count of 0 asks for the whole chain, here 4 x 4, 2 x 2 and 1 x 1.
        ASSERT_EQ(texture->GetLevelCount(), 3u);
        EXPECT_EQ(ReadLevel32(texture.Get(), 0), std::vector<uint32_t>(16, 0xFF808080u));
        EXPECT_EQ(ReadLevel32(texture.Get(), 1), std::vector<uint32_t>(4, 0xFF204060u));
        // Because the 2 x 2 level is uniform, the generated 1 x 1 must equal its colour exactly
        // for both mip filters.
        EXPECT_EQ(ReadLevel32(texture.Get(), 2), std::vector<uint32_t>(1, 0xFF204060u)) << "mip filter " << mipFilter;
    }
    // One level asked for: the file's lower levels are not used.
    ComHolder<IDirect3DTexture9> texture;
    // Create asks for one level, so only the file's top level is loaded.
    ASSERT_EQ(Create(file, texture.Receive()), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), std::vector<uint32_t>(16, 0xFF808080u));
}

TEST_F(CreateTextureTest, RefusesBadArgumentsAndUnknownData)
{
    const std::vector<uint8_t> file = MakeDds32(2, 2, std::vector<uint32_t>(4, 0));
    const uint32_t size = static_cast<uint32_t>(file.size());
    ComHolder<IDirect3DTexture9> texture;
    // Each of a null device, null data, zero size and null output is refused on its own with
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(CreateTextureFromImageMemory(nullptr, file.data(), size, texture.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, nullptr, size, texture.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), 0, texture.Receive()), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), size, nullptr), D3DERR_INVALIDCALL);
    // Sixty-four bytes of 0x5A match no image format, and the 12345 width shows whether the
    // information output was written.
    const std::vector<uint8_t> noise(64, 0x5A);
    ImageInfo info{};
    info.Width = 12345;
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, noise.data(), 64, 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           FilterNone, FilterNone, 0, &info, nullptr, texture.Receive()),
              ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(info.Width, 12345u) << "untouched when the file is not recognised";
    // A usage value of 0x8 is refused with D3DERR_INVALIDCALL.
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), size, 0, 0, 1, 0x8u, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           FilterNone, FilterNone, 0, nullptr, nullptr, texture.Receive()),
              D3DERR_INVALIDCALL);
    // Pool value 7 lies outside the pools, so the call is refused.
    EXPECT_EQ(CreateTextureFromImageMemory(m_device, file.data(), size, 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                           static_cast<D3DPOOL>(7), FilterNone, FilterNone, 0, nullptr, nullptr,
                                           texture.Receive()),
              D3DERR_INVALIDCALL);
    // No refused call stores a texture.
    EXPECT_EQ(texture.Get(), nullptr);
}

// One injected failure per Direct3D call the creation makes: the code comes
// back, nothing is stored and nothing stays alive.
struct FaultCase {
    const char* name;
    const char* method;
    int times;
    D3DPOOL pool;
    HRESULT want;
};

// Every case fails its call with this one code. The cases that expect success show the creation
// recovering from it.
constexpr HRESULT kFault = D3DERR_DRIVERINTERNALERROR;

const FaultCase kFaultCases[] = {
    {"CreateTexture", "IDirect3DDevice9::CreateTexture", 1, D3DPOOL_MANAGED, kFault},
    {"CreateStagingTexture", "IDirect3DDevice9::CreateTexture", -1, D3DPOOL_DEFAULT, kFault},
    {"GetSurfaceLevel", "IDirect3DTexture9::GetSurfaceLevel", 1, D3DPOOL_MANAGED, kFault},
    {"LockRectEveryTime", "IDirect3DSurface9::LockRect", -1, D3DPOOL_MANAGED, kFault},
    {"UpdateTexture", "IDirect3DDevice9::UpdateTexture", 1, D3DPOOL_DEFAULT, kFault},
    // A direct lock that fails once goes through a copy; its failing
    // UpdateSurface falls back to a copy by lock: the call still succeeds.
    {"UpdateSurfaceAfterLockRect", "IDirect3DDevice9::UpdateSurface", 1, D3DPOOL_MANAGED, S_OK},
    {"LockRectOnce", "IDirect3DSurface9::LockRect", 1, D3DPOOL_MANAGED, S_OK},
};

class CreateTextureFault : public CreateTextureTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CreateTextureFault, ReleasesEverythingOnFailure)
{
    const FaultCase& c = GetParam();
    const std::vector<uint32_t> image(8 * 8, 0xFF406080u);
    const std::vector<uint8_t> file = MakeDds32(8, 8, image);
    // The first LockRect is failed as well, because the UpdateSurface path is reached only after a
    // direct lock fails.
    if (std::string(c.method) == "IDirect3DDevice9::UpdateSurface") {
        D3DStandInInjectFault("IDirect3DSurface9::LockRect", kFault, 1);
    }
    D3DStandInInjectFault(c.method, kFault, c.times);
    ImageInfo info{};
    ComHolder<IDirect3DTexture9> texture;
    EXPECT_EQ(Create(file, texture.Receive(), D3DFMT_A8R8G8B8, c.pool, 0, 0, &info), c.want);
    // Faults are cleared before the checks, so that the ReadLevel32 locks below are not failed
    // too.
    D3DStandInClearFaults();
    EXPECT_EQ(info.Width, 8u) << "srcInfo is filled even when a later step fails";
    if (c.want == S_OK) {
        ASSERT_NE(texture.Get(), nullptr);
        EXPECT_EQ(ReadLevel32(texture.Get(), 0), image);
        // The texture that was created is released first, so that the live counts below check only
        // for leaks.
        texture.Reset();
    } else {
        EXPECT_EQ(texture.Get(), nullptr);
    }
    // Staging textures and surface levels taken during the creation must all be gone too, whatever
    // step failed.
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.textures, 0) << D3DStandInDescribeLive();
    EXPECT_EQ(live.surfaces, 0) << D3DStandInDescribeLive();
}

// The cases are named by their FaultCase name.
INSTANTIATE_TEST_SUITE_P(Calls, CreateTextureFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
