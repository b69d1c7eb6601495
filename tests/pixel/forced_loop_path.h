// Forces the pixel library's plain or vector loops for one scope, for the
// tests that compare the two; afterwards the processor's own choice is made
// afresh at the next use.
#pragma once

#include "cpu/loop_path.h"

class ForcedLoopPath {
public:
    // On a build without vector loops, forcing Vector gives Plain (see Path).
    explicit ForcedLoopPath(LoopPath path) : m_path(ForceLoopPathForTesting(path)) {}
    ~ForcedLoopPath() { ResetLoopPathForTesting(); }
    ForcedLoopPath(const ForcedLoopPath&) = delete;
    ForcedLoopPath& operator=(const ForcedLoopPath&) = delete;

    // The path in force.
    LoopPath Path() const { return m_path; }

private:
    LoopPath m_path;
};
