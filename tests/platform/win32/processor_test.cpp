// Processor queries: real answers from cpuid, and the override tests use.
#include <gtest/gtest.h>
#include <win32_standin.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

class ProcessorTest : public ::testing::Test {
protected:
    // Clearing the override here lets later tests see the real processor even when a check fails
    // midway.
    void TearDown() override { StandInOverrideProcessor(nullptr); }
};

TEST_F(ProcessorTest, RealAnswersFollowCpuid)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(info.dwActiveProcessorMask, 0u);
    const StandInProcessor real = StandInRealProcessor();
    EXPECT_EQ(info.wProcessorLevel, real.level);
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax, ebx, ecx, edx;
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    // The family is bits 8–11 of eax. When it is 15, the extended family in bits 20–27 is added:
    // family 15 with extended 8 gives level 23.
    const unsigned family = (eax >> 8) & 0xF;
    EXPECT_EQ(info.wProcessorLevel, family == 15 ? family + ((eax >> 20) & 0xFF) : family);
    // Leaf 1 edx bits: 23 is MMX, 25 is SSE (XMMI) and 26 is SSE2 (XMMI64).
    struct Case {
        DWORD feature;
        bool want;
    } cases[] = {
        {PF_MMX_INSTRUCTIONS_AVAILABLE, (edx >> 23 & 1) != 0},
        {PF_XMMI_INSTRUCTIONS_AVAILABLE, (edx >> 25 & 1) != 0},
        {PF_XMMI64_INSTRUCTIONS_AVAILABLE, (edx >> 26 & 1) != 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProcessorFeaturePresent(c.feature) != FALSE, c.want) << c.feature;
    bool has3dNow = false;
    // If leaf 0x80000001 is not available, 3DNow counts as absent. Otherwise it is edx bit 31.
    if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) has3dNow = (edx >> 31) != 0;
    EXPECT_EQ(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE) != FALSE, has3dNow);
#endif
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_FLOATING_POINT_PRECISION_ERRATA));
    EXPECT_FALSE(IsProcessorFeaturePresent(64));
    // The feature mask is 64 bits wide, so 64 and above are never present.
    EXPECT_FALSE(IsProcessorFeaturePresent(0xFFFFFFFFu));
}

TEST_F(ProcessorTest, OverrideReplacesAndRestores)
{
    const StandInProcessor real = StandInRealProcessor();
    // Level 4 also makes dwProcessorType 486. The mask holds the MMX bit only.
    const StandInProcessor old486{PROCESSOR_ARCHITECTURE_INTEL, 4, uint64_t(1) << PF_MMX_INSTRUCTIONS_AVAILABLE};
    StandInOverrideProcessor(&old486);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorLevel, 4);
    EXPECT_EQ(info.dwProcessorType, 486u);
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));

    const StandInProcessor amd64{PROCESSOR_ARCHITECTURE_AMD64, 6,
                                 uint64_t(1) << PF_3DNOW_INSTRUCTIONS_AVAILABLE | uint64_t(1) << 63};
    StandInOverrideProcessor(&amd64);
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_TRUE(IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE));
    EXPECT_TRUE(IsProcessorFeaturePresent(63));
    EXPECT_FALSE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));

    StandInOverrideProcessor(nullptr);
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, real.architecture);
    EXPECT_EQ(info.wProcessorLevel, real.level);
    // After restoring, each of the 64 features follows the real mask bit for bit.
    for (DWORD feature = 0; feature < 64; ++feature)
        EXPECT_EQ(IsProcessorFeaturePresent(feature) != FALSE, ((real.featureMask >> feature) & 1) != 0) << feature;
}

}  // namespace
