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

ReadResult ReadTgaImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    // The probe has checked the header size and the map and image types.
    uint8_t idLength = data[0];
    uint8_t colourMapType = data[1];
    uint8_t imageType = data[2];
    uint32_t mapFirst = LoadLe16(data + 3);
    uint32_t mapLength = LoadLe16(data + 5);
    uint32_t mapEntryBits = data[7];
    uint32_t width = LoadLe16(data + 12);
    uint32_t height = LoadLe16(data + 14);
    uint32_t depth = data[16];
    uint8_t descriptor = data[17];

    if (width == 0 || height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%u x %u)", width, height);
    }
    bool hasMap = colourMapType == 1;
    if (hasMap && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) {
        return context.Fail(ReadResult::Bad, "colour map entries of %u bits", mapEntryBits);
    }
    auto kind = static_cast<TgaKind>(imageType & 3);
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

    uint32_t bpp = (depth + 7) / 8;
    uint32_t rowPitch = width * bpp;  // at most 65535 * 4: cannot overflow
    ReadResult budget = context.CheckBudget(width, height, 1, uint64_t{rowPitch} * height);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    uint32_t imageBytes = 0;
    if (!CheckedMul(rowPitch, height, &imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, height);
    }

    ByteReader src(data, size);
    src.Seek(kHeaderBytes);
    if (!src.Skip(idLength)) {
        return context.Fail(ReadResult::Truncated, "image id truncated (needs %u bytes, has %u)",
                            kHeaderBytes + idLength, size);
    }
    const uint8_t* map = nullptr;
    uint32_t mapEntryBytes = (mapEntryBits + 7) / 8;
    if (hasMap) {
        map = src.Take(mapLength * mapEntryBytes);
        if (map == nullptr) {
            return context.Fail(ReadResult::Truncated, "colour map truncated (needs %u bytes, has %u)",
                                src.Position() + mapLength * mapEntryBytes, size);
        }
    }
    if (format == D3DFMT_P8 && mapFirst + mapLength > 256) {
        return context.Fail(ReadResult::Bad, "colour map of %u entries from %u exceeds 256", mapLength, mapFirst);
    }

    bool rle = (imageType & kImageTypeRle) != 0;
    bool topDown = (descriptor & kDescriptorTopDown) != 0;
    bool rightToLeft = (descriptor & kDescriptorRightToLeft) != 0;
    if (!rle) {
        if (!src.Has(imageBytes)) {
            return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                                static_cast<unsigned long long>(uint64_t{src.Position()} + imageBytes), size);
        }
    } else if (!FitsDecodeBudget(imageBytes, src.Remaining(), kRleDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %u bytes of run-length data", width, height,
                            src.Remaining());
    }
    node->DescribeSurface(format, width, height, rowPitch);

    if (context.HeaderOnly()) {
        // The format of a 16-bit image depends on its pixels' alpha bits.
        if (format == D3DFMT_A1R5G5B5) {
            bool anyAlpha = false;
            ReadResult scanned = ScanAlphaBit(context, src, uint64_t{width} * height, rle, &anyAlpha);
            if (scanned != ReadResult::Ok) {
                return scanned;
            }
            if (!anyAlpha) {
                node->format = D3DFMT_X1R5G5B5;
            }
        }
        return ReadResult::Ok;
    }

    if (format == D3DFMT_P8) {
        PALETTEENTRY* palette = node->AllocatePalette();
        if (palette == nullptr) {
            return context.Fail(ReadResult::OutOfMemory, "out of memory for the palette");
        }
        for (uint32_t i = 0; i < 256; ++i) {
            palette[i] = PALETTEENTRY{255, 255, 255, 255};
        }
        bool anyAlpha = false;
        for (uint32_t k = 0; k < mapLength; ++k) {
            palette[mapFirst + k] = ConvertMapEntry(map + k * mapEntryBytes, mapEntryBits);
            anyAlpha = anyAlpha || palette[mapFirst + k].peFlags != 0;
        }
        // A map whose alphas are all zero carries no alpha at all.
        if (!anyAlpha) {
            for (uint32_t k = 0; k < mapLength; ++k) {
                palette[mapFirst + k].peFlags = 255;
            }
        }
    }

    const uint8_t* pixels = nullptr;
    if (!rle && topDown && !rightToLeft) {
        pixels = src.Current();
        node->pixels = pixels;
        node->ownsPixels = 0;
    } else {
        uint8_t* out = node->AllocatePixels(imageBytes);
        if (out == nullptr) {
            return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
        }
        ReadResult decoded = DecodeRows(context, src, out, width, height, bpp, rle, topDown, rightToLeft);
        if (decoded != ReadResult::Ok) {
            return decoded;
        }
        pixels = out;
    }

    if (format == D3DFMT_A1R5G5B5) {
        bool anyAlpha = false;
        for (uint32_t i = 0; i < imageBytes && !anyAlpha; i += 2) {
            anyAlpha = (pixels[i + 1] & 0x80) != 0;
        }
        if (!anyAlpha) {
            node->format = D3DFMT_X1R5G5B5;
        }
    }
    return ReadResult::Ok;
}

}  // namespace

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

ReadResult DecodeTga(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    return ReadTgaImage(context, root, data, size);
}
