// The per-pixel tests: alpha test, depth compare functions, depth writes
// and depth clamping.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Alpha and depth tests --------------------------------------------------

TEST(AlphaTest, GreaterEqualOneDropsTransparentPixelsWithoutDepth)
{
    // Alpha 0 fails GREATEREQUAL against reference 1 and both other alphas pass, so the quad
    // writes all 16 pixels of the 4×4 target or none.
    struct Case {
        uint32_t alpha;
        bool written;
    } cases[] = {{0x00, false}, {0x01, true}, {0xFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        Target target(4, 4, 0x00123456);
        RasterState state = ProductState(target);
        state.alphaTestEnable = 1, state.alphaFunc = D3DCMP_GREATEREQUAL, state.alphaRef = 1;
        state.alphaBlendEnable = 1, state.srcBlend = D3DBLEND_SRCALPHA, state.destBlend = D3DBLEND_INVSRCALPHA;
        // The colour puts the case's alpha over white, e.g. 0x01FFFFFF; the last argument is the
        // quad's depth, as the DepthAt check shows.
        const uint64_t written = Draw(target, state, Quad(0, 0, 4, 4, false, (c.alpha << 24) | 0xFFFFFF, 0.25f));
        EXPECT_EQ(written, c.written ? 16u : 0u);
        // A rejected pixel leaves the cleared depth 0xFFFFFF, so the alpha test has to reject
        // before any depth is written.
        EXPECT_EQ(target.DepthAt(2, 2), c.written ? DepthToD24(0.25f) : 0xFFFFFFu);
        if (!c.written) {
            EXPECT_EQ(target.At(2, 2), 0x123456u);
        }
    }
}

TEST(DepthTest, CompareFunctions)
{
    struct Case {
        uint32_t func;
        bool less, equal, greater;
    } cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        // Each function is tried with the left value below, equal to and above 2, filling the
        // three columns of the table.
        EXPECT_EQ(CompareValues(c.func, 1, 2), c.less);
        EXPECT_EQ(CompareValues(c.func, 2, 2), c.equal);
        EXPECT_EQ(CompareValues(c.func, 3, 2), c.greater);
    }
}

TEST(DepthTest, LessEqualWithAndWithoutDepthWrites)
{
    for (bool zWrite : {true, false}) {
        SCOPED_TRACE(zWrite ? "depth writing" : "no depth writing");
        Target target(4, 4);
        RasterState state = ProductState(target);
        state.zWriteEnable = zWrite ? 1 : 0;
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFF0000FF, 0.5f)), 16u);
        // Without depth writes the buffer keeps its cleared far value, 0xFFFFFF.
        EXPECT_EQ(target.DepthAt(1, 1), zWrite ? DepthToD24(0.5f) : 0xFFFFFFu);
        // Farther: hidden only when the first quad wrote its depth.
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFF00FF00, 0.75f)), zWrite ? 0u : 16u);
        // With writes the blue first quad stays; without them the green one replaces it.
        EXPECT_EQ(target.At(1, 1), zWrite ? 0x0000FFu : 0x00FF00u);
        // Equal depth passes less-or-equal.
        EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFF0000, 0.5f)), 16u);
        EXPECT_EQ(target.At(1, 1), 0xFF0000u);
    }
}

TEST(DepthTest, DepthIsClampedToUnitRange)
{
    // Out-of-range depths clamp to 0 or 0xFFFFFF and NaN maps to 0; 0.5 × 0xFFFFFF = 8388607.5,
    // which the expected 0x800000 shows is rounded up.
    EXPECT_EQ(DepthToD24(-0.5f), 0u);
    EXPECT_EQ(DepthToD24(0.0f), 0u);
    EXPECT_EQ(DepthToD24(1.0f), 0xFFFFFFu);
    EXPECT_EQ(DepthToD24(7.0f), 0xFFFFFFu);
    EXPECT_EQ(DepthToD24(std::nanf("")), 0u);
    EXPECT_EQ(DepthToD24(0.5f), 0x800000u);
    // A quad behind the far plane still draws at depth 1 against a cleared buffer.
    Target target(4, 4);
    // Depth 3 clamps to 0xFFFFFF, which equals the cleared value and so passes LESSEQUAL.
    EXPECT_EQ(Draw(target, ProductState(target), Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 3.0f)), 16u);
}

TEST(DepthTest, DisabledDepthNeitherTestsNorWrites)
{
    Target target(4, 4, 0, 0);  // depth 0: everything would fail LESSEQUAL
    RasterState state = ProductState(target);
    state.zEnable = D3DZB_FALSE;
    EXPECT_EQ(Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f)), 16u);
    // The depth of 0 survives, so the quad was neither tested against the buffer nor written into
    // it.
    EXPECT_EQ(target.DepthAt(0, 0), 0u);
}

}  // namespace
}  // namespace d3d9standin
