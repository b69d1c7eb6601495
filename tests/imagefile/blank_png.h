// Builds valid PNG files of any size whose samples are all zero, cheaply: one
// row is deflated once and its compressed form repeated, so a 20000 x 20000
// image costs well under a megabyte and a few milliseconds.
#pragma once

#include <cstdint>
#include <vector>

// A PNG of `width` x `height` with the given colour type and bit depth, no
// interlacing, every sample 0.
std::vector<uint8_t> MakeBlankPng(uint32_t width, uint32_t height, int colourType, int bitDepth);
