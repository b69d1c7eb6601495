// The 2:1 box of 32-bit pixels (four 8-bit channels) used by the box filter's
// packed fast path: plain and MMX versions, chosen once, at first use, by
// IsMmxEnabled. Both give identical bytes for every channel they average.
#pragma once

#include <cstdint>

// Writes `destinationWidth` pixels, each the rounded average
// (a + b + c + d + 2) >> 2 per byte of the 2 x 2 block at columns 2j, 2j + 1
// of rows `row0` and `row1` (pass the same row twice for a 1-pixel-high source).
using BoxFilter32Function = void (*)(uint8_t* destination, const uint8_t* row0, const uint8_t* row1,
                                     uint32_t destinationWidth);

struct BoxFilter32Pointers {
    BoxFilter32Function WithAlpha;     // all four bytes averaged
    BoxFilter32Function WithoutAlpha;  // the three colour bytes; the fourth (X) byte is written 0 by the plain version
};

// The process-wide pointers: stubs until the first call through either makes
// the choice, then fixed for the life of the process.
BoxFilter32Pointers& BoxFilter32();

// The implementations, for tests and benchmarks.
void BoxFilter32PlainWithAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width);
void BoxFilter32PlainWithoutAlpha(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width);
// All four bytes (the X byte gets the average of the four X bytes); widths that
// are not a multiple of 4 go to the plain routine. Only on MMX processors.
void BoxFilter32Mmx(uint8_t* destination, const uint8_t* row0, const uint8_t* row1, uint32_t width);

// Test support: back to the choosing stubs.
void ResetBoxFilter32ForTesting();
