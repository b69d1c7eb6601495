// Which loops the pixel library runs: its vector (SSE2) loops or their plain
// twins, which give the same bytes. Chosen once per process, at first use.
#pragma once

#include <cstdint>

enum class LoopPath : uint32_t {
    Plain = 0,
    Vector = 1,
};

// Whether this build has vector loops at all: a 32-bit x86 build without SSE2
// at compile time has the plain loops only.
#if defined(__SSE2__)
constexpr bool kVectorLoopsBuilt = true;
#else
constexpr bool kVectorLoopsBuilt = false;
#endif

// The path in use: Vector when the vector loops are built, CPUID reports SSE2
// and the processor-specific-routine restriction is not 1 (ReadPsgpRestriction);
// else Plain. The first call chooses; later calls only return the choice.
LoopPath ChosenLoopPath();

// Test support: makes `path` the choice (Vector falls back to Plain where the
// vector loops are not built) and returns the path now in use.
LoopPath ForceLoopPathForTesting(LoopPath path);

// Test support: forgets the choice, so that the next ChosenLoopPath makes it
// again from the processor and the registry.
void ResetLoopPathForTesting();
