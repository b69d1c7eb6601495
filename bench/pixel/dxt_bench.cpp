// DXT encoding and decoding of one 2048 x 2048 mosaic of the corpus
// photographs: our block encoder and decoder (per block, and through the
// block row codec), stb_dxt (normal and high quality) and libsquish (range
// fit and cluster fit). Counters: MPixels/s, and PSNR in dB of the RGB
// channels after decoding every encoder's blocks with libsquish's decoder.
#include <benchmark/benchmark.h>

#include <squish.h>

#include <cmath>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cpu/loop_path.h"
#include "imagefile/decoded_image.h"
#include "pixel/dxt_block.h"
#include "pixel/row_codec.h"

namespace {

constexpr uint32_t kSize = 2048;  // mosaic side in texels
constexpr uint32_t kTile = 512;   // each tile shows one photograph, repeated to fill it
// 512 blocks per side, so the mosaic holds 262,144 blocks of 4 x 4 texels.
constexpr uint32_t kBlocksPerSide = kSize / 4;
// 4,194,304 texels, held as a double for the rate and PSNR arithmetic.
constexpr double kPixels = double(kSize) * kSize;

// The photographs as FloatColor texels and as RGBA bytes, and as 16-texel blocks.
struct Mosaic {
    std::vector<FloatColor> texels;       // raster order
    std::vector<uint8_t> rgba;            // raster order, 4 bytes per texel
    std::vector<FloatColor> blockTexels;  // 16 per block, blocks in raster order
    // Texel i of block b sits at byte b * 64 + i * 4.
    std::vector<uint8_t> blockRgba;       // 64 bytes per block
};

// Reads a corpus file, decodes it with ReadFile, and converts every row to FloatColor through a
// row codec over the decoded pixels. A missing file, a failed decode, or no codec for the format
// each give an empty vector. The width and height are written only on success.
std::vector<FloatColor> LoadPhoto(const char* relative, uint32_t* width, uint32_t* height)
{
    std::ifstream in(std::string(MORVELAN_CORPUS_DIR) + "/" + relative, std::ios::binary);
    // The extra parentheses stop the declaration from being parsed as a function. A file that
    // cannot be opened yields an empty vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedImage image;
    if (bytes.empty() || image.ReadFile(bytes.data(), uint32_t(bytes.size()), nullptr) != S_OK) return {};
    SurfaceRegion region{const_cast<void*>(image.pixels),
                         image.format,
                         image.rowPitch,
                         0,
                         RegionBox{0, 0, image.width, image.height, 0, 1},
                         RegionBox{0, 0, image.width, image.height, 0, 1},
                         0,
                         0,
                         0,
                         0,
                         image.palette};
    std::unique_ptr<RowCodec> codec = CreateRowCodec(region);
    if (!codec) return {};
    std::vector<FloatColor> texels(size_t(image.width) * image.height);
    // One LoadRow call per image row, each writing width texels.
    for (uint32_t y = 0; y < image.height; ++y) codec->LoadRow(y, 0, &texels[size_t(y) * image.width]);
    *width = image.width;
    *height = image.height;
    return texels;
}

const Mosaic& Photographs()
{
    // Built once, on the first call, and shared by every encoder and by the PSNR check.
    static const Mosaic mosaic = [] {
        const char* kPhotos[] = {"jpeg/image-rs/3.jpg",
                                 "jpeg/pillow/flower.jpg",
                                 "jpeg/image-rs/cat.jpg",
                                 "jpeg/pillow/jpeg_ff00_header.jpg",
                                 "jpeg/libjpeg-turbo/testorig.jpg",
                                 "jpeg/libjpeg-turbo/monkey12.jpg"};
        struct Photo {
            std::vector<FloatColor> texels;
            uint32_t width, height;
        };
        std::vector<Photo> photos;
        for (const char* name : kPhotos) {
            Photo p{};
            p.texels = LoadPhoto(name, &p.width, &p.height);
            // Photos that failed to load are dropped, so the tiles cycle over only those that did
            // load.
            if (!p.texels.empty()) photos.push_back(std::move(p));
        }
        Mosaic m;
        m.texels.resize(size_t(kSize) * kSize);
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                FloatColor c;
                if (photos.empty()) {
                    // Without the corpus: smooth synthetic content.
                    const float fx = float(x) / kSize, fy = float(y) / kSize;
                    c = FloatColor{0.5f + 0.5f * std::sin(fx * 40.0f), fy, 0.5f + 0.4f * std::cos(fx * fy * 90.0f), 1};
                } else {
                    // The tile index is (y / 512) * 4 + x / 512, from 0 to 15, taken modulo the
                    // photo count. With 6 photos, tile 6 (tile row 1, column 2) shows photo 0.
                    const Photo& p = photos[((y / kTile) * (kSize / kTile) + x / kTile) % photos.size()];
                    // A photo narrower or shorter than 512 repeats, and a larger one shows only
                    // its top-left 512 x 512. For a 227-wide photo, x % 512 = 300 becomes column
                    // 73.
                    c = p.texels[size_t((y % kTile) % p.height) * p.width + (x % kTile) % p.width];
                }
                m.texels[size_t(y) * kSize + x] = c;
            }
        }
        m.rgba.resize(m.texels.size() * 4);
        for (size_t i = 0; i < m.texels.size(); ++i) {
            const FloatColor& c = m.texels[i];
            const float v[4] = {c.R, c.G, c.B, c.A};
            for (int k = 0; k < 4; ++k)
                m.rgba[4 * i + k] = uint8_t(std::lround(std::fmin(std::fmax(v[k], 0.0f), 1.0f) * 255.0f));
        }
        m.blockTexels.resize(m.texels.size());
        m.blockRgba.resize(m.rgba.size());
        for (uint32_t by = 0; by < kBlocksPerSide; ++by) {
            for (uint32_t bx = 0; bx < kBlocksPerSide; ++bx) {
                const size_t block = size_t(by) * kBlocksPerSide + bx;
                for (uint32_t i = 0; i < 16; ++i) {
                    // Texel i of block (bx, by) comes from row by * 4 + i / 4 and column bx * 4 +
                    // i % 4. Block (1, 0), texel 5 reads row 1, column 5.
                    const size_t source = size_t(by * 4 + i / 4) * kSize + bx * 4 + i % 4;
                    m.blockTexels[block * 16 + i] = m.texels[source];
                    std::memcpy(&m.blockRgba[block * 64 + i * 4], &m.rgba[source * 4], 4);
                }
            }
        }
        return m;
    }();
    return mosaic;
}

// PSNR of the RGB channels of blocks (in raster block order) against the
// mosaic, decoded by libsquish.
double Psnr(const std::vector<uint8_t>& blocks, bool dxt1)
{
    const Mosaic& m = Photographs();
    // DXT1 blocks are 8 bytes per 4 x 4 texels, and DXT5 blocks are 16.
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    double squaredError = 0;
    for (size_t b = 0; b < blocks.size() / blockBytes; ++b) {
        uint8_t rgba[64];
        squish::Decompress(rgba, &blocks[b * blockBytes], dxt1 ? squish::kDxt1 : squish::kDxt5);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(rgba[4 * i + c]) - double(m.blockRgba[b * 64 + 4 * i + c]);
                squaredError += d * d;
            }
        }
    }
    const double mse = squaredError / (kPixels * 3);
    return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

void Report(benchmark::State& state, const std::vector<uint8_t>& blocks, bool dxt1, bool withPsnr)
{
    // kIsRate divides the total megapixels over all iterations by the elapsed time, which gives
    // MPixels/s.
    state.counters["MPixels/s"] =
        benchmark::Counter(kPixels * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    // Decoder benchmarks pass false, since their blocks come from stb_dxt and not from the code
    // being timed.
    if (withPsnr) state.counters["PSNR"] = Psnr(blocks, dxt1);
}

// Which DXT variant a benchmark runs: 1 or 5.
bool IsDxt1(const benchmark::State& state)
{
    // Any argument other than 1 is treated as DXT5.
    return state.range(0) == 1;
}

// The loop path a benchmark with a second argument runs: 0 plain, 1 vector;
// the processor's own choice is made again once it ends.
class BenchLoopPath {
public:
    // Only benchmarks registered with a second argument construct this. A nonzero value forces the
    // vector path. The destructor restores the processor's choice however the benchmark ends.
    explicit BenchLoopPath(const benchmark::State& state)
    {
        ForceLoopPathForTesting(state.range(1) != 0 ? LoopPath::Vector : LoopPath::Plain);
    }
    ~BenchLoopPath() { ResetLoopPathForTesting(); }
};

void BM_EncodeOurs(benchmark::State& state)
{
    // Declared first, so the forced path covers the whole benchmark, Report included.
    const BenchLoopPath path(state);
    const Mosaic& m = Photographs();
    const bool dxt1 = IsDxt1(state);
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const EncodeBlocksFunction encode = dxt1 ? EncodeBlocksDxt1 : EncodeBlocksDxt5;
    const size_t blockCount = size_t(kBlocksPerSide) * kBlocksPerSide;
    std::vector<uint8_t> blocks(blockCount * blockBytes);
    for (auto _ : state) {
        // One block row per call, as the block row codec encodes them.
        for (size_t b = 0; b < blockCount; b += kBlocksPerSide) {
            // Encodes 512 blocks at a time: texels from b * 16 and output at b * blockBytes.
            encode(&m.blockTexels[b * 16], &blocks[b * blockBytes], kBlocksPerSide, false);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, blocks, dxt1, true);
}

// The whole store path: rows of FloatColor through the block row codec.
void BM_EncodeOursRowCodec(benchmark::State& state)
{
    const Mosaic& m = Photographs();
    const bool dxt1 = IsDxt1(state);
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    std::vector<uint8_t> blocks(size_t(kBlocksPerSide) * kBlocksPerSide * blockBytes);
    // The row pitch is one block row's bytes: 512 * 8 = 4096 for DXT1 and 8192 for DXT5.
    SurfaceRegion region{blocks.data(),
                         dxt1 ? uint32_t(D3DFMT_DXT1) : uint32_t(D3DFMT_DXT5),
                         kBlocksPerSide * blockBytes,
                         0,
                         RegionBox{0, 0, kSize, kSize, 0, 1},
                         RegionBox{0, 0, kSize, kSize, 0, 1},
                         0,
                         0,
                         0,
                         0,
                         nullptr};
    for (auto _ : state) {
        // The codec is created and destroyed inside the loop, so both are timed along with the
        // 2048 StoreRow calls, which run in row order.
        std::unique_ptr<RowCodec> codec = CreateRowCodec(region);
        for (uint32_t y = 0; y < kSize; ++y) codec->StoreRow(y, 0, &m.texels[size_t(y) * kSize]);
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, blocks, dxt1, true);
}

void BM_EncodeStb(benchmark::State& state)
{
    const Mosaic& m = Photographs();
    const bool dxt1 = IsDxt1(state);
    // The second argument is STB_DXT_NORMAL or STB_DXT_HIGHQUAL, passed straight to stb.
    const int mode = int(state.range(1));
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const size_t blockCount = size_t(kBlocksPerSide) * kBlocksPerSide;
    std::vector<uint8_t> blocks(blockCount * blockBytes);
    for (auto _ : state) {
        for (size_t b = 0; b < blockCount; ++b) {
            // stb's alpha argument is 1 for DXT5, which adds an alpha block.
            stb_compress_dxt_block(&blocks[b * blockBytes], &m.blockRgba[b * 64], dxt1 ? 0 : 1, mode);
        }
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, blocks, dxt1, true);
}

void BM_EncodeSquish(benchmark::State& state)
{
    const Mosaic& m = Photographs();
    const bool dxt1 = IsDxt1(state);
    // The fit flag from the second argument is ORed into the variant flag.
    const int flags = (dxt1 ? squish::kDxt1 : squish::kDxt5) | int(state.range(1));
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const size_t blockCount = size_t(kBlocksPerSide) * kBlocksPerSide;
    std::vector<uint8_t> blocks(blockCount * blockBytes);
    for (auto _ : state) {
        for (size_t b = 0; b < blockCount; ++b) squish::Compress(&m.blockRgba[b * 64], &blocks[b * blockBytes], flags);
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, blocks, dxt1, true);
}

// Blocks of the mosaic as encoded by stb_dxt, for the decoders.
const std::vector<uint8_t>& EncodedMosaic(bool dxt1)
{
    // Cached encodings: index 0 holds DXT1 and index 1 holds DXT5. Each is filled on its first
    // request, outside any timed loop.
    static std::vector<uint8_t> encoded[2];
    std::vector<uint8_t>& blocks = encoded[dxt1 ? 0 : 1];
    if (blocks.empty()) {
        const Mosaic& m = Photographs();
        const uint32_t blockBytes = dxt1 ? 8 : 16;
        const size_t blockCount = size_t(kBlocksPerSide) * kBlocksPerSide;
        blocks.resize(blockCount * blockBytes);
        for (size_t b = 0; b < blockCount; ++b) {
            stb_compress_dxt_block(&blocks[b * blockBytes], &m.blockRgba[b * 64], dxt1 ? 0 : 1, STB_DXT_NORMAL);
        }
    }
    return blocks;
}

void BM_DecodeOurs(benchmark::State& state)
{
    const BenchLoopPath path(state);
    const bool dxt1 = IsDxt1(state);
    const std::vector<uint8_t>& blocks = EncodedMosaic(dxt1);
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const DecodeBlockFunction decode = dxt1 ? DecodeBlockDxt1 : DecodeBlockDxt5;
    const size_t blockCount = blocks.size() / blockBytes;
    // Each block row into one reused buffer, as the block row codec decodes,
    // so that the decoder is timed rather than the memory bus.
    std::vector<FloatColor> texels(size_t(kBlocksPerSide) * 16);
    for (auto _ : state) {
        // b % 512 picks the block's slot in the one-row buffer; block 513 goes to slot 1.
        for (size_t b = 0; b < blockCount; ++b) decode(&blocks[b * blockBytes], &texels[(b % kBlocksPerSide) * 16]);
        benchmark::DoNotOptimize(texels.data());
    }
    Report(state, blocks, dxt1, false);
}

// The whole load path: every row of the surface through the block row codec.
void BM_DecodeOursRowCodec(benchmark::State& state)
{
    const bool dxt1 = IsDxt1(state);
    // A copy, because the region needs a non-const pointer.
    std::vector<uint8_t> blocks = EncodedMosaic(dxt1);
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    SurfaceRegion region{blocks.data(),
                         dxt1 ? uint32_t(D3DFMT_DXT1) : uint32_t(D3DFMT_DXT5),
                         kBlocksPerSide * blockBytes,
                         0,
                         RegionBox{0, 0, kSize, kSize, 0, 1},
                         RegionBox{0, 0, kSize, kSize, 0, 1},
                         0,
                         0,
                         0,
                         0,
                         nullptr};
    // Unlike the encoder benchmark, the codec is created once, before the loop, so only the
    // LoadRow calls are timed.
    std::unique_ptr<RowCodec> codec = CreateRowCodec(region);
    std::vector<FloatColor> row(kSize);
    for (auto _ : state) {
        for (uint32_t y = 0; y < kSize; ++y) codec->LoadRow(y, 0, row.data());
        benchmark::DoNotOptimize(row.data());
    }
    Report(state, blocks, dxt1, false);
}

void BM_DecodeSquish(benchmark::State& state)
{
    const bool dxt1 = IsDxt1(state);
    const std::vector<uint8_t>& blocks = EncodedMosaic(dxt1);
    const uint32_t blockBytes = dxt1 ? 8 : 16;
    const size_t blockCount = blocks.size() / blockBytes;
    std::vector<uint8_t> rgba(size_t(kBlocksPerSide) * 64);  // one block row, reused as for ours
    for (auto _ : state) {
        for (size_t b = 0; b < blockCount; ++b) {
            squish::Decompress(&rgba[(b % kBlocksPerSide) * 64], &blocks[b * blockBytes],
                               dxt1 ? squish::kDxt1 : squish::kDxt5);
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    Report(state, blocks, dxt1, false);
}

// Arguments: DXT variant (1 or 5), then the library's mode or fit.
BENCHMARK(BM_EncodeOurs)
    ->ArgNames({"dxt", "vector"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);
// One argument only, so the loop path is the processor's own choice.
BENCHMARK(BM_EncodeOursRowCodec)->ArgName("dxt")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeStb)
    ->ArgNames({"dxt", "highqual"})
    ->Args({1, STB_DXT_NORMAL})
    ->Args({1, STB_DXT_HIGHQUAL})
    ->Args({5, STB_DXT_NORMAL})
    ->Args({5, STB_DXT_HIGHQUAL})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeSquish)
    ->ArgNames({"dxt", "fit"})
    ->Args({1, squish::kColourRangeFit})
    ->Args({1, squish::kColourClusterFit})
    ->Args({5, squish::kColourRangeFit})
    ->Args({5, squish::kColourClusterFit})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)
    ->ArgNames({"dxt", "vector"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOursRowCodec)->ArgName("dxt")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSquish)->ArgName("dxt")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
