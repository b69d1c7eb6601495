// Fog: table fog from w, vertex fog from the specular alpha, and fog off.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Fog --------------------------------------------------------------------

TEST(Fog, TableAndVertexFogFactors)
{
    // White geometry, blue fog; w = 1 / rhw is the eye distance.
    struct Case {
        const char* name;
        uint32_t tableMode;
        float w;
        uint32_t specularAlpha;
        // The expected RGB at (1, 1) is f × white + (1 - f) × blue; for linear halfway, f = (20 -
        // 15) / (20 - 10) = 0.5, which gives 0x80 red and green.
        uint32_t want;
    } cases[] = {
        {"linear at start: no fog", D3DFOG_LINEAR, 10.0f, 255, 0xFFFFFF},
        {"linear at end: all fog", D3DFOG_LINEAR, 20.0f, 255, 0x0000FF},
        {"linear halfway", D3DFOG_LINEAR, 15.0f, 255, 0x8080FF},
        {"linear nearer than start", D3DFOG_LINEAR, 2.0f, 255, 0xFFFFFF},
        {"linear beyond end", D3DFOG_LINEAR, 400.0f, 255, 0x0000FF},
        {"exp: exp(-density w)", D3DFOG_EXP, 10.0f, 255, 0x5E5EFF},
        {"exp2: exp(-(density w)^2)", D3DFOG_EXP2, 15.0f, 255, 0x1B1BFF},
        {"vertex fog none", D3DFOG_NONE, 15.0f, 255, 0xFFFFFF},
        {"vertex fog all", D3DFOG_NONE, 15.0f, 0, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh target and state, so no case sees another's pixels.
        Target target(4, 4);
        RasterState state = ProductState(target);
        state.fogEnable = 1;
        state.fogTableMode = c.tableMode;
        state.fogColor = 0xFF0000FF;
        state.fogStart = 10.0f, state.fogEnd = 20.0f;
        state.fogDensity = 0.1f;
        // rhw is 1 / w; for exp, 0.1 × 10 = 1 and e^-1 × 255 ≈ 94 = 0x5E, and for exp2, (0.1 ×
        // 15)² = 2.25 gives 27 = 0x1B.
        std::vector<RasterVertex> quad = Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f, 1.0f / c.w);
        // With table mode NONE the factor comes from the specular alpha in the top byte: 255 keeps
        // white and 0 gives pure fog.
        for (RasterVertex& v : quad) v.specular = c.specularAlpha << 24;
        Draw(target, state, quad);
        EXPECT_EQ(target.At(1, 1), c.want);
    }
}

TEST(Fog, DisabledFogIgnoresDistance)
{
    Target target(4, 4);
    RasterState state = ProductState(target);
    // fogEnable is not set, so even w = 1000, far beyond fogEnd = 1, leaves the quad white.
    state.fogTableMode = D3DFOG_LINEAR, state.fogColor = 0xFF0000FF, state.fogStart = 0, state.fogEnd = 1;
    Draw(target, state, Quad(0, 0, 4, 4, false, 0xFFFFFFFF, 0.5f, 0.001f));
    EXPECT_EQ(target.At(1, 1), 0xFFFFFFu);
}

}  // namespace
}  // namespace d3d9standin
