/*
 * Holds the DDS pixel-format table and one lookup for each direction. MatchDdsFormatRow turns a
 * file's pixel-format block into a D3D format, and FindDdsFormatRow gives the block a writer puts
 * in the header for a D3D format. Both scan the rows in table order and return the first hit.
 * Matching requires equal flags and then compares only the columns those flags select through the
 * kDdsCompare masks.
 */
#include "imagefile/dds_format_table.h"

// Columns: format; flags, FourCC, bit count, red, green, blue and alpha masks.
// Columns a row's flags do not compare are written as 0.
const DdsFormatRow DdsFormatTable[kDdsFormatRows] = {
    // clang-format off
    {D3DFMT_R8G8B8,        {0x40,    0, 24, 0xFF0000,   0xFF00,     0xFF,       0}},
    {D3DFMT_A8R8G8B8,      {0x41,    0, 32, 0xFF0000,   0xFF00,     0xFF,       0xFF000000}},
    {D3DFMT_X8R8G8B8,      {0x40,    0, 32, 0xFF0000,   0xFF00,     0xFF,       0}},
    {D3DFMT_R5G6B5,        {0x40,    0, 16, 0xF800,     0x7E0,      0x1F,       0}},
    {D3DFMT_X1R5G5B5,      {0x40,    0, 16, 0x7C00,     0x3E0,      0x1F,       0}},
    {D3DFMT_A1R5G5B5,      {0x41,    0, 16, 0x7C00,     0x3E0,      0x1F,       0x8000}},
    {D3DFMT_A4R4G4B4,      {0x41,    0, 16, 0xF00,      0xF0,       0xF,        0xF000}},
    {D3DFMT_R3G3B2,        {0x40,    0,  8, 0xE0,       0x1C,       0x3,        0}},
    {D3DFMT_A8,            {0x2,     0,  8, 0,          0,          0,          0xFF}},
    {D3DFMT_A8R3G3B2,      {0x41,    0, 16, 0xE0,       0x1C,       0x3,        0xFF00}},
    {D3DFMT_X4R4G4B4,      {0x40,    0, 16, 0xF00,      0xF0,       0xF,        0}},
    {D3DFMT_A2B10G10R10,   {0x41,    0, 32, 0x3FF00000, 0xFFC00,    0x3FF,      0xC0000000}},
    {D3DFMT_A8B8G8R8,      {0x41,    0, 32, 0xFF,       0xFF00,     0xFF0000,   0xFF000000}},
    {D3DFMT_X8B8G8R8,      {0x40,    0, 32, 0xFF,       0xFF00,     0xFF0000,   0}},
    {D3DFMT_G16R16,        {0x40,    0, 32, 0xFFFF,     0xFFFF0000, 0,          0}},
    {D3DFMT_A2R10G10B10,   {0x41,    0, 32, 0x3FF,      0xFFC00,    0x3FF00000, 0xC0000000}},
    {D3DFMT_A8P8,          {0x21,    0, 16, 0,          0,          0,          0xFF00}},
    {D3DFMT_P8,            {0x20,    0,  8, 0,          0,          0,          0}},
    {D3DFMT_L8,            {0x20000, 0,  8, 0xFF,       0,          0,          0}},
    {D3DFMT_A8L8,          {0x20001, 0, 16, 0xFF,       0,          0,          0xFF00}},
    {D3DFMT_A4L4,          {0x20001, 0,  8, 0xF,        0,          0,          0xF0}},
    {D3DFMT_L16,           {0x20000, 0, 16, 0xFFFF,     0,          0,          0}},
    {D3DFMT_V8U8,          {0x80000, 0, 16, 0xFF,       0xFF00,     0,          0}},
    {D3DFMT_L6V5U5,        {0x40000, 0, 16, 0x1F,       0x3E0,      0xFC00,     0}},
    {D3DFMT_X8L8V8U8,      {0x40000, 0, 32, 0xFF,       0xFF00,     0xFF0000,   0}},
    {D3DFMT_Q8W8V8U8,      {0x80000, 0, 32, 0xFF,       0xFF00,     0xFF0000,   0xFF000000}},
    {D3DFMT_V16U16,        {0x80000, 0, 32, 0xFFFF,     0xFFFF0000, 0,          0}},
    {D3DFMT_A2W10V10U10,   {0x80001, 0, 32, 0x3FF00000, 0xFFC00,    0x3FF,      0xC0000000}},
    {D3DFMT_UYVY,          {0x4, D3DFMT_UYVY,      0, 0, 0, 0, 0}},
    {D3DFMT_R8G8_B8G8,     {0x4, D3DFMT_R8G8_B8G8, 0, 0, 0, 0, 0}},
    {D3DFMT_YUY2,          {0x4, D3DFMT_YUY2,      0, 0, 0, 0, 0}},
    {D3DFMT_G8R8_G8B8,     {0x4, D3DFMT_G8R8_G8B8, 0, 0, 0, 0, 0}},
    {D3DFMT_DXT1,          {0x4, D3DFMT_DXT1,      0, 0, 0, 0, 0}},
    {D3DFMT_DXT2,          {0x4, D3DFMT_DXT2,      0, 0, 0, 0, 0}},
    {D3DFMT_DXT3,          {0x4, D3DFMT_DXT3,      0, 0, 0, 0, 0}},
    {D3DFMT_DXT4,          {0x4, D3DFMT_DXT4,      0, 0, 0, 0, 0}},
    {D3DFMT_DXT5,          {0x4, D3DFMT_DXT5,      0, 0, 0, 0, 0}},
    {D3DFMT_D16_LOCKABLE,  {0x400,   0, 16, 0,          0xFFFF,     0,          0}},
    // The rest carry the D3DFORMAT number itself in the FourCC field.
    {D3DFMT_D32F_LOCKABLE, {0x4, 82,  0, 0, 0, 0, 0}},
    {D3DFMT_A16B16G16R16,  {0x4, 36,  0, 0, 0, 0, 0}},
    {D3DFMT_Q16W16V16U16,  {0x4, 110, 0, 0, 0, 0, 0}},
    {D3DFMT_R16F,          {0x4, 111, 0, 0, 0, 0, 0}},
    {D3DFMT_G16R16F,       {0x4, 112, 0, 0, 0, 0, 0}},
    {D3DFMT_A16B16G16R16F, {0x4, 113, 0, 0, 0, 0, 0}},
    {D3DFMT_R32F,          {0x4, 114, 0, 0, 0, 0, 0}},
    {D3DFMT_G32R32F,       {0x4, 115, 0, 0, 0, 0, 0}},
    {D3DFMT_A32B32G32R32F, {0x4, 116, 0, 0, 0, 0, 0}},
    {D3DFMT_CxV8U8,        {0x4, 117, 0, 0, 0, 0, 0}},
    // clang-format on
};

namespace {

// Equal flags, and equal values in every column those flags compare.
bool Matches(const DdsPixelFormat& row, const DdsPixelFormat& file)
{
    uint32_t f = file.flags;
    // Flags must be equal, not merely overlap: a file with flags 0x41 (alpha pixels and RGB) can
    // only match rows with 0x41, such as A8R8G8B8, never X8R8G8B8's 0x40.
    if (row.flags != f) {
        return false;
    }
    // The FourCC column counts only for blocks with the FourCC flag. For other blocks, whatever
    // the file holds there is ignored.
    if ((f & kDdsPfFourCC) != 0 && row.fourCC != file.fourCC) {
        return false;
    }
    // For flags 0x20000 (luminance) only the red mask is compared. L8 (0xFF) and L16 (0xFFFF) are
    // told apart by it, and the bit count is ignored.
    if ((f & kDdsCompareBitCount) != 0 && row.bitCount != file.bitCount) {
        return false;
    }
    if ((f & kDdsCompareRed) != 0 && row.red != file.red) {
        return false;
    }
    if ((f & kDdsCompareGreen) != 0 && row.green != file.green) {
        return false;
    }
    if ((f & kDdsCompareBlue) != 0 && row.blue != file.blue) {
        return false;
    }
    if ((f & kDdsCompareAlpha) != 0 && row.alpha != file.alpha) {
        return false;
    }
    return true;
}

}  // namespace

const DdsFormatRow* MatchDdsFormatRow(const DdsPixelFormat& file)
{
    // The copy is changed, not the caller's block.
    DdsPixelFormat block = file;
    // Every FourCC row has flags of exactly 0x4, and with that flag alone no column but fourCC is
    // compared. A file with flags 0x44 and FourCC DXT1 is reduced to 0x4 and matches the DXT1 row;
    // kept as 0x44, it would match no row.
    if ((block.flags & kDdsPfFourCC) != 0) {
        block.flags = kDdsPfFourCC;
    }
    for (const DdsFormatRow& row : DdsFormatTable) {
        if (Matches(row.block, block)) {
            return &row;
        }
    }
    return nullptr;
}

const DdsFormatRow* FindDdsFormatRow(uint32_t format)
{
    for (const DdsFormatRow& row : DdsFormatTable) {
        // Compared by numeric value, so any 32-bit number may be passed; a value with no row gives
        // null.
        if (static_cast<uint32_t>(row.format) == format) return &row;
    }
    return nullptr;
}
