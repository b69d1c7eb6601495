// Shared fixture of the texture library tests: the device fixture, and small
// image files built byte by byte.
#pragma once

#include <cstdint>
#include <vector>

#include "com/com_holder.h"
#include "device_test_fixture.h"

using TextureDeviceTest = DeviceTest;

// A 32-bit A8R8G8B8 DDS file (texels row by row, 0xAARRGGBB, all levels in
// order, each level half the one above).
std::vector<uint8_t> MakeDds32(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                               uint32_t levels = 1);
// An 8-bit palettised bottom-up BMP; palette entries as 0x00RRGGBB.
std::vector<uint8_t> MakeBmp8(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                              const std::vector<uint8_t>& indices);
// A 24-bit bottom-up BMP; texels as 0x00RRGGBB.
std::vector<uint8_t> MakeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
