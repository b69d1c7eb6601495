// StretchCopy, the Present copy: nearest scaling and clipping.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- StretchCopy ------------------------------------------------------------

TEST(StretchCopy, ScalesByNearestSampling)
{
    Target small(4, 4), large(8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) small.Color().pixels[y * 4 + x] = uint32_t(10 * y + x);
    StretchCopy(small.Color(), RECT{0, 0, 4, 4}, large.Color(), RECT{0, 0, 8, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(large.At(x, y), uint32_t(10 * (y / 2) + x / 2)) << x << "," << y;

    // Halving takes the source pixel under each destination centre's image.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) large.Color().pixels[y * 8 + x] = uint32_t(10 * y + x);
    Target half(4, 4);
    StretchCopy(large.Color(), RECT{0, 0, 8, 8}, half.Color(), RECT{0, 0, 4, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(half.At(x, y), uint32_t(10 * (2 * y + 1) + 2 * x + 1)) << x << "," << y;
}

TEST(StretchCopy, ClipsBothRectanglesWithoutDistortion)
{
    Target from(4, 4), to(4, 4, 0xDEAD);
    for (int i = 0; i < 16; ++i) from.Color().pixels[i] = uint32_t(i + 1);
    // The destination hangs over the left and bottom; the source over the right.
    StretchCopy(from.Color(), RECT{2, 0, 6, 4}, to.Color(), RECT{-1, 1, 3, 5});
    EXPECT_EQ(to.At(0, 1), 4u);       // source (3, 0)
    EXPECT_EQ(to.At(1, 1), 0xDEADu);  // source (4, 0) lies outside
    EXPECT_EQ(to.At(0, 3), 12u);      // source (3, 2)
    EXPECT_EQ(to.At(0, 0), 0xDEADu);
    // Empty and inverted rectangles copy nothing.
    StretchCopy(from.Color(), RECT{0, 0, 0, 4}, to.Color(), RECT{0, 0, 4, 4});
    StretchCopy(from.Color(), RECT{0, 0, 4, 4}, to.Color(), RECT{4, 4, 0, 0});
    EXPECT_EQ(to.At(3, 0), 0xDEADu);
    // Rectangles spanning the whole LONG range are refused rather than overflow.
    const LONG kMin = -2147483647 - 1, kMax = 2147483647;
    StretchCopy(from.Color(), RECT{kMin, kMin, kMax, kMax}, to.Color(), RECT{kMin, 0, kMax, 4});
    StretchCopy(from.Color(), RECT{0, 0, 4, 4}, to.Color(), RECT{kMin, kMin, kMax, kMax});
    EXPECT_EQ(to.At(3, 0), 0xDEADu);
}

}  // namespace
}  // namespace d3d9standin
