// DDS files: the surface description identifies the pixel format through a
// fixed table, or the DX10 header extension through the DXGI table; every
// level of every face (or slice) is used in place.
#include <cstdint>
#include <new>

#include "imagefile/byte_reader.h"
#include "imagefile/dds_format_table.h"
#include "imagefile/dds_header.h"
#include "imagefile/decoded_image.h"
#include "imagefile/dxgi_formats.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"
#include "pixel/pixel_format.h"

namespace {

// No real chain is longer: 32 halvings take any 32-bit size down to 1.
constexpr uint32_t kMaxMipLevels = 32;

// What the header (and its extension) describe, once accepted.
struct DdsResource {
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;
    uint32_t levels = 1;
    bool volume = false;
    bool cube = false;
    uint32_t cubeBits = 0;                 // the caps2 face bits, or all of them for a DX10 cube
    uint32_t dataStart = kDdsHeaderBytes;  // the palette or the first level
};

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

// The DX10 extension decides the format and the kind of resource; the legacy
// cube and depth flags are not consulted.
ReadResult ReadDx10Format(ReadContext& context, const uint8_t* data, uint32_t size, DdsResource* out)
{
    DdsDx10Header ext;
    if (ParseDdsDx10Header(data, size, &ext) != ReadResult::Ok) {
        return context.Fail(ReadResult::Truncated, "DX10 header truncated (needs %u bytes, has %u)",
                            kDdsHeaderBytes + kDdsDx10HeaderBytes, size);
    }
    D3DFORMAT format = FindDxgiFormat(ext.dxgiFormat);
    if (format == D3DFMT_UNKNOWN) {
        return context.Fail(ReadResult::Unsupported, "unsupported DXGI format %u", ext.dxgiFormat);
    }
    if (ext.dimension != kDdsDx10Texture2D && ext.dimension != kDdsDx10Texture3D) {
        return context.Fail(ReadResult::Unsupported, "unsupported DX10 resource dimension %u%s", ext.dimension,
                            ext.dimension == kDdsDx10Texture1D ? " (1D)" : "");
    }
    if (ext.arraySize != 1) {
        return context.Fail(ReadResult::Unsupported, "unsupported DX10 array size %u", ext.arraySize);
    }
    bool cube = (ext.miscFlags & kDdsDx10MiscTextureCube) != 0;
    if (cube && ext.dimension != kDdsDx10Texture2D) {
        return context.Fail(ReadResult::Bad, "DX10 cube map that is not 2D");
    }
    out->format = static_cast<uint32_t>(format);
    out->cube = cube;
    out->cubeBits = cube ? kDdsCaps2AllFaces : 0;
    out->volume = ext.dimension == kDdsDx10Texture3D;
    out->dataStart += kDdsDx10HeaderBytes;
    return ReadResult::Ok;
}

// Why a pixel-format block that no table row matches is refused.
ReadResult RefuseFormat(ReadContext& context, const DdsPixelFormat& pf)
{
    if ((pf.flags & kDdsPfFourCC) == 0) {
        return context.Fail(ReadResult::Unsupported,
                            "unsupported pixel format (flags 0x%X, %u bits, masks 0x%X 0x%X 0x%X 0x%X)", pf.flags,
                            pf.bitCount, pf.red, pf.green, pf.blue, pf.alpha);
    }
    uint8_t c[4];
    StoreLe32(c, pf.fourCC);
    bool printable = true;
    for (uint8_t ch : c) {
        printable = printable && ch >= 32 && ch < 127;
    }
    if (printable) {
        return context.Fail(ReadResult::Unsupported, "unsupported FourCC \"%c%c%c%c\"", c[0], c[1], c[2], c[3]);
    }
    return context.Fail(ReadResult::Unsupported, "unsupported FourCC %u", pf.fourCC);
}

// The format, from the DX10 extension or the format table.
ReadResult ChooseFormat(ReadContext& context, const DdsHeader& header, const uint8_t* data, uint32_t size,
                        DdsResource* out)
{
    const DdsPixelFormat& pf = header.pixelFormat;
    if ((pf.flags & kDdsPfFourCC) != 0 && pf.fourCC == kDdsFourCCDx10) {
        return ReadDx10Format(context, data, size, out);
    }
    const DdsFormatRow* match = MatchDdsFormatRow(pf);
    if (match == nullptr) {
        return RefuseFormat(context, pf);
    }
    out->format = static_cast<uint32_t>(match->format);
    return ReadResult::Ok;
}

// Size, chain length, format and kind of resource, in the order of the checks.
ReadResult DescribeResource(ReadContext& context, const DdsHeader& header, const uint8_t* data, uint32_t size,
                            DdsResource* out)
{
    out->width = header.width;
    out->height = header.height;
    out->levels = header.mipMapCount == 0 ? 1 : header.mipMapCount;
    out->volume = (header.flags & kDdsFlagDepth) != 0;
    out->cubeBits = header.caps2 & kDdsCaps2AllFaces;
    out->cube = out->cubeBits != 0;
    // An empty top level or an impossibly long chain describes no image.
    if (out->width == 0 || out->height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%u x %u)", out->width, out->height);
    }
    if (out->levels > kMaxMipLevels) {
        return context.Fail(ReadResult::Bad, "%u mip levels", out->levels);
    }
    if (header.pixelFormatSize != kDdsPixelFormatSize) {
        return context.Fail(ReadResult::Unsupported, "pixel-format block of %u bytes", header.pixelFormatSize);
    }
    ReadResult chosen = ChooseFormat(context, header, data, size, out);
    if (chosen != ReadResult::Ok) {
        return chosen;
    }
    if (out->cubeBits != kDdsCaps2AllFaces && out->cubeBits != 0) {
        return context.Fail(ReadResult::Bad, "cube map with only some faces (caps2 0x%X)", header.caps2);
    }
    out->depth = out->volume && header.depth != 0 ? header.depth : 1;
    return ReadResult::Ok;
}

// Describes one level of one face as lying at the reader's position, and moves
// past it.
ReadResult PlaceLevel(ReadContext& context, ByteReader& src, DecodedImage* node, const DdsResource& r,
                      uint32_t bitsPerPixel, const PALETTEENTRY* palette, uint32_t face, uint32_t level)
{
    uint32_t w = r.width >> level != 0 ? r.width >> level : 1;
    uint32_t h = r.height >> level != 0 ? r.height >> level : 1;
    uint32_t d = r.depth >> level != 0 ? r.depth >> level : 1;
    uint32_t rowPitch = 0;
    uint32_t levelSize = 0;
    if (!LevelLayout(r.format, bitsPerPixel, w, h, &rowPitch, &levelSize)) {
        return context.Fail(ReadResult::Bad, "level size overflows (%u x %u)", w, h);
    }
    node->format = r.format;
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
        return context.Fail(ReadResult::Truncated, "pixel data truncated (face %u, level %u needs %llu bytes, has %u)",
                            face, level, static_cast<unsigned long long>(bytes), src.Remaining());
    }
    src.Skip(static_cast<uint32_t>(bytes));
    return ReadResult::Ok;
}

// Every level of every face, in file order, as a chain of nodes under `root`.
ReadResult LinkLevels(ReadContext& context, ByteReader& src, DecodedImage* root, const DdsResource& r,
                      uint32_t bitsPerPixel, const PALETTEENTRY* palette)
{
    uint32_t faces = r.cube ? 6 : 1;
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
        DecodedImage* node = faceTop;
        for (uint32_t level = 0; level < r.levels; ++level) {
            if (level > 0) {
                DecodedImage* next = new (std::nothrow) DecodedImage;
                if (next == nullptr) {
                    return context.Fail(ReadResult::OutOfMemory, "out of memory for a level");
                }
                node->nextLevel = next;
                node = next;
            }
            ReadResult placed = PlaceLevel(context, src, node, r, bitsPerPixel, palette, face, level);
            if (placed != ReadResult::Ok) {
                return placed;
            }
        }
    }
    return ReadResult::Ok;
}

bool ProbeDds(const uint8_t* data, uint32_t size)
{
    return size >= 4 && LoadLe32(data) == kDdsMagic;
}

// Levels are used in place, so a header-only read decodes nothing more.
ReadResult DecodeDds(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    DdsHeader header;
    ReadResult parsed = ParseDdsHeader(data, size, &header);
    if (parsed == ReadResult::Truncated) {
        return context.Fail(ReadResult::Truncated, "header truncated (needs %u bytes, has %u)", kDdsHeaderBytes, size);
    }
    if (parsed != ReadResult::Ok) {
        return context.Fail(parsed, "no DDS signature");
    }
    DdsResource r;
    ReadResult described = DescribeResource(context, header, data, size, &r);
    if (described != ReadResult::Ok) {
        return described;
    }
    const PixelFormatInfo& info = FindPixelFormatInfo(r.format);
    uint32_t topPitch = 0;
    uint32_t topSize = 0;
    bool topFits = LevelLayout(r.format, info.BitsPerPixel, r.width, r.height, &topPitch, &topSize);
    ReadResult budget =
        context.CheckBudget(r.width, r.height, r.depth, topFits ? uint64_t{topSize} * r.depth : UINT64_MAX);
    if (budget != ReadResult::Ok) {
        return budget;
    }

    root->resourceType = r.volume ? D3DRTYPE_VOLUMETEXTURE : r.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    ByteReader src(data, size);
    src.Seek(r.dataStart);
    const PALETTEENTRY* palette = nullptr;
    if (info.Class == FormatClass::Palette) {
        const uint8_t* bytes = src.Take(kDdsPaletteBytes);
        if (bytes == nullptr) {
            return context.Fail(ReadResult::Truncated, "palette truncated (needs %u bytes, has %u)",
                                r.dataStart + kDdsPaletteBytes, size);
        }
        // PALETTEENTRY is four bytes: red, green, blue, flags, as stored.
        palette = reinterpret_cast<const PALETTEENTRY*>(bytes);
    }
    return LinkLevels(context, src, root, r, info.BitsPerPixel, palette);
}

}  // namespace

const ImageReader kDdsReader = {ImageFileFormat::Dds, ProbeDds, DecodeDds};
