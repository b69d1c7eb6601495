#include "tools/mvtex/dds_output.h"

#include "pixel/little_endian.h"

namespace {

constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kFileHeaderBytes = 4 + kHeaderSize;
constexpr uint32_t kPaletteBytes = 256 * 4;

// Header flags: caps, height, width, pixel format always; pitch or linear size; level count.
constexpr uint32_t kFlagsAlways = 0x1 | 0x2 | 0x4 | 0x1000;
constexpr uint32_t kFlagPitch = 0x8;
constexpr uint32_t kFlagLinearSize = 0x80000;
constexpr uint32_t kFlagMipMapCount = 0x20000;
// Caps: texture always; complex and mip-map for a chain.
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsChain = 0x8 | 0x400000;

// Pixel-format flags.
constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kAlphaOnly = 0x2;
constexpr uint32_t kFourCC = 0x4;
constexpr uint32_t kPalette8 = 0x20;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kLuminance = 0x20000;
constexpr uint32_t kBumpLuminance = 0x40000;
constexpr uint32_t kBumpDuDv = 0x80000;

struct DdsPixelFormatRow {
    uint32_t format;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

// The pixel-format block written for each format; formats without a mask
// description carry their D3DFORMAT number in the FourCC field, as DDS files do.
// Columns: format; flags, FourCC, bit count, red, green, blue and alpha masks.
constexpr DdsPixelFormatRow kDdsFormats[] = {
    // clang-format off
    {D3DFMT_R8G8B8,        kRgb,                      0, 24, 0xFF0000,   0xFF00,     0xFF,       0},
    {D3DFMT_A8R8G8B8,      kRgb | kAlphaPixels,       0, 32, 0xFF0000,   0xFF00,     0xFF,       0xFF000000},
    {D3DFMT_X8R8G8B8,      kRgb,                      0, 32, 0xFF0000,   0xFF00,     0xFF,       0},
    {D3DFMT_R5G6B5,        kRgb,                      0, 16, 0xF800,     0x7E0,      0x1F,       0},
    {D3DFMT_X1R5G5B5,      kRgb,                      0, 16, 0x7C00,     0x3E0,      0x1F,       0},
    {D3DFMT_A1R5G5B5,      kRgb | kAlphaPixels,       0, 16, 0x7C00,     0x3E0,      0x1F,       0x8000},
    {D3DFMT_A4R4G4B4,      kRgb | kAlphaPixels,       0, 16, 0xF00,      0xF0,       0xF,        0xF000},
    {D3DFMT_R3G3B2,        kRgb,                      0,  8, 0xE0,       0x1C,       0x3,        0},
    {D3DFMT_A8,            kAlphaOnly,                0,  8, 0,          0,          0,          0xFF},
    {D3DFMT_A8R3G3B2,      kRgb | kAlphaPixels,       0, 16, 0xE0,       0x1C,       0x3,        0xFF00},
    {D3DFMT_X4R4G4B4,      kRgb,                      0, 16, 0xF00,      0xF0,       0xF,        0},
    {D3DFMT_A2B10G10R10,   kRgb | kAlphaPixels,       0, 32, 0x3FF00000, 0xFFC00,    0x3FF,      0xC0000000},
    {D3DFMT_A8B8G8R8,      kRgb | kAlphaPixels,       0, 32, 0xFF,       0xFF00,     0xFF0000,   0xFF000000},
    {D3DFMT_X8B8G8R8,      kRgb,                      0, 32, 0xFF,       0xFF00,     0xFF0000,   0},
    {D3DFMT_G16R16,        kRgb,                      0, 32, 0xFFFF,     0xFFFF0000, 0,          0},
    {D3DFMT_A2R10G10B10,   kRgb | kAlphaPixels,       0, 32, 0x3FF,      0xFFC00,    0x3FF00000, 0xC0000000},
    {D3DFMT_A8P8,          kPalette8 | kAlphaPixels,  0, 16, 0,          0,          0,          0xFF00},
    {D3DFMT_P8,            kPalette8,                 0,  8, 0,          0,          0,          0},
    {D3DFMT_L8,            kLuminance,                0,  8, 0xFF,       0,          0,          0},
    {D3DFMT_A8L8,          kLuminance | kAlphaPixels, 0, 16, 0xFF,       0,          0,          0xFF00},
    {D3DFMT_A4L4,          kLuminance | kAlphaPixels, 0,  8, 0xF,        0,          0,          0xF0},
    {D3DFMT_L16,           kLuminance,                0, 16, 0xFFFF,     0,          0,          0},
    {D3DFMT_V8U8,          kBumpDuDv,                 0, 16, 0xFF,       0xFF00,     0,          0},
    {D3DFMT_L6V5U5,        kBumpLuminance,            0, 16, 0x1F,       0x3E0,      0xFC00,     0},
    {D3DFMT_X8L8V8U8,      kBumpLuminance,            0, 32, 0xFF,       0xFF00,     0xFF0000,   0},
    {D3DFMT_Q8W8V8U8,      kBumpDuDv,                 0, 32, 0xFF,       0xFF00,     0xFF0000,   0xFF000000},
    {D3DFMT_V16U16,        kBumpDuDv,                 0, 32, 0xFFFF,     0xFFFF0000, 0,          0},
    {D3DFMT_A2W10V10U10,   kBumpDuDv | kAlphaPixels,  0, 32, 0x3FF00000, 0xFFC00,    0x3FF,      0xC0000000},
    {D3DFMT_UYVY,          kFourCC, D3DFMT_UYVY,          0, 0, 0, 0, 0},
    {D3DFMT_R8G8_B8G8,     kFourCC, D3DFMT_R8G8_B8G8,     0, 0, 0, 0, 0},
    {D3DFMT_YUY2,          kFourCC, D3DFMT_YUY2,          0, 0, 0, 0, 0},
    {D3DFMT_G8R8_G8B8,     kFourCC, D3DFMT_G8R8_G8B8,     0, 0, 0, 0, 0},
    {D3DFMT_DXT1,          kFourCC, D3DFMT_DXT1,          0, 0, 0, 0, 0},
    {D3DFMT_DXT2,          kFourCC, D3DFMT_DXT2,          0, 0, 0, 0, 0},
    {D3DFMT_DXT3,          kFourCC, D3DFMT_DXT3,          0, 0, 0, 0, 0},
    {D3DFMT_DXT4,          kFourCC, D3DFMT_DXT4,          0, 0, 0, 0, 0},
    {D3DFMT_DXT5,          kFourCC, D3DFMT_DXT5,          0, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16,  kFourCC, D3DFMT_A16B16G16R16,  0, 0, 0, 0, 0},
    {D3DFMT_Q16W16V16U16,  kFourCC, D3DFMT_Q16W16V16U16,  0, 0, 0, 0, 0},
    {D3DFMT_R16F,          kFourCC, D3DFMT_R16F,          0, 0, 0, 0, 0},
    {D3DFMT_G16R16F,       kFourCC, D3DFMT_G16R16F,       0, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16F, kFourCC, D3DFMT_A16B16G16R16F, 0, 0, 0, 0, 0},
    {D3DFMT_R32F,          kFourCC, D3DFMT_R32F,          0, 0, 0, 0, 0},
    {D3DFMT_G32R32F,       kFourCC, D3DFMT_G32R32F,       0, 0, 0, 0, 0},
    {D3DFMT_A32B32G32R32F, kFourCC, D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0},
    {D3DFMT_CxV8U8,        kFourCC, D3DFMT_CxV8U8,        0, 0, 0, 0, 0},
    // clang-format on
};

const DdsPixelFormatRow* FindRow(uint32_t format)
{
    for (const DdsPixelFormatRow& row : kDdsFormats) {
        if (row.format == format) return &row;
    }
    return nullptr;
}

bool IsBlockFormat(uint32_t format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

void Put32(std::vector<uint8_t>* file, uint32_t offset, uint32_t value) { StoreLe32(file->data() + offset, value); }

}  // namespace

bool DdsCanStore(uint32_t format) { return FindRow(format) != nullptr; }

bool BuildDdsFile(const TextureContents& contents, const PALETTEENTRY* palette, std::vector<uint8_t>* file)
{
    const DdsPixelFormatRow* row = FindRow(contents.format);
    if (row == nullptr || contents.levels.empty()) return false;
    bool palettised = (row->flags & kPalette8) != 0;
    if (palettised && palette == nullptr) return false;

    const TextureLevel& top = contents.levels.front();
    uint64_t total = kFileHeaderBytes + (palettised ? kPaletteBytes : 0);
    for (const TextureLevel& level : contents.levels) total += level.bytes.size();
    file->assign(static_cast<size_t>(total), 0);

    bool chain = contents.levels.size() > 1;
    bool blocks = IsBlockFormat(contents.format);
    uint32_t flags = kFlagsAlways | (blocks ? kFlagLinearSize : kFlagPitch) | (chain ? kFlagMipMapCount : 0);
    uint32_t pitchOrSize = blocks ? static_cast<uint32_t>(top.bytes.size()) : top.layout.rowBytes;

    Put32(file, 0, kMagic);
    Put32(file, 4, kHeaderSize);
    Put32(file, 8, flags);
    Put32(file, 12, top.height);
    Put32(file, 16, top.width);
    Put32(file, 20, pitchOrSize);
    Put32(file, 24, 0);  // depth: not a volume
    Put32(file, 28, static_cast<uint32_t>(contents.levels.size()));
    Put32(file, 76, kPixelFormatSize);
    Put32(file, 80, row->flags);
    Put32(file, 84, row->fourCC);
    Put32(file, 88, row->bitCount);
    Put32(file, 92, row->red);
    Put32(file, 96, row->green);
    Put32(file, 100, row->blue);
    Put32(file, 104, row->alpha);
    Put32(file, 108, kCapsTexture | (chain ? kCapsChain : 0));

    size_t offset = kFileHeaderBytes;
    if (palettised) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* entry = file->data() + offset + size_t{i} * 4;
            entry[0] = palette[i].peRed;
            entry[1] = palette[i].peGreen;
            entry[2] = palette[i].peBlue;
            entry[3] = palette[i].peFlags;
        }
        offset += kPaletteBytes;
    }
    for (const TextureLevel& level : contents.levels) {
        std::copy(level.bytes.begin(), level.bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(offset));
        offset += level.bytes.size();
    }
    return true;
}
