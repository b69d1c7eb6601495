// Blending: every blend operation with the factors the product uses and
// the others the pipeline implements.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Blending ---------------------------------------------------------------

TEST(Blending, OperationsAndFactors)
{
    // Source (200, 100, 0) with alpha 128 over destination (100, 100, 100).
    struct Case {
        // The blend operation, the source and destination factors, and the expected centre pixel
        // as 0xRRGGBB.
        uint32_t op, src, dest, want;
    } cases[] = {
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR, 0xDEA164},           // additive cells
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x163D64},  // subtractive cells
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x966432},      // plain translucent cells
        {D3DBLENDOP_SUBTRACT, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0x963200},
        {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, 0x000064},
        {D3DBLENDOP_MIN, D3DBLEND_ZERO, D3DBLEND_ZERO, 0x646400},
        {D3DBLENDOP_MAX, D3DBLEND_ZERO, D3DBLEND_ZERO, 0xC86464},
        {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x4E2700},
        {D3DBLENDOP_ADD, D3DBLEND_INVDESTCOLOR, D3DBLEND_DESTALPHA, 0xDEA164},
        {D3DBLENDOP_ADD, D3DBLEND_SRCALPHASAT, D3DBLEND_INVDESTALPHA, 0x000000},
        {D3DBLENDOP_ADD, D3DBLEND_SRCCOLOR, D3DBLEND_ONE, 0xFF8B64},
        {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFC864},
    };
    // Worked case, ADD with ONE and INVSRCCOLOR: red 200 + 100 * (1 - 200/255) = 221.6 gives 0xDE,
    // green 100 + 100 * 155/255 = 160.8 gives 0xA1, blue 0 + 100 gives 0x64.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << ", src " << c.src << ", dest " << c.dest);
        // A fresh 4x4 target of (100, 100, 100) per case, so no case blends over an earlier one.
        Target target(4, 4, 0x00646464);
        RasterState state = ProductState(target);
        state.alphaBlendEnable = 1;
        state.blendOp = c.op, state.srcBlend = c.src, state.destBlend = c.dest;
        // The quad colour 0x80C86400 is the source: alpha 0x80 = 128 and colour (200, 100, 0); the
        // quad covers the whole target, so the centre pixel (2, 2) is blended.
        Draw(target, state, Quad(0, 0, 4, 4, false, 0x80C86400));
        EXPECT_EQ(target.At(2, 2), c.want);
    }
}

}  // namespace
}  // namespace d3d9standin
