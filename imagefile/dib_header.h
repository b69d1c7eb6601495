// The DIB header of BMP files and bare DIBs, widened to the info layout, with
// the bit-field masks from inside the header or right after a 40-byte one.
#pragma once

#include <cstdint>

#include "imagefile/read_context.h"
#include "imagefile/read_result.h"

constexpr uint32_t kDibCoreHeaderBytes = 12;
constexpr uint32_t kDibInfoHeaderBytes = 40;

enum class BmpCompression : uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
};

// A DIB header widened to the info layout.
struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t maskBytes = 0;  // masks stored after a 40-byte header, before the colour table
};

// True for the two bit-field compressions (three masks, or four with alpha).
bool IsBitFields(uint32_t compression);

// Parses the DIB header at `data` (`size` bytes from the header on). Byte
// counts in reasons are counted from the start of the file: `base` is the
// length of the file header before the DIB (0 for a bare DIB).
ReadResult ParseDibHeader(ReadContext& context, const uint8_t* data, uint32_t size, uint32_t base, DibHeader* h);
