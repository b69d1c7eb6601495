// The format a DIB decodes to: from its bit count, or from its bit-field masks
// through a table, else the floating-point mask decoder.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "imagefile/dib_header.h"
#include "imagefile/read_context.h"
#include "imagefile/read_result.h"

struct DibFormat {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    uint32_t dataShift = 0;    // bytes to skip at the start of each stored pixel
    bool maskDecoder = false;  // masks without a format: four floats per pixel
};

// Chooses the format of a parsed header, or declines with the reason: an
// unknown compression or bit count, bit fields where they cannot be, or run
// lengths with the wrong bit count or top-down rows.
ReadResult ChooseDibFormat(ReadContext& context, const DibHeader& h, bool topDown, DibFormat* out);
