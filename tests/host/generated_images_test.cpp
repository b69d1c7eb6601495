// The images zothost generates for `texture NAME @IMAGE` are BMP files the
// product's own reader decodes to the intended sizes and pixels; and every
// scene shipped in host/scenes reads.
#include "host/generated_images.h"
#include "host/scene_file.h"
#include "imagefile/decoded_image.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ImageCase {
    const char* name;
    uint32_t width, height;
    int x, y;         // a pixel to check
    uint8_t b, g, r;  // its bytes in the file's B, G, R order
};

TEST(GeneratedImagesTest, DecodeToTheirSizeAndPixels)
{
    TempFolder folder("generated_");
    const std::string& dir = folder.Path();
    ASSERT_FALSE(dir.empty());
    const ImageCase cases[] = {
        {"checker", 64, 64, 0, 0, 40, 80, 230},
        {"checker", 64, 64, 8, 8, 0, 0, 0},       // a hole: pure black, see-through with blackTransparent
        {"sign", 100, 60, 0, 59, 250, 250, 250},  // the frame, bottom-left
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(IsGeneratedImage(c.name));
        const std::string path = WriteGeneratedImage(c.name, dir);
        ASSERT_EQ(path, dir + "/" + c.name + ".bmp");
        std::ifstream file(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        DecodedImage image;
        ASSERT_EQ(image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr), 0);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.format, static_cast<uint32_t>(D3DFMT_R8G8B8));
        const uint8_t* pixel = static_cast<const uint8_t*>(image.pixels) + static_cast<size_t>(c.y) * image.rowPitch +
                               static_cast<size_t>(c.x) * 3;
        EXPECT_EQ(pixel[0], c.b);
        EXPECT_EQ(pixel[1], c.g);
        EXPECT_EQ(pixel[2], c.r);
    }
    EXPECT_FALSE(IsGeneratedImage("bricks"));
    EXPECT_EQ(WriteGeneratedImage("bricks", dir), "");
    EXPECT_EQ(WriteGeneratedImage("sign", dir + "/missing-folder"), "");
}

TEST(GeneratedImagesTest, EveryShippedSceneReads)
{
    for (const char* name : {"demo", "clipmask", "textured", "wireframe"}) {
        Scene scene;
        std::string error;
        EXPECT_TRUE(LoadSceneFile(std::string(MORVELAN_SOURCE_DIR) + "/host/scenes/" + name + ".scene", &scene, &error))
            << error;
    }
}

}  // namespace
