// DIB pixel data into decoded rows: run-length streams into index bytes, and
// stored rows expanded (1- and 4-bit indices), mask-decoded or copied.
#pragma once

#include <cstdint>

#include "imagefile/byte_reader.h"
#include "imagefile/dib_header.h"
#include "imagefile/read_context.h"
#include "imagefile/read_result.h"

// Run-length decoding of RLE8 and RLE4 into one index byte per pixel of an
// output of `end` bytes in rows of `rowPitch`, bottom row first when
// `bottomUp`. Pixels no run touches keep their value.
ReadResult DecodeRle(ReadContext& context, ByteReader& src, uint8_t* out, int64_t end, int64_t rowPitch, bool bottomUp,
                     bool rle4);

// Where the stored rows lie and how they become decoded rows.
struct DibRows {
    const uint8_t* stored = nullptr;  // first stored row
    uint32_t storedStride = 0;        // bytes from one stored row to the next
    uint32_t storedRowBytes = 0;      // bytes of pixels in a stored row
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;  // decoded row, padding cleared
    bool topDown = false;
    uint32_t dataShift = 0;    // bytes skipped at the start of a row that is copied
    bool maskDecoder = false;  // four floats per pixel from the header's masks
};

// Writes every decoded row of `rows` into `out` (height x rowPitch bytes),
// top row first; `h` gives the bit count and the masks.
void DecodeDibRows(const DibHeader& h, const DibRows& rows, uint8_t* out);
