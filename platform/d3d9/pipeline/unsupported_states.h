// The states the pipeline draws with although it does not implement them:
// each distinct one is recorded in a process-wide list (read and cleared
// through <d3d9_standin.h>) and printed once per process to standard error.
#pragma once

#include <cstdint>
#include <vector>

namespace d3d9standin {

enum class UnsupportedState : uint8_t {
    TextureOp = 0,    // D3DTSS_COLOROP/ALPHAOP of stage 0: drawn as MODULATE
    TextureArg = 1,   // a stage 0 argument: read as the diffuse colour
    BlendOp = 2,      // D3DRS_BLENDOP: drawn as ADD
    BlendFactor = 3,  // D3DRS_SRCBLEND/DESTBLEND: drawn as ONE
};

struct UnsupportedStateUse {
    UnsupportedState state;
    uint32_t value;  // the raw state value
};

// "texture stage operation", "texture stage argument", "blend operation", "blend factor".
const char* UnsupportedStateName(UnsupportedState state);

// Adds (state, value) to the list unless it is there already. Thread-safe.
void RecordUnsupportedState(UnsupportedState state, uint32_t value);
// The list in the order of first use since the last clear.
std::vector<UnsupportedStateUse> UnsupportedStateUses();
void ClearUnsupportedStateUses();

}  // namespace d3d9standin
