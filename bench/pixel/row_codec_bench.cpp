// Row conversion throughput: LoadRow and StoreRow of a 2048-pixel row per
// format, without and with dither, against a memcpy of the same FloatColor
// row (16 bytes per pixel). Items are pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"

namespace {

// Rows per surface; LoadRow and StoreRow cycle y through 0 to 3, so consecutive iterations touch
// different rows.
constexpr uint32_t kWidth = 2048;
constexpr uint32_t kHeight = 4;

struct BenchFormat {
    uint32_t format;
    const char* name;
};

// Each entry becomes three benchmarks in RegisterAll: LoadRow, StoreRow and StoreRow with dither.
const BenchFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, "A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "X8R8G8B8"},
    {D3DFMT_R5G6B5, "R5G6B5"},
    {D3DFMT_A4R4G4B4, "A4R4G4B4"},
    {D3DFMT_L8, "L8"},
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F"},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F"},
};

struct Surface {
    explicit Surface(uint32_t format, bool dither)
    {
        // Bytes per pixel come from the format table's bit count, e.g. R5G6B5 at 16 bits gives 2,
        // so the buffer holds 2048 x 4 x 2 = 16384 bytes.
        const uint32_t bytesPerPixel = FindPixelFormatInfo(format).BitsPerPixel / 8;
        bytes.assign(size_t(kWidth) * kHeight * bytesPerPixel, 0);
        // A varied filler, so loads do not work on one repeated value; the two float formats
        // adjust it below.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + (i >> 7));
        if (format == D3DFMT_A16B16G16R16F) {
            for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x3B;  // modest finite halves
        }
        // One byte in every four, starting at index 3, gets a fixed value; the other bytes keep
        // the filler.
        if (format == D3DFMT_A32B32G32R32F) {
            for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 0x3F;
        }
        // The region covers the whole kWidth x kHeight buffer with a pitch of kWidth *
        // bytesPerPixel and no padding; dither is passed on only as 1 or 0.
        region = SurfaceRegion{bytes.data(),
                               format,
                               kWidth * bytesPerPixel,
                               0,
                               RegionBox{0, 0, kWidth, kHeight, 0, 1},
                               RegionBox{0, 0, kWidth, kHeight, 0, 1},
                               dither ? 1u : 0u,
                               0,
                               0,
                               0,
                               nullptr};
        // The codec is built from the finished region, so the region must be filled in first.
        codec = CreateRowCodec(region);
    }
    std::vector<uint8_t> bytes;
    SurfaceRegion region;
    std::unique_ptr<RowCodec> codec;
};

std::vector<FloatColor> TestRow()
{
    std::vector<FloatColor> row(kWidth);
    for (uint32_t x = 0; x < kWidth; ++x) {
        // t runs from 0 to 2047/2048, so every channel stays in [0, 1]; e.g. x = 1024 gives {0.5,
        // 0.5, 0.25, 0.75}.
        const float t = float(x) / kWidth;
        row[x] = FloatColor{t, 1.0f - t, 0.5f * t, 0.75f};
    }
    return row;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::vector<FloatColor> source = TestRow();
    std::vector<FloatColor> target(kWidth);
    for (auto _ : state) {
        // Copies 2048 x 16 = 32768 bytes, the same row the codecs read or write.
        std::memcpy(target.data(), source.data(), kWidth * sizeof(FloatColor));
        // DoNotOptimize and ClobberMemory keep the copy from being dropped as unused.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}

void BM_LoadRow(benchmark::State& state, uint32_t format)
{
    Surface surface(format, false);
    std::vector<FloatColor> row(kWidth);
    uint32_t y = 0;
    for (auto _ : state) {
        surface.codec->LoadRow(y, 0, row.data());
        y = (y + 1) % kHeight;
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}

void BM_StoreRow(benchmark::State& state, uint32_t format, bool dither)
{
    Surface surface(format, dither);
    const std::vector<FloatColor> row = TestRow();
    uint32_t y = 0;
    for (auto _ : state) {
        surface.codec->StoreRow(y, 0, row.data());
        y = (y + 1) % kHeight;
        // For a store, the surface bytes are the output that has to stay observable, not the row.
        benchmark::DoNotOptimize(surface.bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth);
}

int RegisterAll()
{
    benchmark::RegisterBenchmark("memcpy/FloatColorRow2048", BM_Memcpy);
    // Seven formats with three variants each, plus memcpy, register 22 benchmarks.
    for (const BenchFormat& f : kFormats) {
        benchmark::RegisterBenchmark((std::string("LoadRow/") + f.name).c_str(), BM_LoadRow, f.format);
        benchmark::RegisterBenchmark((std::string("StoreRow/") + f.name).c_str(), BM_StoreRow, f.format, false);
        benchmark::RegisterBenchmark((std::string("StoreRow/") + f.name + "/dither").c_str(), BM_StoreRow, f.format,
                                     true);
    }
    return 0;
}

// Initializing this constant at namespace scope runs RegisterAll during static initialization,
// before the main from BENCHMARK_MAIN runs the benchmarks.
const int kRegistered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
