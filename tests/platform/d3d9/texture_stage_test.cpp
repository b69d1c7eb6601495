// Texture stage 0: operations and arguments, the reduced per-draw forms
// against the generic combiner, filtering, specular add and mip choice.
#include "pipeline_test_support.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"
#include "platform/d3d9/pipeline/texture_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace d3d9standin {
namespace {

TEST(TextureStage, OperationsAndArguments)
{
    // The inputs give each operation distinct channels: modulate yields {200, 50, 0, 32}, since
    // 100 * 128 / 255 is 50 and 128 * 64 / 255 is 32, and add yields {255, 228, 50, 192}, with red
    // saturating from 255 + 200.
    const Rgba diffuse{200, 100, 50, 128}, specular{10, 20, 30, 255}, texel{255, 128, 0, 64};
    // On stage 0, D3DTA_CURRENT reads the diffuse color, which is why the first case equals
    // diffuse times texture. The "disable" case expects diffuse alpha 128 although its alpha
    // operation selects the texture, so disabling the color operation turns off alpha as well.
    struct Case {
        const char* name;
        uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        // For "complement and alpha replicate", 255 minus the texel gives {0, 127, 255}, and alpha
        // comes from the diffuse alpha, 128.
        Rgba want;
    } cases[] = {
        {"product: modulate current by texture",
         D3DTOP_MODULATE,
         D3DTA_CURRENT,
         D3DTA_TEXTURE,
         D3DTOP_MODULATE,
         D3DTA_DIFFUSE,
         D3DTA_TEXTURE,
         {200, 50, 0, 32}},
        {"select texture",
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {255, 128, 0, 64}},
        {"select diffuse as arg 2",
         D3DTOP_SELECTARG2,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG2,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {200, 100, 50, 128}},
        {"disable passes diffuse",
         D3DTOP_DISABLE,
         D3DTA_TEXTURE,
         D3DTA_TEXTURE,
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE,
         D3DTA_TEXTURE,
         {200, 100, 50, 128}},
        {"add saturates",
         D3DTOP_ADD,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         D3DTOP_ADD,
         D3DTA_TEXTURE,
         D3DTA_DIFFUSE,
         {255, 228, 50, 192}},
        {"complement and alpha replicate",
         D3DTOP_SELECTARG1,
         D3DTA_TEXTURE | D3DTA_COMPLEMENT,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE,
         D3DTA_DIFFUSE,
         {0, 127, 255, 128}},
        {"specular argument",
         D3DTOP_SELECTARG1,
         D3DTA_SPECULAR,
         D3DTA_DIFFUSE,
         D3DTOP_SELECTARG1,
         D3DTA_DIFFUSE,
         D3DTA_DIFFUSE,
         {10, 20, 30, 128}},
    };
    // The texture is left unfilled, because the texel the stage combines is the one passed to
    // CombineStage.
    TestTexture texture(D3DFMT_A8R8G8B8, 1, 1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterState state;
        state.colorOp = c.colorOp, state.colorArg1 = c.colorArg1, state.colorArg2 = c.colorArg2;
        state.alphaOp = c.alphaOp, state.alphaArg1 = c.alphaArg1, state.alphaArg2 = c.alphaArg2;
        state.texture = &texture.view;
        const TextureSampler sampler(state.texture, state);
        const PixelPipeline pipeline(state, sampler);
        // Specular matters only in the "specular argument" case, which selects {10, 20, 30} for
        // color while alpha still comes from diffuse.
        const Rgba have = pipeline.CombineStage(diffuse, specular, texel);
        EXPECT_EQ(have.r, c.want.r);
        EXPECT_EQ(have.g, c.want.g);
        EXPECT_EQ(have.b, c.want.b);
        EXPECT_EQ(have.a, c.want.a);
    }
}

TEST(TextureStage, DrawnPixelMatchesTheGenericCombiner)
{
    // The draw path reduces common stage settings once per draw; the pixel it
    // writes must equal what the generic combiner makes of the same inputs.
    const uint32_t kTexel = 0x40FF8020, kDiffuse = 0xC0336699;
    TestTexture texture(D3DFMT_A8R8G8B8, 2, 2, 4);
    texture.Fill32(0, kTexel);
    // Five operations, with four arguments in both positions and with and without a bound texture,
    // give 160 draws.
    const uint32_t ops[] = {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_ADD};
    const uint32_t args[] = {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TEXTURE | D3DTA_COMPLEMENT};
    for (bool bound : {true, false}) {
        for (uint32_t op : ops) {
            for (uint32_t arg1 : args) {
                for (uint32_t arg2 : args) {
                    SCOPED_TRACE(testing::Message() << "op " << op << ", args " << arg1 << ", " << arg2
                                                    << (bound ? ", texture" : ", no texture"));
                    Target target(2, 2);
                    RasterState state = ProductState(target);
                    // With no texture bound, the draw must act as if it sampled white, which is
                    // the texel handed to the generic combiner below.
                    state.texture = bound ? &texture.view : nullptr;
                    state.colorOp = op, state.colorArg1 = arg1, state.colorArg2 = arg2;
                    // Alpha takes the two arguments in the opposite order, so SELECTARG1 and
                    // SELECTARG2 pick different sources for color and alpha.
                    state.alphaOp = op, state.alphaArg1 = arg2, state.alphaArg2 = arg1;
                    state.alphaTestEnable = 1, state.alphaFunc = D3DCMP_EQUAL;
                    const TextureSampler sampler(state.texture, state);
                    const PixelPipeline pipeline(state, sampler);
                    const Rgba white{255, 255, 255, 255};
                    // kTexel unpacks as alpha 0x40, red 0xFF, green 0x80 and blue 0x20.
                    const Rgba want =
                        pipeline.CombineStage(UnpackColor(kDiffuse), Rgba{}, bound ? UnpackColor(kTexel) : white);
                    // The alpha test lets the pixel through only with the expected alpha.
                    state.alphaRef = uint32_t(want.a);
                    // Draw must report all 4 pixels of the 2x2 target, which the EQUAL alpha test
                    // allows only when the draw path's alpha matches the combiner's.
                    EXPECT_EQ(Draw(target, state, Quad(0, 0, 2, 2, false, kDiffuse)), 4u);
                    // Pixels compare as RGB in the low 24 bits with a zero top byte, so alpha is
                    // checked only through the alpha test.
                    EXPECT_EQ(target.At(1, 1), (uint32_t(want.r) << 16) | (uint32_t(want.g) << 8) | uint32_t(want.b));
                }
            }
        }
    }
}

TEST(TextureStage, ModulatesBilinearTextureByDiffuse)
{
    // A uniform fill makes every bilinear sample the same texel, so only the modulate shows: 0x80
    // * 0x80 / 255 is 0x40, 0x40 * 0x80 / 255 is 0x20, and 0x20 * 0x80 / 255 is 0x10.
    TestTexture texture(D3DFMT_A8R8G8B8, 4, 4, 4);
    texture.Fill32(0, 0xFF804020);
    Target target(8, 8);
    // ProductState alone modulates the texture by diffuse; only the texture is bound here.
    RasterState state = ProductState(target);
    state.texture = &texture.view;
    Draw(target, state, Quad(0, 0, 8, 8, false, 0xFF808080));
    EXPECT_EQ(target.At(5, 2), 0x00402010u);
}

TEST(TextureStage, SpecularAddSaturates)
{
    Target target(4, 4);
    RasterState state = ProductState(target);
    state.specularEnable = 1;
    std::vector<RasterVertex> quad = Quad(0, 0, 4, 4, false, 0xFFF01008);
    // 0xF0 + 0x20 saturates to 0xFF, 0x10 + 0x40 is 0x50, and 0x08 + 0x80 is 0x88. With no
    // texture, the diffuse color reaches the add unchanged.
    for (RasterVertex& v : quad) v.specular = 0xFF204080;
    Draw(target, state, quad);
    EXPECT_EQ(target.At(1, 1), 0x00FF5088u);
}

TEST(TextureStage, MipLevelFollowsScreenFootprint)
{
    // 32x32 red, 16x16 green, 8x8 blue: mapped onto 8x8 pixels, four texels
    // fall on a pixel, which selects level 2.
    TestTexture texture(D3DFMT_A8R8G8B8, 32, 32, 4, 3);
    texture.Fill32(0, 0xFFFF0000);
    texture.Fill32(1, 0xFF00FF00);
    texture.Fill32(2, 0xFF0000FF);
    // Texels per pixel are 32 / size: 8 gives 4 (level 2), 16 gives 2 (level 1) and 32 gives 1
    // (level 0). 2 gives 16, past the three levels, so level 2 stays. D3DTEXF_NONE keeps level 0
    // whatever the footprint.
    struct Case {
        uint32_t mipFilter;
        float size;
        uint32_t want;
    } cases[] = {{D3DTEXF_NONE, 8, 0xFF0000},
                 {D3DTEXF_POINT, 8, 0x0000FF},
                 {D3DTEXF_POINT, 16, 0x00FF00},
                 {D3DTEXF_LINEAR, 32, 0xFF0000},
                 {D3DTEXF_LINEAR, 2, 0x0000FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mip filter " << c.mipFilter << ", size " << c.size);
        Target target(32, 32);
        RasterState state = ProductState(target);
        state.texture = &texture.view;
        state.mipFilter = c.mipFilter;
        // White diffuse leaves the texel color unchanged, so the pixel at (0, 0) shows which level
        // was sampled.
        Draw(target, state, Quad(0, 0, c.size, c.size, false, 0xFFFFFFFF));
        EXPECT_EQ(target.At(0, 0), c.want);
    }
}

}  // namespace
}  // namespace d3d9standin
