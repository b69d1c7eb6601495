// DDS files: the surface description identifies the pixel format through a
// fixed table, or the DX10 header extension through the DXGI table; every
// level of every face (or slice) is used in place.
#include <cstdint>
#include <new>

#include "imagefile/byte_reader.h"
#include "imagefile/dds_format_table.h"
#include "imagefile/decoded_image.h"
#include "imagefile/dxgi_formats.h"
#include "imagefile/image_readers.h"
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
constexpr uint32_t kFourCCDx10 = 0x30315844u;  // "DX10"
constexpr uint32_t kDx10HeaderBytes = 20;
constexpr uint32_t kDx10Texture1D = 2;
constexpr uint32_t kDx10Texture2D = 3;
constexpr uint32_t kDx10Texture3D = 4;
constexpr uint32_t kDx10MiscCube = 0x4;
// No real chain is longer: 32 halvings take any 32-bit size down to 1.
constexpr uint32_t kMaxMipLevels = 32;

// Which columns a pixel-format block compares, by its flags.
constexpr uint32_t kCompareBitCount = 0xC4462;
constexpr uint32_t kCompareRed = 0xE4040;
constexpr uint32_t kCompareGreen = 0xC4440;
constexpr uint32_t kCompareBlue = 0xC4040;
constexpr uint32_t kCompareAlpha = 0x80003;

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
    case D3DFMT_G8R8_G8B8: pitch = (uint64_t{w} + 1) / 2 * 4; break;
    default: pitch = uint64_t{w} * (bitsPerPixel / 8); break;
    }
    uint64_t size = pitch * rows;
    if (pitch > UINT32_MAX || size > UINT32_MAX) {
        return false;
    }
    *rowPitch = static_cast<uint32_t>(pitch);
    *levelSize = static_cast<uint32_t>(size);
    return true;
}

// What the DX10 header extension says, once it is accepted.
struct Dx10Layout {
    uint32_t format = 0;
    bool cube = false;
    bool volume = false;
};

ReadResult ReadDx10Header(ReadContext& context, const uint8_t* data, uint32_t size, Dx10Layout* out)
{
    if (size < kHeaderBytes + kDx10HeaderBytes) {
        return context.Fail(ReadResult::Truncated, "DX10 header truncated (needs %u bytes, has %u)",
                            kHeaderBytes + kDx10HeaderBytes, size);
    }
    const uint8_t* ext = data + kHeaderBytes;
    uint32_t dxgiFormat = LoadLe32(ext);
    uint32_t dimension = LoadLe32(ext + 4);
    uint32_t miscFlags = LoadLe32(ext + 8);
    uint32_t arraySize = LoadLe32(ext + 12);
    D3DFORMAT format = FindDxgiFormat(dxgiFormat);
    if (format == D3DFMT_UNKNOWN) {
        return context.Fail(ReadResult::Unsupported, "unsupported DXGI format %u", dxgiFormat);
    }
    if (dimension != kDx10Texture2D && dimension != kDx10Texture3D) {
        return context.Fail(ReadResult::Unsupported, "unsupported DX10 resource dimension %u%s", dimension,
                            dimension == kDx10Texture1D ? " (1D)" : "");
    }
    if (arraySize != 1) {
        return context.Fail(ReadResult::Unsupported, "unsupported DX10 array size %u", arraySize);
    }
    bool cube = (miscFlags & kDx10MiscCube) != 0;
    if (cube && dimension != kDx10Texture2D) {
        return context.Fail(ReadResult::Bad, "DX10 cube map that is not 2D");
    }
    out->format = static_cast<uint32_t>(format);
    out->cube = cube;
    out->volume = dimension == kDx10Texture3D;
    return ReadResult::Ok;
}

ReadResult ReadDdsImage(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    if (size < kHeaderBytes) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %u bytes, has %u)", kHeaderBytes, size);
    }
    uint32_t flags = LoadLe32(data + 8);
    uint32_t height = LoadLe32(data + 12);
    uint32_t width = LoadLe32(data + 16);
    bool volume = (flags & kFlagDepth) != 0;
    uint32_t levels = LoadLe32(data + 28);
    if (levels == 0) {
        levels = 1;
    }
    uint32_t caps2 = LoadLe32(data + 112);
    uint32_t cubeBits = caps2 & kCubeFaceBits;
    bool cube = cubeBits != 0;
    // An empty top level or an impossibly long chain describes no image.
    if (width == 0 || height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%u x %u)", width, height);
    }
    if (levels > kMaxMipLevels) {
        return context.Fail(ReadResult::Bad, "%u mip levels", levels);
    }

    if (LoadLe32(data + 76) != kPixelFormatSize) {
        return context.Fail(ReadResult::Unsupported, "pixel-format block of %u bytes", LoadLe32(data + 76));
    }
    DdsPixelFormat file{LoadLe32(data + 80), LoadLe32(data + 84),  LoadLe32(data + 88), LoadLe32(data + 92),
                        LoadLe32(data + 96), LoadLe32(data + 100), LoadLe32(data + 104)};
    if ((file.flags & kFlagFourCC) != 0) {
        file.flags = kFlagFourCC;
    }
    uint32_t format = 0;
    uint32_t dataStart = kHeaderBytes;
    if (file.flags == kFlagFourCC && file.fourCC == kFourCCDx10) {
        // The extension decides the kind of resource; the legacy cube and
        // depth flags are not consulted.
        Dx10Layout dx10;
        ReadResult r = ReadDx10Header(context, data, size, &dx10);
        if (r != ReadResult::Ok) {
            return r;
        }
        format = dx10.format;
        volume = dx10.volume;
        cube = dx10.cube;
        cubeBits = cube ? kCubeFaceBits : 0;
        dataStart += kDx10HeaderBytes;
    } else {
        const DdsFormatRow* match = nullptr;
        for (const DdsFormatRow& row : DdsFormatTable) {
            if (Matches(row.block, file)) {
                match = &row;
                break;
            }
        }
        if (match == nullptr) {
            if (file.flags == kFlagFourCC) {
                const uint8_t* c = data + 84;
                bool printable = c[0] >= 32 && c[0] < 127 && c[1] >= 32 && c[1] < 127 && c[2] >= 32 && c[2] < 127 &&
                                 c[3] >= 32 && c[3] < 127;
                if (printable) {
                    return context.Fail(ReadResult::Unsupported, "unsupported FourCC \"%c%c%c%c\"", c[0], c[1], c[2],
                                        c[3]);
                }
                return context.Fail(ReadResult::Unsupported, "unsupported FourCC %u", file.fourCC);
            }
            return context.Fail(ReadResult::Unsupported,
                                "unsupported pixel format (flags 0x%X, %u bits, masks 0x%X 0x%X 0x%X 0x%X)", file.flags,
                                file.bitCount, file.red, file.green, file.blue, file.alpha);
        }
        format = static_cast<uint32_t>(match->format);
    }
    if (cubeBits != kCubeFaceBits && cubeBits != 0) {
        return context.Fail(ReadResult::Bad, "cube map with only some faces (caps2 0x%X)", caps2);
    }
    uint32_t faces = cube ? 6 : 1;
    uint32_t depth = volume ? LoadLe32(data + 24) : 1;
    if (depth == 0) {
        depth = 1;
    }
    const PixelFormatInfo& info = FindPixelFormatInfo(format);

    uint32_t topPitch = 0;
    uint32_t topSize = 0;
    bool topFits = LevelLayout(format, info.BitsPerPixel, width, height, &topPitch, &topSize);
    ReadResult budget = context.CheckBudget(width, height, depth, topFits ? uint64_t{topSize} * depth : UINT64_MAX);
    if (budget != ReadResult::Ok) {
        return budget;
    }

    root->resourceType = volume ? D3DRTYPE_VOLUMETEXTURE : faces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;

    ByteReader src(data, size);
    src.Seek(dataStart);
    const PALETTEENTRY* palette = nullptr;
    if (info.Class == FormatClass::Palette) {
        const uint8_t* bytes = src.Take(kPaletteBytes);
        if (bytes == nullptr) {
            return context.Fail(ReadResult::Truncated, "palette truncated (needs %u bytes, has %u)",
                                dataStart + kPaletteBytes, size);
        }
        // PALETTEENTRY is four bytes: red, green, blue, flags, as stored.
        palette = reinterpret_cast<const PALETTEENTRY*>(bytes);
    }

    DecodedImage* faceTop = root;
    for (uint32_t face = 0; face < faces; ++face) {
        if (face > 0) {
            DecodedImage* next = new (std::nothrow) DecodedImage;
            if (next == nullptr) {
                return context.Fail(ReadResult::OutOfMemory, "out of memory for a face");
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
                    return context.Fail(ReadResult::OutOfMemory, "out of memory for a level");
                }
                node->nextLevel = next;
                node = next;
            }
            uint32_t rowPitch = 0;
            uint32_t levelSize = 0;
            if (!LevelLayout(format, info.BitsPerPixel, w, h, &rowPitch, &levelSize)) {
                return context.Fail(ReadResult::Bad, "level size overflows (%u x %u)", w, h);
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
                return context.Fail(ReadResult::Truncated,
                                    "pixel data truncated (face %u, level %u needs %llu bytes, has %u)", face, level,
                                    static_cast<unsigned long long>(bytes), src.Remaining());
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

bool ProbeDds(const uint8_t* data, uint32_t size)
{
    return size >= 4 && LoadLe32(data) == kMagic;
}

ReadResult DecodeDds(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    // Levels are used in place, so a header-only read decodes nothing more.
    return ReadDdsImage(context, root, data, size);
}
