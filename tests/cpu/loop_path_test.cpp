// The pixel library's loop path: chosen once from CPUID's SSE2 bit and the
// processor-specific-routine switches, and forced either way by tests.
#include "fake_processor.h"

namespace {

// One row of the table: a switch value of -1 means that switch is never written. On a build
// without vector loops, every row expects Plain instead of `want` (see the check below).
struct LoopCase {
    const char* name;
    int disablePsgp;        // -1 absent
    int disableTexLibPsgp;  // -1 absent
    uint32_t leaf1Edx;
    LoopPath want;  // on a build with vector loops
};

// All three leaf-1 bits are set, so rows built on kAll differ only in their switches.
constexpr uint32_t kAll = kCpuidMmx | kCpuidSse | kCpuidSse2;

class LoopPathTest : public ProcessorTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopPathTest, ChoosesFromSwitchesAndProcessor)
{
    const LoopCase& c = GetParam();
    SetCpuid(c.leaf1Edx);
    if (c.disablePsgp >= 0) SetSwitch("DisablePSGP", DWORD(c.disablePsgp));
    if (c.disableTexLibPsgp >= 0) SetSwitch("DisableTexLibPSGP", DWORD(c.disableTexLibPsgp));
    const LoopPath want = kVectorLoopsBuilt ? c.want : LoopPath::Plain;
    EXPECT_EQ(ChosenLoopPath(), want);
}

// DisablePSGP of 1 forces Plain, while 0 and 2 keep the vector path. When DisableTexLibPSGP is
// present it is read in place of DisablePSGP: the pair 1, 0 still gives Vector, and 1 alone in the
// texture-library switch gives Plain.
const LoopCase kLoopCases[] = {
    {"Sse2", -1, -1, kAll, LoopPath::Vector},
    {"SseOnly", -1, -1, kCpuidMmx | kCpuidSse, LoopPath::Plain},
    {"NoCpuidLeaves", -1, -1, 0, LoopPath::Plain},
    {"DisablePsgp1MeansPlain", 1, -1, kAll, LoopPath::Plain},
    {"DisablePsgp2KeepsSse2", 2, -1, kAll, LoopPath::Vector},
    {"DisablePsgp0", 0, -1, kAll, LoopPath::Vector},
    {"TexLibSwitchTakesThePlace", 1, 0, kAll, LoopPath::Vector},
    {"TexLibSwitchAlone", -1, 1, kAll, LoopPath::Plain},
};
INSTANTIATE_TEST_SUITE_P(Cases, LoopPathTest, ::testing::ValuesIn(kLoopCases),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

using LoopPathChoiceTest = ProcessorTest;

// The choice is cached at the first ChosenLoopPath call. After ResetLoopPathForTesting, the
// DisablePSGP of 1 written in between is read and gives Plain, even on a build with vector loops.
TEST_F(LoopPathChoiceTest, ChosenOnceUntilReset)
{
    SetCpuid(kAll);
    const LoopPath first = ChosenLoopPath();
    SetSwitch("DisablePSGP", 1);
    EXPECT_EQ(ChosenLoopPath(), first) << "the switch is read at the first use only";
    ResetLoopPathForTesting();
    EXPECT_EQ(ChosenLoopPath(), LoopPath::Plain);
}

TEST_F(LoopPathChoiceTest, TestsForceEitherPath)
{
    SetCpuid(kAll);
    SetSwitch("DisablePSGP", 1);
    // ForceLoopPathForTesting returns the path it actually set: Vector is honoured only where
    // vector loops are built. It also overrides the DisablePSGP switch already written.
    EXPECT_EQ(ForceLoopPathForTesting(LoopPath::Vector), kVectorLoopsBuilt ? LoopPath::Vector : LoopPath::Plain);
    EXPECT_EQ(ChosenLoopPath(), kVectorLoopsBuilt ? LoopPath::Vector : LoopPath::Plain) << "forced over the switch";
    EXPECT_EQ(ForceLoopPathForTesting(LoopPath::Plain), LoopPath::Plain);
    EXPECT_EQ(ChosenLoopPath(), LoopPath::Plain);
}

}  // namespace
