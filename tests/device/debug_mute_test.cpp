// The debug-runtime mute: values passed to every loaded runtime's
// "DebugSetMute", the previous value returned, and the registry switch that
// keeps the runtimes untouched.
#include "device_test_fixture.h"

#include "device/debug_mute.h"

namespace {

using DebugMuteTest = DeviceTest;

// Also used by the later test that writes a string value, there spelled out in full.
constexpr const char* kDirect3DKey = "Software\\Microsoft\\Direct3D";

// The previous value starts at 0 because the fixture resets the mute state. A repeated 1 is still
// passed on, so the runtime sees every call, not only the changes.
TEST_F(DebugMuteTest, PassesEachValueToTheRuntimeAndReturnsThePreviousOne)
{
    D3DStandInResetDebugSetMute();
    EXPECT_EQ(SetDebugMute(1), 0);
    EXPECT_EQ(SetDebugMute(1), 1);
    EXPECT_EQ(SetDebugMute(0), 1);
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().values, (std::vector<int>{1, 1, 0}));
}

// The "TexLibDoNotMute" DWORD under HKEY_LOCAL_MACHINE: the runtime is called
// unless it is present and nonzero; the value is kept either way.
struct SwitchCase {
    const char* name;
    bool present;
    DWORD value;
    bool runtimeCalled;
};

// Google Test uses this overload to print a parameter, so a failure shows only the case name
// instead of raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

// 0x80000000 shows that any nonzero DWORD, even one with only the top bit set, keeps the runtime
// from being called.
const SwitchCase kSwitchCases[] = {
    {"Absent", false, 0, true},
    {"Zero", true, 0, true},
    {"One", true, 1, false},
    {"AnyNonzero", true, 0x80000000u, false},
};

class DebugMuteSwitchTest : public DeviceTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DebugMuteSwitchTest, DecidesWhetherTheRuntimeIsCalled)
{
    const SwitchCase& c = GetParam();
    if (c.present) StandInRegSetDword(HKEY_LOCAL_MACHINE, kDirect3DKey, "TexLibDoNotMute", c.value);
    D3DStandInResetDebugSetMute();
    EXPECT_EQ(SetDebugMute(1), 0);
    EXPECT_EQ(SetDebugMute(0), 1) << "the value is kept whether or not the runtime hears it";
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().values, c.runtimeCalled ? (std::vector<int>{1, 0}) : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Switch, DebugMuteSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// A REG_SZ "1" is not read as the switch, so both calls still reach the runtime.
TEST_F(DebugMuteTest, DebugMuteSwitchOfAnotherTypeCountsAsZero)
{
    D3DStandInResetDebugSetMute();
    StandInRegSetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Direct3D", "TexLibDoNotMute", "1");
    SetDebugMute(1);
    SetDebugMute(0);
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().calls, 2);
}

// The switch is read at the first SetDebugMute and cached. ResetDebugMuteForTesting clears that
// cache, so the DWORD of 1 written earlier takes effect on the next call.
TEST_F(DebugMuteTest, SwitchIsReadOnceUntilReset)
{
    D3DStandInResetDebugSetMute();
    SetDebugMute(1);
    StandInRegSetDword(HKEY_LOCAL_MACHINE, kDirect3DKey, "TexLibDoNotMute", 1);
    SetDebugMute(0);
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().calls, 2) << "a switch set later is not seen";

    ResetDebugMuteForTesting();
    D3DStandInResetDebugSetMute();
    SetDebugMute(1);
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().calls, 0) << "after a reset the switch is read again";
}

// A loaded debug runtime gets the value as well as the retail one.
std::vector<int> g_debugRuntimeValues;

// Declared WINAPI to match the calling convention expected for the "DebugSetMute" export. It
// records each value and returns 0.
int WINAPI DebugRuntimeSetMute(int mute)
{
    g_debugRuntimeValues.push_back(mute);
    return 0;
}

// The list of exports ends with a null name and a null pointer.
const StandInExport kDebugRuntimeExports[] = {
    {"DebugSetMute", reinterpret_cast<void*>(&DebugRuntimeSetMute)},
    {nullptr, nullptr},
};

TEST_F(DebugMuteTest, DebugRuntimeIsCalledBesideTheRetailOne)
{
    g_debugRuntimeValues.clear();
    // Registering the module under this name lets the mute code find it as a loaded debug runtime
    // next to the retail one.
    ASSERT_NE(StandInRegisterModule("d3d9d.dll", kDebugRuntimeExports), nullptr);
    D3DStandInResetDebugSetMute();
    SetDebugMute(1);
    SetDebugMute(0);
    EXPECT_EQ(g_debugRuntimeValues, (std::vector<int>{1, 0}));
    EXPECT_EQ(D3DStandInDebugSetMuteRecord().values, (std::vector<int>{1, 0}));
    ResetDebugMuteForTesting();
    StandInUnregisterModule("d3d9d.dll");
}

}  // namespace
