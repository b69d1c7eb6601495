/*
 * Collects uses of state values the software pipeline cannot honour. Each (state, value) pair is
 * recorded once in a list the caller can read back and clear, and printed to standard error once
 * per process; one mutex guards both lists.
 */
#include "platform/d3d9/pipeline/unsupported_states.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace d3d9standin {
namespace {

struct StateList {
    std::mutex mutex;
    std::vector<UnsupportedStateUse> uses;     // since the last clear
    std::vector<UnsupportedStateUse> printed;  // since the start of the process
};

StateList& TheList()
{
    // Allocated on the heap and never deleted, so calls made while static objects are being
    // destroyed still find it.
    static StateList* list = new StateList();
    return *list;
}

bool Contains(const std::vector<UnsupportedStateUse>& uses, UnsupportedState state, uint32_t value)
{
    return std::any_of(uses.begin(), uses.end(),
                       [&](const UnsupportedStateUse& use) { return use.state == state && use.value == value; });
}

}  // namespace

const char* UnsupportedStateName(UnsupportedState state)
{
    switch (state) {
    case UnsupportedState::TextureOp: return "texture stage operation";
    case UnsupportedState::TextureArg: return "texture stage argument";
    case UnsupportedState::BlendOp: return "blend operation";
    case UnsupportedState::BlendFactor: return "blend factor";
    }
    return "state";
}

void RecordUnsupportedState(UnsupportedState state, uint32_t value)
{
    StateList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    // Duplicates are dropped, so the list holds each pair once.
    if (!Contains(list.uses, state, value)) list.uses.push_back({state, value});
    // printed is never cleared, so a pair seen again after a clear is recorded again but not
    // printed twice.
    if (Contains(list.printed, state, value)) return;
    list.printed.push_back({state, value});
    std::fprintf(stderr, "d3d9 stand-in: %s %u is not supported by the software pipeline\n",
                 UnsupportedStateName(state), unsigned(value));
}

std::vector<UnsupportedStateUse> UnsupportedStateUses()
{
    StateList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    // Returns a copy taken under the lock.
    return list.uses;
}

void ClearUnsupportedStateUses()
{
    StateList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.uses.clear();
}

}  // namespace d3d9standin
