// Every file of the shared corpus is decoded or rejected as the readers' rules
// say, without reading outside the buffer; decoded pixels agree with libpng's
// simplified API, with a plain libjpeg decode, with the documented reference
// values and with the other encodings of the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <png.h>

#include "cpu/processor_features.h"
#include "imagefile/decoded_image.h"
#include "byte_writer.h"
#include "corpus.h"
#include "jpeg_reference.h"
#include "rgba8.h"

namespace {

namespace fs = std::filesystem;

// Decode means ReadFile must return S_OK; Reject means it must return exactly
// ERR_UNRECOGNIZED_IMAGE.
enum class Outcome : uint8_t { Decode, Reject };

// First matching rule wins; a pattern ending in '*' matches by prefix.
// Rejections follow the readers' rules: DDS files are matched against the
// legacy pixel-format table or carry a DX10 header with a DXGI format that has
// an exact Direct3D 9 twin, TGA grey images are 8-bit, HDR files need a
// FORMAT= line.
struct Rule {
    // Compared against corpus-relative paths with forward slashes, in the form CorpusFiles
    // produces.
    const char* pattern;
    Outcome outcome;
};

constexpr Rule kRules[] = {
    // BMP: the suite's bad files that the rules refuse.
    {"bmp/bmpsuite/b/badbitcount.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badfilesize.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badpalettesize.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badplanes.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badrle.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badrle4.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/badwidth.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/reallybig.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/rgb16-880.bmp", Outcome::Reject},  // a bit-field mask of zero
    {"bmp/bmpsuite/b/rletopdown.bmp", Outcome::Reject},
    {"bmp/bmpsuite/b/shortfile.bmp", Outcome::Reject},
    // Bad files that the rules accept: sizes and densities that are not read,
    // a 66-byte header, run streams that stay inside the image, indices past
    // the colour table (opaque white).
    {"bmp/bmpsuite/b/*", Outcome::Decode},
    // Unsupported bit counts and compressions, short OS/2 headers and palettes.
    {"bmp/bmpsuite/q/pal1huffmsb.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/pal2.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/pal2color.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/pal8os2sp.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/pal8os2v2-16.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/rgb24jpeg.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/rgb24png.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/rgb24rle24.bmp", Outcome::Reject},
    {"bmp/bmpsuite/q/rgba64.bmp", Outcome::Reject},
    {"bmp/bmpsuite/x/ba-bm.bmp", Outcome::Reject},
    {"bmp/image-rs/bad/*", Outcome::Reject},
    {"bmp/pillow/hopper_rle8_row_overflow.bmp", Outcome::Reject},  // a run leaves the image
    {"bmp/pillow/l2rgb_read.bmp", Outcome::Reject},
    {"bmp/pillow/mmap_error.bmp", Outcome::Reject},
    // DDS: the files whose pixel format is a row of the legacy table.
    {"dds/gli/kueken7_a8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_bgr8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_l8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_rgba_dxt1_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_rgba_dxt5_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken8_bgr8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken8_rgba_dxt1_unorm.dds", Outcome::Decode},
    {"dds/gli/test.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16.16f RG.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16f R.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16x4f RGBA.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32.32f RG.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32f R.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32x4f RGBA.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8 A.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8 BGR.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8.8 BGRA.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8.X BGRX.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC1 RGB.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC1a RGBA.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC2 RGBA.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC3 RGBA.dds", Outcome::Decode},
    {"dds/magnum/bgr8unorm-mips.dds", Outcome::Decode},
    {"dds/magnum/bgr8unorm.dds", Outcome::Decode},
    {"dds/magnum/bgra8unorm-3d.dds", Outcome::Decode},
    {"dds/magnum/bgrx8unorm.dds", Outcome::Decode},
    {"dds/magnum/dxt1-3d.dds", Outcome::Decode},
    {"dds/magnum/dxt1-cube-mips.dds", Outcome::Decode},
    {"dds/magnum/dxt1.dds", Outcome::Decode},
    {"dds/magnum/dxt3-incomplete-blocks.dds", Outcome::Decode},
    {"dds/magnum/dxt3.dds", Outcome::Decode},
    {"dds/magnum/dxt5.dds", Outcome::Decode},
    {"dds/magnum/fourcc-114.dds", Outcome::Decode},
    {"dds/magnum/fourcc-117.dds", Outcome::Decode},
    {"dds/magnum/rgba8unorm-3d-yup-zbackward.dds", Outcome::Decode},
    {"dds/magnum/rgba8unorm-3d.dds", Outcome::Decode},
    {"dds/magnum/rgba8unorm-cube-mips.dds", Outcome::Decode},
    {"dds/magnum/rgba8unorm-cube.dds", Outcome::Decode},
    {"dds/magnum/rgbx8unorm.dds", Outcome::Decode},
    {"dds/pillow/bgr15.dds", Outcome::Decode},
    {"dds/pillow/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", Outcome::Decode},
    {"dds/pillow/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds", Outcome::Decode},
    {"dds/pillow/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds", Outcome::Decode},
    {"dds/pillow/dxt5-colorblock-alpha-issue-4142.dds", Outcome::Decode},
    {"dds/pillow/hopper.dds", Outcome::Decode},
    {"dds/pillow/uncompressed_la.dds", Outcome::Decode},
    // DX10 header extension with a DXGI format of the translation table.
    {"dds/gli/kueken7_bgra8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_bgrx8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_rgb10a2_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_rgba8_unorm.dds", Outcome::Decode},
    {"dds/gli/kueken7_rgba_dxt3_unorm.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16.16f RG DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16f R DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/16x4f RGBA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32.32f RG DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32f R DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/32x4f RGBA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8 A DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8 L DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8.8 BGRA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8.8 RGBA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/8.8.8.x BGRX DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC1 RGB DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC1a RGBA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC2 RGB DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC3 RGBA DX10.dds", Outcome::Decode},
    {"dds/image-dds-nvtt/BC3n Normals.dds", Outcome::Decode},
    {"dds/magnum/dxt10-bgra8unorm-3d.dds", Outcome::Decode},
    {"dds/magnum/dxt10-rg32f.dds", Outcome::Decode},
    {"dds/magnum/dxt10-rgba16snorm.dds", Outcome::Decode},
    {"dds/magnum/dxt10-rgba8unorm-3d.dds", Outcome::Decode},
    {"dds/magnum/dxt10-rgba8unorm.dds", Outcome::Decode},
    {"dds/pillow/argb-32bpp_MipMaps-1.dds", Outcome::Decode},
    {"dds/*", Outcome::Reject},
    {"hdr/radiance/h_gradient.hdr", Outcome::Reject},  // no FORMAT= line
    {"hdr/radiance/v_gradient.hdr", Outcome::Reject},
    {"jpeg/image-rs/oss-fuzz-36829.jpeg", Outcome::Reject},
    {"jpeg/libjpeg-turbo/monkey12.jpg", Outcome::Reject},  // 12-bit samples
    {"jpeg/magnum/cmyk.jpg", Outcome::Reject},             // four components
    {"jpeg/pillow/pil_sample_cmyk.jpg", Outcome::Reject},
    {"png/pngsuite/x*", Outcome::Reject},
    {"png/libpng-testpngs/crashers/empty_ancillary_chunks.png", Outcome::Decode},
    {"png/libpng-testpngs/crashers/*", Outcome::Reject},
    {"ppm/pillow/negative_size.ppm", Outcome::Reject},
    {"tga/image-rs/bad/*", Outcome::Reject},
    {"tga/pillow/200x32_la_*", Outcome::Reject},  // 16-bit grey
    {"tga/pillow/la.tga", Outcome::Reject},
    {"tga/pillow/p_8.tga", Outcome::Reject},
    {"tga/pillow/cross_scan_line_truncated.tga", Outcome::Reject},
};

// Scans kRules in order and returns the outcome of the first pattern that matches. When nothing
// matches it falls back to Decode.
Outcome Expected(const std::string& path)
{
    for (const Rule& rule : kRules) {
        std::string pattern = rule.pattern;
        if (!pattern.empty() && pattern.back() == '*') {
            // Compares the first pattern.size() - 1 characters of path with the pattern without
            // its '*'. So "png/pngsuite/x*" matches "png/pngsuite/xabc.png", and a path shorter
            // than the prefix never matches.
            if (path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0) {
                return rule.outcome;
            }
        } else if (path == pattern) {
            return rule.outcome;
        }
    }
    return Outcome::Decode;
}

std::vector<uint8_t> LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole stream into the vector. The extra parentheses around the first iterator keep
    // the line from parsing as a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns an empty list when the corpus is absent. Otherwise it returns every regular file except
// MANIFEST.md, as generic (slash-separated) paths relative to CorpusDir, so that the kRules
// patterns match on every platform.
std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    if (!HaveCorpus()) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(CorpusDir())) {
        if (entry.is_regular_file() && entry.path().filename() != "MANIFEST.md") {
            files.push_back(fs::relative(entry.path(), CorpusDir()).generic_string());
        }
    }
    // Directory iteration order is unspecified; sorting keeps the order of failures and messages
    // the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// A decoded file, kept with its bytes (DDS and some BMP/TGA nodes point into them).
struct Decoded {
    // Kept beside image because decoded nodes may point into these bytes. Members are destroyed in
    // reverse order, so image goes before the buffer it may borrow from.
    std::vector<uint8_t> bytes;
    DecodedImage image;
    ImageInfo info{};
    // Stays E_FAIL until ReadFile stores its result.
    HRESULT hr = E_FAIL;
};

// Failures are not asserted here; they are returned in hr so each caller can check the outcome it
// expects.
std::unique_ptr<Decoded> Decode(const std::string& relative)
{
    auto d = std::make_unique<Decoded>();
    d->bytes = LoadFile(CorpusDir() + "/" + relative);
    // ReadFile fills info with the header values that the tests below compare.
    d->hr = d->image.ReadFile(d->bytes.data(), static_cast<uint32_t>(d->bytes.size()), &d->info);
    return d;
}

// Checks every corpus file against its rule and, for accepted files, checks that borrowed pixel
// pointers stay inside the file buffer.
TEST(Corpus, EveryFileIsDecodedOrRejectedByTheRules)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    std::vector<std::string> files = CorpusFiles();
    // Guards against a corpus directory that exists but holds only a fraction of the files.
    EXPECT_GT(files.size(), 700u);
    for (const std::string& file : files) {
        std::unique_ptr<Decoded> d = Decode(file);
        if (Expected(file) == Outcome::Reject) {
            // Any other failure code counts as a mismatch, so a Reject rule also pins down how the
            // file fails.
            EXPECT_EQ(d->hr, ERR_UNRECOGNIZED_IMAGE) << file;
            continue;
        }
        // ASSERT stops the test here, because the node walk below needs a decoded image.
        ASSERT_EQ(d->hr, S_OK) << file;
        EXPECT_GT(d->info.Width, 0u) << file;
        EXPECT_GT(d->info.Height, 0u) << file;
        // Every node's pixels lie in the file buffer or in the node's own allocation.
        const uint8_t* begin = d->bytes.data();
        const uint8_t* end = begin + d->bytes.size();
        // The outer loop follows the faces through nextFace; the inner loop follows each face's
        // mip levels through nextLevel. A cube map with mips therefore has every face and level
        // visited.
        for (const DecodedImage* face = &d->image; face != nullptr; face = face->nextFace) {
            for (const DecodedImage* level = face; level != nullptr; level = level->nextLevel) {
                ASSERT_NE(level->pixels, nullptr) << file;
                // Nodes that own their pixels are skipped; only pointers into the file buffer are
                // range-checked.
                if (level->ownsPixels == 0) {
                    const auto* p = static_cast<const uint8_t*>(level->pixels);
                    // With a slice pitch the extent is slicePitch * depth. Otherwise it runs to
                    // the first byte of the last row, rowPitch * (height - 1) + 1, so height 4
                    // with rowPitch 16 needs 49 bytes. The 64-bit arithmetic keeps large pitches
                    // from wrapping.
                    uint64_t bytes = level->slicePitch != 0 ? uint64_t{level->slicePitch} * level->depth
                                                            : uint64_t{level->rowPitch} * (level->height - 1) + 1;
                    // Both ends are checked, so a pointer before the buffer fails as well as one
                    // that runs past it.
                    EXPECT_TRUE(p >= begin && p + bytes <= end) << file;
                }
            }
        }
    }
}

// The header-only read gives exactly the ImageInfo of the full read for every
// accepted file; every refused file carries a reason, the same from both reads
// wherever the headers decide.
TEST(Corpus, ReadImageInfoAgreesWithReadFile)
{
    // Runs the full read and the header-only read on every corpus file, whatever its rule says.
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    std::vector<std::string> files = CorpusFiles();
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes = LoadFile(CorpusDir() + "/" + file);
        DecodedImage image;
        ImageInfo full{};
        ReadReport fullReport;
        HRESULT hr = image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &full, &fullReport);
        ImageInfo header{};
        ReadReport headerReport;
        HRESULT headerHr = ReadImageInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &header, &headerReport);
        if (hr == S_OK) {
            ASSERT_EQ(headerHr, S_OK) << file << ": " << DescribeReadReport(headerReport);
            // Compares the raw bytes of the structs, so every field must agree, not only the ones
            // printed in the message.
            EXPECT_EQ(std::memcmp(&header, &full, sizeof full), 0)
                << file << ": have " << header.Width << "x" << header.Height << " format " << header.Format
                << " levels " << header.MipLevels << ", want " << full.Width << "x" << full.Height << " format "
                << full.Format << " levels " << full.MipLevels;
            // Both reads must also report the same container.
            EXPECT_EQ(headerReport.container, fullReport.container) << file;
            continue;
        }
        // When the full read fails, it must set a non-Ok result and a non-empty reason.
        EXPECT_NE(fullReport.result, ReadResult::Ok) << file;
        EXPECT_FALSE(fullReport.reason.empty()) << file;
        // Reasons are compared only when the header read fails too. A header read can succeed on a
        // file whose pixel data the full read refuses.
        if (headerHr != S_OK) {
            EXPECT_EQ(DescribeReadReport(headerReport), DescribeReadReport(fullReport)) << file;
        }
    }
}

// The chunk names of a PNG file up to its image data.
bool HasChunk(const std::vector<uint8_t>& png, const char* name)
{
    // Starts after the 8-byte signature. Each chunk is 4 bytes of length, 4 of type, the data and
    // a 4-byte CRC, and the loop needs 8 bytes to read length and type. An IHDR of length 13 at
    // offset 8 puts the next chunk at 8 + 12 + 13 = 33.
    for (size_t pos = 8; pos + 8 <= png.size();) {
        uint32_t length =
            uint32_t{png[pos]} << 24 | uint32_t{png[pos + 1]} << 16 | uint32_t{png[pos + 2]} << 8 | png[pos + 3];
        if (std::memcmp(png.data() + pos + 4, name, 4) == 0) {
            return true;
        }
        // The search stops at the first IDAT, so only chunks that come before the image data are
        // found.
        if (std::memcmp(png.data() + pos + 4, "IDAT", 4) == 0) {
            return false;
        }
        // A length larger than the remaining data moves pos past the end, and the loop condition
        // ends the scan.
        pos += 12 + uint64_t{length};
    }
    return false;
}

TEST(Corpus, PngPixelsMatchLibpngSimplifiedApi)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    int compared = 0;
    for (const std::string& file : CorpusFiles()) {
        // Takes only PNG files, and skips the badpal directory and files the rules reject.
        if (file.rfind("png/", 0) != 0 || file.find("/badpal/") != std::string::npos ||
            Expected(file) == Outcome::Reject) {
            continue;
        }
        std::unique_ptr<Decoded> d = Decode(file);
        ASSERT_EQ(d->hr, S_OK) << file;
        // Gamma-corrected and 16-bit files are converted differently by the
        // simplified API (it composes towards sRGB); those are covered by the
        // fixture tests.
        if (d->bytes[24] > 8 || HasChunk(d->bytes, "gAMA")) {
            continue;
        }
        std::vector<uint8_t> ours;
        ASSERT_TRUE(ToRgba8(d->image, &ours)) << file;
        png_image reference;
        // The simplified API requires a zeroed png_image with its version set before begin_read.
        std::memset(&reference, 0, sizeof reference);
        reference.version = PNG_IMAGE_VERSION;
        ASSERT_NE(png_image_begin_read_from_memory(&reference, d->bytes.data(), d->bytes.size()), 0) << file;
        // Requests 8-bit RGBA, the same layout ToRgba8 produces, so the two buffers can be
        // compared byte for byte.
        reference.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> want(PNG_IMAGE_SIZE(reference));
        // A row stride of 0 asks for packed rows, and the null background and colormap suit RGBA
        // output.
        ASSERT_NE(png_image_finish_read(&reference, nullptr, want.data(), 0, nullptr), 0) << file;
        // Only the width is compared directly; with the width equal, the size check below also
        // pins the height.
        ASSERT_EQ(reference.width, d->image.width) << file;
        ASSERT_EQ(ours.size(), want.size()) << file;
        size_t mismatch = 0;
        // Finds the first byte that differs so the failure message can point at it; mismatch
        // equals the size when the buffers agree.
        while (mismatch < want.size() && ours[mismatch] == want[mismatch]) {
            ++mismatch;
        }
        EXPECT_EQ(mismatch, want.size()) << file << ": first difference at byte " << mismatch;
        ++compared;
    }
    // Makes sure the filters above did not quietly skip most of the PNG files.
    EXPECT_GE(compared, 50);
}

TEST(Corpus, JpegPixelsMatchPlainLibjpeg)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    int compared = 0;
    for (const std::string& file : CorpusFiles()) {
        if (file.rfind("jpeg/", 0) != 0 || Expected(file) == Outcome::Reject) {
            continue;
        }
        std::unique_ptr<Decoded> d = Decode(file);
        ASSERT_EQ(d->hr, S_OK) << file;
        uint32_t width = 0;
        uint32_t height = 0;
        int components = 0;
        std::vector<uint8_t> want;
        // The reference output is tightly packed, with components bytes per pixel in R, G, B
        // order, as the indexing below reads it.
        ASSERT_TRUE(DecodeJpegReference(d->bytes, IsMmxEnabled() == 0, &width, &height, &components, &want)) << file;
        ASSERT_EQ(width, d->image.width) << file;
        ASSERT_EQ(height, d->image.height) << file;
        size_t differences = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* w = want.data() + (size_t{y} * width + x) * components;
                // Grey images take one byte per pixel. Colour pixels are read as four
                // little-endian bytes and must equal 0x00RRGGBB: R 0x12, G 0x34, B 0x56 gives
                // 0x00123456, stored as 56 34 12 00, so the fourth byte must be zero.
                uint32_t have = components == 1 ? LoadU8(d->image.pixels, size_t{y} * d->image.rowPitch + x)
                                                : LoadLe32(d->image.pixels, size_t{y} * d->image.rowPitch + 4 * x);
                uint32_t expect = components == 1 ? w[0] : uint32_t{w[0]} << 16 | uint32_t{w[1]} << 8 | w[2];
                // Counts every differing pixel instead of stopping at the first.
                differences += have != expect;
            }
        }
        EXPECT_EQ(differences, 0u) << file;
        ++compared;
    }
    // At least 19 JPEG files must be compared, so the filters above cannot quietly skip most of
    // them.
    EXPECT_GE(compared, 19);
}

// The same stored pixels under another orientation descriptor decode to the
// mirrored picture.
TEST(Corpus, OrientationDescriptorsMirrorThePicture)
{
    // Records whether a file's picture is mirrored horizontally and vertically relative to the
    // first file of its group.
    struct Member {
        const char* file;
        bool mirrorX;
        bool mirrorY;
    };
    const std::vector<std::vector<Member>> groups = {
        {{"tga/image-rs/top_left.tga", false, false},
         {"tga/image-rs/top_right.tga", true, false},
         {"tga/image-rs/bottom_left.tga", false, true},
         {"tga/image-rs/bottom_right.tga", true, true}},
        {{"tga/pillow/rgb32rle_top_right.tga", false, false},
         {"tga/pillow/rgb32rle.tga", true, true},
         {"tga/pillow/rgb32rle_bottom_right.tga", false, true}},
    };
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    for (const auto& group : groups) {
        // The first member is the reference; it is compared with itself too, with no mirroring.
        std::unique_ptr<Decoded> reference = Decode(group.front().file);
        ASSERT_EQ(reference->hr, S_OK) << group.front().file;
        const DecodedImage& r = reference->image;
        for (const Member& m : group) {
            std::unique_ptr<Decoded> d = Decode(m.file);
            ASSERT_EQ(d->hr, S_OK) << m.file;
            ASSERT_EQ(d->image.width, r.width);
            ASSERT_EQ(d->image.height, r.height);
            size_t differences = 0;
            for (uint32_t y = 0; y < r.height; ++y) {
                for (uint32_t x = 0; x < r.width; ++x) {
                    // Maps each pixel to its source in the reference. With width 4 and mirrorX,
                    // column 0 reads reference column 3.
                    uint32_t rx = m.mirrorX ? r.width - 1 - x : x;
                    uint32_t ry = m.mirrorY ? r.height - 1 - y : y;
                    // Compares whole 4-byte pixels, so every file in a group must decode to a
                    // 32-bit format.
                    differences += LoadLe32(d->image.pixels, size_t{y} * d->image.rowPitch + 4 * x) !=
                                   LoadLe32(r.pixels, size_t{ry} * r.rowPitch + 4 * rx);
                }
            }
            EXPECT_EQ(differences, 0u) << m.file;
        }
    }
}

// Files that hold the same picture must decode to the same RGBA pixels.
TEST(Corpus, EncodingsOfOnePictureAgree)
{
    // Each inner list holds files that must decode to the same picture: raw against run-length
    // coding, bottom-up against top-down, and palette or header variants. The first file of each
    // group is the reference.
    const std::vector<std::vector<std::string>> groups = {
        {"tga/pillow/200x32_l_bl_raw.tga", "tga/pillow/200x32_l_bl_rle.tga", "tga/pillow/200x32_l_tl_raw.tga",
         "tga/pillow/200x32_l_tl_rle.tga"},
        {"tga/pillow/200x32_p_bl_raw.tga", "tga/pillow/200x32_p_bl_rle.tga", "tga/pillow/200x32_p_tl_raw.tga",
         "tga/pillow/200x32_p_tl_rle.tga", "tga/pillow/200x32_p_bl_raw_origin.tga"},
        {"tga/pillow/200x32_rgb_bl_raw.tga", "tga/pillow/200x32_rgb_bl_rle.tga", "tga/pillow/200x32_rgb_tl_raw.tga",
         "tga/pillow/200x32_rgb_tl_rle.tga"},
        {"tga/pillow/200x32_rgba_bl_raw.tga", "tga/pillow/200x32_rgba_bl_rle.tga", "tga/pillow/200x32_rgba_tl_raw.tga",
         "tga/pillow/200x32_rgba_tl_rle.tga"},
        {"tga/pillow/1x1_l_bl_raw.tga", "tga/pillow/1x1_l_bl_rle.tga", "tga/pillow/1x1_l_tl_raw.tga",
         "tga/pillow/1x1_l_tl_rle.tga"},
        {"tga/truevision-conformance/ubw8.tga", "tga/truevision-conformance/cbw8.tga"},
        {"tga/truevision-conformance/ucm8.tga", "tga/truevision-conformance/ccm8.tga"},
        {"tga/truevision-conformance/utc24.tga", "tga/truevision-conformance/ctc24.tga"},
        {"bmp/bmpsuite/g/pal8.bmp", "bmp/bmpsuite/g/pal8-0.bmp", "bmp/bmpsuite/g/pal8os2.bmp",
         "bmp/bmpsuite/g/pal8rle.bmp", "bmp/bmpsuite/g/pal8topdown.bmp", "bmp/bmpsuite/g/pal8v4.bmp",
         "bmp/bmpsuite/g/pal8v5.bmp"},
        {"bmp/bmpsuite/g/rgb24.bmp", "bmp/bmpsuite/g/rgb24pal.bmp", "bmp/bmpsuite/g/rgb32.bmp"},
        {"bmp/image-rs/Info_8_Bit.bmp", "bmp/image-rs/Info_8_Bit_Top_Down.bmp"},
        {"bmp/image-rs/Info_R8_G8_B8.bmp", "bmp/image-rs/Info_R8_G8_B8_Top_Down.bmp"},
        {"bmp/image-rs/V3_A1_R5_G5_B5.bmp", "bmp/image-rs/V3_A1_R5_G5_B5_Top_Down.bmp"},
        {"ppm/pillow/hopper_8bit.ppm", "ppm/pillow/hopper_8bit_plain.ppm"},
    };
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    for (const auto& group : groups) {
        std::vector<uint8_t> first;
        for (const std::string& file : group) {
            std::unique_ptr<Decoded> d = Decode(file);
            ASSERT_EQ(d->hr, S_OK) << file;
            std::vector<uint8_t> rgba;
            // ToRgba8 brings grey, palette and true-colour formats to one layout, so the
            // comparison does not depend on the stored format.
            ASSERT_TRUE(ToRgba8(d->image, &rgba)) << file << " format " << d->image.format;
            // The first file's pixels become the reference that every later file of the group must
            // equal exactly.
            if (first.empty()) {
                first = rgba;
            } else {
                EXPECT_TRUE(rgba == first) << file << " differs from " << group.front();
            }
        }
    }
}

TEST(Corpus, PfmReferenceValues)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    // The values are indexed [row][column][channel].
    const float want[2][3][3] = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                                 {{100, 200, 300}, {400, 500, 600}, {700, 800, 900}}};
    for (const char* file : {"pfm/raytracing-course/reference_le.pfm", "pfm/raytracing-course/reference_be.pfm"}) {
        std::unique_ptr<Decoded> d = Decode(file);
        ASSERT_EQ(d->hr, S_OK) << file;
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                for (uint32_t c = 0; c < 3; ++c) {
                    // Each decoded pixel takes 16 bytes, four floats, with channel c at 4 * c.
                    // Pixel (1, 0) green sits at offset 16 + 4 = 20 and must read 50, for the
                    // little-endian and big-endian file alike.
                    EXPECT_FLOAT_EQ(LoadF32(d->image.pixels, y * d->image.rowPitch + 16 * x + 4 * c), want[y][x][c])
                        << file << " " << x << "," << y;
                }
            }
        }
    }
    std::unique_ptr<Decoded> le = Decode("pfm/pillow/hopper.pfm");
    std::unique_ptr<Decoded> be = Decode("pfm/pillow/hopper_be.pfm");
    ASSERT_EQ(le->hr, S_OK);
    ASSERT_EQ(be->hr, S_OK);
    // The two byte orders must decode to identical bytes across all rowPitch * height bytes of the
    // image.
    EXPECT_EQ(std::memcmp(le->image.pixels, be->image.pixels, size_t{le->image.rowPitch} * le->image.height), 0);
}

TEST(Corpus, HdrValues)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    // rgbr4x4.hdr: flat RGBE, first row a3 00 00 7a, third row 00 00 80 81.
    std::unique_ptr<Decoded> d = Decode("hdr/image-rs/rgbr4x4.hdr");
    ASSERT_EQ(d->hr, S_OK);
    // An RGBE value is (mantissa + 0.5) * 2^(exponent - 136). Mantissa 0xa3 = 163 with exponent
    // 0x7a = 122 gives 163.5 * 2^-14.
    EXPECT_FLOAT_EQ(LoadF32(d->image.pixels, 0), 163.5f * std::ldexp(1.0f, 122 - 136));
    // Offset 8 is the third float, blue, of row 2: mantissa 0x80 = 128 with exponent 0x81 = 129
    // gives 128.5 * 2^-7 = 128.5 / 128.
    EXPECT_FLOAT_EQ(LoadF32(d->image.pixels, 2 * d->image.rowPitch + 8), 128.5f / 128.0f);
    // Every decoded value of every accepted HDR file is finite and not negative.
    for (const std::string& file : CorpusFiles()) {
        if (file.rfind("hdr/", 0) != 0 || Expected(file) == Outcome::Reject) {
            continue;
        }
        std::unique_ptr<Decoded> h = Decode(file);
        ASSERT_EQ(h->hr, S_OK) << file;
        // Reads width * height * 4 floats from the start of the pixels, treating the rows as
        // packed with no padding.
        size_t floats = size_t{h->image.width} * h->image.height * 4;
        for (size_t i = 0; i < floats; ++i) {
            float v = LoadF32(h->image.pixels, 4 * i);
            // ASSERT ends the test at the first value that is infinite, NaN or negative, and names
            // the file and float index.
            ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << file << " float " << i;
        }
    }
}

TEST(Corpus, DdsHandChecked)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    // A cube map must come back as six faces linked through nextFace, with three mip levels
    // reported.
    std::unique_ptr<Decoded> cube = Decode("dds/magnum/dxt1-cube-mips.dds");
    ASSERT_EQ(cube->hr, S_OK);
    EXPECT_EQ(cube->info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(cube->info.MipLevels, 3u);
    int faces = 0;
    for (const DecodedImage* f = &cube->image; f != nullptr; f = f->nextFace) {
        ++faces;
    }
    EXPECT_EQ(faces, 6);
    std::unique_ptr<Decoded> volume = Decode("dds/magnum/dxt1-3d.dds");
    ASSERT_EQ(volume->hr, S_OK);
    EXPECT_EQ(volume->info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(volume->info.Depth, 3u);
    // DXT1 stores 8 bytes per 4x4 block, so a slice of 2 by 2 blocks takes 32 bytes.
    EXPECT_EQ(volume->image.slicePitch, 2u * 2 * 8);
    std::unique_ptr<Decoded> hopper = Decode("dds/pillow/hopper.dds");
    ASSERT_EQ(hopper->hr, S_OK);
    EXPECT_EQ(hopper->info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(hopper->info.MipLevels, 8u);
    // Uncompressed pixels are not copied: the pointer must be the file buffer plus 128, just past
    // the 4-byte magic and the 124-byte header.
    EXPECT_EQ(hopper->image.pixels, static_cast<const void*>(hopper->bytes.data() + 128));
}

}  // namespace
