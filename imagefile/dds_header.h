// The 128-byte header of DDS files and its DX10 extension: magic, field offsets
// and flag bits by name, a bounds-checked parse into plain structs, a writer.
#pragma once

#include <cstdint>

#include "imagefile/read_result.h"

// "DDS " as a little-endian 32-bit value: the first four bytes of every file.
constexpr uint32_t kDdsMagic = 0x20534444u;
// The header's own size field (the header without the magic).
constexpr uint32_t kDdsHeaderSize = 124;
// Magic and header: the bytes in front of the pixel data (or the extension).
constexpr uint32_t kDdsHeaderBytes = 4 + kDdsHeaderSize;
// The size field of the pixel-format block.
constexpr uint32_t kDdsPixelFormatSize = 32;
// The palette after the header of palettised formats: 256 entries of red,
// green, blue, flags.
constexpr uint32_t kDdsPaletteBytes = 256 * 4;

// Byte offsets of the header fields from the start of the file. The words at
// 32..72 and 116..124 are reserved (or unused here) and written as 0.
constexpr uint32_t kDdsMagicAt = 0;
constexpr uint32_t kDdsSizeAt = 4;
constexpr uint32_t kDdsFlagsAt = 8;
constexpr uint32_t kDdsHeightAt = 12;
constexpr uint32_t kDdsWidthAt = 16;
constexpr uint32_t kDdsPitchOrLinearSizeAt = 20;
constexpr uint32_t kDdsDepthAt = 24;
constexpr uint32_t kDdsMipMapCountAt = 28;
constexpr uint32_t kDdsPixelFormatAt = 76;  // size, flags, FourCC, bit count, red, green, blue, alpha
constexpr uint32_t kDdsCapsAt = 108;
constexpr uint32_t kDdsCaps2At = 112;

// Header flags: which header fields are valid.
constexpr uint32_t kDdsFlagCaps = 0x1;
constexpr uint32_t kDdsFlagHeight = 0x2;
constexpr uint32_t kDdsFlagWidth = 0x4;
constexpr uint32_t kDdsFlagPitch = 0x8;
constexpr uint32_t kDdsFlagPixelFormat = 0x1000;
constexpr uint32_t kDdsFlagMipMapCount = 0x20000;
constexpr uint32_t kDdsFlagLinearSize = 0x80000;
constexpr uint32_t kDdsFlagDepth = 0x800000;

// Caps: a texture, and complex with mip-maps for a chain of levels.
constexpr uint32_t kDdsCapsComplex = 0x8;
constexpr uint32_t kDdsCapsTexture = 0x1000;
constexpr uint32_t kDdsCapsMipMap = 0x400000;

// Caps2: the cube-map faces a file holds (all six or none are accepted).
constexpr uint32_t kDdsCaps2CubeMap = 0x200;
constexpr uint32_t kDdsCaps2PositiveX = 0x400;
constexpr uint32_t kDdsCaps2NegativeX = 0x800;
constexpr uint32_t kDdsCaps2PositiveY = 0x1000;
constexpr uint32_t kDdsCaps2NegativeY = 0x2000;
constexpr uint32_t kDdsCaps2PositiveZ = 0x4000;
constexpr uint32_t kDdsCaps2NegativeZ = 0x8000;
constexpr uint32_t kDdsCaps2AllFaces = kDdsCaps2PositiveX | kDdsCaps2NegativeX | kDdsCaps2PositiveY |
                                       kDdsCaps2NegativeY | kDdsCaps2PositiveZ | kDdsCaps2NegativeZ;

// Pixel-format flags: what kind of data the pixel-format block describes.
constexpr uint32_t kDdsPfAlphaPixels = 0x1;  // colour with an alpha mask
constexpr uint32_t kDdsPfAlpha = 0x2;        // alpha only
constexpr uint32_t kDdsPfFourCC = 0x4;       // the FourCC names the format; the rest is ignored
constexpr uint32_t kDdsPfPalette8 = 0x20;    // 8-bit palette indices
constexpr uint32_t kDdsPfRgb = 0x40;
constexpr uint32_t kDdsPfDepth = 0x400;
constexpr uint32_t kDdsPfStencil = 0x4000;
constexpr uint32_t kDdsPfLuminance = 0x20000;
constexpr uint32_t kDdsPfBumpLuminance = 0x40000;  // signed U and V with unsigned luminance
constexpr uint32_t kDdsPfBumpDuDv = 0x80000;       // signed U and V (and W, Q)

// Which columns of a pixel-format block are meaningful, by its flags: a
// column is compared when the block's flags share a bit with its mask.
// Luminance formats are told apart by their masks alone.
constexpr uint32_t kDdsCompareBitCount =
    kDdsPfAlpha | kDdsPfPalette8 | kDdsPfRgb | kDdsPfDepth | kDdsPfStencil | kDdsPfBumpLuminance | kDdsPfBumpDuDv;
constexpr uint32_t kDdsCompareRed = kDdsPfRgb | kDdsPfStencil | kDdsPfLuminance | kDdsPfBumpLuminance | kDdsPfBumpDuDv;
constexpr uint32_t kDdsCompareGreen = kDdsPfRgb | kDdsPfDepth | kDdsPfStencil | kDdsPfBumpLuminance | kDdsPfBumpDuDv;
constexpr uint32_t kDdsCompareBlue = kDdsPfRgb | kDdsPfStencil | kDdsPfBumpLuminance | kDdsPfBumpDuDv;
constexpr uint32_t kDdsCompareAlpha = kDdsPfAlphaPixels | kDdsPfAlpha | kDdsPfBumpDuDv;

// The DX10 header extension, present when the FourCC is "DX10": DXGI format,
// resource dimension, misc flags, array size, second misc flags.
constexpr uint32_t kDdsFourCCDx10 = 0x30315844u;  // "DX10"
constexpr uint32_t kDdsDx10HeaderBytes = 20;
constexpr uint32_t kDdsDx10Texture1D = 2;
constexpr uint32_t kDdsDx10Texture2D = 3;
constexpr uint32_t kDdsDx10Texture3D = 4;
constexpr uint32_t kDdsDx10MiscTextureCube = 0x4;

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

// The fields of a DDS header that carry meaning; the reserved words are not kept.
struct DdsHeader {
    uint32_t size = kDdsHeaderSize;
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint32_t pitchOrLinearSize = 0;
    uint32_t depth = 0;
    uint32_t mipMapCount = 0;
    uint32_t pixelFormatSize = kDdsPixelFormatSize;
    DdsPixelFormat pixelFormat = {};
    uint32_t caps = 0;
    uint32_t caps2 = 0;
};

// The DX10 header extension that follows the header.
struct DdsDx10Header {
    uint32_t dxgiFormat = 0;
    uint32_t dimension = 0;
    uint32_t miscFlags = 0;
    uint32_t arraySize = 0;
    uint32_t miscFlags2 = 0;
};

// Parses the header at the start of `size` bytes at `data`: Truncated when
// fewer than kDdsHeaderBytes remain, Bad without the magic, else Ok. No reason
// is recorded; the caller words it.
ReadResult ParseDdsHeader(const uint8_t* data, uint32_t size, DdsHeader* header);

// Parses the DX10 extension right after the header: Truncated when the data
// ends before kDdsHeaderBytes + kDdsDx10HeaderBytes, else Ok.
ReadResult ParseDdsDx10Header(const uint8_t* data, uint32_t size, DdsDx10Header* extension);

// Writes the magic and `header` into the kDdsHeaderBytes bytes at `out`; every
// reserved byte is written as 0.
void WriteDdsHeader(const DdsHeader& header, uint8_t* out);
