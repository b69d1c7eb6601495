// What the pipeline interpolates across a triangle: diffuse colour,
// perspective-correct texture coordinates and screen-linear depth.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

// --- Interpolation and texture stage 0 --------------------------------------

TEST(Interpolation, UntexturedDrawShowsDiffuseColor)
{
    Target target(8, 8);
    RasterState state = ProductState(target);  // stage 0 reads the texture, none is bound
    Draw(target, state, Quad(0, 0, 8, 8, false, 0x80336699));
    EXPECT_EQ(target.At(3, 3), 0x00336699u);
}

TEST(Interpolation, GouraudBlendsAndFlatTakesFirstVertex)
{
    // A horizontal ramp from black at x = 0 to red at x = 8.
    const std::vector<RasterVertex> ramp = {V(0, 0, 0xFF000000), V(8, 0, 0xFFFF0000), V(8, 8, 0xFFFF0000),
                                            V(0, 0, 0xFF000000), V(8, 8, 0xFFFF0000), V(0, 8, 0xFF000000)};
    Target gouraud(8, 8);
    Draw(gouraud, ProductState(gouraud), ramp);
    for (int x = 0; x < 8; ++x) {
        const uint32_t want = uint32_t(std::lround(255.0 * x / 8.0)) << 16;
        EXPECT_EQ(gouraud.At(x, 4), want) << "x " << x;
    }
    Target flat(8, 8);
    RasterState state = ProductState(flat);
    state.shadeMode = D3DSHADE_FLAT;
    Draw(flat, state, ramp);
    EXPECT_EQ(flat.At(7, 1), 0u);  // first vertex of the first triangle: black
}

TEST(Interpolation, TextureCoordinatesArePerspectiveCorrect)
{
    // An 8x1 texture whose texel i has red 30 * i, sampled by point on a quad
    // whose right side is four times as far (rhw 1 to 0.25).
    TestTexture texture(D3DFMT_A8R8G8B8, 8, 1, 4);
    for (int i = 0; i < 8; ++i) texture.Set32(0, i, 0, 0xFF000000u | (uint32_t(30 * i) << 16));
    Target target(16, 4);
    RasterState state = ProductState(target);
    state.texture = &texture.view;
    state.magFilter = state.minFilter = D3DTEXF_POINT;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    const float x0 = 0, x1 = 16, q0 = 1.0f, q1 = 0.25f;
    const RasterVertex a = V(x0, 0, 0xFFFFFFFF, 0.5f, q0, 0, 0.5f), b = V(x1, 0, 0xFFFFFFFF, 0.5f, q1, 1, 0.5f);
    const RasterVertex c = V(x1, 4, 0xFFFFFFFF, 0.5f, q1, 1, 0.5f), d = V(x0, 4, 0xFFFFFFFF, 0.5f, q0, 0, 0.5f);
    Draw(target, state, {a, b, c, a, c, d});
    int differsFromAffine = 0;
    for (int x = 0; x < 16; ++x) {
        const double s = (x - x0) / (x1 - x0);
        const double u = (s * 1.0 * q1) / ((1 - s) * q0 + s * q1);
        const double texel = u * 8;
        if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // on a texel border
        const uint32_t want = uint32_t(30 * int(std::floor(texel))) << 16;
        EXPECT_EQ(target.At(x, 2), want) << "x " << x;
        differsFromAffine += int(std::floor(texel)) != int(std::floor(s * 8)) ? 1 : 0;
    }
    EXPECT_GT(differsFromAffine, 3);
}

TEST(Interpolation, ProjectedQuadLooksTheSameSplitEitherWay)
{
    // A floor seen in perspective (screen position = projection of a plane):
    // with perspective-correct interpolation both diagonal splits give the
    // same image; affine interpolation would bend the texture along the cut.
    TestTexture texture(D3DFMT_A8R8G8B8, 8, 8, 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) texture.Set32(0, x, y, 0xFF000000u | uint32_t(x) << 21 | uint32_t(y) << 13);
    }
    auto project = [](float x, float w, float u, float v) {
        return V(16 + x * 40 / w, 2 + 60 / w, 0xFFFFFFFF, 0.5f, 1.0f / w, u, v);
    };
    const RasterVertex farLeft = project(-8, 8, 0, 0), farRight = project(8, 8, 1, 0);
    const RasterVertex nearLeft = project(-8, 2, 0, 1), nearRight = project(8, 2, 1, 1);
    Target a(32, 32), b(32, 32);
    RasterState state = ProductState(a);
    state.texture = &texture.view;
    state.addressU = state.addressV = D3DTADDRESS_CLAMP;
    Draw(a, state, {farLeft, farRight, nearRight, farLeft, nearRight, nearLeft});
    Draw(b, state, {farLeft, farRight, nearLeft, farRight, nearRight, nearLeft});
    int compared = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (a.At(x, y) == 0 || b.At(x, y) == 0) continue;  // outside, or on a differing edge
            ++compared;
            for (int shift : {16, 8}) {
                const int have = int(a.At(x, y) >> shift & 255), want = int(b.At(x, y) >> shift & 255);
                EXPECT_NEAR(have, want, 2) << "pixel " << x << "," << y << ", shift " << shift;
            }
        }
    }
    EXPECT_GT(compared, 300);
}

TEST(Interpolation, DepthIsLinearInScreenSpace)
{
    Target target(16, 2);
    RasterState state = ProductState(target);
    state.zFunc = D3DCMP_ALWAYS;
    const RasterVertex a = V(0, 0, 0xFFFFFFFF, 0.0f, 1.0f), b = V(16, 0, 0xFFFFFFFF, 1.0f, 0.1f);
    const RasterVertex c = V(16, 2, 0xFFFFFFFF, 1.0f, 0.1f), d = V(0, 2, 0xFFFFFFFF, 0.0f, 1.0f);
    Draw(target, state, {a, b, c, a, c, d});
    for (int x = 0; x < 16; ++x) {
        const double want = x / 16.0 * 16777215.0;
        EXPECT_NEAR(double(target.DepthAt(x, 1)), want, 16.0) << "x " << x;
    }
}

}  // namespace
}  // namespace d3d9standin
