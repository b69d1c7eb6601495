// Truevision TGA: colour-mapped, true-colour and grey images, raw or run-length
// encoded, in any of the four storage orientations.
#include <cstdint>
#include <cstring>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/read_result.h"

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint8_t kImageTypeRle = 0x08;
constexpr uint8_t kImageTypeInvalidBits = 0xF4;
constexpr uint8_t kDescriptorTopDown = 0x20;
constexpr uint8_t kDescriptorRightToLeft = 0x10;

// A run packet of 1 + bpp bytes yields at most 128 pixels.
constexpr uint64_t kRleDecodeRatio = 128;

enum class TgaKind : uint8_t {
    ColourMapped = 1,
    TrueColour = 2,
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
    case 24:
        return PALETTEENTRY{e[2], e[1], e[0], 255};
    default:
        return PALETTEENTRY{e[2], e[1], e[0], e[3]};
    }
}

// Carries a packet across rows: TGA 2.0 lets run-length packets cross scan lines.
struct PacketState {
    uint32_t left = 0;        // pixels still to produce from the current packet
    bool run = false;         // run packet: one value repeated
    const uint8_t* value = nullptr;
};

ReadResult DecodeRows(ByteReader& src, uint8_t* out, uint32_t width, uint32_t height, uint32_t bpp, bool rle,
                      bool topDown, bool rightToLeft)
{
    uint32_t rowPitch = width * bpp;
    PacketState packet;
    for (uint32_t stored = 0; stored < height; ++stored) {
        uint32_t row = topDown ? stored : height - 1 - stored;
        uint8_t* rowBase = out + uint64_t{row} * rowPitch;
        if (!rle) {
            const uint8_t* srcRow = src.Take(rowPitch);
            if (srcRow == nullptr) {
                return ReadResult::Truncated;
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
                    return ReadResult::Truncated;
                }
                packet.left = (header & 0x7Fu) + 1;
                packet.run = (header & 0x80) != 0;
                if (packet.run) {
                    packet.value = src.Take(bpp);
                    if (packet.value == nullptr) {
                        return ReadResult::Truncated;
                    }
                }
            }
            const uint8_t* pixel = packet.value;
            if (!packet.run) {
                pixel = src.Take(bpp);
                if (pixel == nullptr) {
                    return ReadResult::Truncated;
                }
            }
            uint32_t column = rightToLeft ? width - 1 - x : x;
            std::memcpy(rowBase + uint64_t{column} * bpp, pixel, bpp);
            --packet.left;
        }
    }
    return ReadResult::Ok;
}

ReadResult ReadTgaImage(DecodedImage* node, const uint8_t* data, uint32_t size)
{
    if (size < kHeaderBytes) {
        return ReadResult::Truncated;
    }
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

    if (colourMapType > 1 || (imageType & kImageTypeInvalidBits) != 0 || (imageType & 3) == 0) {
        return ReadResult::Bad;
    }
    if (width == 0 || height == 0) {
        return ReadResult::Bad;
    }
    bool hasMap = colourMapType == 1;
    if (hasMap && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) {
        return ReadResult::Bad;
    }
    auto kind = static_cast<TgaKind>(imageType & 3);
    D3DFORMAT format = D3DFMT_UNKNOWN;
    switch (kind) {
    case TgaKind::ColourMapped:
        if (!hasMap || depth != 8) {
            return ReadResult::Bad;
        }
        format = D3DFMT_P8;
        break;
    case TgaKind::TrueColour:
        format = depth == 15   ? D3DFMT_X1R5G5B5
                 : depth == 16 ? D3DFMT_A1R5G5B5
                 : depth == 24 ? D3DFMT_R8G8B8
                 : depth == 32 ? D3DFMT_A8R8G8B8
                               : D3DFMT_UNKNOWN;
        break;
    case TgaKind::Grey:
        format = depth == 8 ? D3DFMT_L8 : D3DFMT_UNKNOWN;
        break;
    }
    if (format == D3DFMT_UNKNOWN) {
        return ReadResult::Unsupported;
    }

    ByteReader src(data, size);
    src.Seek(kHeaderBytes);
    if (!src.Skip(idLength)) {
        return ReadResult::Truncated;
    }
    const uint8_t* map = nullptr;
    uint32_t mapEntryBytes = (mapEntryBits + 7) / 8;
    if (hasMap) {
        map = src.Take(mapLength * mapEntryBytes);
        if (map == nullptr) {
            return ReadResult::Truncated;
        }
    }

    if (format == D3DFMT_P8) {
        if (mapFirst + mapLength > 256) {
            return ReadResult::Bad;
        }
        PALETTEENTRY* palette = node->AllocatePalette();
        if (palette == nullptr) {
            return ReadResult::OutOfMemory;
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

    uint32_t bpp = (depth + 7) / 8;
    uint32_t rowPitch = width * bpp;  // at most 65535 * 4: cannot overflow
    uint32_t imageBytes = 0;
    if (!CheckedMul(rowPitch, height, &imageBytes)) {
        return ReadResult::Bad;
    }
    node->format = format;
    node->width = width;
    node->height = height;
    node->depth = 1;
    node->rowPitch = rowPitch;
    node->slicePitch = 0;

    bool rle = (imageType & kImageTypeRle) != 0;
    bool topDown = (descriptor & kDescriptorTopDown) != 0;
    bool rightToLeft = (descriptor & kDescriptorRightToLeft) != 0;
    const uint8_t* pixels = nullptr;
    if (!rle) {
        if (!src.Has(imageBytes)) {
            return ReadResult::Truncated;
        }
    } else if (!FitsDecodeBudget(imageBytes, src.Remaining(), kRleDecodeRatio)) {
        return ReadResult::Bad;
    }
    if (!rle && topDown && !rightToLeft) {
        pixels = src.Current();
        node->pixels = pixels;
        node->ownsPixels = 0;
    } else {
        uint8_t* out = node->AllocatePixels(imageBytes);
        if (out == nullptr) {
            return ReadResult::OutOfMemory;
        }
        ReadResult decoded = DecodeRows(src, out, width, height, bpp, rle, topDown, rightToLeft);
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

HRESULT DecodedImage::ReadTga(const void* data, uint32_t size)
{
    if (data == nullptr) {
        return E_FAIL;
    }
    return ToHresult(ReadTgaImage(this, static_cast<const uint8_t*>(data), size));
}
