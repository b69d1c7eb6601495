// A scripted processor for the cpu tests: CPUID leaves and the Win32
// stand-in's processor answers, and a clean registry, restored after each test.
#pragma once

#include <gtest/gtest.h>
#include <win32_standin.h>
#include <windows.h>

#include <map>

#include "cpu/box_filter_choice.h"
#include "cpu/loop_path.h"
#include "cpu/math_dispatch.h"
#include "cpu/processor_features.h"

// Forgets the cached MMX answer, the math dispatch choice, the box filter
// choice and the loop path, so that a test can make them again under other processor or
// registry answers.
inline void ResetProcessorStateForTesting()
{
    ResetMmxStateForTesting();
    ResetMathDispatchForTesting();
    ResetBoxFilter32ForTesting();
    ResetLoopPathForTesting();
}

struct FakeCpuid {
    static std::map<uint32_t, CpuidResult>& Leaves()
    {
        static std::map<uint32_t, CpuidResult> leaves;
        return leaves;
    }
    static bool& Faults()
    {
        static bool faults = false;
        return faults;
    }
    static bool Run(uint32_t leaf, CpuidResult& result)
    {
        if (Faults()) return false;
        const auto found = Leaves().find(leaf);
        if (found == Leaves().end()) return false;
        result = found->second;
        return true;
    }
};

// Leaf 1 EDX bits.
constexpr uint32_t kCpuidMmx = 1u << 23;
constexpr uint32_t kCpuidSse = 1u << 25;
constexpr uint32_t kCpuidSse2 = 1u << 26;
constexpr uint32_t kCpuid3DNow = 1u << 31;  // leaf 0x80000001 EDX

constexpr const char* kDirect3DKey = "Software\\Microsoft\\Direct3D";

class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StandInRegClear();
        FakeCpuid::Leaves().clear();
        FakeCpuid::Faults() = false;
        SetCpuidFunction(&FakeCpuid::Run);
        SetProcessor(PROCESSOR_ARCHITECTURE_INTEL, 6, 0);
        ResetProcessorStateForTesting();
    }
    void TearDown() override
    {
        SetCpuidFunction(nullptr);
        StandInOverrideProcessor(nullptr);
        StandInRegClear();
        ResetProcessorStateForTesting();
    }

    void SetProcessor(WORD architecture, WORD level, uint64_t featureMask)
    {
        m_processor = StandInProcessor{architecture, level, featureMask};
        StandInOverrideProcessor(&m_processor);
    }
    // CPUID with leaf 1 EDX `edx` and, when `extendedEdx` is nonzero, the
    // extended leaves reporting it.
    static void SetCpuid(uint32_t edx, uint32_t extendedEdx = 0)
    {
        FakeCpuid::Leaves()[0] = CpuidResult{1, 0, 0, 0};
        FakeCpuid::Leaves()[1] = CpuidResult{0x600, 0, 0, edx};
        if (extendedEdx != 0) {
            FakeCpuid::Leaves()[0x80000000u] = CpuidResult{0x80000001u, 0, 0, 0};
            FakeCpuid::Leaves()[0x80000001u] = CpuidResult{0, 0, 0, extendedEdx};
        }
    }
    static void SetSwitch(const char* name, DWORD value)
    {
        StandInRegSetDword(HKEY_LOCAL_MACHINE, kDirect3DKey, name, value);
    }

    StandInProcessor m_processor{};
};
