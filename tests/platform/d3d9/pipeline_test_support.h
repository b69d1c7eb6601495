// What the pipeline tests share: colour and depth planes with ASCII-art
// read-outs, vertices, the product's states and a texture held by the test.
#pragma once

#include "platform/d3d9/pipeline/rasterizer.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace d3d9standin {

// A colour and a depth plane of one size, cleared on creation.
class Target {
public:
    Target(int width, int height, uint32_t clearColor = 0, uint32_t clearDepth = 0xFFFFFF)
        : m_colorWords(size_t(width) * height, clearColor), m_depthWords(size_t(width) * height, clearDepth)
    {
        m_color = PixelPlane{m_colorWords.data(), width, height, width};
        m_depth = PixelPlane{m_depthWords.data(), width, height, width};
    }
    PixelPlane& Color() { return m_color; }
    PixelPlane& Depth() { return m_depth; }
    uint32_t At(int x, int y) const { return m_colorWords[size_t(y) * m_color.width + x]; }
    uint32_t DepthAt(int x, int y) const { return m_depthWords[size_t(y) * m_color.width + x] & 0xFFFFFFu; }
    int Width() const { return m_color.width; }
    int Height() const { return m_color.height; }

    // One character per pixel, rows separated by '\n': '.' for `background`,
    // '#' for anything else.
    std::string Coverage(uint32_t background = 0) const
    {
        std::string art;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) art += At(x, y) == background ? '.' : '#';
            art += '\n';
        }
        return art;
    }
    // How often each pixel was drawn by draws that add 0x010101 each time:
    // the digit of the blue channel, or '+' above 9.
    std::string CountArt() const
    {
        std::string art;
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                const uint32_t n = At(x, y) & 255;
                art += n > 9 ? '+' : char('0' + n);
            }
            art += '\n';
        }
        return art;
    }

private:
    std::vector<uint32_t> m_colorWords, m_depthWords;
    PixelPlane m_color, m_depth;
};

// Rows joined with '\n', to compare with Target's read-outs.
std::string Art(std::initializer_list<const char*> rows);

RasterVertex V(float x, float y, uint32_t diffuse = 0xFFFFFFFF, float z = 0.5f, float rhw = 1.0f, float u = 0.0f,
               float v = 0.0f, uint32_t specular = 0xFF000000);

// The states the product's device runs with: stage 0 multiplies texture and
// diffuse colour and alpha, bilinear wrap sampling, no culling, depth test
// less-or-equal with writing, no blending, no fog.
RasterState ProductState(const Target& target);

// Additive counting: every draw adds its diffuse colour 0x010101.
RasterState CountingState(const Target& target);
constexpr uint32_t kCountColor = 0xFF010101;

// Two triangles covering the rectangle, split along one diagonal or the other.
std::vector<RasterVertex> Quad(float x0, float y0, float x1, float y1, bool otherDiagonal,
                               uint32_t diffuse = kCountColor, float z = 0.5f, float rhw = 1.0f);

// Draws `vertices` as a triangle list into the target.
uint64_t Draw(Target& target, const RasterState& state, const std::vector<RasterVertex>& vertices);

// A texture in A8R8G8B8 held by the test.
struct TestTexture {
    std::vector<std::vector<uint8_t>> levelBytes;
    std::vector<TextureLevelView> levels;
    TextureView view;

    TestTexture(D3DFORMAT format, int width, int height, int bytesPerPixel, int levelCount = 1)
    {
        for (int i = 0; i < levelCount; ++i) {
            const int w = std::max(width >> i, 1), h = std::max(height >> i, 1);
            levelBytes.emplace_back(size_t(w) * h * bytesPerPixel, 0);
            levels.push_back(TextureLevelView{levelBytes.back().data(), w, h, w * bytesPerPixel});
        }
        view = TextureView{format, levelCount, levels.data()};
    }
    void Set32(int level, int x, int y, uint32_t value)
    {
        uint8_t* p = levelBytes[level].data() + size_t(y) * levels[level].pitchBytes + 4 * size_t(x);
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
    }
    void Fill32(int level, uint32_t value)
    {
        for (int y = 0; y < levels[level].height; ++y)
            for (int x = 0; x < levels[level].width; ++x) Set32(level, x, y, value);
    }
};

}  // namespace d3d9standin
