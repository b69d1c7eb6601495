// PNG files from RGBA rows, built in memory so that the caller decides how the
// bytes reach the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes `height` rows of `width` RGBA pixels, 8 or 16 bits per channel;
// 16-bit samples are given in host (little-endian) order. False with libpng's
// message in *error.
bool EncodeRgbaPng(uint32_t width, uint32_t height, int bitDepth, const uint8_t* pixels, size_t rowBytes,
                   std::vector<uint8_t>* file, std::string* error);
