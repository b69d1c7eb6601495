// Test helper: the top level of a decoded image as 8-bit RGBA, for comparing
// readers with each other and with outside decoders.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/decoded_image.h"

// Fills `out` with width x height x 4 bytes (red, green, blue, alpha) from the
// top level of the first face. 5- and 6-bit channels are widened by bit
// replication, floats scaled by 255 and rounded. False for other formats.
bool ToRgba8(const DecodedImage& image, std::vector<uint8_t>* out);
