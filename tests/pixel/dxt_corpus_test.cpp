// DXT against the outside world: every DXT1 ... DXT5 file of the corpus
// decoded by our decoder and by libsquish (an independent implementation),
// block by block; and the encoder's quality over the corpus photographs,
// stored and loaded through the block codec (PSNR recorded per format,
// asserted only against a loose floor).
#include <gtest/gtest.h>

#include <squish.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagefile/decoded_image.h"
#include "pixel/dxt_block.h"
#include "test_surface.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SquishFormat {
    uint32_t format;
    DecodeBlockFunction decode;  // ours, before any unpremultiplying
    int squishFlags;
    uint32_t blockBytes;
};

// DXT2 and DXT4 are compared as the DXT3 and DXT5 blocks they are; their
// unpremultiplying step has tests of its own.
const SquishFormat kSquishFormats[] = {
    {D3DFMT_DXT1, DecodeBlockDxt1, squish::kDxt1, 8},  {D3DFMT_DXT2, DecodeBlockDxt3, squish::kDxt3, 16},
    {D3DFMT_DXT3, DecodeBlockDxt3, squish::kDxt3, 16}, {D3DFMT_DXT4, DecodeBlockDxt5, squish::kDxt5, 16},
    {D3DFMT_DXT5, DecodeBlockDxt5, squish::kDxt5, 16},
};

const SquishFormat* FindSquishFormat(uint32_t format)
{
    for (const SquishFormat& f : kSquishFormats) {
        if (f.format == format) return &f;
    }
    return nullptr;
}

// libsquish's decode of the block with every colour index set to `index`:
// the colour that index stands for in its 4-colour reading.
void SquishColorOf(const uint8_t* block, const SquishFormat& f, uint32_t index, uint8_t* rgba)
{
    uint8_t copy[16];
    std::memcpy(copy, block, f.blockBytes);
    const uint32_t offset = f.blockBytes - 8;
    std::memset(copy + offset + 4, int(index * 0x55u), 4);
    uint8_t texels[64];
    squish::Decompress(texels, copy, f.squishFlags);
    std::memcpy(rgba, texels, 4);
}

// Compares one block; returns the number of channel mismatches.
int CompareBlock(const uint8_t* block, const SquishFormat& f, const std::string& where)
{
    FloatColor ours[16];
    f.decode(block, ours);
    uint8_t theirs[64];
    squish::Decompress(theirs, block, f.squishFlags);
    const uint32_t offset = f.blockBytes - 8;
    const uint32_t color0 = block[offset] | (block[offset + 1] << 8);
    const uint32_t color1 = block[offset + 2] | (block[offset + 3] << 8);
    const uint32_t indices =
        block[offset + 4] | (block[offset + 5] << 8) | (block[offset + 6] << 16) | (uint32_t(block[offset + 7]) << 24);
    // Our colour rule is the same for all five formats: color0 <= color1
    // selects three colours and black at index 3. libsquish reads DXT3 and
    // DXT5 colour blocks always as four colours, so there indices 2 and 3
    // are compared with what our rule says in terms of libsquish's endpoints.
    const bool rulesDiffer = f.format != D3DFMT_DXT1 && color0 <= color1;
    uint8_t c0[4], c1[4];
    if (rulesDiffer) {
        SquishColorOf(block, f, 0, c0);
        SquishColorOf(block, f, 1, c1);
    }
    int mismatches = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        const float have[4] = {ours[i].R * 255.0f, ours[i].G * 255.0f, ours[i].B * 255.0f, ours[i].A * 255.0f};
        float want[4] = {float(theirs[4 * i]), float(theirs[4 * i + 1]), float(theirs[4 * i + 2]),
                         float(theirs[4 * i + 3])};
        const uint32_t index = (indices >> (2 * i)) & 3u;
        if (rulesDiffer && index == 2) {
            for (int c = 0; c < 3; ++c) want[c] = (float(c0[c]) + float(c1[c])) * 0.5f;
        } else if (rulesDiffer && index == 3) {
            for (int c = 0; c < 3; ++c) want[c] = 0.0f;
        }
        // Both expand 5:6:5 and interpolate, libsquish in integers with
        // truncation: within one and a half steps of 1/255.
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(have[c] - want[c]) > 1.5f) {
                if (++mismatches <= 5) {
                    ADD_FAILURE() << where << " texel " << i << " channel " << c << ": have " << have[c] << ", want "
                                  << want[c] << (rulesDiffer ? " (three-colour rule)" : "");
                }
            }
        }
    }
    return mismatches;
}

TEST(DxtCorpus, EveryDxtFileDecodesAsLibsquishDecodesIt)
{
    const fs::path root = fs::path(MORVELAN_CORPUS_DIR) / "dds";
    if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
    int files = 0, blocks = 0, differingRule = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<uint8_t> bytes = ReadWholeFile(entry.path());
        DecodedImage image;
        if (image.ReadFile(bytes.data(), uint32_t(bytes.size()), nullptr) != S_OK) continue;
        const SquishFormat* f = FindSquishFormat(image.format);
        if (f == nullptr || image.pixels == nullptr) continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const uint32_t columns = (image.width + 3) / 4, rows = (image.height + 3) / 4;
        const uint32_t slices = image.depth > 0 ? image.depth : 1;
        for (uint32_t z = 0; z < slices; ++z) {
            for (uint32_t by = 0; by < rows; ++by) {
                for (uint32_t bx = 0; bx < columns; ++bx) {
                    const uint8_t* block = static_cast<const uint8_t*>(image.pixels) + size_t(z) * image.slicePitch +
                                           size_t(by) * image.rowPitch + size_t(bx) * f->blockBytes;
                    const uint32_t offset = f->blockBytes - 8;
                    if (f->format != D3DFMT_DXT1 &&
                        (block[offset] | (block[offset + 1] << 8)) <= (block[offset + 2] | (block[offset + 3] << 8))) {
                        ++differingRule;
                    }
                    ++blocks;
                    if (CompareBlock(block, *f, name + " block " + std::to_string(bx) + ", " + std::to_string(by)) >
                        0) {
                        FAIL() << "stopping after the first differing block";
                    }
                }
            }
        }
    }
    RecordProperty("files", files);
    RecordProperty("blocks", blocks);
    RecordProperty("blocksUnderTheThreeColorRule", differingRule);
    EXPECT_GE(files, 10) << "the corpus has more DXT files than that";
}

// A corpus photograph as rows of FloatColor, read through the image reader
// and the row codec of its format.
struct Photo {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<FloatColor> texels;
};

bool LoadPhoto(const std::string& relative, Photo* photo)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(fs::path(MORVELAN_CORPUS_DIR) / relative);
    DecodedImage image;
    if (bytes.empty() || image.ReadFile(bytes.data(), uint32_t(bytes.size()), nullptr) != S_OK) return false;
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
    if (!codec) return false;
    photo->width = image.width;
    photo->height = image.height;
    photo->texels.resize(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) codec->LoadRow(y, 0, &photo->texels[size_t(y) * image.width]);
    return true;
}

double Psnr(double squaredError, double samples)
{
    const double mse = squaredError / samples;
    return mse > 0 ? 10.0 * std::log10(1.0 / mse) : 99.0;
}

TEST(DxtCorpus, PhotographsEncodeAboveAQualityFloorInEveryFormat)
{
    const char* kPhotos[] = {"jpeg/image-rs/3.jpg", "jpeg/image-rs/cat.jpg", "jpeg/pillow/flower.jpg",
                             "jpeg/libjpeg-turbo/testorig.jpg", "jpeg/pillow/hopper.jpg"};
    std::vector<Photo> photos;
    for (const char* name : kPhotos) {
        Photo photo;
        if (LoadPhoto(name, &photo)) photos.push_back(std::move(photo));
    }
    if (photos.empty()) GTEST_SKIP() << "no corpus photographs";
    struct Floor {
        uint32_t format;
        const char* name;
        double psnr;
    };
    // Loose floors, well below what the encoder reaches on photographs.
    const Floor kFloors[] = {{D3DFMT_DXT1, "DXT1", 30},
                             {D3DFMT_DXT2, "DXT2", 30},
                             {D3DFMT_DXT3, "DXT3", 30},
                             {D3DFMT_DXT4, "DXT4", 30},
                             {D3DFMT_DXT5, "DXT5", 30}};
    for (const Floor& floor : kFloors) {
        for (bool dither : {false, true}) {
            double squaredError = 0, samples = 0;
            for (const Photo& photo : photos) {
                SurfaceBuffer surface(floor.format, photo.width, photo.height);
                surface.region.Dither = dither ? 1 : 0;
                {
                    std::unique_ptr<RowCodec> store = CreateRowCodec(surface.region);
                    ASSERT_NE(store, nullptr);
                    for (uint32_t y = 0; y < photo.height; ++y) {
                        ASSERT_EQ(store->StoreRow(y, 0, &photo.texels[size_t(y) * photo.width]), S_OK);
                    }
                }
                surface.region.Dither = 0;
                std::unique_ptr<RowCodec> load = CreateRowCodec(surface.region);
                std::vector<FloatColor> row(photo.width);
                for (uint32_t y = 0; y < photo.height; ++y) {
                    ASSERT_EQ(load->LoadRow(y, 0, row.data()), S_OK);
                    for (uint32_t x = 0; x < photo.width; ++x) {
                        const FloatColor& a = row[x];
                        const FloatColor& b = photo.texels[size_t(y) * photo.width + x];
                        const double d[3] = {double(a.R) - b.R, double(a.G) - b.G, double(a.B) - b.B};
                        squaredError += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        samples += 3;
                    }
                }
            }
            const double psnr = Psnr(squaredError, samples);
            const std::string key = std::string(floor.name) + (dither ? "_dithered" : "") + "_psnr";
            RecordProperty(key, std::to_string(psnr));
            std::printf("%-16s %.2f dB\n", key.c_str(), psnr);
            EXPECT_GT(psnr, floor.psnr) << key;
        }
    }
}

}  // namespace
