/*
 * Maps each storable format to its layout, byte count and depth flag through one constant table,
 * then derives pitch, row count, byte offset and region alignment from that entry. GetFormatSize
 * scans the table; every other function reaches it directly or through IsBlockFormat and
 * IsPacked422. A code missing from the table comes back as Unknown with zero bytes, so its pitch
 * and offset are 0, its rows equal the height, and any region counts as aligned. Adding a format
 * means adding a row and raising the count in the static_assert.
 */
#include "platform/d3d9/pipeline/format_sizes.h"

namespace d3d9standin {

namespace {

// Packs the four characters with a in the low byte, the MAKEFOURCC order, so the codes equal the
// texture library's FourCC formats. Casting each char through uint8_t stops a char with its top
// bit set from sign-extending into the upper bytes.
constexpr D3DFORMAT FourCc(char a, char b, char c, char d)
{
    return static_cast<D3DFORMAT>(static_cast<uint32_t>(static_cast<uint8_t>(a)) |
                                  (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                                  (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                                  (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24));
}

// Holds the same three fields as FormatSize, so a matching row is copied out unchanged.
struct FormatSizeRow {
    D3DFORMAT format;
    FormatLayout layout;
    uint32_t bytes;
    bool depth;
};

// format | layout | bytes (per pixel, block or pair) | depth format
constexpr FormatSizeRow kFormatSizes[] = {
    {D3DFMT_R8G8B8, FormatLayout::Linear, 3, false},
    {D3DFMT_A8R8G8B8, FormatLayout::Linear, 4, false},
    {D3DFMT_X8R8G8B8, FormatLayout::Linear, 4, false},
    {D3DFMT_R5G6B5, FormatLayout::Linear, 2, false},
    {D3DFMT_X1R5G5B5, FormatLayout::Linear, 2, false},
    {D3DFMT_A1R5G5B5, FormatLayout::Linear, 2, false},
    {D3DFMT_A4R4G4B4, FormatLayout::Linear, 2, false},
    {D3DFMT_R3G3B2, FormatLayout::Linear, 1, false},
    {D3DFMT_A8, FormatLayout::Linear, 1, false},
    {D3DFMT_A8R3G3B2, FormatLayout::Linear, 2, false},
    {D3DFMT_X4R4G4B4, FormatLayout::Linear, 2, false},
    {D3DFMT_A2B10G10R10, FormatLayout::Linear, 4, false},
    {D3DFMT_A8B8G8R8, FormatLayout::Linear, 4, false},
    {D3DFMT_X8B8G8R8, FormatLayout::Linear, 4, false},
    {D3DFMT_G16R16, FormatLayout::Linear, 4, false},
    {D3DFMT_A2R10G10B10, FormatLayout::Linear, 4, false},
    {D3DFMT_A16B16G16R16, FormatLayout::Linear, 8, false},
    {D3DFMT_A8P8, FormatLayout::Linear, 2, false},
    {D3DFMT_P8, FormatLayout::Linear, 1, false},
    {D3DFMT_L8, FormatLayout::Linear, 1, false},
    {D3DFMT_A8L8, FormatLayout::Linear, 2, false},
    {D3DFMT_A4L4, FormatLayout::Linear, 1, false},
    {D3DFMT_L16, FormatLayout::Linear, 2, false},
    {D3DFMT_V8U8, FormatLayout::Linear, 2, false},
    {D3DFMT_L6V5U5, FormatLayout::Linear, 2, false},
    {D3DFMT_X8L8V8U8, FormatLayout::Linear, 4, false},
    {D3DFMT_Q8W8V8U8, FormatLayout::Linear, 4, false},
    {D3DFMT_V16U16, FormatLayout::Linear, 4, false},
    {D3DFMT_A2W10V10U10, FormatLayout::Linear, 4, false},
    {D3DFMT_Q16W16V16U16, FormatLayout::Linear, 8, false},
    {D3DFMT_CxV8U8, FormatLayout::Linear, 2, false},
    {D3DFMT_UYVY, FormatLayout::Packed422, 4, false},
    {D3DFMT_R8G8_B8G8, FormatLayout::Packed422, 4, false},
    {D3DFMT_YUY2, FormatLayout::Packed422, 4, false},
    {D3DFMT_G8R8_G8B8, FormatLayout::Packed422, 4, false},
    {D3DFMT_DXT1, FormatLayout::Block4x4, 8, false},
    {D3DFMT_DXT2, FormatLayout::Block4x4, 16, false},
    {D3DFMT_DXT3, FormatLayout::Block4x4, 16, false},
    {D3DFMT_DXT4, FormatLayout::Block4x4, 16, false},
    {D3DFMT_DXT5, FormatLayout::Block4x4, 16, false},
    {D3DFMT_D16_LOCKABLE, FormatLayout::Linear, 2, true},
    {D3DFMT_D32F_LOCKABLE, FormatLayout::Linear, 4, true},
    {D3DFMT_D32, FormatLayout::Linear, 4, true},
    {D3DFMT_D15S1, FormatLayout::Linear, 2, true},
    {D3DFMT_D24S8, FormatLayout::Linear, 4, true},
    {D3DFMT_D16, FormatLayout::Linear, 2, true},
    {D3DFMT_D24X8, FormatLayout::Linear, 4, true},
    {D3DFMT_D24X4S4, FormatLayout::Linear, 4, true},
    {D3DFMT_D24FS8, FormatLayout::Linear, 4, true},
    {D3DFMT_R16F, FormatLayout::Linear, 2, false},
    {D3DFMT_G16R16F, FormatLayout::Linear, 4, false},
    {D3DFMT_A16B16G16R16F, FormatLayout::Linear, 8, false},
    {D3DFMT_R32F, FormatLayout::Linear, 4, false},
    {D3DFMT_G32R32F, FormatLayout::Linear, 8, false},
    {D3DFMT_A32B32G32R32F, FormatLayout::Linear, 16, false},
    // The texture library's own formats: 16-bit luminance + alpha, and three
    // 16-bit channels. A profile may list them; the default one does not.
    {FourCc('A', 'L', '1', '6'), FormatLayout::Linear, 4, false},
    {FourCc(' ', 'R', '1', '6'), FormatLayout::Linear, 6, false},
};
// The count is fixed at 57, so adding or removing a row stops the build until this number changes
// with it.
static_assert(sizeof(kFormatSizes) / sizeof(kFormatSizes[0]) == 57, "one row per pixel format table row");

}  // namespace

// A linear scan of 57 rows on every query. The first matching row wins, so a duplicated code would
// hide its later row.
FormatSize GetFormatSize(D3DFORMAT format)
{
    for (const FormatSizeRow& row : kFormatSizes) {
        if (row.format == format) return FormatSize{row.layout, row.bytes, row.depth};
    }
    return FormatSize{};
}

uint32_t SurfacePitch(D3DFORMAT format, uint32_t width)
{
    const FormatSize size = GetFormatSize(format);
    switch (size.layout) {
    // Linear rows round up to 4 bytes. R8G8B8 at width 5 is 15 bytes, padded to 16; A8R8G8B8 at
    // width 5 is exactly 20.
    case FormatLayout::Linear: return (width * size.bytes + 3u) & ~3u;
    // Counts whole blocks across. DXT1 at width 5 is 2 blocks of 8 bytes, a pitch of 16; width 0
    // gives 0.
    case FormatLayout::Block4x4: return ((width + 3u) / 4u) * size.bytes;
    // Counts pixel pairs, rounding an odd width up. YUY2 at width 5 is 3 pairs of 4 bytes, a pitch
    // of 12.
    case FormatLayout::Packed422: return ((width + 1u) / 2u) * size.bytes;
    case FormatLayout::Unknown: break;
    }
    return 0;
}

uint32_t SurfaceRows(D3DFORMAT format, uint32_t height)
{
    // DXT heights round up to whole block rows, so height 6 gives 2; every other layout, Unknown
    // included, keeps the height.
    return IsBlockFormat(format) ? (height + 3u) / 4u : height;
}

size_t SurfaceOffset(D3DFORMAT format, uint32_t pitch, uint32_t x, uint32_t y)
{
    const FormatSize size = GetFormatSize(format);
    switch (size.layout) {
    case FormatLayout::Linear: return static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * size.bytes;
    // Coordinates divide down to their block, so a point inside a block gives that block's start.
    // DXT1 with pitch 16 puts (4, 4) at 16 + 8 = 24.
    case FormatLayout::Block4x4: return static_cast<size_t>(y / 4u) * pitch + static_cast<size_t>(x / 4u) * size.bytes;
    // An odd x gives its pair's start: x = 3, y = 1, pitch 12 gives 12 + 4 = 16.
    case FormatLayout::Packed422: return static_cast<size_t>(y) * pitch + static_cast<size_t>(x / 2u) * size.bytes;
    case FormatLayout::Unknown: break;
    }
    return 0;
}

bool AlignedRegion(D3DFORMAT format, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint32_t width,
                   uint32_t height)
{
    if (IsBlockFormat(format)) {
        // Only right and bottom may stop at the level's edge; left and top must fall on block
        // starts. A 6 x 6 DXT level accepts columns [4, 6) but not [2, 6).
        auto aligned = [](uint32_t value, uint32_t edge) { return value % 4 == 0 || value == edge; };
        return left % 4 == 0 && top % 4 == 0 && aligned(right, width) && aligned(bottom, height);
    }
    // Only columns matter, because pairs lie within one row. Right may be odd only when it equals
    // the level's width.
    if (IsPacked422(format)) return left % 2 == 0 && (right % 2 == 0 || right == width);
    // Linear and unknown formats accept any region.
    return true;
}

}  // namespace d3d9standin
