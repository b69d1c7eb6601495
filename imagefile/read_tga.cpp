// Truevision TGA: colour-mapped, true-colour and grey images, raw or run-length
// encoded, in any of the four storage orientations.
#include <cstdint>
#include <cstring>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"
#include "pixel/checked_arithmetic.h"

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint8_t kImageTypeRle = 0x08;
constexpr uint8_t kImageTypeInvalidBits = 0xF4;
constexpr uint8_t kDescriptorTopDown = 0x20;
constexpr uint8_t kDescriptorRightToLeft = 0x10;

// A run packet of 1 + bpp bytes yields at most 128 pixels.
constexpr uint64_t kRleDecodeRatio = 128;

enum class TgaKind : uint8_t {
    ColorMapped = 1,
    TrueColor = 2,
    Grey = 3,
};

uint8_t Expand5(uint32_t c)
{
    return static_cast<uint8_t>((c << 3) | (c >> 2));
}

// Converts one colour-map entry of `bits` bits into a palette entry.
PALETTEENTRY ConvertMapEntry(const uint8_t* e, uint32_t bits)
{
    switch (bits) {
    case 15:
    case 16: {
        uint32_t v = LoadLe16(e);
        uint8_t alpha = bits == 16 ? static_cast<uint8_t>((v & 0x8000) != 0 ? 255 : 0) : 255;
        return PALETTEENTRY{Expand5((v >> 10) & 0x1F), Expand5((v >> 5) & 0x1F), Expand5(v & 0x1F), alpha};
    }
    case 24: return PALETTEENTRY{e[2], e[1], e[0], 255};
    default: return PALETTEENTRY{e[2], e[1], e[0], e[3]};
    }
}

// Carries a packet across rows: TGA 2.0 lets run-length packets cross scan lines.
struct PacketState {
    uint32_t left = 0;  // pixels still to produce from the current packet
    bool run = false;   // run packet: one value repeated
    const uint8_t* value = nullptr;
};

ReadResult DecodeRows(ReadContext& context, ByteReader& src, uint8_t* out, uint32_t width, uint32_t height,
                      uint32_t bpp, bool rle, bool topDown, bool rightToLeft)
{
    uint32_t rowPitch = width * bpp;
    PacketState packet;
    for (uint32_t stored = 0; stored < height; ++stored) {
        uint32_t row = topDown ? stored : height - 1 - stored;
        uint8_t* rowBase = out + uint64_t{row} * rowPitch;
        if (!rle) {
            const uint8_t* srcRow = src.Take(rowPitch);
            if (srcRow == nullptr) {
                return context.Fail(ReadResult::Truncated, "pixel data truncated at row %u", stored);
            }
            if (!rightToLeft) {
                std::memcpy(rowBase, srcRow, rowPitch);
            } else {
                for (uint32_t x = 0; x < width; ++x) {
                    std::memcpy(rowBase + uint64_t{width - 1 - x} * bpp, srcRow + uint64_t{x} * bpp, bpp);
                }
            }
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            if (packet.left == 0) {
                uint8_t header = 0;
                if (!src.ReadU8(&header)) {
                    return context.Fail(ReadResult::Truncated, "pixel data truncated at row %u", stored);
                }
                packet.left = (header & 0x7Fu) + 1;
                packet.run = (header & 0x80) != 0;
                if (packet.run) {
                    packet.value = src.Take(bpp);
                    if (packet.value == nullptr) {
                        return context.Fail(ReadResult::Truncated, "pixel data truncated at row %u", stored);
                    }
                }
            }
            const uint8_t* pixel = packet.value;
            if (!packet.run) {
                pixel = src.Take(bpp);
                if (pixel == nullptr) {
                    return context.Fail(ReadResult::Truncated, "pixel data truncated at row %u", stored);
                }
            }
            uint32_t column = rightToLeft ? width - 1 - x : x;
            std::memcpy(rowBase + uint64_t{column} * bpp, pixel, bpp);
            --packet.left;
        }
    }
    return ReadResult::Ok;
}

// Whether any 16-bit pixel has its alpha bit set, read straight from the raw or
// run-length stream without decoding it anywhere.
ReadResult ScanAlphaBit(ReadContext& context, ByteReader src, uint64_t pixelCount, bool rle, bool* anyAlpha)
{
    *anyAlpha = false;
    uint64_t seen = 0;
    while (seen < pixelCount && !*anyAlpha) {
        uint64_t count = pixelCount - seen;
        bool run = false;
        if (rle) {
            uint8_t header = 0;
            if (!src.ReadU8(&header)) {
                return context.Fail(ReadResult::Truncated, "run-length data truncated");
            }
            count = (header & 0x7Fu) + 1u;
            run = (header & 0x80) != 0;
            // Pixels of the last packet past the image are never read.
            count = count < pixelCount - seen ? count : pixelCount - seen;
        }
        uint64_t stored = run ? 1 : count;
        for (uint64_t i = 0; i < stored && !*anyAlpha; ++i) {
            const uint8_t* pixel = src.Take(2);
            if (pixel == nullptr) {
                return context.Fail(ReadResult::Truncated, "pixel data truncated");
            }
            *anyAlpha = (pixel[1] & 0x80) != 0;
        }
        seen += count;
    }
    return ReadResult::Ok;
}

// The fixed 18-byte header; the probe has checked that it is there.
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint32_t mapFirst = 0;
    uint32_t mapLength = 0;
    uint32_t mapEntryBits = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint8_t descriptor = 0;

    bool HasMap() const { return colourMapType == 1; }
    bool RunLength() const { return (imageType & kImageTypeRle) != 0; }
    bool TopDown() const { return (descriptor & kDescriptorTopDown) != 0; }
    bool RightToLeft() const { return (descriptor & kDescriptorRightToLeft) != 0; }
    uint32_t MapEntryBytes() const { return (mapEntryBits + 7) / 8; }
};

TgaHeader ParseTgaHeader(const uint8_t* data)
{
    TgaHeader h;
    h.idLength = data[0];
    h.colourMapType = data[1];
    h.imageType = data[2];
    h.mapFirst = LoadLe16(data + 3);
    h.mapLength = LoadLe16(data + 5);
    h.mapEntryBits = data[7];
    h.width = LoadLe16(data + 12);
    h.height = LoadLe16(data + 14);
    h.depth = data[16];
    h.descriptor = data[17];
    return h;
}

// The format of the image type and pixel depth, or the reason there is none:
// an empty image, colour-map entries of an odd size, an unknown depth.
ReadResult ChooseFormat(ReadContext& context, const TgaHeader& h, D3DFORMAT* out)
{
    if (h.width == 0 || h.height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%u x %u)", h.width, h.height);
    }
    bool hasMap = h.HasMap();
    if (hasMap && h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 && h.mapEntryBits != 32) {
        return context.Fail(ReadResult::Bad, "colour map entries of %u bits", h.mapEntryBits);
    }
    auto kind = static_cast<TgaKind>(h.imageType & 3);
    uint32_t depth = h.depth;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    switch (kind) {
    case TgaKind::ColorMapped:
        if (!hasMap || depth != 8) {
            return context.Fail(ReadResult::Bad, "colour-mapped image %s at %u bits per pixel",
                                hasMap ? "with a map" : "without a map", depth);
        }
        format = D3DFMT_P8;
        break;
    case TgaKind::TrueColor:
        format = depth == 15   ? D3DFMT_X1R5G5B5
                 : depth == 16 ? D3DFMT_A1R5G5B5
                 : depth == 24 ? D3DFMT_R8G8B8
                 : depth == 32 ? D3DFMT_A8R8G8B8
                               : D3DFMT_UNKNOWN;
        break;
    case TgaKind::Grey: format = depth == 8 ? D3DFMT_L8 : D3DFMT_UNKNOWN; break;
    }
    if (format == D3DFMT_UNKNOWN) {
        return context.Fail(ReadResult::Unsupported, "unsupported %s image at %u bits per pixel",
                            kind == TgaKind::Grey ? "grey" : "true-colour", depth);
    }
    *out = format;
    return ReadResult::Ok;
}

// Moves `src` past the image id and the colour map (returned in `map`) to the
// pixel data, and checks that the data can hold `imageBytes` of pixels.
ReadResult LocatePixels(ReadContext& context, const TgaHeader& h, D3DFORMAT format, uint32_t imageBytes,
                        ByteReader& src, const uint8_t** map)
{
    uint32_t size = src.Size();
    src.Seek(kHeaderBytes);
    if (!src.Skip(h.idLength)) {
        return context.Fail(ReadResult::Truncated, "image id truncated (needs %u bytes, has %u)",
                            kHeaderBytes + h.idLength, size);
    }
    if (h.HasMap()) {
        *map = src.Take(h.mapLength * h.MapEntryBytes());
        if (*map == nullptr) {
            return context.Fail(ReadResult::Truncated, "colour map truncated (needs %u bytes, has %u)",
                                src.Position() + h.mapLength * h.MapEntryBytes(), size);
        }
    }
    if (format == D3DFMT_P8 && h.mapFirst + h.mapLength > 256) {
        return context.Fail(ReadResult::Bad, "colour map of %u entries from %u exceeds 256", h.mapLength, h.mapFirst);
    }
    if (!h.RunLength()) {
        if (!src.Has(imageBytes)) {
            return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                                static_cast<unsigned long long>(uint64_t{src.Position()} + imageBytes), size);
        }
    } else if (!FitsDecodeBudget(imageBytes, src.Remaining(), kRleDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %u bytes of run-length data", h.width, h.height,
                            src.Remaining());
    }
    return ReadResult::Ok;
}

// The owned palette: the map's entries from mapFirst on, opaque white around
// them; a map whose alphas are all zero carries no alpha at all.
ReadResult FillPalette(ReadContext& context, DecodedImage* node, const TgaHeader& h, const uint8_t* map)
{
    PALETTEENTRY* palette = node->AllocatePalette();
    if (palette == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for the palette");
    }
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i] = PALETTEENTRY{255, 255, 255, 255};
    }
    bool anyAlpha = false;
    for (uint32_t k = 0; k < h.mapLength; ++k) {
        palette[h.mapFirst + k] = ConvertMapEntry(map + k * h.MapEntryBytes(), h.mapEntryBits);
        anyAlpha = anyAlpha || palette[h.mapFirst + k].peFlags != 0;
    }
    if (!anyAlpha) {
        for (uint32_t k = 0; k < h.mapLength; ++k) {
            palette[h.mapFirst + k].peFlags = 255;
        }
    }
    return ReadResult::Ok;
}

// The pixels: raw top-down left-to-right rows in place, anything else decoded
// into an owned buffer of `imageBytes`.
ReadResult PlacePixels(ReadContext& context, DecodedImage* node, const TgaHeader& h, uint32_t imageBytes,
                       ByteReader& src, const uint8_t** pixels)
{
    if (!h.RunLength() && h.TopDown() && !h.RightToLeft()) {
        *pixels = src.Current();
        node->pixels = *pixels;
        node->ownsPixels = 0;
        return ReadResult::Ok;
    }
    uint8_t* out = node->AllocatePixels(imageBytes);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
    }
    uint32_t bpp = (h.depth + 7) / 8;
    *pixels = out;
    return DecodeRows(context, src, out, h.width, h.height, bpp, h.RunLength(), h.TopDown(), h.RightToLeft());
}

ReadResult DecodeTga(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    // The probe has checked the header size and the map and image types.
    TgaHeader h = ParseTgaHeader(data);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    ReadResult r = ChooseFormat(context, h, &format);
    if (r != ReadResult::Ok) {
        return r;
    }
    uint32_t bpp = (h.depth + 7) / 8;
    uint32_t rowPitch = h.width * bpp;  // at most 65535 * 4: cannot overflow
    ReadResult budget = context.CheckBudget(h.width, h.height, 1, uint64_t{rowPitch} * h.height);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    uint32_t imageBytes = 0;
    if (!CheckedMul(rowPitch, h.height, &imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", h.width, h.height);
    }
    ByteReader src(data, size);
    const uint8_t* map = nullptr;
    r = LocatePixels(context, h, format, imageBytes, src, &map);
    if (r != ReadResult::Ok) {
        return r;
    }
    node->DescribeSurface(format, h.width, h.height, rowPitch);

    // The format of a 16-bit image depends on its pixels' alpha bits.
    bool anyAlpha = false;
    if (context.HeaderOnly()) {
        if (format == D3DFMT_A1R5G5B5) {
            r = ScanAlphaBit(context, src, uint64_t{h.width} * h.height, h.RunLength(), &anyAlpha);
            if (r != ReadResult::Ok) {
                return r;
            }
            node->format = anyAlpha ? format : D3DFMT_X1R5G5B5;
        }
        return ReadResult::Ok;
    }
    if (format == D3DFMT_P8) {
        r = FillPalette(context, node, h, map);
        if (r != ReadResult::Ok) {
            return r;
        }
    }
    const uint8_t* pixels = nullptr;
    r = PlacePixels(context, node, h, imageBytes, src, &pixels);
    if (r != ReadResult::Ok) {
        return r;
    }
    if (format == D3DFMT_A1R5G5B5) {
        for (uint32_t i = 0; i < imageBytes && !anyAlpha; i += 2) {
            anyAlpha = (pixels[i + 1] & 0x80) != 0;
        }
        node->format = anyAlpha ? format : D3DFMT_X1R5G5B5;
    }
    return ReadResult::Ok;
}

// TGA has no magic number: a known colour-map type and image type are as
// close as it comes.
bool ProbeTga(const uint8_t* data, uint32_t size)
{
    if (size < kHeaderBytes) {
        return false;
    }
    uint8_t colourMapType = data[1];
    uint8_t imageType = data[2];
    return colourMapType <= 1 && (imageType & kImageTypeInvalidBits) == 0 && (imageType & 3) != 0;
}

}  // namespace

const ImageReader kTgaReader = {ImageFileFormat::Tga, ProbeTga, DecodeTga};
