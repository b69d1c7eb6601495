// The reader extensions that keep every file accepted before decoding the same:
// BMP bit-field masks after a 40-byte header, the BMP file header's pixel
// offset, and DDS files with the DX10 header extension. Crafted variants, and
// the corpus files they were made for compared with an outside decoder (Pillow,
// when installed) or with the same picture in another encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "imagefile/decoded_image.h"
#include "imagefile/dxgi_formats.h"
#include "pixel/little_endian.h"
#include "pixel/pixel_format.h"
#include "byte_writer.h"
#include "corpus.h"
#include "rgba8.h"
#include "temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

HRESULT Read(DecodedImage* image, const Bytes& bytes, ImageInfo* info = nullptr, ReadReport* report = nullptr)
{
    return image->ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), info, report);
}

// ---------------------------------------------------------------- BMP masks

// A 2 x 1 bit-field BMP: 40-byte header, `masks` after it, `colours` table
// entries, then one row of two pixels of `bitCount` bits.
Bytes MaskBmp(uint32_t compression, uint32_t bitCount, std::initializer_list<uint32_t> masks, uint32_t colours,
              std::initializer_list<uint32_t> pixels)
{
    uint32_t rowBytes = (2 * bitCount / 8 + 3) & ~3u;
    uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(masks.size()) + 4 * colours;
    ByteWriter w;
    w.Text("BM").U32(offset + rowBytes).U32(0).U32(offset);
    w.U32(40).I32(2).I32(1).U16(1).U16(bitCount).U32(compression).U32(0).U32(0).U32(0).U32(colours).U32(0);
    for (uint32_t m : masks) {
        w.U32(m);
    }
    w.Fill(4 * colours, 0x77);
    for (uint32_t p : pixels) {
        for (uint32_t b = 0; b < bitCount / 8; ++b) {
            w.U8(p >> (8 * b));
        }
    }
    w.Fill(offset + rowBytes - w.Size(), 0);
    return w.Data();
}

TEST(BmpMasksAfterInfoHeader, ThreeMasksChooseTheFormat)
{
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(&image, MaskBmp(3, 16, {0xF800, 0x7E0, 0x1F}, 0, {0xF800, 0x001F}), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(LoadLe16(image.pixels, 0), 0xF800u);
    EXPECT_EQ(LoadLe16(image.pixels, 2), 0x001Fu);
}

TEST(BmpMasksAfterInfoHeader, ColorTableFollowsTheMasks)
{
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(&image, MaskBmp(3, 32, {0xFF0000, 0xFF00, 0xFF}, 3, {0x123456, 0xABCDEF}), &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(LoadLe32(image.pixels, 0) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(LoadLe32(image.pixels, 4) & 0xFFFFFF, 0xABCDEFu);
}

TEST(BmpMasksAfterInfoHeader, AlphaBitFieldsReadFourMasks)
{
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(&image, MaskBmp(6, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, {0x80123456, 0x00ABCDEF}), &info),
              S_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(LoadLe32(image.pixels, 0), 0x80123456u);
    // Masks in an unusual order go through the mask decoder.
    DecodedImage odd;
    ASSERT_EQ(Read(&odd, MaskBmp(6, 32, {0xFF000000, 0xFF00, 0xFF, 0xFF0000}, 0, {0x33000000, 0x00FF0000}), &info),
              S_OK);
    EXPECT_EQ(info.Format, D3DFMT_A32B32G32R32F);
    EXPECT_FLOAT_EQ(LoadF32(odd.pixels, 0), 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(LoadF32(odd.pixels, 12), 0.0f);
    EXPECT_FLOAT_EQ(LoadF32(odd.pixels, 16 + 12), 1.0f);
}

TEST(BmpMasksAfterInfoHeader, Refusals)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Alpha bit fields are a 40-byte-header convention.
    ByteWriter longHeader;
    longHeader.Text("BM").U32(14 + 108 + 8).U32(0).U32(14 + 108);
    longHeader.U32(108).I32(2).I32(1).U16(1).U16(32).U32(6).U32(0).U32(0).U32(0).U32(0).U32(0);
    longHeader.U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000).Fill(108 - 56, 0).Fill(8, 0);
    Bytes shortMasks = MaskBmp(3, 16, {0xF800, 0x7E0, 0x1F}, 0, {0, 0});
    shortMasks.resize(14 + 48);
    StoreLe32(shortMasks.data() + 2, 14 + 48);
    const Case cases[] = {
        {"zero blue mask", MaskBmp(3, 16, {0xF800, 0x7E0, 0}, 0, {0, 0}),
         "bit-field mask of zero (red 0xF800, green 0x7E0, blue 0x0)"},
        {"eight bits", MaskBmp(3, 8, {0xE0, 0x1C, 0x3}, 1, {0, 0}), "bit fields at 8 bits per pixel"},
        {"long header", longHeader.Data(), "unsupported compression 6"},
        {"masks cut", shortMasks, "bit-field masks truncated (needs 66 bytes, has 62)"},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        ReadReport report;
        EXPECT_EQ(Read(&image, c.bytes, nullptr, &report), ERR_UNRECOGNIZED_IMAGE) << c.name;
        EXPECT_EQ(report.container, ImageFileFormat::Bmp) << c.name;
        EXPECT_EQ(report.reason, c.reason) << c.name;
    }
}

TEST(BmpMasksAfterInfoHeader, BareDibFromTheClipboard)
{
    Bytes bmp = MaskBmp(3, 32, {0xFF0000, 0xFF00, 0xFF}, 0, {0xFF010203, 0x00040506});
    Bytes dib(bmp.begin() + 14, bmp.end());
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(&image, dib, &info), S_OK);
    EXPECT_EQ(info.ImageFileFormat, ImageFileFormat::Dib);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);  // the fourth byte is not alpha
    EXPECT_EQ(LoadLe32(image.pixels, 0) & 0xFFFFFF, 0x010203u);
}

// ---------------------------------------------------------- BMP pixel offset

// A bottom-up 8-bit BMP of 2 x 1 with a 2-entry colour table, a 4-byte gap
// filled with index 1 and then the row (indices 0 and 1), and the given
// file-header pixel offset.
Bytes GapBmp(uint32_t pixelOffset, uint32_t trailing = 0)
{
    ByteWriter w;
    w.Text("BM").U32(14 + 40 + 8 + 4 + 4 + trailing).U32(0).U32(pixelOffset);
    w.U32(40).I32(2).I32(1).U16(1).U16(8).U32(0).U32(0).U32(0).U32(0).U32(2).U32(0);
    w.U32(0x000000).U32(0xFFFFFF);
    w.Bytes({1, 1, 1, 1});
    w.Bytes({0, 1, 0, 0});
    w.Fill(trailing, 1);
    return w.Data();
}

TEST(BmpPixelOffset, HonouredOnlyAtOrAfterTheTableWithRoomForThePixels)
{
    struct Case {
        const char* name;
        Bytes bytes;
        uint8_t first;  // index of the first pixel
        uint8_t second;
    };
    const Case cases[] = {
        {"zero keeps the table rule", GapBmp(0), 1, 1},
        {"inside the headers keeps the table rule", GapBmp(20), 1, 1},
        {"at the end of the table", GapBmp(62), 1, 1},
        {"after a gap", GapBmp(66), 0, 1},
        {"the last possible place", GapBmp(68), 0, 0},
        {"no room for the row keeps the table rule", GapBmp(69), 1, 1},
        {"past the end keeps the table rule", GapBmp(1000), 1, 1},
        {"inside trailing data", GapBmp(67, 4), 1, 0},
    };
    for (const Case& c : cases) {
        DecodedImage image;
        ReadReport report;
        ASSERT_EQ(Read(&image, c.bytes, nullptr, &report), S_OK) << c.name << ": " << report.reason;
        EXPECT_EQ(LoadU8(image.pixels, 0), c.first) << c.name;
        EXPECT_EQ(LoadU8(image.pixels, 1), c.second) << c.name;
        // The header-only read needs no pixel offset and agrees.
        ImageInfo info{};
        EXPECT_EQ(ReadImageInfo(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &info), S_OK) << c.name;
    }
}

// ------------------------------------------------------------- DDS with DX10

// A DDS file with the DX10 extension: `dxgi` format, `dimension`, misc flags
// and `depth`, `payload` bytes of 0x5A.
Bytes Dx10Dds(uint32_t dxgi, uint32_t width, uint32_t height, uint32_t payload, uint32_t dimension = 3,
              uint32_t miscFlags = 0, uint32_t depth = 0)
{
    ByteWriter w;
    w.Text("DDS ").U32(124).U32(0x1007).U32(height).U32(width).U32(0).U32(depth).U32(1);
    w.Fill(44, 0);
    w.U32(32).U32(0x4).Text("DX10").U32(0).U32(0).U32(0).U32(0).U32(0);
    w.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    w.U32(dxgi).U32(dimension).U32(miscFlags).U32(1).U32(0);
    w.Fill(payload, 0x5A);
    return w.Data();
}

TEST(DdsDx10, TwoDimensionalDataLiesInPlaceAfterTheExtension)
{
    Bytes dds = Dx10Dds(87, 2, 2, 16);
    DecodedImage image;
    ImageInfo info{};
    ASSERT_EQ(Read(&image, dds, &info), S_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(image.pixels, static_cast<const void*>(dds.data() + 148));
    EXPECT_EQ(image.rowPitch, 8u);
}

TEST(DdsDx10, CubeAndVolume)
{
    DecodedImage cube;
    ImageInfo info{};
    ASSERT_EQ(Read(&cube, Dx10Dds(28, 1, 1, 6 * 4, 3, 0x4), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Format, D3DFMT_A8B8G8R8);
    int faces = 0;
    for (const DecodedImage* f = &cube; f != nullptr; f = f->nextFace) {
        ++faces;
    }
    EXPECT_EQ(faces, 6);

    DecodedImage volume;
    ASSERT_EQ(Read(&volume, Dx10Dds(71, 4, 4, 3 * 8, 4, 0, 3), &info), S_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    EXPECT_EQ(info.Depth, 3u);
    EXPECT_EQ(volume.slicePitch, 8u);

    ReadReport report;
    DecodedImage cut;
    EXPECT_EQ(Read(&cut, Dx10Dds(28, 1, 1, 5 * 4, 3, 0x4), nullptr, &report), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(report.reason, "pixel data truncated (face 5, level 0 needs 4 bytes, has 0)");
    DecodedImage volumeCube;
    EXPECT_EQ(Read(&volumeCube, Dx10Dds(28, 1, 1, 64, 4, 0x4, 1), nullptr, &report), ERR_UNRECOGNIZED_IMAGE);
    EXPECT_EQ(report.reason, "DX10 cube map that is not 2D");
}

TEST(DxgiFormats, TableRowsAreDistinctKnownFormatsAndAllDecode)
{
    uint32_t count = 0;
    const DxgiFormatRow* rows = DxgiFormatTable(&count);
    ASSERT_GT(count, 20u);
    std::set<uint32_t> codes;
    std::set<uint32_t> formats;
    for (uint32_t i = 0; i < count; ++i) {
        const DxgiFormatRow& row = rows[i];
        EXPECT_TRUE(codes.insert(row.dxgiFormat).second) << row.name;
        EXPECT_TRUE(formats.insert(row.format).second) << row.name;
        EXPECT_TRUE(IsKnownPixelFormat(row.format)) << row.name;
        EXPECT_EQ(FindDxgiFormat(row.dxgiFormat), row.format) << row.name;
        // A 4 x 4 image of the format decodes to it (payload covers 16 bytes a texel).
        DecodedImage image;
        ImageInfo info{};
        ReadReport report;
        ASSERT_EQ(Read(&image, Dx10Dds(row.dxgiFormat, 4, 4, 256), &info, &report), S_OK)
            << row.name << ": " << report.reason;
        EXPECT_EQ(info.Format, row.format) << row.name;
    }
    // sRGB, typeless and BC7 variants have no exact twin.
    for (uint32_t refused : {29u, 72u, 70u, 98u, 49u, 0u}) {
        EXPECT_EQ(FindDxgiFormat(refused), D3DFMT_UNKNOWN) << refused;
    }
}

// --------------------------------------------------------------- the corpus

Bytes LoadCorpusFile(const std::string& relative)
{
    std::ifstream in(CorpusPath(relative), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The DX10 files of this corpus and their legacy twins hold the same levels:
// both must decode to the same formats, sizes and bytes.
TEST(CorpusDx10, DecodesLikeItsLegacyTwin)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    const std::pair<const char*, const char*> twins[] = {
        {"dds/image-dds-nvtt/8.8.8.8 BGRA DX10.dds", "dds/image-dds-nvtt/8.8.8.8 BGRA.dds"},
        {"dds/image-dds-nvtt/8.8.8.x BGRX DX10.dds", "dds/image-dds-nvtt/8.8.8.X BGRX.dds"},
        {"dds/image-dds-nvtt/8 A DX10.dds", "dds/image-dds-nvtt/8 A.dds"},
        {"dds/image-dds-nvtt/BC1 RGB DX10.dds", "dds/image-dds-nvtt/BC1 RGB.dds"},
        {"dds/image-dds-nvtt/BC1a RGBA DX10.dds", "dds/image-dds-nvtt/BC1a RGBA.dds"},
        {"dds/image-dds-nvtt/BC2 RGB DX10.dds", "dds/image-dds-nvtt/BC2 RGBA.dds"},
        {"dds/image-dds-nvtt/BC3 RGBA DX10.dds", "dds/image-dds-nvtt/BC3 RGBA.dds"},
        {"dds/image-dds-nvtt/16f R DX10.dds", "dds/image-dds-nvtt/16f R.dds"},
        {"dds/image-dds-nvtt/16.16f RG DX10.dds", "dds/image-dds-nvtt/16.16f RG.dds"},
        {"dds/image-dds-nvtt/16x4f RGBA DX10.dds", "dds/image-dds-nvtt/16x4f RGBA.dds"},
        {"dds/image-dds-nvtt/32f R DX10.dds", "dds/image-dds-nvtt/32f R.dds"},
        {"dds/image-dds-nvtt/32.32f RG DX10.dds", "dds/image-dds-nvtt/32.32f RG.dds"},
        {"dds/image-dds-nvtt/32x4f RGBA DX10.dds", "dds/image-dds-nvtt/32x4f RGBA.dds"},
    };
    for (const auto& twin : twins) {
        Bytes dx10 = LoadCorpusFile(twin.first);
        Bytes legacy = LoadCorpusFile(twin.second);
        DecodedImage a;
        DecodedImage b;
        ImageInfo infoA{};
        ImageInfo infoB{};
        ASSERT_EQ(Read(&a, dx10, &infoA), S_OK) << twin.first;
        ASSERT_EQ(Read(&b, legacy, &infoB), S_OK) << twin.second;
        EXPECT_EQ(std::memcmp(&infoA, &infoB, sizeof infoA), 0) << twin.first;
        const DecodedImage* levelB = &b;
        for (const DecodedImage* levelA = &a; levelA != nullptr; levelA = levelA->nextLevel) {
            ASSERT_NE(levelB, nullptr) << twin.first;
            ASSERT_EQ(levelA->slicePitch, levelB->slicePitch) << twin.first;
            EXPECT_EQ(std::memcmp(levelA->pixels, levelB->pixels, levelA->slicePitch), 0) << twin.first;
            levelB = levelB->nextLevel;
        }
    }
}

struct PillowFile {
    const char* file;
    bool bareDib;
};

// Decodes corpus files with Pillow, in one Python process, into RGBA bytes;
// false when Pillow fails on any of them.
bool DecodeWithPillow(const std::vector<PillowFile>& files, std::vector<Bytes>* rgba)
{
    TempFolder folder("mvpillow");
    if (folder.Path().empty()) {
        return false;
    }
    std::string script = folder.File("decode.py");
    {
        std::ofstream out(script);
        out << "import sys\n"
               "from PIL import Image, BmpImagePlugin\n"
               "args = sys.argv[1:]\n"
               "for i in range(0, len(args), 3):\n"
               "    path, out, dib = args[i], args[i + 1], args[i + 2] == '1'\n"
               "    im = BmpImagePlugin.DibImageFile(path) if dib else Image.open(path)\n"
               "    open(out, 'wb').write(im.convert('RGBA').tobytes())\n";
    }
    std::string command = std::string(MORVELAN_TEST_PYTHON) + " " + script;
    for (size_t i = 0; i < files.size(); ++i) {
        command += " '" + CorpusPath(files[i].file) + "' " + folder.File(std::to_string(i) + ".rgba") +
                   (files[i].bareDib ? " 1" : " 0");
    }
    command += " 2>/dev/null";
    bool ok = std::system(command.c_str()) == 0;
    rgba->clear();
    for (size_t i = 0; ok && i < files.size(); ++i) {
        std::ifstream in(folder.File(std::to_string(i) + ".rgba"), std::ios::binary);
        rgba->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return ok;
}

TEST(CorpusExtensions, MatchPillow)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    // The build looked for a Python that imports PIL (MORVELAN_TEST_PYTHON).
    if (std::string(MORVELAN_TEST_PYTHON).empty()) {
        GTEST_SKIP() << "no Python with Pillow was found at configure time (Debian python3-pil)";
    }
    const std::vector<PillowFile> files = {
        {"bmp/bmpsuite/g/rgb16-565.bmp", false},
        {"bmp/bmpsuite/g/rgb16-565pal.bmp", false},
        {"bmp/bmpsuite/g/rgb16bfdef.bmp", false},
        {"bmp/bmpsuite/g/rgb32bfdef.bmp", false},
        {"bmp/bmpsuite/q/pal8offs.bmp", false},
        {"dib/pillow/clipboard.dib", true},
        {"dds/image-dds-nvtt/8.8.8.8 RGBA DX10.dds", false},
        {"dds/gli/kueken7_rgba8_unorm.dds", false},
        {"dds/magnum/dxt10-rgba8unorm.dds", false},
        {"dds/pillow/argb-32bpp_MipMaps-1.dds", false},
    };
    std::vector<Bytes> decoded;
    ASSERT_TRUE(DecodeWithPillow(files, &decoded));
    for (size_t i = 0; i < files.size(); ++i) {
        const PillowFile& f = files[i];
        Bytes bytes = LoadCorpusFile(f.file);
        DecodedImage image;
        ASSERT_EQ(Read(&image, bytes), S_OK) << f.file;
        Bytes ours;
        ASSERT_TRUE(ToRgba8(image, &ours)) << f.file << " format " << image.format;
        const Bytes& want = decoded[i];
        ASSERT_EQ(ours.size(), want.size()) << f.file;
        // Pillow widens 5- and 6-bit channels by truncated scaling, these
        // tests by bit replication: one step of 8 bits apart at most.
        int tolerance = image.format == D3DFMT_R5G6B5 || image.format == D3DFMT_X1R5G5B5 ? 1 : 0;
        size_t first = 0;
        while (first < want.size() && std::abs(int(ours[first]) - int(want[first])) <= tolerance) {
            ++first;
        }
        EXPECT_EQ(first, want.size()) << f.file << ": first difference at byte " << first << ", have "
                                      << int(ours[first]) << ", want " << int(want[first]);
    }
}

// Bit fields that Pillow does not read, against the suite's 24-bit file of the
// same picture. The suite dithers its low-bit files, so single pixels may be a
// whole step off; over the picture the mean difference of each channel stays
// within a small part of a step, which misread masks (wrong shift, wrong
// scale, swapped channels) are far from.
TEST(CorpusExtensions, OddMasksMatchTheTrueColorPicture)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    DecodedImage referenceImage;
    ASSERT_EQ(Read(&referenceImage, LoadCorpusFile("bmp/bmpsuite/g/rgb24.bmp")), S_OK);
    Bytes reference;
    ASSERT_TRUE(ToRgba8(referenceImage, &reference));
    const struct {
        const char* file;
        int bits[3];
    } files[] = {
        {"bmp/bmpsuite/g/rgb32bf.bmp", {8, 8, 8}},     {"bmp/bmpsuite/q/rgb16-231.bmp", {2, 3, 1}},
        {"bmp/bmpsuite/q/rgb16-3103.bmp", {3, 10, 3}}, {"bmp/bmpsuite/q/rgb32-111110.bmp", {11, 11, 10}},
        {"bmp/bmpsuite/q/rgb32-7187.bmp", {7, 18, 7}},
    };
    for (const auto& f : files) {
        DecodedImage image;
        ASSERT_EQ(Read(&image, LoadCorpusFile(f.file)), S_OK) << f.file;
        Bytes ours;
        ASSERT_TRUE(ToRgba8(image, &ours)) << f.file;
        ASSERT_EQ(ours.size(), reference.size()) << f.file;
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < ours.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += int(ours[i + c]) - int(reference[i + c]);
            }
            EXPECT_EQ(ours[i + 3], 255) << f.file;
        }
        for (int c = 0; c < 3; ++c) {
            double step = 255.0 / ((1 << std::min(f.bits[c], 8)) - 1);
            double mean = sum[c] / (ours.size() / 4);
            EXPECT_LE(std::abs(mean), 0.25 * step + 0.5) << f.file << " channel " << c << ": mean difference " << mean;
        }
    }
}

// Alpha bit fields after a 40-byte header hold the same picture as the
// suite's plain 32-bit alpha file.
TEST(CorpusExtensions, AlphaBitFieldsMatchTheAlphaPicture)
{
    if (!HaveCorpus()) {
        GTEST_SKIP() << CorpusMissing();
    }
    DecodedImage abf;
    DecodedImage plain;
    ASSERT_EQ(Read(&abf, LoadCorpusFile("bmp/bmpsuite/q/rgba32abf.bmp")), S_OK);
    ASSERT_EQ(Read(&plain, LoadCorpusFile("bmp/bmpsuite/q/rgba32-1.bmp")), S_OK);
    Bytes a;
    Bytes b;
    ASSERT_TRUE(ToRgba8(abf, &a));
    ASSERT_TRUE(ToRgba8(plain, &b));
    EXPECT_TRUE(a == b);
}

}  // namespace
