/*
 * Keeps the process-wide table of math slots and the state that records which implementation set
 * filled it. The table starts as forwarding stubs, so the first call through any slot runs
 * SetUpMathDispatch. That copies in the plain set and then lets at most one processor set replace
 * some slots, picked from the registry restriction and the processor features. The stub then calls
 * the slot again, which now holds a real implementation, and later calls skip set-up entirely.
 */
#include "cpu/math_dispatch.h"

#include <windows.h>

#include <type_traits>
#include <utility>

#include "cpu/math_sets.h"
#include "cpu/processor_features.h"

namespace {

// A slot's forwarding stub: set the table up, then call what the slot holds now.
template <typename Function, Function MathDispatchTable::*Slot>
struct ForwardingStub;

// This specialisation splits the slot's pointer type into its result and parameters, so Call has
// exactly the slot's signature and can be stored in that slot.
template <typename Result, typename... Args, Result (*MathDispatchTable::*Slot)(Args...)>
struct ForwardingStub<Result (*)(Args...), Slot> {
    static Result Call(Args... args)
    {
        SetUpMathDispatch();
        // The slot is read after set-up, so this calls the installed implementation, not this stub
        // again.
        return (MathDispatch().*Slot)(args...);
    }
};

template <auto Slot>
constexpr auto StubFor()
{
    using Function = std::remove_reference_t<decltype(std::declval<MathDispatchTable&>().*Slot)>;
    return &ForwardingStub<Function, Slot>::Call;
}

// Aggregate initialisation is positional, so these must stay in MathDispatchTable's declaration
// order.
constexpr MathDispatchTable kStubs = {
    StubFor<&MathDispatchTable::Float32To16Array>(), StubFor<&MathDispatchTable::Float16To32Array>(),
    StubFor<&MathDispatchTable::Vec2Normalize>(),    StubFor<&MathDispatchTable::Vec3Normalize>(),
    StubFor<&MathDispatchTable::Vec4Normalize>(),
};

// The process-wide dispatch choice; the library is asked to keep exactly this.
MathDispatchTable g_table = kStubs;
ProcessorPath g_state = ProcessorPath::NotSetUp;

}  // namespace

MathDispatchTable& MathDispatch()
{
    return g_table;
}

ProcessorPath CurrentProcessorPath()
{
    return g_state;
}

ProcessorPath SetUpMathDispatch()
{
    if (g_state != ProcessorPath::NotSetUp) return g_state;
    g_state = ProcessorPath::Plain;
    g_table = PlainMathImplementations();

    const uint32_t restriction = ReadPsgpRestriction();
    if (restriction == 1) return g_state;  // plain implementations only

    // 3DNow! is tested before SSE2, so a processor reporting both takes that branch unless the
    // restriction is 2. The OS flag alone picks the branch: the state becomes ThreeDNow even when
    // Detect3DNow fails and the plain table stays.
    if (restriction != 2 && IsProcessorFeaturePresent(PF_3DNOW_INSTRUCTIONS_AVAILABLE)) {
        if (Detect3DNow()) Install3DNowMath(g_table);
        g_state = ProcessorPath::ThreeDNow;
    } else if (DetectSse2()) {
        InstallSse2Math(g_table);
        g_state = ProcessorPath::Sse2;
    } else if (IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE)) {
        InstallSseMath(g_table);
        g_state = ProcessorPath::Sse;
    }
    return g_state;
}

void ResetMathDispatchForTesting()
{
    g_table = kStubs;
    g_state = ProcessorPath::NotSetUp;
}
