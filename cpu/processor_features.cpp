/*
 * Answers processor-feature and registry-switch questions for the cpu/ choosers. Every CPUID query
 * goes through g_cpuid, which tests can replace, and Cpuid zeroes the result first so that a
 * failing replacement leaves no stale registers. Registry switches are read from one key on every
 * call. Only the MMX processor answer is cached, in g_mmxState.
 */
#include "cpu/processor_features.h"

#include <windows.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

constexpr const char* kDirect3DKey = "Software\\Microsoft\\Direct3D";

bool RealCpuid(uint32_t leaf, CpuidResult& result)
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid checks the highest supported leaf of the range first.
    if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx)) return false;
    result = CpuidResult{eax, ebx, ecx, edx};
    return true;
#else
    (void)leaf;
    (void)result;
    return false;
#endif
}

CpuidFunction g_cpuid = RealCpuid;

// -1 until the processor has been asked, then 0 or 1.
int g_mmxState = -1;

bool Cpuid(uint32_t leaf, CpuidResult& result)
{
    result = CpuidResult{0, 0, 0, 0};
    return g_cpuid(leaf, result);
}

// EDX of leaf 1, or 0 when leaf 0 reports no further leaves or CPUID fails.
uint32_t Leaf1Edx()
{
    CpuidResult result;
    // Leaf 0's EAX is the highest standard leaf, so 0 means leaf 1 cannot be asked.
    if (!Cpuid(0, result) || result.Eax == 0) return 0;
    if (!Cpuid(1, result)) return 0;
    return result.Edx;
}

}  // namespace

void SetCpuidFunction(CpuidFunction function)
{
    g_cpuid = function != nullptr ? function : RealCpuid;
}

bool ReadDirect3DSwitch(const char* valueName, uint32_t* destination)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDirect3DKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // `destination` is written only on full success, so a default the caller set beforehand
    // survives a missing value or one of the wrong type or size.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return false;
    *destination = value;
    return true;
}

uint32_t ReadPsgpRestriction()
{
    // "DisableTexLibPSGP", when present, takes the place of "DisablePSGP".
    uint32_t restriction = 0;
    // Both reads target the same variable, and a failed read leaves it alone, so the later value
    // wins when present. For example, DisablePSGP=1 with DisableTexLibPSGP=0 gives 0.
    ReadDirect3DSwitch("DisablePSGP", &restriction);
    ReadDirect3DSwitch("DisableTexLibPSGP", &restriction);
    return restriction;
}

int IsMmxEnabled()
{
    uint32_t disable = 0;
    // The switch is checked before the cache, so it takes effect on the next call even after a
    // positive answer. It also stores 0 in the cache, so clearing the switch later still gives 0
    // until ResetMmxStateForTesting.
    if (ReadDirect3DSwitch("DisableMMX", &disable) && disable != 0) {
        g_mmxState = 0;
        return 0;
    }
    if (g_mmxState == -1) {
        g_mmxState = 0;
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        // Family 4 processors and below never run the MMX routines, whatever CPUID says.
        if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL && info.wProcessorLevel > 4 &&
            (Leaf1Edx() & (1u << 23)) != 0) {
            g_mmxState = 1;
        }
    }
    return g_mmxState;
}

bool DetectSse()
{
    return (Leaf1Edx() & (1u << 25)) != 0;
}

bool DetectSse2()
{
    return (Leaf1Edx() & (1u << 26)) != 0;
}

bool Detect3DNow()
{
    if ((Leaf1Edx() & (1u << 23)) == 0) return false;
    CpuidResult result;
    // Leaf 0x80000000 returns the highest extended leaf in EAX; it must exceed 0x80000000 before
    // leaf 0x80000001 may be asked, whose EDX bit 31 reports 3DNow!.
    if (!Cpuid(0x80000000u, result) || result.Eax <= 0x80000000u) return false;
    if (!Cpuid(0x80000001u, result)) return false;
    return (result.Edx & (1u << 31)) != 0;
}

void ResetMmxStateForTesting()
{
    g_mmxState = -1;
}
