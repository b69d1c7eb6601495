// Pixel format facts: one constant row per format the texture library can
// read or write, in a fixed order that the substitute search relies on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <d3d9types.h>

// Packs four characters first-character-lowest, as FourCC format codes are.
constexpr uint32_t MakeFourCC(char c0, char c1, char c2, char c3)
{
    return uint32_t(uint8_t(c0)) | (uint32_t(uint8_t(c1)) << 8) | (uint32_t(uint8_t(c2)) << 16) |
           (uint32_t(uint8_t(c3)) << 24);
}

// The two formats the library defines under its own codes.
constexpr uint32_t kFormatAL16 = MakeFourCC('A', 'L', '1', '6');  // 16-bit luminance, 16-bit alpha
constexpr uint32_t kFormatR16 = MakeFourCC(' ', 'R', '1', '6');   // 16-bit blue, green, red
static_assert(kFormatAL16 == 0x36314C41u, "AL16 code");
static_assert(kFormatR16 == 0x36315220u, " R16 code");

// Kind of a format; decides which other formats may stand in for it.
enum class FormatClass : uint32_t {
    Rgb = 0,
    Palette = 1,
    Luminance = 2,
    Signed = 3,
    DepthStencil = 4,
};
constexpr uint32_t kFormatClassCount = 5;

// One format's facts; nine 32-bit fields in this order.
struct PixelFormatInfo {
    uint32_t Format;  // D3DFORMAT code
    FormatClass Class;
    uint32_t BitsPerPixel;   // for pitch arithmetic; DXT rows hold 16 (size DXT by blocks instead)
    uint32_t ExtraBits;      // luminance of L6V5U5/X8L8V8U8, alpha of A2W10V10U10, Cx channel; 1 marks lockable depth
    uint32_t AlphaBits;      // alpha, or Q of the Q-formats
    uint32_t RedBits;        // red, W of signed formats, luminance of luminance formats
    uint32_t GreenBits;      // green, V of signed formats, stencil of depth formats
    uint32_t BlueBits;       // blue, U of signed formats, depth of depth formats
    uint32_t CanSubstitute;  // 1: may be offered in place of an unsupported format
};
static_assert(sizeof(PixelFormatInfo) == 36, "nine 32-bit fields");

constexpr size_t kPixelFormatCount = 57;

namespace pixel_format_detail {
constexpr FormatClass kRgb = FormatClass::Rgb;
constexpr FormatClass kPal = FormatClass::Palette;
constexpr FormatClass kLum = FormatClass::Luminance;
constexpr FormatClass kSgn = FormatClass::Signed;
constexpr FormatClass kDep = FormatClass::DepthStencil;
}  // namespace pixel_format_detail

// Every format of the library, in search order (first of equal candidates wins).
// Columns: Format, Class, BitsPerPixel, ExtraBits, AlphaBits, RedBits, GreenBits, BlueBits, CanSubstitute.
inline constexpr PixelFormatInfo PixelFormatTable[] = {
    // clang-format off
    {D3DFMT_R8G8B8,         pixel_format_detail::kRgb,  24, 0,  0,  8,  8,  8, 0},
    {D3DFMT_A8R8G8B8,       pixel_format_detail::kRgb,  32, 0,  8,  8,  8,  8, 1},
    {D3DFMT_X8R8G8B8,       pixel_format_detail::kRgb,  32, 0,  0,  8,  8,  8, 1},
    {D3DFMT_R5G6B5,         pixel_format_detail::kRgb,  16, 0,  0,  5,  6,  5, 1},
    {D3DFMT_X1R5G5B5,       pixel_format_detail::kRgb,  16, 0,  0,  5,  5,  5, 1},
    {D3DFMT_A8P8,           pixel_format_detail::kPal,  16, 0,  8,  8,  8,  8, 1},
    {D3DFMT_P8,             pixel_format_detail::kPal,   8, 0,  8,  8,  8,  8, 1},
    {D3DFMT_A1R5G5B5,       pixel_format_detail::kRgb,  16, 0,  1,  5,  5,  5, 1},
    {D3DFMT_A4R4G4B4,       pixel_format_detail::kRgb,  16, 0,  4,  4,  4,  4, 1},
    {D3DFMT_R3G3B2,         pixel_format_detail::kRgb,   8, 0,  0,  3,  3,  2, 1},
    {D3DFMT_A8,             pixel_format_detail::kRgb,   8, 0,  8,  0,  0,  0, 1},
    {D3DFMT_A8R3G3B2,       pixel_format_detail::kRgb,  16, 0,  8,  3,  3,  2, 1},
    {D3DFMT_X4R4G4B4,       pixel_format_detail::kRgb,  16, 0,  0,  4,  4,  4, 1},
    {D3DFMT_A2B10G10R10,    pixel_format_detail::kRgb,  32, 0,  2, 10, 10, 10, 1},
    {D3DFMT_A8B8G8R8,       pixel_format_detail::kRgb,  32, 0,  8,  8,  8,  8, 1},
    {D3DFMT_X8B8G8R8,       pixel_format_detail::kRgb,  32, 0,  0,  8,  8,  8, 1},
    {D3DFMT_G16R16,         pixel_format_detail::kRgb,  32, 0,  0, 16, 16,  0, 1},
    {D3DFMT_A2R10G10B10,    pixel_format_detail::kRgb,  32, 0,  2, 10, 10, 10, 1},
    {D3DFMT_A16B16G16R16,   pixel_format_detail::kRgb,  64, 0, 16, 16, 16, 16, 1},
    {D3DFMT_L8,             pixel_format_detail::kLum,   8, 0,  0,  8,  8,  8, 1},
    {D3DFMT_A8L8,           pixel_format_detail::kLum,  16, 0,  8,  8,  8,  8, 1},
    {D3DFMT_A4L4,           pixel_format_detail::kLum,   8, 0,  4,  4,  4,  4, 1},
    {D3DFMT_L16,            pixel_format_detail::kLum,  16, 0,  0, 16, 16, 16, 1},
    {D3DFMT_V8U8,           pixel_format_detail::kSgn,  16, 0,  0,  0,  8,  8, 1},
    {D3DFMT_L6V5U5,         pixel_format_detail::kSgn,  16, 6,  0,  0,  5,  5, 1},
    {D3DFMT_X8L8V8U8,       pixel_format_detail::kSgn,  32, 8,  0,  0,  8,  8, 1},
    {D3DFMT_Q8W8V8U8,       pixel_format_detail::kSgn,  32, 0,  8,  8,  8,  8, 1},
    {D3DFMT_V16U16,         pixel_format_detail::kSgn,  32, 0,  0,  0, 16, 16, 1},
    {D3DFMT_A2W10V10U10,    pixel_format_detail::kSgn,  32, 2,  0, 10, 10, 10, 1},
    {D3DFMT_Q16W16V16U16,   pixel_format_detail::kSgn,  64, 0, 16, 16, 16, 16, 1},
    {D3DFMT_CxV8U8,         pixel_format_detail::kSgn,  16, 8,  0,  0,  8,  8, 0},
    {D3DFMT_UYVY,           pixel_format_detail::kRgb,  16, 0,  0,  8,  8,  8, 0},
    {D3DFMT_R8G8_B8G8,      pixel_format_detail::kRgb,  16, 0,  0,  8,  8,  8, 0},
    {D3DFMT_YUY2,           pixel_format_detail::kRgb,  16, 0,  0,  8,  8,  8, 0},
    {D3DFMT_G8R8_G8B8,      pixel_format_detail::kRgb,  16, 0,  0,  8,  8,  8, 0},
    {D3DFMT_DXT1,           pixel_format_detail::kRgb,  16, 0,  1,  5,  6,  5, 0},
    {D3DFMT_DXT2,           pixel_format_detail::kRgb,  16, 0,  4,  5,  6,  5, 0},
    {D3DFMT_DXT3,           pixel_format_detail::kRgb,  16, 0,  4,  5,  6,  5, 0},
    {D3DFMT_DXT4,           pixel_format_detail::kRgb,  16, 0,  8,  5,  6,  5, 0},
    {D3DFMT_DXT5,           pixel_format_detail::kRgb,  16, 0,  8,  5,  6,  5, 0},
    {D3DFMT_D16_LOCKABLE,   pixel_format_detail::kDep,  16, 1,  0,  0,  0, 16, 1},
    {D3DFMT_D32F_LOCKABLE,  pixel_format_detail::kDep,  32, 1,  0,  0,  0, 32, 0},
    {D3DFMT_D32,            pixel_format_detail::kDep,  32, 0,  0,  0,  0, 32, 1},
    {D3DFMT_D15S1,          pixel_format_detail::kDep,  16, 0,  0,  0,  1, 15, 1},
    {D3DFMT_D24S8,          pixel_format_detail::kDep,  32, 0,  0,  0,  8, 24, 1},
    {D3DFMT_D16,            pixel_format_detail::kDep,  16, 0,  0,  0,  0, 16, 1},
    {D3DFMT_D24X8,          pixel_format_detail::kDep,  32, 0,  0,  0,  0, 24, 1},
    {D3DFMT_D24X4S4,        pixel_format_detail::kDep,  32, 0,  0,  0,  4, 24, 1},
    {D3DFMT_D24FS8,         pixel_format_detail::kDep,  32, 0,  0,  0,  8, 24, 0},
    {D3DFMT_R16F,           pixel_format_detail::kRgb,  16, 0,  0, 16,  0,  0, 0},
    {D3DFMT_G16R16F,        pixel_format_detail::kRgb,  32, 0,  0, 16, 16,  0, 0},
    {D3DFMT_A16B16G16R16F,  pixel_format_detail::kRgb,  64, 0, 16, 16, 16, 16, 0},
    {D3DFMT_R32F,           pixel_format_detail::kRgb,  32, 0,  0, 32,  0,  0, 0},
    {D3DFMT_G32R32F,        pixel_format_detail::kRgb,  64, 0,  0, 32, 32,  0, 0},
    {D3DFMT_A32B32G32R32F,  pixel_format_detail::kRgb, 128, 0, 32, 32, 32, 32, 0},
    {kFormatAL16,           pixel_format_detail::kLum,  32, 0, 16, 16, 16, 16, 0},
    {kFormatR16,            pixel_format_detail::kRgb,  48, 0,  0, 16, 16, 16, 0},
    // clang-format on
};
static_assert(sizeof(PixelFormatTable) / sizeof(PixelFormatTable[0]) == kPixelFormatCount,
              "the format table holds 57 rows");

// The row for any code the table does not hold (0 included); never a table row.
inline constexpr PixelFormatInfo DefaultFormatInfo = {0, FormatClass::Rgb, 32, 0, 8, 8, 8, 8, 0};

// 1 where a candidate of the column's class may stand in for a requested format
// of the row's class; index (requested class) * 5 + (candidate class).
// Columns: Rgb, Palette, Luminance, Signed, DepthStencil.
inline constexpr uint32_t ClassCompatibility[kFormatClassCount * kFormatClassCount] = {
    1, 0, 0, 0, 0,  // Rgb
    1, 1, 0, 0, 0,  // Palette
    1, 0, 1, 0, 0,  // Luminance
    0, 0, 0, 1, 0,  // Signed
    0, 0, 0, 0, 1,  // DepthStencil
};

// Whether a candidate of class `candidate` may replace a requested format of class `requested`.
constexpr bool IsClassCompatible(FormatClass requested, FormatClass candidate)
{
    return ClassCompatibility[uint32_t(requested) * kFormatClassCount + uint32_t(candidate)] != 0;
}

// The table row with this code, or DefaultFormatInfo when there is none. Never fails.
const PixelFormatInfo& FindPixelFormatInfo(uint32_t format);

// True when the code is a row of the table (FindPixelFormatInfo would not fall back).
bool IsKnownPixelFormat(uint32_t format);

// Bytes per 4 x 4 block of the block-compressed formats (DXT1 to DXT5), 0 for every other format.
uint32_t DxtBlockBytes(uint32_t format);
constexpr bool IsDxtFormat(uint32_t format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}
// The packed 4:2:2 formats, which store two pixels in four bytes.
constexpr bool IsPairFormat(uint32_t format)
{
    return format == D3DFMT_UYVY || format == D3DFMT_YUY2 || format == D3DFMT_R8G8_B8G8 || format == D3DFMT_G8R8_G8B8;
}
