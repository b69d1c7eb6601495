// FilterRegion on the two jobs that dominate texture loading, each beside a
// reference doing the same work on the same bytes:
// - triangle resize 2048 x 2048 -> 1024 x 1024 A8R8G8B8, next to
//   stb_image_resize's triangle filter on RGBA8 (wrapping edges, no alpha
//   weighting, linear colour space);
// - the 2:1 box of A8R8G8B8 (packed fast path), next to a plain 2 x 2
//   averaging loop on bytes.
// Items are source pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <d3d9types.h>

#include "filter/filter_region.h"

#if defined(MORVELAN_HAVE_STB_IMAGE_RESIZE)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

// Side of the square source in pixels; with kDestinationSize it makes a 2:1 reduction on each
// axis, so each destination pixel stands for 2 x 2 source pixels.
constexpr uint32_t kSourceSize = 2048;
constexpr uint32_t kDestinationSize = 1024;

// A square A8R8G8B8 buffer filled with pseudo-random bytes, plus a SurfaceRegion that covers all
// of it. The region points into this object's own vector, so a copy of an Image would still point
// at the original's bytes; each Image is used where it is built.
struct Image {
    // Converting size to size_t before multiplying keeps the byte count out of 32-bit arithmetic;
    // 2048 gives 2048 * 2048 * 4 = 16,777,216 bytes.
    Image(uint32_t size, uint32_t seed) : width(size), bytes(size_t(size) * size * 4)
    {
        uint32_t state = seed;
        for (uint8_t& b : bytes) {
            // A linear congruential step. Only the top byte is kept because the low bits of such a
            // generator repeat with short periods. Seeds 1 and 2 give the source and destination
            // different contents.
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        // Row pitch is size * 4 bytes, so 8192 for the source and 4096 for the destination. Both
        // boxes span the whole image with depth 0 to 1.
        region = SurfaceRegion{bytes.data(),
                               D3DFMT_A8R8G8B8,
                               size * 4,
                               0,
                               RegionBox{0, 0, size, size, 0, 1},
                               RegionBox{0, 0, size, size, 0, 1},
                               0,
                               0,
                               0,
                               0,
                               nullptr};
    }
    uint32_t width;
    std::vector<uint8_t> bytes;
    SurfaceRegion region;
};

// Both images are built before the timed loop, so each iteration times only one whole-image
// FilterRegion call with the given flags. A failed call marks the run with an error, but the loop
// keeps going.
void RunFilterRegion(benchmark::State& state, uint32_t flags)
{
    Image source(kSourceSize, 1);
    Image destination(kDestinationSize, 2);
    for (auto _ : state) {
        if (FilterRegion(destination.region, source.region, flags) != S_OK) state.SkipWithError("FilterRegion failed");
        // Keeps the compiler from treating the destination writes as dead and removing the filter
        // call.
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    // Items are source pixels, 4,194,304 per iteration, so the rate is comparable with the
    // reference loops below.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSourceSize * kSourceSize);
}

void BM_TriangleFilterRegion(benchmark::State& state)
{
    RunFilterRegion(state, FilterTriangle);
}
BENCHMARK(BM_TriangleFilterRegion)->Unit(benchmark::kMillisecond);

#if defined(MORVELAN_HAVE_STB_IMAGE_RESIZE)
// Works on the same bytes as the FilterRegion run. Strides of 0 mean tightly packed rows in stb,
// and 4 channels treats A8R8G8B8 as four independent bytes.
void BM_TriangleStbImageResize(benchmark::State& state)
{
    Image source(kSourceSize, 1);
    Image destination(kDestinationSize, 2);
    for (auto _ : state) {
        const int ok =
            stbir_resize_uint8_generic(source.bytes.data(), kSourceSize, kSourceSize, 0, destination.bytes.data(),
                                       kDestinationSize, kDestinationSize, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                       STBIR_EDGE_WRAP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        // stb reports failure by returning 0.
        if (!ok) state.SkipWithError("stbir_resize_uint8_generic failed");
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSourceSize * kSourceSize);
}
BENCHMARK(BM_TriangleStbImageResize)->Unit(benchmark::kMillisecond);
#endif

void BM_BoxFilterRegion(benchmark::State& state)
{
    RunFilterRegion(state, FilterBox);
}
BENCHMARK(BM_BoxFilterRegion)->Unit(benchmark::kMillisecond);

// The obvious loop: every byte of each 2 x 2 block summed, rounded, halved twice.
void BM_BoxPlainLoop(benchmark::State& state)
{
    Image source(kSourceSize, 1);
    Image destination(kDestinationSize, 2);
    for (auto _ : state) {
        const uint8_t* in = source.bytes.data();
        uint8_t* out = destination.bytes.data();
        const size_t pitch = size_t(kSourceSize) * 4;
        // Destination row y reads source rows 2y and 2y + 1.
        for (uint32_t y = 0; y < kDestinationSize; ++y) {
            const uint8_t* row0 = in + 2 * y * pitch;
            const uint8_t* row1 = row0 + pitch;
            // The destination pitch is 1024 * 4 = 4096 bytes.
            uint8_t* to = out + size_t(y) * kDestinationSize * 4;
            for (uint32_t x = 0; x < kDestinationSize * 4; ++x) {
                // c is the byte within the pixel and p is the destination pixel. Source pixel 2p
                // starts at byte 8p and its right neighbour at 8p + 4. For example, x = 5 gives c
                // = 1 and p = 1, which reads bytes 9 and 13 of both rows.
                const uint32_t c = x & 3u, p = x >> 2;
                // Adding 2 before the shift rounds to nearest, with halves going up. A sum of 6
                // gives 8 >> 2 = 2, and a sum of 5 gives 7 >> 2 = 1. The largest sum, 1020 + 2,
                // still shifts down to 255.
                to[x] =
                    uint8_t((row0[8 * p + c] + row0[8 * p + 4 + c] + row1[8 * p + c] + row1[8 * p + 4 + c] + 2) >> 2);
            }
        }
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSourceSize * kSourceSize);
}
BENCHMARK(BM_BoxPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
