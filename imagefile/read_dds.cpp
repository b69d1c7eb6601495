// DDS files: the surface description identifies the pixel format through a
// fixed table; every level of every face (or slice) is used in place.
#include <cstdint>
#include <new>

#include "imagefile/byte_reader.h"
#include "imagefile/decoded_image.h"
#include "imagefile/read_result.h"
#include "pixel/pixel_format.h"

namespace {

constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kPaletteBytes = 1024;
constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kCubeFaceBits = 0xFC00;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kFlagFourCC = 0x4;
// No real chain is longer: 32 halvings take any 32-bit size down to 1.
constexpr uint32_t kMaxMipLevels = 32;

// Which columns a pixel-format block compares, by its flags.
constexpr uint32_t kCompareBitCount = 0xC4462;
constexpr uint32_t kCompareRed = 0xE4040;
constexpr uint32_t kCompareGreen = 0xC4440;
constexpr uint32_t kCompareBlue = 0xC4040;
constexpr uint32_t kCompareAlpha = 0x80003;

// The pixel-format block of a DDS header, or one row of DdsFormatTable.
struct DdsPixelFormat {
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

struct DdsFormatRow {
    D3DFORMAT format;
    DdsPixelFormat block;
};

// DdsFormatTable, in matching order: the first row whose flags equal the file's
// and whose compared columns (chosen by the flags) equal the file's wins.
// Columns: format; flags, FourCC, bit count, red, green, blue and alpha masks.
// Columns a row's flags do not compare are written as 0.
constexpr DdsFormatRow DdsFormatTable[] = {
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
static_assert(sizeof(DdsFormatTable) / sizeof(DdsFormatTable[0]) == 48, "48 DDS format rows");

bool Matches(const DdsPixelFormat& row, const DdsPixelFormat& file)
{
    uint32_t f = file.flags;
    if (row.flags != f) {
        return false;
    }
    if ((f & kFlagFourCC) != 0 && row.fourCC != file.fourCC) {
        return false;
    }
    if ((f & kCompareBitCount) != 0 && row.bitCount != file.bitCount) {
        return false;
    }
    if ((f & kCompareRed) != 0 && row.red != file.red) {
        return false;
    }
    if ((f & kCompareGreen) != 0 && row.green != file.green) {
        return false;
    }
    if ((f & kCompareBlue) != 0 && row.blue != file.blue) {
        return false;
    }
    if ((f & kCompareAlpha) != 0 && row.alpha != file.alpha) {
        return false;
    }
    return true;
}

// Row pitch and size of one slice of a level; false when they overflow 32 bits.
bool LevelLayout(uint32_t format, uint32_t bitsPerPixel, uint32_t w, uint32_t h, uint32_t* rowPitch,
                 uint32_t* levelSize)
{
    uint64_t pitch = 0;
    uint64_t rows = h;
    switch (format) {
    case D3DFMT_DXT1:
        pitch = (uint64_t{w} + 3) / 4 * 8;
        rows = (uint64_t{h} + 3) / 4;
        break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        pitch = (uint64_t{w} + 3) / 4 * 16;
        rows = (uint64_t{h} + 3) / 4;
        break;
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8:
        pitch = (uint64_t{w} + 1) / 2 * 4;
        break;
    default:
        pitch = uint64_t{w} * (bitsPerPixel / 8);
        break;
    }
    uint64_t size = pitch * rows;
    if (pitch > UINT32_MAX || size > UINT32_MAX) {
        return false;
    }
    *rowPitch = static_cast<uint32_t>(pitch);
    *levelSize = static_cast<uint32_t>(size);
    return true;
}

ReadResult ReadDdsImage(DecodedImage* root, const uint8_t* data, uint32_t size)
{
    if (size < kHeaderBytes || LoadLe32(data) != kMagic) {
        return ReadResult::Bad;
    }
    uint32_t flags = LoadLe32(data + 8);
    uint32_t height = LoadLe32(data + 12);
    uint32_t width = LoadLe32(data + 16);
    bool volume = (flags & kFlagDepth) != 0;
    uint32_t depth = volume ? LoadLe32(data + 24) : 1;
    if (depth == 0) {
        depth = 1;
    }
    uint32_t levels = LoadLe32(data + 28);
    if (levels == 0) {
        levels = 1;
    }
    uint32_t caps2 = LoadLe32(data + 112);
    uint32_t cubeBits = caps2 & kCubeFaceBits;
    if (cubeBits != 0 && cubeBits != kCubeFaceBits) {
        return ReadResult::Bad;
    }
    uint32_t faces = cubeBits != 0 ? 6 : 1;
    // An empty top level or an impossibly long chain describes no image.
    if (width == 0 || height == 0 || levels > kMaxMipLevels) {
        return ReadResult::Bad;
    }

    if (LoadLe32(data + 76) != kPixelFormatSize) {
        return ReadResult::Unsupported;
    }
    DdsPixelFormat file{LoadLe32(data + 80), LoadLe32(data + 84), LoadLe32(data + 88), LoadLe32(data + 92),
                        LoadLe32(data + 96), LoadLe32(data + 100), LoadLe32(data + 104)};
    if ((file.flags & kFlagFourCC) != 0) {
        file.flags = kFlagFourCC;
    }
    const DdsFormatRow* match = nullptr;
    for (const DdsFormatRow& row : DdsFormatTable) {
        if (Matches(row.block, file)) {
            match = &row;
            break;
        }
    }
    if (match == nullptr) {
        return ReadResult::Unsupported;
    }
    uint32_t format = static_cast<uint32_t>(match->format);
    const PixelFormatInfo& info = FindPixelFormatInfo(format);

    root->resourceType = volume ? D3DRTYPE_VOLUMETEXTURE : faces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;

    ByteReader src(data, size);
    src.Seek(kHeaderBytes);
    const PALETTEENTRY* palette = nullptr;
    if (info.Class == FormatClass::Palette) {
        const uint8_t* bytes = src.Take(kPaletteBytes);
        if (bytes == nullptr) {
            return ReadResult::Truncated;
        }
        // PALETTEENTRY is four bytes: red, green, blue, flags, as stored.
        palette = reinterpret_cast<const PALETTEENTRY*>(bytes);
    }

    DecodedImage* faceTop = root;
    for (uint32_t face = 0; face < faces; ++face) {
        if (face > 0) {
            DecodedImage* next = new (std::nothrow) DecodedImage;
            if (next == nullptr) {
                return ReadResult::OutOfMemory;
            }
            faceTop->nextFace = next;
            faceTop = next;
        }
        uint32_t w = width;
        uint32_t h = height;
        uint32_t d = depth;
        DecodedImage* node = faceTop;
        for (uint32_t level = 0; level < levels; ++level) {
            if (level > 0) {
                DecodedImage* next = new (std::nothrow) DecodedImage;
                if (next == nullptr) {
                    return ReadResult::OutOfMemory;
                }
                node->nextLevel = next;
                node = next;
            }
            uint32_t rowPitch = 0;
            uint32_t levelSize = 0;
            if (!LevelLayout(format, info.BitsPerPixel, w, h, &rowPitch, &levelSize)) {
                return ReadResult::Bad;
            }
            node->format = format;
            node->pixels = src.Current();
            node->palette = palette;
            node->width = w;
            node->height = h;
            node->depth = d;
            node->rowPitch = rowPitch;
            node->slicePitch = levelSize;
            node->ownsPixels = 0;
            node->ownsPalette = 0;
            uint64_t bytes = uint64_t{d} * levelSize;
            if (bytes > src.Remaining()) {
                return ReadResult::Truncated;
            }
            src.Skip(static_cast<uint32_t>(bytes));
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    return ReadResult::Ok;
}

}  // namespace

HRESULT DecodedImage::ReadDds(const void* data, uint32_t size)
{
    if (data == nullptr) {
        return E_FAIL;
    }
    return ToHresult(ReadDdsImage(this, static_cast<const uint8_t*>(data), size));
}
