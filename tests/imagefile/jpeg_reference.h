// DecodeJpegReference: a plain libjpeg decode of a JPEG file, for comparing
// the reader's pixels with.
#pragma once

#include <cstdint>
#include <vector>

// Decodes with libjpeg's own memory source. `fastDct` selects the fast integer DCT.
// Returns false when libjpeg fails; fills width, height, components and rows.
bool DecodeJpegReference(const std::vector<uint8_t>& file, bool fastDct, uint32_t* width, uint32_t* height,
                         int* components, std::vector<uint8_t>* pixels);
