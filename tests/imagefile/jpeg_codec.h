// Test helpers: JPEG encoding and a plain libjpeg decode to compare against.
#pragma once

#include <cstdint>
#include <vector>

// Encodes `pixels` (components bytes per pixel) with libjpeg; components 1, 3 or 4 (CMYK).
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, int components,
                                int quality = 90);

// Decodes with libjpeg's own memory source. `fastDct` selects the fast integer DCT.
// Returns false when libjpeg fails; fills width, height, components and rows.
bool DecodeJpegReference(const std::vector<uint8_t>& file, bool fastDct, uint32_t* width, uint32_t* height,
                         int* components, std::vector<uint8_t>* pixels);
