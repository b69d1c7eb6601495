// Fill rate of the software device's pixel pipeline: pixels written per
// second for untextured, textured and textured + fogged + blended triangles,
// as whole-plane quads and as many small triangles.
#include "platform/d3d9/pipeline/rasterizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using d3d9standin::DrawTriangleList;
using d3d9standin::PixelPlane;
using d3d9standin::RasterState;
using d3d9standin::RasterVertex;
using d3d9standin::TextureLevelView;
using d3d9standin::TextureView;

// The color and depth planes are kSize x kSize, with a pitch of kSize elements.
constexpr int kSize = 512;

enum class Mode { Flat, Textured, TexturedFoggedBlended };

// Members are initialized in declaration order, so texels, color and depth exist before level and
// the planes take their data() pointers.
struct Scene {
    std::vector<uint32_t> color = std::vector<uint32_t>(size_t(kSize) * kSize, 0x00203040);
    // With zFunc ALWAYS, this starting depth does not decide which pixels are drawn.
    std::vector<uint32_t> depth = std::vector<uint32_t>(size_t(kSize) * kSize, 0xFFFFFF);
    std::vector<uint8_t> texels = std::vector<uint8_t>(size_t(256) * 256 * 4);
    TextureLevelView level{texels.data(), 256, 256, 256 * 4};
    TextureView texture{D3DFMT_A8R8G8B8, 1, &level};
    PixelPlane colorPlane{color.data(), kSize, kSize, kSize};
    PixelPlane depthPlane{depth.data(), kSize, kSize, kSize};
    RasterState state;

    explicit Scene(Mode mode)
    {
        // Varied texel bytes give bilinear filtering neighbours that differ.
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37 + (i >> 10));
        // The product's fixed states.
        state.viewportWidth = kSize, state.viewportHeight = kSize;
        state.cullMode = D3DCULL_NONE;
        state.zFunc = D3DCMP_ALWAYS;  // every pass draws every pixel
        state.colorOp = D3DTOP_MODULATE, state.colorArg1 = D3DTA_CURRENT, state.colorArg2 = D3DTA_TEXTURE;
        state.alphaOp = D3DTOP_MODULATE, state.alphaArg1 = D3DTA_DIFFUSE, state.alphaArg2 = D3DTA_TEXTURE;
        state.magFilter = state.minFilter = D3DTEXF_LINEAR;
        // Only the two textured modes assign a texture; Flat leaves the field as RasterState sets
        // it.
        if (mode != Mode::Flat) state.texture = &texture;
        if (mode == Mode::TexturedFoggedBlended) {
            state.fogEnable = 1, state.fogTableMode = D3DFOG_LINEAR, state.fogColor = 0xFF102030;
            state.fogStart = 1.0f, state.fogEnd = 8.0f;
            state.alphaBlendEnable = 1, state.srcBlend = D3DBLEND_SRCALPHA, state.destBlend = D3DBLEND_INVSRCALPHA;
            // alphaRef 0 with GREATEREQUAL passes every alpha, so the test runs on each pixel but
            // rejects none.
            state.alphaTestEnable = 1, state.alphaFunc = D3DCMP_GREATEREQUAL, state.alphaRef = 0;
        }
    }
};

// A grid of cells x cells quads over the whole plane, with perspective.
std::vector<RasterVertex> Grid(int cells)
{
    std::vector<RasterVertex> vertices;
    // step is the cell edge in pixels: 512 / 64 = 8 for small triangles, 512 for the single quad.
    const float step = float(kSize) / float(cells);
    auto vertex = [&](int i, int j) {
        // rhw falls from 1 at the left edge to 1 / 5 = 0.2 at the right edge, so 1/w varies across
        // each row.
        const float rhw = 1.0f / (1.0f + 4.0f * float(i) / float(cells));
        return RasterVertex{float(i) * step,
                            float(j) * step,
                            0.5f,
                            rhw,
                            0xC0FFE0C0,
                            0xFF000000,
                            float(i) / float(cells) * 2.0f,
                            float(j) / float(cells) * 2.0f};
    };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const RasterVertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
            // Each cell becomes two triangles, a-b-c and a-c-d, so cells = 64 yields 8192
            // triangles and 24576 vertices.
            vertices.insert(vertices.end(), {a, b, c, a, c, d});
        }
    }
    return vertices;
}

void FillRate(benchmark::State& bench, Mode mode, int cells)
{
    Scene scene(mode);
    const std::vector<RasterVertex> vertices = Grid(cells);
    uint64_t pixels = 0;
    for (auto _ : bench) {
        // The values DrawTriangleList returns are summed as the pixel count; the triangle count is
        // the vertex count / 3.
        pixels += DrawTriangleList(scene.state, scene.colorPlane, scene.depthPlane, vertices.data(),
                                   int(vertices.size() / 3));
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(int64_t(pixels));
    // kIsRate divides the total by the elapsed seconds, giving millions of pixels per second.
    bench.counters["Mpixels/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_FlatColor(benchmark::State& s)
{
    FillRate(s, Mode::Flat, int(s.range(0)));
}
void BM_TexturedBilinear(benchmark::State& s)
{
    FillRate(s, Mode::Textured, int(s.range(0)));
}
void BM_TexturedFoggedBlended(benchmark::State& s)
{
    FillRate(s, Mode::TexturedFoggedBlended, int(s.range(0)));
}

// Argument: cells per side (1: one full-plane quad; 64: 8x8-pixel quads).
BENCHMARK(BM_FlatColor)->Arg(1)->Arg(64);
BENCHMARK(BM_TexturedBilinear)->Arg(1)->Arg(64);
BENCHMARK(BM_TexturedFoggedBlended)->Arg(1)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
