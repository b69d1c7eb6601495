// ReadFile on large PNG, JPEG, BMP, TGA and HDR images made at start-up, and
// the bare libpng and libjpeg decodes of the same PNG and JPEG files, so that
// the readers' own overhead can be read off one run. Items are pixels.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "cpu/processor_features.h"
#include "imagefile/decoded_image.h"
#include "test_images.h"

namespace {

// The same picture in five containers, each a whole file held in memory.
struct BenchFiles {
    std::vector<uint8_t> png;
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> bmp;
    std::vector<uint8_t> tga;
    std::vector<uint8_t> hdr;
};

const BenchFiles& Files()
{
    // The function-local static is built once, on the first call. That call happens as an argument
    // before any timed loop starts, so encoding never falls inside a measurement.
    static const BenchFiles files = [] {
        std::vector<uint8_t> rgb = MakeRgbPicture(kBenchWidth, kBenchHeight);
        return BenchFiles{EncodePngRgb(rgb, kBenchWidth, kBenchHeight), EncodeJpegRgb(rgb, kBenchWidth, kBenchHeight),
                          EncodeBmp24(rgb, kBenchWidth, kBenchHeight), EncodeTgaRle24(rgb, kBenchWidth, kBenchHeight),
                          EncodeHdr(rgb, kBenchWidth, kBenchHeight)};
    }();
    return files;
}

// Each iteration decodes into a fresh DecodedImage, so allocating and freeing the image are timed
// along with the decode. The first failure marks the run and leaves the loop.
void ReadFileBench(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        DecodedImage image;
        HRESULT hr = image.ReadFile(file.data(), static_cast<uint32_t>(file.size()), nullptr);
        if (hr != S_OK) {
            state.SkipWithError("ReadFile failed");
            break;
        }
        benchmark::DoNotOptimize(image.pixels);
    }
    // int64_t{kBenchWidth} widens the value before the multiply. Each decode counts 2048 * 1536 =
    // 3,145,728 pixels.
    state.SetItemsProcessed(state.iterations() * int64_t{kBenchWidth} * kBenchHeight);
    // The file size in MiB; for example, 3,145,728 bytes reports as 3.0.
    state.counters["file_MB"] = static_cast<double>(file.size()) / (1 << 20);
}

void BM_ReadFile_Png(benchmark::State& state)
{
    ReadFileBench(state, Files().png);
}
void BM_ReadFile_Jpeg(benchmark::State& state)
{
    ReadFileBench(state, Files().jpeg);
}
void BM_ReadFile_Bmp(benchmark::State& state)
{
    ReadFileBench(state, Files().bmp);
}
void BM_ReadFile_TgaRle(benchmark::State& state)
{
    ReadFileBench(state, Files().tga);
}
void BM_ReadFile_Hdr(benchmark::State& state)
{
    ReadFileBench(state, Files().hdr);
}

// A read cursor over an in-memory file. pos only grows and never passes size.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// The libpng read callback. Its source is the io pointer given to png_set_read_fn. Because pos
// never exceeds size, the subtraction cannot wrap. A request past the end calls png_error, which
// does not return; it jumps back to the setjmp in BM_Libpng_Bare.
void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->size - src->pos) {
        png_error(png, "read error");
    }
    std::copy(src->data + src->pos, src->data + src->pos + count, out);
    src->pos += count;
}

// libpng alone, with the same transformations the reader asks for (BGR and a filler).
void BM_Libpng_Bare(benchmark::State& state)
{
    const std::vector<uint8_t>& file = Files().png;
    // The row pointer table is allocated once. Its entries are refreshed each iteration to point
    // into that iteration's new buffer.
    std::vector<png_bytep> rows(kBenchHeight);
    for (auto _ : state) {
        // Each decode makes a new image, as ReadFile does.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t{kBenchWidth} * kBenchHeight * 4]);
        // Rows are 4 bytes per pixel, 8192 bytes apart, because the filler adds a fourth byte to
        // each RGB pixel.
        for (uint32_t y = 0; y < kBenchHeight; ++y) {
            rows[y] = pixels.get() + size_t{y} * kBenchWidth * 4;
        }
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PngSource src{file.data(), file.size(), 0};
        // Any libpng error lands here. The structs are destroyed, the run is marked, and the loop
        // stops.
        if (setjmp(png_jmpbuf(png)) != 0) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &src, ReadPngBytes);
        png_read_info(png, info);
        // The BGR order and the filler are set after png_read_info and before
        // png_read_update_info, so the updated info, and the rows written, use the 4-byte blue,
        // green, red, 0xFF layout.
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kBenchWidth} * kBenchHeight);
}

// libjpeg alone with the DCT the reader chooses: into RGB rows (3 bytes per
// pixel), or into 4-byte blue, green, red, filler rows (the layout ReadFile
// delivers) when `fourBytes` is set.
void LibjpegBare(benchmark::State& state, bool fourBytes)
{
    const std::vector<uint8_t>& file = Files().jpeg;
    // The integer fast DCT is picked only when IsMmxEnabled() returns 0. Otherwise the library's
    // default DCT runs.
    bool fastDct = IsMmxEnabled() == 0;
    uint32_t pixelBytes = fourBytes ? 4 : 3;
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[size_t{kBenchWidth} * kBenchHeight * pixelBytes]);
        // The decompressor and its error manager are set up and torn down in every iteration, so
        // their cost is timed with the decode.
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        // dct_method and out_color_space take effect only when set between jpeg_read_header, which
        // fills in defaults, and jpeg_start_decompress.
        if (fastDct) {
            cinfo.dct_method = JDCT_IFAST;
        }
        if (fourBytes) {
            // JCS_EXT_BGRX is a libjpeg-turbo colour space that writes blue, green, red and one
            // padding byte per pixel.
            cinfo.out_color_space = JCS_EXT_BGRX;
        }
        jpeg_start_decompress(&cinfo);
        // One scanline per call. Each row's offset comes from output_scanline, with a stride of
        // kBenchWidth * pixelBytes.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.get() + size_t{cinfo.output_scanline} * kBenchWidth * pixelBytes;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kBenchWidth} * kBenchHeight);
}

void BM_Libjpeg_Bare(benchmark::State& state)
{
    LibjpegBare(state, false);
}
void BM_Libjpeg_Bare_Bgrx(benchmark::State& state)
{
    LibjpegBare(state, true);
}

}  // namespace

// Benchmarks run in registration order, so each ReadFile result sits next to its bare library
// counterpart.
BENCHMARK(BM_ReadFile_Png)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libpng_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_Jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libjpeg_Bare_Bgrx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_TgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_Hdr)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
