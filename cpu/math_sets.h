// Processor-specific implementation sets of the math slots (internal to cpu/).
#pragma once

#include "cpu/math_dispatch.h"

// Installs the set's replacements into `table`; slots a set does not replace
// keep what they hold (the plain implementation after set-up).
void InstallSse2Math(MathDispatchTable& table);
void InstallSseMath(MathDispatchTable& table);
void Install3DNowMath(MathDispatchTable& table);
