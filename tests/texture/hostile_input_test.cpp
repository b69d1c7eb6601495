// The texture library against hostile input: files whose palettes hold fewer
// than 256 entries (indices beyond them read as opaque white), a DDS palette
// cut short, and sizes at the limits of 16-bit and 32-bit arithmetic in
// ResolveTextureRequirements and CreateTextureFromImageMemory.
#include "texture_test_fixture.h"

#include "byte_writer.h"

#include "filter/filter_flags.h"
#include "texture/create_texture.h"
#include "texture/texture_requirements.h"

namespace {

// The indices every palette test draws: the two entries of the file, then
// indices past the file's palette.
const std::vector<uint8_t> kIndices = {0, 1, 2, 200, 255, 1, 0, 128};
constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 2;

// An 8-bit BMP (top-down) whose colour table holds `entries` entries.
std::vector<uint8_t> BmpWithShortPalette(uint32_t entries)
{
    ByteWriter w;
    // The pixel data starts after the 14-byte file header, the 40-byte info header and four bytes
    // per colour-table entry. For example, two entries give an offset of 62, and the whole file is
    // 70 bytes with the eight index bytes.
    const uint32_t offset = 14 + 40 + entries * 4;
    // The file header holds the signature, the total file size, a zero reserved word and the
    // offset of the pixel data.
    w.U8('B').U8('M').U32(offset + kWidth * kHeight).U32(0).U32(offset);
    // The height is written as 0u - kHeight, which is -2 in two's complement; a negative BMP
    // height means the rows run top-down. The other fields are one plane, 8 bits per pixel, no
    // compression, eight bytes of image data and zero resolutions.
    w.U32(40).U32(kWidth).U32(0u - kHeight).U16(1).U16(8).U32(0).U32(kWidth * kHeight).U32(0).U32(0);
    // The colours-used count is set to `entries`, so the colour table ends there and indices past
    // it have no entry in the file.
    w.U32(entries).U32(0);
    // BMP table entries are stored as blue, green, red and a reserved byte. Written little-endian,
    // 0x000000FF puts 0xFF in blue and 0x0000FF00 puts it in green.
    for (uint32_t i = 0; i < entries; ++i) w.U32(i == 0 ? 0x000000FFu : 0x0000FF00u);  // blue, green
    w.Bytes(kIndices);
    return w.Take();
}

// An uncompressed colour-mapped TGA (top-down) whose 24-bit map holds
// `entries` entries from index 0.
std::vector<uint8_t> TgaWithShortPalette(uint32_t entries)
{
    ByteWriter w;
    // There is no image ID. Colour-map type 1 and image type 1 give an uncompressed colour-mapped
    // image whose map starts at index 0, holds `entries` entries and uses 24 bits per entry.
    w.U8(0).U8(1).U8(1).U16(0).U16(entries).U8(24);
    // The origin is zero, then come the width, height and 8 bits per index. The descriptor byte
    // 0x20 gives the top-down row order.
    w.U16(0).U16(0).U16(kWidth).U16(kHeight).U8(8).U8(0x20);
    // Each 24-bit map entry is stored blue, green, red: entry 0 is pure blue and every later entry
    // is pure green.
    for (uint32_t i = 0; i < entries; ++i) w.U8(i == 0 ? 0xFF : 0).U8(i == 0 ? 0 : 0xFF).U8(0);  // blue, green
    w.Bytes(kIndices);
    return w.Take();
}

// A P8 DDS whose palette is cut after `paletteBytes` of its 1024 bytes.
std::vector<uint8_t> DdsWithPaletteBytes(uint32_t paletteBytes)
{
    ByteWriter w;
    w.U8('D').U8('D').U8('S').U8(' ');
    // The 124-byte header gives the height before the width, a pitch of kWidth bytes (one byte per
    // texel), depth 0 and a single mip level.
    w.U32(124).U32(0x100F).U32(kHeight).U32(kWidth).U32(kWidth).U32(0).U32(1);
    // These are the 44 reserved header bytes.
    w.Fill(44, 0);
    // The 32-byte pixel format declares 8 bits per pixel and no colour masks.
    w.U32(32).U32(0x20).U32(0).U32(8).U32(0).U32(0).U32(0).U32(0);
    w.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    // Every fourth palette byte is 255 and the others take the low byte of their own offset.
    for (uint32_t i = 0; i < paletteBytes; ++i) w.U8(i % 4 == 3 ? 255 : i);
    // The index bytes are appended only after a complete 1024-byte palette, so every cut file ends
    // inside its palette.
    if (paletteBytes == 1024) w.Bytes(kIndices);
    return w.Take();
}

using HostileInputTest = TextureDeviceTest;

TEST_F(HostileInputTest, PalettesShorterThan256EntriesReadTheRestAsOpaqueWhite)
{
    struct Case {
        const char* name;
        uint32_t entries;
        std::vector<uint8_t> file;
    };
    // With one entry, index 1 in kIndices also lies past the palette, so the white check below
    // starts at entry 1 instead of 2.
    const Case cases[] = {
        {"bmp", 2, BmpWithShortPalette(2)},
        {"bmp", 1, BmpWithShortPalette(1)},
        {"tga", 2, TgaWithShortPalette(2)},
        {"tga", 1, TgaWithShortPalette(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.entries << " entries");
        // With keepPalette, the request is for P8 with a palette array, so the loader hands back
        // the palette itself. Without it, the indices are converted to A8R8G8B8 texels.
        for (const bool keepPalette : {false, true}) {
            ComHolder<IDirect3DTexture9> texture;
            PALETTEENTRY palette[256];
            const D3DFORMAT format = keepPalette ? D3DFMT_P8 : D3DFMT_A8R8G8B8;
            // DEFAULT_EXACT sizes, one level and FilterNone keep each texel mapped to its own
            // index with no resampling.
            ASSERT_EQ(CreateTextureFromImageMemory(m_device, c.file.data(), static_cast<uint32_t>(c.file.size()),
                                                   DEFAULT_EXACT, DEFAULT_EXACT, 1, 0, format, D3DPOOL_MANAGED,
                                                   FilterNone, FilterNone, 0, nullptr, keepPalette ? palette : nullptr,
                                                   texture.Receive()),
                      S_OK);
            if (keepPalette) {
                // Entry 0 is the blue entry in both the BMP and the TGA files.
                EXPECT_EQ(palette[0].peBlue, 255);
                EXPECT_EQ(palette[0].peGreen, 0);
                // The loop starts at c.entries, so it covers every entry the file leaves out,
                // including 255.
                for (uint32_t i = c.entries; i < 256; ++i) {
                    EXPECT_TRUE(palette[i].peRed == 255 && palette[i].peGreen == 255 && palette[i].peBlue == 255 &&
                                palette[i].peFlags == 255)
                        << "entry " << i;
                }
            } else {
                // The texels are read from a four by two level, so they come back in the same
                // order as kIndices.
                const std::vector<uint32_t> texels = ReadLevel32(texture.Get(), 0);
                ASSERT_EQ(texels.size(), kIndices.size());
                // Index 0 is blue, which reads as opaque 0x FF0000FF in A8R8G8B8.
                EXPECT_EQ(texels[0], 0xFF0000FFu);
                // kIndices[3] is 200 and kIndices[4] is 255, both past either palette size.
                EXPECT_EQ(texels[3], 0xFFFFFFFFu) << "index 200";
                EXPECT_EQ(texels[4], 0xFFFFFFFFu) << "index 255";
            }
        }
    }
}

TEST_F(HostileInputTest, DdsPaletteCutShortIsRefused)
{
    // The cuts are an empty palette, a single entry, one entry short of 256 and one byte short of
    // 1024.
    for (uint32_t bytes : {0u, 4u, 1020u, 1023u}) {
        const std::vector<uint8_t> file = DdsWithPaletteBytes(bytes);
        ComHolder<IDirect3DTexture9> texture;
        // This is the short overload, which takes only the device, the data, its size and the
        // output.
        EXPECT_TRUE(FAILED(
            CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()), texture.Receive())))
            << bytes;
        EXPECT_EQ(texture.Get(), nullptr);
    }
    // The full palette with its indices succeeds, so the refusals above come from the cut alone.
    const std::vector<uint8_t> whole = DdsWithPaletteBytes(1024);
    ComHolder<IDirect3DTexture9> texture;
    ASSERT_EQ(
        CreateTextureFromImageMemory(m_device, whole.data(), static_cast<uint32_t>(whole.size()), texture.Receive()),
        S_OK);
}

// Sizes near 2^16 and 2^32 against adapters whose limits are as large: no
// rounding wraps to zero, every answer is a size the adapter accepts, and the
// level count belongs to it.
TEST_F(HostileInputTest, RequirementsAtTheEdgesOfTheArithmetic)
{
    // The sizes lie just below, at and above 2^16, around 2^31 and just under 2^32, where rounding
    // up to a power of two would pass 32 bits.
    const uint32_t sizes[] = {0xFFFFu, 0x10000u, 0x10001u, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFF0u, 0xFFFFFFFEu};
    const UINT limits[] = {4096, 0x10000u, 0x80000000u, 0xFFFFFFFFu};
    const DWORD caps[] = {0, D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY};
    for (UINT limit : limits) {
        for (DWORD cap : caps) {
            D3DStandInProfile profile;
            ASSERT_TRUE(D3DStandInProfileByName("typical", &profile));
            // All three size-rule caps are cleared and then one combination is set, keeping the
            // rest of the typical profile unchanged.
            profile.textureCaps = (profile.textureCaps & ~(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL |
                                                           D3DPTEXTURECAPS_SQUAREONLY)) |
                                  cap;
            profile.maxTextureWidth = profile.maxTextureHeight = limit;
            D3DStandInSetProfile(profile);
            for (uint32_t size : sizes) {
                for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_DXT1}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "limit " << limit << " caps " << cap << " size " << size << " format " << format);
                    uint32_t width = size;
                    uint32_t height = 3;
                    uint32_t depth = 1;
                    uint32_t levels = 0;
                    // The format travels through this value in both directions, so it is held as a
                    // uint32_t.
                    uint32_t chosen = format;
                    const HRESULT hr = ResolveTextureRequirements(m_device, &width, &height, &depth, &levels, 0,
                                                                  &chosen, D3DPOOL_MANAGED, D3DRTYPE_TEXTURE);
                    // Adapters of ordinary limits clamp any request.
                    if (limit <= 0x10000u) {
                        // Larger limits may legitimately fail a request near 2^32, so for them
                        // only the answers that succeed are checked.
                        EXPECT_EQ(hr, S_OK);
                    }
                    if (FAILED(hr)) continue;
                    EXPECT_GE(width, 1u);
                    EXPECT_GE(height, 1u);
                    EXPECT_LE(width, limit);
                    EXPECT_LE(height, limit);
                    EXPECT_GE(levels, 1u);
                    EXPECT_LE(levels, 32u);
                    // Chain counts the levels down to 1x1. For example, 4096 halves twelve times,
                    // which gives 13 levels.
                    uint32_t longest = std::max(width, height);
                    uint32_t chain = 1;
                    while (longest > 1) {
                        longest >>= 1;
                        ++chain;
                    }
                    EXPECT_LE(levels, chain);
                    if (cap & D3DPTEXTURECAPS_POW2) {
                        // Width is at least 1 here, so x & (x - 1) being zero means exactly a
                        // power of two.
                        EXPECT_EQ(width & (width - 1), 0u);
                        EXPECT_EQ(height & (height - 1), 0u);
                    }
                }
            }
        }
    }
}

// Huge requested sizes of a small file: either a texture within the
// adapter's limits or a clean failure, never a wrapped size.
TEST_F(HostileInputTest, CreateTextureWithHugeRequestedSizes)
{
    const std::vector<uint8_t> file = MakeBmp24(3, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFFFFFF});
    const uint32_t sizes[] = {0xFFFFFFF0u, 0xFFFFFFFCu, 0x80000000u, 0x10001u, 0xFFFFu};
    ASSERT_TRUE(D3DStandInUseProfile("tiny"));
    for (uint32_t width : sizes) {
        for (uint32_t levels : {0u, 1u, 0xFFFFFFF0u}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " levels " << levels);
            ComHolder<IDirect3DTexture9> texture;
            // The height 0xFFFFFFF0 is huge in every iteration, so only width and level count
            // vary.
            const HRESULT hr = CreateTextureFromImageMemory(
                m_device, file.data(), static_cast<uint32_t>(file.size()), width, 0xFFFFFFF0u, levels, 0,
                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, FilterPoint, FilterBox, 0, nullptr, nullptr, texture.Receive());
            // A failure must leave the output untouched as null.
            if (FAILED(hr)) {
                EXPECT_EQ(texture.Get(), nullptr);
                continue;
            }
            ASSERT_EQ(hr, S_OK);
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
            EXPECT_GE(desc.Width, 1u);
            // Under the tiny profile, any texture that is created must stay within 256 on each
            // side.
            EXPECT_LE(desc.Width, 256u);
            EXPECT_LE(desc.Height, 256u);
        }
    }
}

// Scratch textures have no size rules: a huge request is plain memory that
// cannot be had, refused without a crash; a size past the adapter's works.
TEST_F(HostileInputTest, ScratchTexturesOfHugeRequestedSizes)
{
    const std::vector<uint8_t> file = MakeBmp24(2, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0});
    struct Case {
        uint32_t width;
        uint32_t height;
        bool fits;
    };
    // The failing cases ask for more memory than can exist. For example, 65536 x 65536 x 4 bytes
    // is 2^34, which is zero when the size is taken modulo 2^32. The 4097-wide case shows that
    // scratch textures skip the adapter's size limits.
    const Case cases[] = {
        {0xFFFFFFF0u, 0xFFFFFFF0u, false}, {0x80000000u, 2, false}, {0x10000u, 0x10000u, false},
        {0x7FFFFFFFu, 1, false},           {4097, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        ComHolder<IDirect3DTexture9> texture;
        const HRESULT hr = CreateTextureFromImageMemory(m_device, file.data(), static_cast<uint32_t>(file.size()),
                                                        c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                        FilterPoint, FilterBox, 0, nullptr, nullptr, texture.Receive());
        if (c.fits) {
            ASSERT_EQ(hr, S_OK);
            // The texture is released before the next case.
            texture.Reset();
        } else {
            EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
            EXPECT_EQ(texture.Get(), nullptr);
        }
    }
}

}  // namespace
