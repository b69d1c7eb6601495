// Processor features and the registry switches that restrict their use.
// Decided once per process, lazily, at first use.
#pragma once

#include <cstdint>

// The four registers one CPUID leaf returns.
struct CpuidResult {
    uint32_t Eax;
    uint32_t Ebx;
    uint32_t Ecx;
    uint32_t Edx;
};

// Runs CPUID for `leaf`; false when the instruction faults or does not exist
// (counts as "no features").
using CpuidFunction = bool (*)(uint32_t leaf, CpuidResult& result);

// Replaces the CPUID instruction, for tests; null restores the real one.
void SetCpuidFunction(CpuidFunction function);

// Reads `valueName` under HKEY_LOCAL_MACHINE\Software\Microsoft\Direct3D into
// `destination`; true only when the key opened and the value is a 4-byte
// REG_DWORD. The key is closed again in every case; `destination` is left
// alone on failure.
bool ReadDirect3DSwitch(const char* valueName, uint32_t* destination);

// The processor-specific-routine restriction: "DisableTexLibPSGP" when
// present, else "DisablePSGP", else 0. 1 means plain routines only, 2 no
// 3DNow!; other values restrict nothing. Read afresh on every call.
uint32_t ReadPsgpRestriction();

// 1 when the MMX routines may run, else 0. "DisableMMX" is consulted on every
// call; the processor answer is cached after the first.
int IsMmxEnabled();

// SSE and SSE2 as CPUID leaf 1 reports them (false when leaf 0 reports no leaves).
bool DetectSse();
bool DetectSse2();
// MMX and 3DNow! both reported, the latter through the extended leaf 0x80000001.
bool Detect3DNow();

// Forgets the cached MMX answer, so that a test can ask again under other
// processor or registry answers. (The choices made from these answers, the
// math dispatch, the box filter and the loop path, have resets of their own.)
void ResetMmxStateForTesting();
