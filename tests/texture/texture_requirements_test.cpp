// Texture requirements: sizes, level counts and format substitution against
// stand-in adapter profiles; the debug-mute switch.
#include "texture_test_fixture.h"

#include "device/debug_mute.h"
#include "pixel/pixel_format.h"
#include "texture/texture_requirements.h"

namespace {

// Passed wherever a case asks for the default value, whether for sizes, levels or usage.
constexpr uint32_t kDefault = 0xFFFFFFFFu;

using RequirementsTest = TextureDeviceTest;

// A request value passed as a null address.
constexpr uint32_t kAbsent = 0x7FFFFFFEu;

// One request: caps bits taken away from / added to "typical", the limits,
// the request and the expected answer.

struct SizeCase {
    const char* name;
    // Caps bits cleared from the typical profile's texture caps; the added ones are set after
    // clearing, so a row can swap one cap for another.
    DWORD removedCaps;
    DWORD addedCaps;
    UINT maxWidth;
    // Replaces the profile's aspect ratio limit; every case except AspectTwo passes 0.
    UINT aspect;
    // Requests, any of which may be kAbsent (passed as null) or kDefault.
    uint32_t width, height, levels;
    D3DFORMAT format;
    // Expected outputs, checked only for requests that were not kAbsent.
    uint32_t wantWidth, wantHeight, wantLevels;
};

// "typical" has POW2 | NONPOW2CONDITIONAL | MIPMAP, 4096 x 4096, no aspect limit.
constexpr DWORD kPow2 = D3DPTEXTURECAPS_POW2;
constexpr DWORD kCond = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
constexpr DWORD kMip = D3DPTEXTURECAPS_MIPMAP;
constexpr DWORD kSquare = D3DPTEXTURECAPS_SQUAREONLY;

// Worked rows: with only POW2, 100 x 60 rounds to 128 x 64. With POW2 and NONPOW2CONDITIONAL, a
// single level keeps 100 x 60, but a chain rounds to 128 x 64 with 8 levels (1 + log2 128). DXT1
// rounds 5 x 5 up to 8 x 8 even without the power-of-two caps. With neither cap, 300 x 10 gets 9
// levels, since 300 needs 9 bits. A count of 20 is cut to the 9 of a 256 chain, and 0, kDefault
// and kAbsent all mean the full chain.
const SizeCase kSizeCases[] = {
    {"BothAbsent", 0, 0, 4096, 0, kAbsent, kAbsent, 1, D3DFMT_A8R8G8B8, 256, 256, 1},
    {"BothDefault", 0, 0, 4096, 0, kDefault, kDefault, 1, D3DFMT_A8R8G8B8, 256, 256, 1},
    {"HeightFollowsWidth", kPow2, 0, 4096, 0, 300, kDefault, 1, D3DFMT_A8R8G8B8, 300, 300, 1},
    {"ZeroBecomesOne", kPow2, 0, 4096, 0, 0, 7, 1, D3DFMT_A8R8G8B8, 1, 7, 1},
    {"Pow2Rounds", kCond, 0, 4096, 0, 100, 60, 1, D3DFMT_A8R8G8B8, 128, 64, 1},
    {"ConditionalOneLevelKeeps", 0, 0, 4096, 0, 100, 60, 1, D3DFMT_A8R8G8B8, 100, 60, 1},
    {"ConditionalChainRounds", 0, 0, 4096, 0, 100, 60, 0, D3DFMT_A8R8G8B8, 128, 64, 8},
    {"ConditionalNotForDxt", 0, 0, 4096, 0, 100, 60, 1, D3DFMT_DXT1, 128, 64, 1},
    {"SquareOnly", kCond, kSquare, 4096, 0, 256, 64, 1, D3DFMT_A8R8G8B8, 64, 64, 1},
    {"AspectTwo", kCond, 0, 4096, 2, 256, 64, 1, D3DFMT_A8R8G8B8, 128, 64, 1},
    {"MaxWidthBeforeRounding", kCond, 0, 1024, 0, 2048, 16, 1, D3DFMT_A8R8G8B8, 1024, 16, 1},
    {"Dxt1Pow2", kCond, 0, 4096, 0, 5, 5, 1, D3DFMT_DXT1, 8, 8, 1},
    {"Dxt1MultipleOfFour", kPow2 | kCond, 0, 4096, 0, 5, 5, 1, D3DFMT_DXT1, 8, 8, 1},
    {"FullChainFromZero", 0, 0, 4096, 0, 256, 256, 0, D3DFMT_A8R8G8B8, 256, 256, 9},
    {"FullChainFromDefault", 0, 0, 4096, 0, 256, 256, kDefault, D3DFMT_A8R8G8B8, 256, 256, 9},
    {"FullChainFromAbsent", 0, 0, 4096, 0, 256, 256, kAbsent, D3DFMT_A8R8G8B8, 256, 256, 9},
    {"NineBitsOf300", kPow2 | kCond, 0, 4096, 0, 300, 10, 0, D3DFMT_A8R8G8B8, 300, 10, 9},
    {"ThreeStaysThree", 0, 0, 4096, 0, 256, 256, 3, D3DFMT_A8R8G8B8, 256, 256, 3},
    {"TwentyBecomesNine", 0, 0, 4096, 0, 256, 256, 20, D3DFMT_A8R8G8B8, 256, 256, 9},
    {"NoMipmapsOneLevel", kMip, 0, 4096, 0, 256, 256, 0, D3DFMT_A8R8G8B8, 256, 256, 1},
    {"ConditionalNonPow2OneLevel", kPow2, 0, 4096, 0, 100, 60, 0, D3DFMT_A8R8G8B8, 100, 60, 1},
};

class RequirementsSize : public TextureDeviceTest, public ::testing::WithParamInterface<SizeCase> {};

// Maps the kAbsent marker to a null pointer so one table covers both absent and present arguments.
// Every other value, kDefault included, is passed by address and may be rewritten.
uint32_t* Address(uint32_t& value)
{
    return value == kAbsent ? nullptr : &value;
}

TEST_P(RequirementsSize, FitsTheDevice)
{
    const SizeCase& c = GetParam();
    D3DStandInProfile profile;
    ASSERT_TRUE(D3DStandInProfileByName("typical", &profile));
    profile.textureCaps = (profile.textureCaps & ~c.removedCaps) | c.addedCaps;
    profile.maxTextureWidth = c.maxWidth;
    profile.maxTextureAspectRatio = c.aspect;
    // The profile is installed before the call because the answer depends on the caps and limits
    // the device reports.
    D3DStandInSetProfile(profile);
    uint32_t width = c.width;
    uint32_t height = c.height;
    uint32_t levels = c.levels;
    // Depth starts at 0 and must come back as 1 for a 2D texture.
    uint32_t depth = 0;
    uint32_t format = c.format;
    ASSERT_EQ(ResolveTextureRequirements(m_device, Address(width), Address(height), &depth, Address(levels), 0, &format,
                                         D3DPOOL_MANAGED, D3DRTYPE_TEXTURE),
              S_OK);
    // BothAbsent passes null width and height, so only its level count is compared.
    if (c.width != kAbsent) {
        EXPECT_EQ(width, c.wantWidth);
    }
    if (c.height != kAbsent) {
        EXPECT_EQ(height, c.wantHeight);
    }
    if (c.levels != kAbsent) {
        EXPECT_EQ(levels, c.wantLevels);
    }
    EXPECT_EQ(depth, 1u);
    // Every case asks for a format the typical profile supports, so the format must come back
    // unchanged.
    EXPECT_EQ(format, static_cast<uint32_t>(c.format));
}

INSTANTIATE_TEST_SUITE_P(Cases, RequirementsSize, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(RequirementsTest, RefusesBadArgumentsAndWritesNothing)
{
    uint32_t width = 100;
    uint32_t format = D3DFMT_A8R8G8B8;
    // A null device is refused even though width and format are valid.
    EXPECT_EQ(ResolveTextureRequirements(nullptr, &width, nullptr, nullptr, nullptr, 0, &format, 1, D3DRTYPE_TEXTURE),
              D3DERR_INVALIDCALL);
    // Each of these usage values is refused on its own.
    for (uint32_t usage : {0x4u, 0x8u, 0x100u, 0x800u, 0x200000u, 0x80000000u}) {
        EXPECT_EQ(ResolveTextureRequirements(m_device, &width, nullptr, nullptr, nullptr, usage, &format, 1,
                                             D3DRTYPE_TEXTURE),
                  D3DERR_INVALIDCALL)
            << "usage " << usage;
    }
    EXPECT_EQ(ResolveTextureRequirements(m_device, &width, nullptr, nullptr, nullptr, 0, &format, 4, D3DRTYPE_TEXTURE),
              D3DERR_INVALIDCALL);
    // None of the refused calls wrote to width.
    EXPECT_EQ(width, 100u);
    // Usage DEFAULT_VALUE counts as none; the query bits are allowed.
    EXPECT_EQ(
        ResolveTextureRequirements(m_device, &width, nullptr, nullptr, nullptr, kDefault, &format, 1, D3DRTYPE_TEXTURE),
        S_OK);
    // 0x1F8000 is the set of query-only bits that CreateTextureFromImageMemoryEx strips before
    // CreateTexture; this call accepts them.
    EXPECT_EQ(ResolveTextureRequirements(m_device, &width, nullptr, nullptr, nullptr, 0x1F8000u, &format, 1,
                                         D3DRTYPE_TEXTURE),
              S_OK);
}

TEST_F(RequirementsTest, ScratchPoolSkipsTheDevice)
{
    UseTypicalWithCaps(kCond, 0);
    uint32_t width = 100;
    uint32_t height = 60;
    uint32_t levels = 0;
    uint32_t format = 0;
    // Recording starts only here, so the checks cover just the resolve call.
    D3DStandInRecordCalls(true);
    // A scratch request is answered from format rules alone. 100 x 60 is kept, and levels 0
    // becomes the 7 of a chain from 100 (100, 50, 25, 12, 6, 3, 1). Format 0 becomes A8R8G8B8, and
    // the device is never queried.
    ASSERT_EQ(ResolveTextureRequirements(m_device, &width, &height, nullptr, &levels, 0, &format, D3DPOOL_SCRATCH,
                                         D3DRTYPE_TEXTURE),
              S_OK);
    EXPECT_EQ(width, 100u);
    EXPECT_EQ(height, 60u);
    EXPECT_EQ(levels, 7u);
    EXPECT_EQ(format, static_cast<uint32_t>(D3DFMT_A8R8G8B8));
    EXPECT_FALSE(Called("IDirect3D9::CheckDeviceFormat"));
    EXPECT_FALSE(Called("IDirect3DDevice9::GetDeviceCaps"));
}

TEST_F(RequirementsTest, AutoGenMipMapAsksForZeroLevels)
{
    uint32_t levels = 0;
    uint32_t width = 64;
    // With D3DUSAGE_AUTOGENMIPMAP in the default pool, levels 0 stays 0 instead of becoming the 7
    // of a 64 x 64 chain. The same variable serves as width and height, and the format pointer may
    // be null.
    ASSERT_EQ(ResolveTextureRequirements(m_device, &width, &width, nullptr, &levels, D3DUSAGE_AUTOGENMIPMAP, nullptr,
                                         D3DPOOL_DEFAULT, D3DRTYPE_TEXTURE),
              S_OK);
    EXPECT_EQ(levels, 0u);
    levels = 1;
    ASSERT_EQ(ResolveTextureRequirements(m_device, &width, &width, nullptr, &levels, D3DUSAGE_AUTOGENMIPMAP, nullptr,
                                         D3DPOOL_DEFAULT, D3DRTYPE_TEXTURE),
              S_OK);
    EXPECT_EQ(levels, 1u);
}

// Substitutes on a device that has every format of the table but the requested one.
struct SubstituteCase {
    D3DFORMAT requested;
    D3DFORMAT substitute;
    uint32_t cost;
};

// Costs follow FormatDistance's weights. R5G6B5 to X8R8G8B8 is 8, the surplus bits 3 + 2 + 3.
// X1R5G5B5 to R5G6B5 is 1, for one extra green bit. A8 to A8R3G3B2 is 0x300, for three unwanted
// channels at 0x100 each.
const SubstituteCase kSubstitutes[] = {
    {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, 0},
    {D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8, 0},
    {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, 8},
    {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, 1},
    {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, 0x10},
    {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, 0x10},
    {D3DFMT_R3G3B2, D3DFMT_X4R4G4B4, 4},
    {D3DFMT_A8, D3DFMT_A8R3G3B2, 0x300},
    {D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8, 0x10},
    {D3DFMT_X4R4G4B4, D3DFMT_X1R5G5B5, 3},
    {D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10, 0},
    {D3DFMT_A8B8G8R8, D3DFMT_A8R8G8B8, 0},
    {D3DFMT_X8B8G8R8, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_G16R16, D3DFMT_A16B16G16R16, 0x200},
    {D3DFMT_A2R10G10B10, D3DFMT_A2B10G10R10, 0},
    {D3DFMT_A16B16G16R16, D3DFMT_A8R8G8B8, 0x200000},
    {D3DFMT_A8P8, D3DFMT_P8, 0},
    {D3DFMT_P8, D3DFMT_A8P8, 0},
    {D3DFMT_L8, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_A8L8, D3DFMT_A8R8G8B8, 0},
    {D3DFMT_A4L4, D3DFMT_A4R4G4B4, 0},
    {D3DFMT_L16, D3DFMT_A16B16G16R16, 0x100},
    {D3DFMT_UYVY, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_YUY2, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_R8G8_B8G8, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_G8R8_G8B8, D3DFMT_X8R8G8B8, 0},
    {D3DFMT_DXT1, D3DFMT_A8R8G8B8, 0xF},
    {D3DFMT_DXT2, D3DFMT_A8R8G8B8, 0xC},
    {D3DFMT_DXT3, D3DFMT_A8R8G8B8, 0xC},
    {D3DFMT_DXT4, D3DFMT_A8R8G8B8, 8},
    {D3DFMT_DXT5, D3DFMT_A8R8G8B8, 8},
    {D3DFMT_R16F, D3DFMT_G16R16, 0x100},
    {D3DFMT_G16R16F, D3DFMT_G16R16, 0},
    {D3DFMT_A16B16G16R16F, D3DFMT_A16B16G16R16, 0},
    {D3DFMT_R32F, D3DFMT_G16R16, 0x100100},
    {D3DFMT_G32R32F, D3DFMT_G16R16, 0x200000},
    {D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16, 0x400000},
};

TEST_F(RequirementsTest, SubstitutesOnADeviceMissingOnlyTheRequestedFormat)
{
    for (const SubstituteCase& c : kSubstitutes) {
        D3DStandInProfile profile;
        ASSERT_TRUE(D3DStandInProfileByName("typical", &profile));
        // Only the listed formats are supported, so the requested one is the only format missing.
        profile.allTextureFormats = false;
        for (const PixelFormatInfo& row : PixelFormatTable) {
            if (row.Format != static_cast<uint32_t>(c.requested))
                profile.formats.push_back(static_cast<D3DFORMAT>(row.Format));
        }
        D3DStandInSetProfile(profile);
        const PixelFormatInfo& request = FindPixelFormatInfo(c.requested);
        EXPECT_EQ(FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, request), c.substitute)
            << "have format " << FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, request) << " for " << c.requested;
        EXPECT_EQ(FormatDistance(request, FindPixelFormatInfo(c.substitute)), c.cost) << "requested " << c.requested;
        // ResolveTextureRequirements makes the same choice.
        uint32_t format = c.requested;
        EXPECT_EQ(ResolveTextureRequirements(m_device, nullptr, nullptr, nullptr, nullptr, 0, &format, D3DPOOL_MANAGED,
                                             D3DRTYPE_TEXTURE),
                  S_OK);
        EXPECT_EQ(format, static_cast<uint32_t>(c.substitute)) << "requested " << c.requested;
    }
}

TEST_F(RequirementsTest, SupportedFormatIsReturnedEvenWhenNotSubstitutable)
{
    // A format the device supports comes back as itself before any substitute is weighed.
    EXPECT_EQ(FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_DXT1)), D3DFMT_DXT1);
    EXPECT_EQ(FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_R8G8B8)), D3DFMT_R8G8B8);
}

TEST_F(RequirementsTest, FewFormatsDevice)
{
    ASSERT_TRUE(D3DStandInUseProfile("fewformats"));
    // Surplus only (16) rather than four lost alpha bits (0x40004).
    EXPECT_EQ(FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_A8R3G3B2)), D3DFMT_A8R8G8B8);
    // R8G8B8 prefers X8R8G8B8 at cost 0 over A8R8G8B8, whose unwanted alpha costs 0x100.
    EXPECT_EQ(FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_R8G8B8)), D3DFMT_X8R8G8B8);
    // Nothing with alpha at all: an alpha-only request has no substitute.
    D3DStandInProfile profile = D3DStandInGetProfile();
    profile.formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    D3DStandInSetProfile(profile);
    uint32_t format = D3DFMT_A8;
    uint32_t width = 7;
    // Neither remaining format has alpha, so A8's only channel is missing from both. The call
    // fails and leaves format and width as they were.
    EXPECT_EQ(ResolveTextureRequirements(m_device, &width, nullptr, nullptr, nullptr, 0, &format, D3DPOOL_MANAGED,
                                         D3DRTYPE_TEXTURE),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(format, static_cast<uint32_t>(D3DFMT_A8));
    EXPECT_EQ(width, 7u);
}

// The weights follow from these expectations: a missing channel costs 0x1000000, each lost bit
// 0x10000, each unwanted channel 0x100 and each surplus bit 1. A8R8G8B8 to R5G6B5 is therefore a
// missing alpha plus 3, 2 and 3 lost bits.
TEST(FormatDistance, RanksMissingOverLostOverUnwantedOverSurplus)
{
    const auto distance = [](D3DFORMAT request, D3DFORMAT candidate) {
        return FormatDistance(FindPixelFormatInfo(request), FindPixelFormatInfo(candidate));
    };
    EXPECT_EQ(distance(D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8), 16u);
    // Four lost alpha bits give 0x40000, plus 1 + 1 + 2 surplus colour bits.
    EXPECT_EQ(distance(D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4), 0x40004u);
    EXPECT_EQ(distance(D3DFMT_R8G8B8, D3DFMT_X8R8G8B8), 0u);
    EXPECT_EQ(distance(D3DFMT_R8G8B8, D3DFMT_A8R8G8B8), 0x100u);
    EXPECT_EQ(distance(D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8), 0x1000000u);
    EXPECT_EQ(distance(D3DFMT_A8R8G8B8, D3DFMT_R5G6B5), 0x1000000u + 0x30000u + 0x20000u + 0x30000u);
    // Every requested channel missing, or classes that do not mix.
    EXPECT_EQ(distance(D3DFMT_A8, D3DFMT_X8R8G8B8), 0xFFFFFFFFu);
    EXPECT_EQ(distance(D3DFMT_X8R8G8B8, D3DFMT_L8), 0xFFFFFFFFu);
    EXPECT_EQ(distance(D3DFMT_V8U8, D3DFMT_X8R8G8B8), 0xFFFFFFFFu);
    EXPECT_EQ(distance(D3DFMT_L8, D3DFMT_X8R8G8B8), 0u);
}

TEST(FindBestFormatWithoutDevice, AddsAnAlphaBitForAColorKey)
{
    // A null device means there is no supported-format check. This is the request FormatFromFile
    // builds for a colour key: the file's format with Format 0 and one alpha bit.
    PixelFormatInfo request = FindPixelFormatInfo(D3DFMT_R8G8B8);
    request.Format = 0;
    request.AlphaBits = 1;
    EXPECT_EQ(FindBestFormat(nullptr, 0, D3DRTYPE_TEXTURE, request), D3DFMT_A8R8G8B8);
    request = FindPixelFormatInfo(D3DFMT_R5G6B5);
    request.Format = 0;
    request.AlphaBits = 1;
    // R5G6B5 gets A8R8G8B8 rather than A1R5G5B5. A1R5G5B5 would lose a green bit at 0x10000, while
    // A8R8G8B8 costs 7 + 3 + 2 + 3 = 15 surplus bits.
    EXPECT_EQ(FindBestFormat(nullptr, 0, D3DRTYPE_TEXTURE, request), D3DFMT_A8R8G8B8);
    request = FindPixelFormatInfo(D3DFMT_X1R5G5B5);
    request.Format = 0;
    request.AlphaBits = 1;
    EXPECT_EQ(FindBestFormat(nullptr, 0, D3DRTYPE_TEXTURE, request), D3DFMT_A1R5G5B5);
}

TEST_F(RequirementsTest, DebugMuteCallsTheRuntimeUnlessSwitchedOff)
{
    D3DStandInResetDebugSetMute();
    FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_A8R8G8B8));
    // During the call, FindBestFormat sets the runtime's debug mute to 1 and then back to 0.
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().values, (std::vector<int>{1, 0}));
    EXPECT_EQ(SetDebugMute(1), 0);
    // SetDebugMute returns the value it replaces.
    EXPECT_EQ(SetDebugMute(0), 1);

    ResetDebugMuteForTesting();
    D3DStandInResetDebugSetMute();
    // Once the TexLibDoNotMute registry value is 1, the runtime mute is never called, but the
    // value is still tracked.
    StandInRegSetDword(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Direct3D", "TexLibDoNotMute", 1);
    FindBestFormat(m_device, 0, D3DRTYPE_TEXTURE, FindPixelFormatInfo(D3DFMT_A8R8G8B8));
    EXPECT_EQ(SetDebugMute(1), 0) << "the mute value is still kept";
    SetDebugMute(0);
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().calls, 0);
}

}  // namespace
