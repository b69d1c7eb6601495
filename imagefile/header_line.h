// Header lines of the text-headed formats (PFM, HDR): bounded copies of one line
// into a fixed buffer for the C library's formatted input.
#pragma once

#include <cstdint>

constexpr uint32_t kHeaderLineCapacity = 256;

// Copies the line that starts at `pos` (without its line feed) into `line`,
// NUL-terminated, and sets *next to the byte after the line feed. The line
// feed must lie within the first min(size - pos, 256) bytes and not at `pos`
// itself; otherwise there is no line and false is returned.
bool ReadHeaderLine(const uint8_t* data, uint32_t size, uint32_t pos, char (&line)[kHeaderLineCapacity],
                    uint32_t* next);

// True when the `length` bytes at `pos` exist and equal `text`.
bool MatchesAt(const uint8_t* data, uint32_t size, uint32_t pos, const char* text, uint32_t length);
