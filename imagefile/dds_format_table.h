// The pixel-format blocks of DDS headers: one table that the reader matches
// files against and that writers take their header blocks from.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "imagefile/dds_header.h"

struct DdsFormatRow {
    D3DFORMAT format;
    DdsPixelFormat block;
};

constexpr uint32_t kDdsFormatRows = 48;

// In matching order: the first row whose flags equal the file's and whose
// compared columns (chosen by the flags) equal the file's wins.
extern const DdsFormatRow DdsFormatTable[kDdsFormatRows];

// The row a file's pixel-format block matches, or null. A FourCC block is
// compared by its flag and FourCC alone.
const DdsFormatRow* MatchDdsFormatRow(const DdsPixelFormat& file);

// The first row describing `format`, or null when DDS files cannot hold it.
const DdsFormatRow* FindDdsFormatRow(uint32_t format);
