// Large test images made in memory at start-up, one per container.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t kBenchWidth = 2048;
constexpr uint32_t kBenchHeight = 1536;

// A photo-like RGB picture: smooth gradients with a little noise.
std::vector<uint8_t> MakeRgbPicture(uint32_t width, uint32_t height);

std::vector<uint8_t> EncodePngRgb(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
std::vector<uint8_t> EncodeJpegRgb(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
// Bottom-up 24-bit BMP.
std::vector<uint8_t> EncodeBmp24(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
// Run-length encoded 24-bit bottom-up TGA.
std::vector<uint8_t> EncodeTgaRle24(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
// Radiance RGBE with new-style run-length scanlines.
std::vector<uint8_t> EncodeHdr(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
