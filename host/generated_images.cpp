/*
 * Builds named test textures pixel by pixel and writes them as uncompressed BMP files. Each
 * kImages row pairs a name and size with a pixel function. Find looks a name up in that table,
 * EncodeBmp calls the pixel function for every pixel to build the file bytes in memory, and
 * WriteGeneratedImage writes those bytes to folder/name.bmp. A new image needs only a pixel
 * function and a table row.
 */
#include "host/generated_images.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// 64 x 64 tiles in four colours with a pure black hole in each tile: drawn
// with blackTransparent, the holes show what lies behind.
Rgb Checker(int x, int y)
{
    // Tiles of 16 x 16 pixels cycle through four colours along diagonals. Pixel (20, 5) lies in
    // tile column 1, row 0, so it gets colour 1; pixel (20, 20) gives (1 + 1) % 4 = 2.
    const int tile = (x / 16 + y / 16) % 4;
    const int u = x % 16, v = y % 16;
    // The 4 x 4 centre of each tile, at offsets 6 to 9, is black.
    if (u >= 6 && u < 10 && v >= 6 && v < 10) return {0, 0, 0};
    static const Rgb kColors[4] = {{230, 80, 40}, {240, 210, 60}, {60, 170, 230}, {90, 200, 110}};
    return kColors[tile];
}

// 100 x 60, not a power of two: a sign with a frame, a diagonal band and
// stripes, so that stretching to 128 x 64 shows.
Rgb Sign(int x, int y)
{
    // A 3-pixel white border runs along every edge.
    if (x < 3 || y < 3 || x >= 97 || y >= 57) return {250, 250, 250};
    if (((x + y) / 6) % 5 == 0) return {200, 30, 60};
    if (y >= 24 && y < 36 && (x / 4) % 2 == 0) return {20, 20, 30};
    // The remaining pixels form a gradient. The largest inner x, 96, gives 40 + 192 = 232, and the
    // largest y, 56, gives 172, so neither exceeds a byte.
    return {static_cast<uint8_t>(40 + x * 2), static_cast<uint8_t>(60 + y * 2), 160};
}

struct GeneratedImage {
    const char* name;
    int width;
    int height;
    Rgb (*pixel)(int x, int y);
};

// name       width height pixel
const GeneratedImage kImages[] = {
    {"checker", 64, 64, &Checker},
    {"sign", 100, 60, &Sign},
};

const GeneratedImage* Find(const std::string& name)
{
    for (const GeneratedImage& image : kImages)
        if (name == image.name) return &image;
    return nullptr;
}

// Writes the low byte first (little-endian), as BMP header fields require.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

// A bottom-up 24-bit BMP with BITMAPINFOHEADER, rows padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const GeneratedImage& image)
{
    // Each row is rounded up to a multiple of 4 bytes: width 100 gives 300 bytes, already a
    // multiple, while width 10 would give 30 bytes padded to 32.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3u + 3u) & ~3u;
    const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The 14-byte file header plus the 40-byte info header make the 54-byte offset to the pixels.
    Put32(out, 54 + pixelBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.width));
    // A positive height means rows are stored bottom-up, which is why the loop below starts at the
    // last row.
    Put32(out, static_cast<uint32_t>(image.height));
    Put16(out, 1);
    Put16(out, 24);
    // The six remaining info-header fields: compression 0, then the pixel byte count, then
    // resolutions and colour counts left at 0.
    for (int i = 0; i < 6; ++i) Put32(out, i == 1 ? pixelBytes : 0);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.pixel(x, y);
            // Each pixel is stored as blue, green, red.
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3u; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

bool IsGeneratedImage(const std::string& name)
{
    return Find(name) != nullptr;
}

std::string GeneratedImageNames()
{
    std::string names;
    // Joins the names in table order, separated by ", ".
    for (const GeneratedImage& image : kImages) names += (names.empty() ? "" : ", ") + std::string(image.name);
    return names;
}

std::string WriteGeneratedImage(const std::string& name, const std::string& folder)
{
    const GeneratedImage* image = Find(name);
    if (!image) return "";
    const std::string path = folder + "/" + name + ".bmp";
    const std::vector<uint8_t> bytes = EncodeBmp(*image);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "";
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs even after a short write; a failure of either the write or the close gives an
    // empty path.
    return std::fclose(file) == 0 && written ? path : "";
}
