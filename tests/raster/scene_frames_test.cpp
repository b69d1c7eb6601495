// End to end: small scenes drawn through zothost and the plug-in, compared
// with reference frames (reference/NAME.png) within a small tolerance. With
// MORVELAN_UPDATE_REFERENCES=1 in the environment the frames are written as
// the new references instead (check them by eye before committing).
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "temp_folder.h"

namespace {

const std::string kTestDir = std::string(MORVELAN_SOURCE_DIR) + "/tests/raster";

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
};

bool ReadPng(const std::string& path, Image* image)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

// Runs zothost on `scene`, writing one frame into `outDir`; returns its exit code.
int RunZothost(const std::string& scene, const std::string& outDir)
{
    const std::string command = std::string("'") + ZOTHOST_PATH + "' --frames 1 --scene '" + scene + "' --out '" +
                                outDir + "' > '" + outDir + "/log.txt' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SceneCase {
    const char* name;
};

class SceneFrameTest : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneFrameTest, FrameMatchesTheReference)
{
    const std::string name = GetParam().name;
    TempFolder out("raster_scenes_");
    const std::string& outDir = out.Path();
    ASSERT_FALSE(outDir.empty());
    out.KeepIfTestFails();  // its frame and zothost's log
    ASSERT_EQ(RunZothost(kTestDir + "/scenes/" + name + ".scene", outDir), 0)
        << "zothost failed; see " << outDir << "/log.txt";

    const std::string frame = outDir + "/frame_000.png";
    const std::string reference = kTestDir + "/reference/" + name + ".png";
    const char* update = std::getenv("MORVELAN_UPDATE_REFERENCES");
    if (update && std::strcmp(update, "1") == 0) {
        const std::string copy = "cp '" + frame + "' '" + reference + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        GTEST_SKIP() << "wrote " << reference;
    }

    Image have;
    Image want;
    ASSERT_TRUE(ReadPng(frame, &have)) << frame;
    ASSERT_TRUE(ReadPng(reference, &want)) << reference;
    ASSERT_EQ(have.width, want.width);
    ASSERT_EQ(have.height, want.height);

    // A channel may differ by a few steps (rounding); a few edge pixels may
    // differ more (coverage of shared edges), never a whole area.
    constexpr int kChannelTolerance = 4;
    const int pixels = have.width * have.height;
    int off = 0;
    int firstOff = -1;
    for (int i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(have.rgb[3 * i + c] - want.rgb[3 * i + c]) > kChannelTolerance) {
                if (firstOff < 0) firstOff = i;
                ++off;
                break;
            }
        }
    }
    const int allowed = pixels / 100;
    EXPECT_LE(off, allowed) << name << ": " << off << " pixels differ, first at (" << firstOff % have.width << ", "
                            << firstOff / have.width << "); frame kept in " << frame;
}

const SceneCase kScenes[] = {{"opaque"}, {"translucent"}, {"fog_views"}, {"wireframe"}, {"clipmask"}};

INSTANTIATE_TEST_SUITE_P(Scenes, SceneFrameTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

TEST(ZothostTest, BadSceneFileFailsWithTheLine)
{
    TempFolder out("raster_scenes_");
    const std::string& outDir = out.Path();
    ASSERT_FALSE(outDir.empty());
    const std::string scene = outDir + "/bad.scene";
    FILE* file = std::fopen(scene.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("size 8 8\ncell 0\ncorner 0 0 1 1 0 0 0 0\n", file);
    std::fclose(file);
    EXPECT_EQ(RunZothost(scene, outDir), 2);
    std::FILE* log = std::fopen((outDir + "/log.txt").c_str(), "r");
    ASSERT_NE(log, nullptr);
    char text[512] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, log);
    std::fclose(log);
    EXPECT_NE(std::string(text, length).find("line 2: the cell has fewer than 3 corners"), std::string::npos) << text;
}

}  // namespace
