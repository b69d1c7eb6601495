// The pixel-format blocks of DDS headers: one table that the reader matches
// files against and that writers take their header blocks from.
#pragma once

#include <cstdint>

#include <d3d9.h>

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

constexpr uint32_t kDdsFormatRows = 48;

// In matching order: the first row whose flags equal the file's and whose
// compared columns (chosen by the flags) equal the file's wins.
extern const DdsFormatRow DdsFormatTable[kDdsFormatRows];

// The first row describing `format`, or null when DDS files cannot hold it.
const DdsFormatRow* FindDdsFormatRow(uint32_t format);
