// Processor queries: GetSystemInfo and IsProcessorFeaturePresent answer from
// cpuid, as a 32-bit process on Windows would see them, unless a test has set
// an override through StandInOverrideProcessor.
#include <win32_standin.h>

#include <mutex>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "call_faults.h"

namespace {

struct CpuidFacts {
    unsigned family = 0;  // with the extended family added when the base family is 15
    unsigned model = 0;   // with the extended model added for families 6 and 15
    unsigned stepping = 0;
    uint64_t featureMask = 0;
};

CpuidFacts ReadCpuid()
{
    CpuidFacts facts;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const unsigned baseFamily = (eax >> 8) & 0xF;
        const unsigned baseModel = (eax >> 4) & 0xF;
        facts.family = baseFamily == 15 ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
        facts.model = (baseFamily == 6 || baseFamily == 15) ? baseModel + (((eax >> 16) & 0xF) << 4) : baseModel;
        facts.stepping = eax & 0xF;
        if (edx & (1u << 23)) facts.featureMask |= uint64_t(1) << PF_MMX_INSTRUCTIONS_AVAILABLE;
        if (edx & (1u << 25)) facts.featureMask |= uint64_t(1) << PF_XMMI_INSTRUCTIONS_AVAILABLE;
        if (edx & (1u << 26)) facts.featureMask |= uint64_t(1) << PF_XMMI64_INSTRUCTIONS_AVAILABLE;
    }
    // __get_cpuid checks that the extended leaf exists before asking for it.
    if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) {
        if (edx & (1u << 31)) facts.featureMask |= uint64_t(1) << PF_3DNOW_INSTRUCTIONS_AVAILABLE;
    }
#endif
    return facts;
}

const CpuidFacts& Cpuid()
{
    static const CpuidFacts facts = ReadCpuid();
    return facts;
}

struct ProcessorOverride {
    std::mutex lock;
    bool active = false;
    StandInProcessor value{};
};

ProcessorOverride& Override()
{
    static ProcessorOverride* state = new ProcessorOverride;  // outlives every static destructor that may still call in
    return *state;
}

StandInProcessor CurrentProcessor()
{
    ProcessorOverride& state = Override();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.active ? state.value : StandInRealProcessor();
}

}  // namespace

StandInProcessor StandInRealProcessor()
{
    // The product is a 32-bit module, and a 32-bit process sees an Intel
    // architecture even on 64-bit Windows.
    const CpuidFacts& facts = Cpuid();
    return StandInProcessor{PROCESSOR_ARCHITECTURE_INTEL, static_cast<WORD>(facts.family), facts.featureMask};
}

void StandInOverrideProcessor(const StandInProcessor* processor)
{
    ProcessorOverride& state = Override();
    std::lock_guard<std::mutex> guard(state.lock);
    state.active = processor != nullptr;
    if (processor) state.value = *processor;
}

extern "C" {

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    NoteCall("GetSystemInfo");
    if (!lpSystemInfo) return;
    const StandInProcessor processor = CurrentProcessor();
    const CpuidFacts& facts = Cpuid();
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) online = 1;
    const unsigned maskBits = sizeof(ULONG_PTR) * 8;
    if (static_cast<unsigned long>(online) > maskBits) online = static_cast<long>(maskBits);

    SYSTEM_INFO info{};
    info.wProcessorArchitecture = processor.architecture;
    info.wReserved = 0;
    info.dwPageSize = 4096;
    // The user address range of a 32-bit Windows process.
    info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00010000u));
    info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFEFFFFu));
    info.dwActiveProcessorMask = static_cast<unsigned long>(online) == maskBits
                                     ? ~ULONG_PTR(0)
                                     : (ULONG_PTR(1) << static_cast<unsigned>(online)) - 1;
    info.dwNumberOfProcessors = static_cast<DWORD>(online);
    // PROCESSOR_INTEL_386 / 486 / PENTIUM, by family.
    info.dwProcessorType = processor.level <= 3 ? 386u : processor.level == 4 ? 486u : 586u;
    info.dwAllocationGranularity = 65536;
    info.wProcessorLevel = processor.level;
    info.wProcessorRevision = static_cast<WORD>(((facts.model & 0xFF) << 8) | (facts.stepping & 0xFF));
    *lpSystemInfo = info;
}

BOOL WINAPI IsProcessorFeaturePresent(DWORD ProcessorFeature)
{
    NoteCall("IsProcessorFeaturePresent");
    if (ProcessorFeature >= 64) return FALSE;
    const StandInProcessor processor = CurrentProcessor();
    return (processor.featureMask >> ProcessorFeature) & 1 ? TRUE : FALSE;
}

}  // extern "C"
