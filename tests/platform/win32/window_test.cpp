// Stand-in windows: pixel surface, live count and PNG saving.
#include <gtest/gtest.h>
#include <win32_standin.h>

#include <png.h>

#include <vector>

#include "temp_folder.h"

namespace {

TEST(WindowTest, CreateDestroyAndCount)
{
    // The count is taken before creating rather than assumed zero, so the checks hold even when
    // other windows are already alive.
    const int before = StandInLiveWindowCount();
    HWND window = StandInCreateWindow(4, 3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(StandInLiveWindowCount(), before + 1);
    StandInWindowPixels pixels = StandInGetWindowPixels(window);
    ASSERT_NE(pixels.pixels, nullptr);
    EXPECT_EQ(pixels.width, 4);
    EXPECT_EQ(pixels.height, 3);
    // A 4 x 3 window has 12 pixels, and each one starts at 0.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels.pixels[i], 0u) << "a new window is black";

    StandInDestroyWindow(window);
    EXPECT_EQ(StandInLiveWindowCount(), before);
    // After destroy, the same handle no longer finds a surface, so the pixel pointer comes back
    // null.
    pixels = StandInGetWindowPixels(window);
    EXPECT_EQ(pixels.pixels, nullptr) << "a destroyed window is unknown";
    StandInDestroyWindow(window);  // twice is harmless
    EXPECT_EQ(StandInLiveWindowCount(), before);
    // Saving through a destroyed handle returns false.
    EXPECT_FALSE(StandInSaveWindowPng(window, "/tmp/never.png"));
}

TEST(WindowTest, SavesPngThatReadsBack)
{
    TempFolder dir;
    HWND window = StandInCreateWindow(5, 2);
    StandInWindowPixels pixels = StandInGetWindowPixels(window);
    ASSERT_NE(pixels.pixels, nullptr);
    // Pixels are 0x00RRGGBB, row after row from the top, at index y * width + x.
    pixels.pixels[0] = 0x00FF0000u;          // red at (0, 0)
    // For (3, 1) in a 5-wide window the index is 1 * 5 + 3 = 8.
    pixels.pixels[1 * 5 + 3] = 0x0012A4C8u;  // (3, 1)
    // The saved PNG keeps only the low 24 bits, so 0xFF00FF00 reads back as 0x00FF00.
    pixels.pixels[4] = 0xFF00FF00u;          // the top byte is ignored
    const std::string path = dir.File("frame.png");
    ASSERT_TRUE(StandInSaveWindowPng(window, path.c_str()));
    StandInDestroyWindow(window);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 2u);
    // Asking libpng for RGB gives 3 bytes a pixel, so the buffer is 5 * 2 * 3 = 30 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 makes libpng use the packed stride of width * 3 bytes that the lambda
    // below expects.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    auto pixel = [&](int x, int y) {
        // The byte offset is (y * 5 + x) * 3; for (3, 1) that is 24.
        const png_byte* p = &rgb[(static_cast<size_t>(y) * 5 + static_cast<size_t>(x)) * 3];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(3, 1), 0x12A4C8u);
    EXPECT_EQ(pixel(4, 0), 0x00FF00u);
    // A pixel that was never written reads back as black.
    EXPECT_EQ(pixel(2, 1), 0u);
}

TEST(WindowTest, SaveFailsCleanly)
{
    TempFolder dir;
    HWND window = StandInCreateWindow(2, 2);
    // A path inside a folder that does not exist fails, and so does a null path.
    EXPECT_FALSE(StandInSaveWindowPng(window, dir.File("no/dir/x.png").c_str()));
    EXPECT_FALSE(StandInSaveWindowPng(window, nullptr));
    StandInDestroyWindow(window);
    // A 0 x 0 window gives a handle but no pixel buffer.
    HWND empty = StandInCreateWindow(0, 0);
    EXPECT_EQ(StandInGetWindowPixels(empty).pixels, nullptr);
    EXPECT_FALSE(StandInSaveWindowPng(empty, dir.File("empty.png").c_str())) << "PNG needs at least one pixel";
    StandInDestroyWindow(empty);
}

}  // namespace
