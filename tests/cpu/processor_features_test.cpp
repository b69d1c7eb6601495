/*
 * Tests the registry switch reader and the processor-feature queries. ReadDirect3DSwitch accepts
 * only a DWORD under the Direct3D key. IsMmxEnabled combines the architecture, the processor
 * level, the CPUID MMX bit and the DisableMMX switch, and it caches what the processor reported.
 * DetectSse, DetectSse2 and Detect3DNow read CPUID leaves and count a faulting CPUID or a missing
 * leaf as no feature. Every test writes the fake processor and registry through ProcessorTest
 * helpers before making the call it checks.
 */
#include "fake_processor.h"

namespace {

using ReadSwitchTest = ProcessorTest;

TEST_F(ReadSwitchTest, ReadsOnlyFourByteDwords)
{
    uint32_t value = 77;
    EXPECT_FALSE(ReadDirect3DSwitch("DisableMMX", &value)) << "absent value";
    EXPECT_EQ(value, 77u) << "destination untouched when absent";

    SetSwitch("DisableMMX", 5);
    EXPECT_TRUE(ReadDirect3DSwitch("DisableMMX", &value));
    EXPECT_EQ(value, 5u);

    StandInRegSetString(HKEY_LOCAL_MACHINE, kDirect3DKey, "DisablePSGP", "1");
    value = 77;
    EXPECT_FALSE(ReadDirect3DSwitch("DisablePSGP", &value)) << "a REG_SZ value is not a switch";
    EXPECT_EQ(value, 77u);

    // The DWORD is written under another key and removed from the Direct3D key. The false result
    // therefore shows that the other key is never consulted.
    StandInRegSetDword(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Other", "DisableMMX", 1);
    StandInRegDeleteValue(HKEY_LOCAL_MACHINE, kDirect3DKey, "DisableMMX");
    EXPECT_FALSE(ReadDirect3DSwitch("DisableMMX", &value)) << "only the Direct3D key counts";
}

// `want` is an int because IsMmxEnabled answers 1 or 0.
struct MmxCase {
    const char* name;
    WORD architecture;
    WORD level;
    uint32_t leaf1Edx;
    bool cpuidFaults;
    int disableMmx;  // -1 absent, -2 stored as a string "1", else the DWORD
    int want;
};

class MmxTest : public ProcessorTest, public ::testing::WithParamInterface<MmxCase> {};

TEST_P(MmxTest, DecidesFromArchitectureLevelCpuidAndSwitch)
{
    const MmxCase& c = GetParam();
    SetProcessor(c.architecture, c.level, 0);
    SetCpuid(c.leaf1Edx);
    // Faults() returns a reference, so assigning to it makes every later fake CPUID instruction
    // fault.
    FakeCpuid::Faults() = c.cpuidFaults;
    if (c.disableMmx >= 0) SetSwitch("DisableMMX", DWORD(c.disableMmx));
    if (c.disableMmx == -2) StandInRegSetString(HKEY_LOCAL_MACHINE, kDirect3DKey, "DisableMMX", "1");
    EXPECT_EQ(IsMmxEnabled(), c.want);
}

// Levels 5 and 6 with the MMX bit enable MMX. Level 4 gives 0 even with the bit set, and so does a
// non-Intel architecture. A string DisableMMX is ignored, while a DWORD of 0 leaves MMX on.
const MmxCase kMmxCases[] = {
    {"Pentium", PROCESSOR_ARCHITECTURE_INTEL, 5, kCpuidMmx, false, -1, 1},
    {"Family6", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidMmx | kCpuidSse2, false, -1, 1},
    {"NoMmxBit", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidSse, false, -1, 0},
    {"Level4IgnoresCpuid", PROCESSOR_ARCHITECTURE_INTEL, 4, kCpuidMmx, false, -1, 0},
    {"OtherArchitecture", PROCESSOR_ARCHITECTURE_AMD64, 6, kCpuidMmx, false, -1, 0},
    {"CpuidFaults", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidMmx, true, -1, 0},
    {"DisableMmxSet", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidMmx, false, 1, 0},
    {"DisableMmxZero", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidMmx, false, 0, 1},
    {"DisableMmxAsStringIgnored", PROCESSOR_ARCHITECTURE_INTEL, 6, kCpuidMmx, false, -2, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, MmxTest, ::testing::ValuesIn(kMmxCases),
                         [](const ::testing::TestParamInfo<MmxCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessorTest, MmxAnswerIsCachedButALaterSwitchStillWins)
{
    SetCpuid(kCpuidMmx);
    EXPECT_EQ(IsMmxEnabled(), 1);
    // Clearing every CPUID bit after the first call changes nothing, because the cached answer is
    // returned.
    SetCpuid(0);  // the processor is asked once only
    EXPECT_EQ(IsMmxEnabled(), 1);
    SetSwitch("DisableMMX", 1);
    EXPECT_EQ(IsMmxEnabled(), 0);
    // Deleting the switch does not bring back 1: once DisableMMX has turned MMX off, the cached
    // state stays 0.
    StandInRegDeleteValue(HKEY_LOCAL_MACHINE, kDirect3DKey, "DisableMMX");
    EXPECT_EQ(IsMmxEnabled(), 0) << "the switch leaves the state at 0";
}

TEST_F(ProcessorTest, FeatureDetection)
{
    SetCpuid(kCpuidMmx | kCpuidSse | kCpuidSse2, kCpuid3DNow);
    EXPECT_TRUE(DetectSse());
    EXPECT_TRUE(DetectSse2());
    EXPECT_TRUE(Detect3DNow());

    SetCpuid(kCpuidSse, kCpuid3DNow);
    EXPECT_TRUE(DetectSse());
    EXPECT_FALSE(DetectSse2());
    EXPECT_FALSE(Detect3DNow()) << "3DNow! needs the MMX bit too";

    // Leaf 0's EAX gives the highest standard leaf. With 0 there, leaf 1 and its feature bits are
    // not read.
    FakeCpuid::Leaves()[0] = CpuidResult{0, 0, 0, 0};
    EXPECT_FALSE(DetectSse()) << "highest leaf 0 means no features";

    FakeCpuid::Faults() = true;
    EXPECT_FALSE(DetectSse2()) << "a faulting CPUID means no features";
}

TEST_F(ProcessorTest, ThreeDNowNeedsExtendedLeavesAbove0x80000000)
{
    SetCpuid(kCpuidMmx, kCpuid3DNow);
    // Leaf 0x80000000's EAX is the highest extended leaf. When it equals 0x80000000, leaf
    // 0x80000001 and its 3DNow! bit are out of range, so detection fails even though the bit is
    // set.
    FakeCpuid::Leaves()[0x80000000u] = CpuidResult{0x80000000u, 0, 0, 0};
    EXPECT_FALSE(Detect3DNow());
}

}  // namespace
