// Level loading and mip generation: pixels into texture levels through locks
// and FilterRegion; chain and direct mip generation; failures release locks.
#include "texture_test_fixture.h"

#include <cstdlib>

#include "filter/filter_flags.h"
#include "texture/level_loading.h"

namespace {

using LevelLoadingTest = TextureDeviceTest;

// A width x height image of distinct opaque texels.
std::vector<uint32_t> Pattern(uint32_t width, uint32_t height)
{
    // The size_t cast keeps width * height from overflowing 32 bits before the vector is sized.
    std::vector<uint32_t> texels(size_t(width) * height);
    // Alpha is forced to opaque and each index gives a different colour for small images. For
    // example, i = 1 gives 0xFF112233.
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 0x010203u + 0x102030u);
    return texels;
}

// This returns the largest absolute difference over the four 8-bit channels, alpha included. For
// example, 0xFF606060 against 0xFF616260 gives 2.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return worst;
}

TEST_F(LevelLoadingTest, RefusesNullArguments)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const std::vector<uint32_t> pixels = Pattern(4, 4);
    const RECT whole{0, 0, 4, 4};
    // Each call below leaves out one required input in turn: the destination surface, the pixels,
    // the source rectangle, and finally a rectangle whose left lies past its right.
    EXPECT_EQ(LoadLevelFromPixels(nullptr, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                  FilterNone, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                  FilterNone, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, nullptr,
                                  FilterNone, 0),
              D3DERR_INVALIDCALL);
    const RECT reversed{3, 0, 1, 4};
    EXPECT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr,
                                  &reversed, FilterNone, 0),
              D3DERR_INVALIDCALL);
    // CopyLevelToLevel needs both the destination and the source surface.
    EXPECT_EQ(CopyLevelToLevel(nullptr, nullptr, nullptr, surface.Get(), nullptr, nullptr, FilterNone, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(CopyLevelToLevel(surface.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, FilterNone, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(GenerateMipLevels(nullptr, nullptr, 0, FilterBox), D3DERR_INVALIDCALL);
}

TEST_F(LevelLoadingTest, NullDestinationRectangleFillsTheWholeLevel)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const std::vector<uint32_t> pixels = Pattern(4, 3);
    const RECT whole{0, 0, 4, 3};
    // The pitch of 16 bytes is four A8R8G8B8 texels per row.
    ASSERT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                  FilterNone, 0),
              S_OK);
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), pixels);
}

// The source rectangle is measured from the image's first pixel; with no
// filter the uncovered rest of the level becomes transparent black.
TEST_F(LevelLoadingTest, SmallerSourceWithoutFilterCoversTheTopLeft)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // The level is filled with opaque white first, so the transparent black checked below must
    // have been written by the call.
    WriteLevel32(texture.Get(), 0, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const std::vector<uint32_t> pixels = Pattern(4, 4);
    const RECT inner{1, 1, 3, 3};
    ASSERT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &inner,
                                  FilterNone, 0),
              S_OK);
    const std::vector<uint32_t> level = ReadLevel32(texture.Get(), 0);
    // Source texel (1,1) is pixels[5], and it lands at level texel 0. The rest of the 2x2 block
    // maps the same way, with source row 2 landing in level row 1.
    EXPECT_EQ(level[0], pixels[5]);
    EXPECT_EQ(level[1], pixels[6]);
    EXPECT_EQ(level[4], pixels[9]);
    EXPECT_EQ(level[5], pixels[10]);
    // These are a sample of the texels outside the top-left 2x2 block.
    for (size_t i : {2u, 3u, 6u, 7u, 8u, 11u, 12u, 15u}) EXPECT_EQ(level[i], 0u) << "texel " << i;
}

TEST_F(LevelLoadingTest, ColorKeyAndFormatConversion)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    // Two R5G6B5 texels: pure red and pure green; green is the key.
    const uint16_t pixels[2] = {0xF800, 0x07E0};
    const RECT whole{0, 0, 2, 1};
    // The pitch of 4 bytes holds the two 16-bit texels.
    ASSERT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels, D3DFMT_R5G6B5, 4, nullptr, &whole,
                                  FilterNone, 0xFF00FF00u),
              S_OK);
    // Red's 5-bit maximum widens to 0xFF. The keyed green comes out as 0, which is transparent
    // black.
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), (std::vector<uint32_t>{0xFFFF0000u, 0u}));
}

TEST_F(LevelLoadingTest, DestinationRectangleLimitsTheWrite)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    WriteLevel32(texture.Get(), 0, std::vector<uint32_t>(16, 0xFF123456u));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const uint32_t pixel = 0xFFABCDEFu;
    const RECT one{0, 0, 1, 1};
    // The target rectangle covers only column 2 of row 1, which is texel 1 * 4 + 2 = 6.
    const RECT target{2, 1, 3, 2};
    ASSERT_EQ(
        LoadLevelFromPixels(surface.Get(), nullptr, &target, &pixel, D3DFMT_A8R8G8B8, 4, nullptr, &one, FilterPoint, 0),
        S_OK);
    std::vector<uint32_t> expected(16, 0xFF123456u);
    expected[6] = pixel;
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), expected);
}

// A failing filter (invalid filter value) or lock is returned with the lock released.
TEST_F(LevelLoadingTest, FailuresReleaseTheLock)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const std::vector<uint32_t> pixels = Pattern(4, 4);
    const RECT whole{0, 0, 4, 4};
    // Filter value 9 is refused with a negative HRESULT.
    EXPECT_LT(
        LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &whole, 9, 0),
        0);
    D3DLOCKED_RECT locked{};
    // This lock can succeed only if the failed call unlocked the surface.
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK) << "still locked";
    surface->UnlockRect();

    // Here -1 keeps every lock failing, the fallback copy's included, so the driver error is
    // returned.
    D3DStandInInjectFault("IDirect3DSurface9::LockRect", D3DERR_DRIVERINTERNALERROR, -1);
    EXPECT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                  FilterNone, 0),
              D3DERR_DRIVERINTERNALERROR);
    D3DStandInClearFaults();
    // The only live texture left is the test's own.
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1) << "the temporary copy is released";

    // A direct lock that fails once is retried through a copy that is written back.
    D3DStandInInjectFault("IDirect3DSurface9::LockRect", D3DERR_DRIVERINTERNALERROR, 1);
    EXPECT_EQ(LoadLevelFromPixels(surface.Get(), nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, 16, nullptr, &whole,
                                  FilterNone, 0),
              S_OK);
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), pixels);
}

TEST_F(LevelLoadingTest, CopyWithinOneSurfaceGoesThroughACopy)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    const std::vector<uint32_t> pixels = Pattern(4, 4);
    WriteLevel32(texture.Get(), 0, pixels);
    ComHolder<IDirect3DSurface9> surface(Level(texture.Get(), 0));
    const RECT from{0, 0, 2, 2};
    // The two rectangles do not overlap: the top-left 2x2 block is copied to the bottom-right one.
    const RECT to{2, 2, 4, 4};
    ASSERT_EQ(CopyLevelToLevel(surface.Get(), nullptr, &to, surface.Get(), nullptr, &from, FilterNone, 0), S_OK);
    std::vector<uint32_t> expected = pixels;
    // Destination texel 10 is row 2, column 2, which receives source texel 0 at row 0, column 0.
    expected[10] = pixels[0];
    expected[11] = pixels[1];
    expected[14] = pixels[4];
    expected[15] = pixels[5];
    EXPECT_EQ(ReadLevel32(texture.Get(), 0), expected);
}

// Level 0 of an 8 x 8 texture in 2 x 2 blocks of 0x00, 0x40, 0x80 and 0xC0
// grey, arranged so that every 2 x 2 group of blocks averages 0x60.
std::vector<uint32_t> BlockGreys()
{
    static const uint32_t kGreys[2][2] = {{0x00, 0x40}, {0x80, 0xC0}};
    std::vector<uint32_t> texels(64);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            // The parity of the block row and the block column picks the grey. For example, x = 2,
            // y = 0 gives 0x40. Each 2x2 group of blocks then holds one of each grey, and (0x00 +
            // 0x40 + 0x80 + 0xC0) / 4 = 0x60.
            const uint32_t g = kGreys[(y / 2) & 1][(x / 2) & 1];
            // Multiplying by 0x010101 copies the grey into red, green and blue.
            texels[y * 8 + x] = 0xFF000000u | g * 0x010101u;
        }
    }
    return texels;
}

TEST_F(LevelLoadingTest, BoxChainAveragesEachLevelFromTheOneAbove)
{
    // Four levels give sizes of 8, 4, 2 and 1.
    ComHolder<IDirect3DTexture9> texture(MakeTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    WriteLevel32(texture.Get(), 0, BlockGreys());
    D3DStandInRecordCalls(true);
    ASSERT_EQ(GenerateMipLevels(texture.Get(), nullptr, 0, FilterBox), S_OK);
    const std::vector<uint32_t> level1 = ReadLevel32(texture.Get(), 1);
    const uint32_t greys[4] = {0x00, 0x40, 0x80, 0xC0};
    for (uint32_t i = 0; i < 16; ++i) {
        // Level-1 texel (i & 3, i / 4) averages one uniform level-0 block, so it keeps that
        // block's grey, picked by the same parities.
        const uint32_t g = greys[((i / 4) & 1) * 2 + (i & 1)];
        EXPECT_EQ(level1[i], 0xFF000000u | g * 0x010101u) << "level 1 texel " << i;
    }
    // Each level-2 texel averages one texel of each grey, which gives 0x60, and level 3 averages
    // four 0x60 texels.
    EXPECT_EQ(ReadLevel32(texture.Get(), 2), std::vector<uint32_t>(4, 0xFF606060u));
    EXPECT_EQ(ReadLevel32(texture.Get(), 3), std::vector<uint32_t>(1, 0xFF606060u));
    // Chain mode: levels 0, 1 and 2 are each read once as a source.
    EXPECT_EQ(Calls("LockRect(ptr, null, 2064)").size(), 3u);
}

TEST_F(LevelLoadingTest, TriangleFiltersEveryLevelFromTheSourceLevel)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    WriteLevel32(texture.Get(), 0, BlockGreys());
    ComHolder<IDirect3DSurface9> level0(Level(texture.Get(), 0));
    D3DStandInRecordCalls(true);
    ASSERT_EQ(GenerateMipLevels(texture.Get(), nullptr, 0, FilterTriangle), S_OK);
    // Rounding in the triangle filter may move a channel by up to 2.
    EXPECT_LE(ChannelDistance(ReadLevel32(texture.Get(), 3)[0], 0xFF606060u), 2);
    // Every read-only lock is of level 0.
    size_t sourceLocks = 0;
    for (const D3DStandInCall& call : D3DStandInCalls()) {
        if (call.text == "LockRect(ptr, null, 2064)") ++sourceLocks;
    }
    // Three read locks means one per generated level from 1 to 3, which here all read level 0.
    EXPECT_EQ(sourceLocks, 3u);
}

TEST_F(LevelLoadingTest, SourceLevelMustLieInsideTheChain)
{
    ComHolder<IDirect3DTexture9> single(MakeTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DStandInRecordCalls(true);
    // A one-level texture has nothing to generate, so no lock is taken.
    EXPECT_EQ(GenerateMipLevels(single.Get(), nullptr, 0, FilterBox), S_OK);
    EXPECT_FALSE(Called("LockRect")) << "nothing to write";
    // Source level 1 is past the end of a one-level chain.
    EXPECT_EQ(GenerateMipLevels(single.Get(), nullptr, 1, FilterBox), D3DERR_INVALIDCALL);
    // 0xFFFFFFFF is not refused as out of range: the call succeeds.
    EXPECT_EQ(GenerateMipLevels(single.Get(), nullptr, 0xFFFFFFFFu, FilterBox), S_OK);
    single.Reset();

    ComHolder<IDirect3DTexture9> chain(MakeTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // Level 1 is a uniform 2x2 level, so its average is that same colour.
    WriteLevel32(chain.Get(), 1, std::vector<uint32_t>(4, 0xFF204060u));
    ASSERT_EQ(GenerateMipLevels(chain.Get(), nullptr, 1, FilterBox), S_OK);
    EXPECT_EQ(ReadLevel32(chain.Get(), 2)[0], 0xFF204060u);
    // Level 0 was never written, so its zero shows that the call left it alone.
    EXPECT_EQ(ReadLevel32(chain.Get(), 0)[0], 0u) << "levels above the source are untouched";
}

// 0 and 255 averaged: 0x80 plainly, sqrt(0.5) * 255 = 180 when both sides are
// gamma-encoded (the square pair).
TEST_F(LevelLoadingTest, SrgbOutImpliesSrgbInAndSrgbInAloneIsIgnored)
{
    struct Case {
        uint32_t filter;
        uint32_t grey;
    };
    // SrgbIn alone gives the plain average of 0x80, while SrgbOut also decodes the source, which
    // gives 180.
    const Case cases[] = {{FilterBox, 0x80}, {FilterSrgbIn | FilterBox, 0x80}, {FilterSrgbOut | FilterBox, 180}};
    for (const Case& c : cases) {
        ComHolder<IDirect3DTexture9> texture(MakeTexture(2, 1, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        WriteLevel32(texture.Get(), 0, {0xFF000000u, 0xFFFFFFFFu});
        ASSERT_EQ(GenerateMipLevels(texture.Get(), nullptr, 0, c.filter), S_OK);
        const uint32_t texel = ReadLevel32(texture.Get(), 1)[0];
        // A tolerance of 1 allows for rounding in the gamma conversion.
        EXPECT_LE(ChannelDistance(texel, 0xFF000000u | c.grey * 0x010101u), 1)
            << "filter " << std::hex << c.filter << " have " << texel;
    }
}

TEST_F(LevelLoadingTest, MipGenerationStopsAtTheFirstFailure)
{
    ComHolder<IDirect3DTexture9> texture(MakeTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // The first GetSurfaceLevel fails, and its error is returned unchanged.
    D3DStandInInjectFault("IDirect3DTexture9::GetSurfaceLevel", D3DERR_DRIVERINTERNALERROR, -1);
    EXPECT_EQ(GenerateMipLevels(texture.Get(), nullptr, 0, FilterBox), D3DERR_DRIVERINTERNALERROR);
    D3DStandInClearFaults();
    // With the faults cleared, the filter value 0x7F alone causes the refusal.
    EXPECT_EQ(GenerateMipLevels(texture.Get(), nullptr, 0, 0x7Fu), D3DERR_INVALIDCALL);
}

}  // namespace
