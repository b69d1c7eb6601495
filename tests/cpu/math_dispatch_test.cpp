/*
 * Checks how the math dispatch table picks a processor path from the reported processor features,
 * the CPUID leaves and two registry switches. Each case sets up the fake processor through
 * ProcessorTest. SetUpMathDispatch then chooses and records the path, which CurrentProcessorPath
 * reports afterwards. Table entries are compared with PlainMathImplementations: in the cases
 * checked, only the SSE2 path replaces the half/float array conversions, and Vec3Normalize stays
 * plain. Before set-up the entries are stubs that run set-up on their first call and then forward,
 * so calling any entry is enough to fix the path.
 */
#include "fake_processor.h"

namespace {

// The two bools become bits of the feature mask given to SetProcessor. extendedEdx is the EDX of
// the extended CPUID feature leaf, where the 3DNow! bit lives.
struct DispatchCase {
    const char* name;
    int disablePsgp;        // -1 absent
    int disableTexLibPsgp;  // -1 absent
    bool pf3DNow;           // IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE)
    bool pfXmmi;            // IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE)
    uint32_t leaf1Edx;
    uint32_t extendedEdx;
    ProcessorPath want;
};

constexpr uint32_t kAll = kCpuidMmx | kCpuidSse | kCpuidSse2;

class DispatchTest : public ProcessorTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, ChoosesThePathFromSwitchesAndProcessor)
{
    const DispatchCase& c = GetParam();
    uint64_t features = 0;
    // Each PF_ constant is used as a bit position in the 64-bit mask, so shifting 1 by it sets
    // exactly that feature.
    if (c.pf3DNow) features |= uint64_t(1) << PF_3DNOW_INSTRUCTIONS_AVAILABLE;
    if (c.pfXmmi) features |= uint64_t(1) << PF_XMMI_INSTRUCTIONS_AVAILABLE;
    SetProcessor(PROCESSOR_ARCHITECTURE_INTEL, 6, features);
    SetCpuid(c.leaf1Edx, c.extendedEdx);
    if (c.disablePsgp >= 0) SetSwitch("DisablePSGP", DWORD(c.disablePsgp));
    if (c.disableTexLibPsgp >= 0) SetSwitch("DisableTexLibPSGP", DWORD(c.disableTexLibPsgp));

    // This relies on the fixture leaving the dispatch state at NotSetUp at the start of every
    // test.
    EXPECT_EQ(CurrentProcessorPath(), ProcessorPath::NotSetUp);
    EXPECT_EQ(SetUpMathDispatch(), c.want);
    EXPECT_EQ(CurrentProcessorPath(), c.want);

    const MathDispatchTable& plain = PlainMathImplementations();
    const MathDispatchTable& table = MathDispatch();
    // Only the Sse2 path is expected to swap the two array conversions. On ThreeDNow, Sse and
    // Plain they must still be the plain ones.
    const bool sse2HalfToFloat = c.want == ProcessorPath::Sse2;
    EXPECT_EQ(table.Float16To32Array == plain.Float16To32Array, !sse2HalfToFloat);
    EXPECT_EQ(table.Float32To16Array == plain.Float32To16Array, !sse2HalfToFloat);
    EXPECT_EQ(table.Vec3Normalize, plain.Vec3Normalize);
}

// ThreeDNow wins when the feature is reported, even if CPUID's extended leaf lacks the bit
// ("ThreeDNowReportedButNotByCpuid"). DisablePSGP 2 skips ThreeDNow and takes the best of Sse2 and
// Sse, and an unlisted value such as 7 behaves like an absent switch. DisableTexLibPSGP, when
// present, replaces DisablePSGP: 1 with 2 gives Sse2 despite 3DNow!.
const DispatchCase kDispatchCases[] = {
    {"Best3DNow", -1, -1, true, true, kAll, kCpuid3DNow, ProcessorPath::ThreeDNow},
    {"ThreeDNowReportedButNotByCpuid", -1, -1, true, true, kAll, 0, ProcessorPath::ThreeDNow},
    {"Sse2", -1, -1, false, true, kAll, 0, ProcessorPath::Sse2},
    {"SseOnly", -1, -1, false, true, kCpuidMmx | kCpuidSse, 0, ProcessorPath::Sse},
    {"NothingFound", -1, -1, false, false, kCpuidMmx, 0, ProcessorPath::Plain},
    {"DisablePsgp1PlainEvenWithSse2", 1, -1, false, true, kAll, 0, ProcessorPath::Plain},
    {"DisablePsgp2SkipsThreeDNow", 2, -1, true, true, kAll, kCpuid3DNow, ProcessorPath::Sse2},
    {"DisablePsgp2FallsToSse", 2, -1, true, true, kCpuidMmx | kCpuidSse, kCpuid3DNow, ProcessorPath::Sse},
    {"OtherValuesMeanBest", 7, -1, false, true, kAll, 0, ProcessorPath::Sse2},
    {"TexLibSwitchTakesThePlace", 1, 0, false, true, kAll, 0, ProcessorPath::Sse2},
    {"TexLibSwitchAlone", -1, 1, false, true, kAll, 0, ProcessorPath::Plain},
    {"TexLibSwitch2", 1, 2, true, true, kAll, kCpuid3DNow, ProcessorPath::Sse2},
};
INSTANTIATE_TEST_SUITE_P(Cases, DispatchTest, ::testing::ValuesIn(kDispatchCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ProcessorTest, FirstCallThroughAStubSetsUpOnce)
{
    SetCpuid(kAll);
    SetProcessor(PROCESSOR_ARCHITECTURE_INTEL, 6, uint64_t(1) << PF_XMMI_INSTRUCTIONS_AVAILABLE);
    // Before set-up, the entry differs from the plain function because it is the set-up stub.
    EXPECT_NE(MathDispatch().Float32To16Array, PlainMathImplementations().Float32To16Array) << "a stub at first";

    const float in[2] = {1.0f, -2.0f};
    uint16_t out[2] = {};
    // This first call runs set-up (Sse2, given XMMI and kAll) and then converts. Each output must
    // be the half-precision bit pattern of its input.
    MathDispatch().Float32To16Array(out, in, 2);
    EXPECT_EQ(out[0], 0x3C00);
    EXPECT_EQ(out[1], 0xC000);
    EXPECT_EQ(CurrentProcessorPath(), ProcessorPath::Sse2);
    EXPECT_EQ(MathDispatch().Vec3Normalize, PlainMathImplementations().Vec3Normalize);

    // The choice is already recorded, so a repeated SetUpMathDispatch returns the cached Sse2
    // instead of reading the new switch.
    SetSwitch("DisablePSGP", 1);  // too late: the choice is made once
    EXPECT_EQ(SetUpMathDispatch(), ProcessorPath::Sse2);
}

TEST_F(ProcessorTest, EveryStubForwards)
{
    // With no CPUID bits and no reported features, set-up picks Plain. Each reset below makes the
    // next call hit a fresh stub, so three different entries are each shown to set up and forward.
    SetCpuid(0);
    const Vector2 v2{3.0f, 4.0f};
    Vector2 o2{};
    MathDispatch().Vec2Normalize(&o2, &v2);
    EXPECT_FLOAT_EQ(o2.x, 0.6f);
    ResetProcessorStateForTesting();
    const Vector4 v4{0.0f, 0.0f, 0.0f, 2.0f};
    Vector4 o4{};
    MathDispatch().Vec4Normalize(&o4, &v4);
    EXPECT_EQ(o4.w, 1.0f);
    ResetProcessorStateForTesting();
    const uint16_t h = 0x3C00;
    float f = 0.0f;
    MathDispatch().Float16To32Array(&f, &h, 1);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(CurrentProcessorPath(), ProcessorPath::Plain);
}

struct NormalizeCase {
    Vector3 in;
    Vector3 want;
};

// Zero and vanishingly small inputs give a zero vector instead of a division by a zero length.
// `out` starts at 9s so that any component left unwritten fails the check.
TEST(Vec3Normalize, PlainResults)
{
    const NormalizeCase cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1e-20f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // squared length below the smallest normal
        {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    };
    for (const NormalizeCase& c : cases) {
        Vector3 out{9, 9, 9};
        PlainMathImplementations().Vec3Normalize(&out, &c.in);
        EXPECT_FLOAT_EQ(out.x, c.want.x) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_FLOAT_EQ(out.y, c.want.y);
        EXPECT_FLOAT_EQ(out.z, c.want.z);
    }
    // Within 1.1920929e-7 of unit length the vector is returned bit for bit.
    const Vector3 nearlyUnit{0.6f, 0.8f, 0.0f};
    Vector3 out{};
    PlainMathImplementations().Vec3Normalize(&out, &nearlyUnit);
    EXPECT_EQ(out.x, nearlyUnit.x);
    EXPECT_EQ(out.y, nearlyUnit.y);
    // In place.
    Vector3 inPlace{0.0f, 0.0f, 5.0f};
    PlainMathImplementations().Vec3Normalize(&inPlace, &inPlace);
    EXPECT_EQ(inPlace.z, 1.0f);
}

}  // namespace
