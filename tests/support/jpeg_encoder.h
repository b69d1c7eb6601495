// EncodeJpeg: baseline JPEG files made with libjpeg, for fixtures that need a
// real encoder's output rather than hand-written bytes.
#pragma once

#include <cstdint>
#include <vector>

// Encodes `pixels` (`components` bytes per pixel, rows top to bottom) at
// `quality`; components 1 (grey), 3 (RGB) or 4 (CMYK). Empty when libjpeg fails.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, int components,
                                int quality = 90);
