#include "cpu/loop_path.h"

#include <atomic>

#include "cpu/processor_features.h"

namespace {

constexpr uint32_t kNotChosen = 0xFFFFFFFFu;

// Part of the texture library's processor choice. Atomic so that blocks
// encoded on several threads read it safely; two first uses that race both
// come to the same answer.
std::atomic<uint32_t> g_loopPath{kNotChosen};

LoopPath Choose()
{
    if (!kVectorLoopsBuilt) return LoopPath::Plain;
    if (ReadPsgpRestriction() == 1) return LoopPath::Plain;
    return DetectSse2() ? LoopPath::Vector : LoopPath::Plain;
}

}  // namespace

LoopPath ChosenLoopPath()
{
    const uint32_t chosen = g_loopPath.load(std::memory_order_relaxed);
    if (chosen != kNotChosen) return LoopPath(chosen);
    const LoopPath path = Choose();
    g_loopPath.store(uint32_t(path), std::memory_order_relaxed);
    return path;
}

LoopPath ForceLoopPathForTesting(LoopPath path)
{
    if (!kVectorLoopsBuilt) path = LoopPath::Plain;
    g_loopPath.store(uint32_t(path), std::memory_order_relaxed);
    return path;
}

void ResetLoopPathForTesting()
{
    g_loopPath.store(kNotChosen, std::memory_order_relaxed);
}
