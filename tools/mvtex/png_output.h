// Writes RGBA rows as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// Writes `height` rows of `width` RGBA pixels, 8 or 16 bits per channel; 16-bit
// samples are given in host (little-endian) order. Returns false with a message
// in *error when the file cannot be written.
bool WriteRgbaPng(const std::string& path, uint32_t width, uint32_t height, int bitDepth, const uint8_t* pixels,
                  size_t rowBytes, std::string* error);
