/*
 * Lays out a zeroed byte buffer for a per-pixel or DXT surface and gives pixel-, block- and
 * word-level access to it. The constructor fixes rowPitch and rows from the format. Every accessor
 * addresses bytes as slice * rowPitch * rows + row * rowPitch + column offset, so they agree with
 * the SurfaceRegion built over the same bytes.
 */
#include "surface_buffer.h"

#include "pixel/pixel_format.h"

SurfaceBuffer::SurfaceBuffer(uint32_t format, uint32_t width, uint32_t height, uint32_t depth)
{
    blockBytes = DxtBlockBytes(format);
    if (IsDxtFormat(format)) {
        bytesPerPixel = 0;
        // Partial blocks round up: a 5 x 6 DXT surface is 2 x 2 blocks.
        rowPitch = (width + 3) / 4 * blockBytes;
        rows = (height + 3) / 4;
    } else {
        bytesPerPixel = FindPixelFormatInfo(format).BitsPerPixel / 8;
        rowPitch = width * bytesPerPixel;
        rows = height;
    }
    const uint32_t slicePitch = rowPitch * rows;
    bytes.assign(size_t(slicePitch) * depth, 0);
    const RegionBox whole{0, 0, width, height, 0, depth};
    // A slice pitch is given only for volumes; a single slice carries 0.
    region =
        SurfaceRegion{bytes.data(), format, rowPitch, depth > 1 ? slicePitch : 0, whole, whole, 0, 0, 0, 0, nullptr};
}

uint8_t* SurfaceBuffer::Pixel(uint32_t x, uint32_t y, uint32_t z)
{
    return bytes.data() + size_t(z) * rowPitch * rows + size_t(y) * rowPitch + size_t(x) * bytesPerPixel;
}

uint8_t* SurfaceBuffer::Block(uint32_t bx, uint32_t by, uint32_t z)
{
    return bytes.data() + size_t(z) * rowPitch * rows + size_t(by) * rowPitch + size_t(bx) * blockBytes;
}

uint64_t SurfaceBuffer::Word(uint32_t x, uint32_t y, uint32_t z)
{
    uint64_t word = 0;
    const uint8_t* p = Pixel(x, y, z);
    // Bytes are taken low first: a 2-byte pixel holding 0x34, 0x12 gives the word 0x1234.
    for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) word |= uint64_t(p[i]) << (8 * i);
    return word;
}

void SurfaceBuffer::SetWord(uint32_t x, uint32_t y, uint64_t word, uint32_t z)
{
    uint8_t* p = Pixel(x, y, z);
    for (uint32_t i = 0; i < bytesPerPixel && i < 8; ++i) p[i] = uint8_t(word >> (8 * i));
}

void SurfaceBuffer::Fill(uint32_t seed)
{
    for (uint8_t& b : bytes) {
        // Each byte is the top byte of the next generator state, so the same seed always gives the
        // same contents.
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
}
