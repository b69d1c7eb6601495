#include "call_faults.h"

#include <win32_standin.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Fault {
    std::string function;
    DWORD error;
    int times;  // -1: every call
    int skip;   // calls let through first
};

struct CallFaults {
    std::mutex lock;
    std::vector<Fault> faults;
    std::vector<StandInCall> calls;
    bool recording = false;
    // Set while a fault is pending or the log is on, so that the common case
    // (neither) costs one load per call.
    std::atomic<bool> active{false};

    // Must be called after every change to recording or faults while the lock is held, or Log's
    // fast path would skip calls it should see.
    void UpdateActive() { active.store(recording || !faults.empty(), std::memory_order_relaxed); }
};

CallFaults& TheFaults()
{
    static CallFaults* faults = new CallFaults;  // outlives static destructors that may still call
    return *faults;
}

// Takes the call through the pending faults; true when one fires.
bool Consume(CallFaults& the, const char* function, DWORD* error)
{
    for (size_t i = 0; i < the.faults.size(); ++i) {
        Fault& fault = the.faults[i];
        if (fault.function != function) continue;
        // Only the first pending fault for the function is looked at, and a call it skips returns
        // at once. A later fault for the same function waits until this one is gone.
        if (fault.skip > 0) {
            --fault.skip;
            return false;
        }
        *error = fault.error;
        // A fault with times -1 never reaches zero and so stays forever. Example: times 2 and skip
        // 1 for ReadFile lets call 1 through, fails calls 2 and 3 (times goes 2, 1, 0, then it is
        // erased), and lets call 4 through.
        if (fault.times > 0 && --fault.times == 0) {
            the.faults.erase(the.faults.begin() + static_cast<std::ptrdiff_t>(i));
            the.UpdateActive();
        }
        return true;
    }
    return false;
}

bool Log(const char* function, bool canFail, DWORD* error)
{
    CallFaults& the = TheFaults();
    if (!the.active.load(std::memory_order_relaxed)) return false;
    bool fails = false;
    DWORD code = 0;
    {
        std::lock_guard<std::mutex> guard(the.lock);
        // A call that cannot fail never consumes a fault, so a fault aimed at such a function
        // stays pending but the call is still logged.
        fails = canFail && Consume(the, function, &code);
        if (the.recording) the.calls.push_back(StandInCall{function, fails, code});
    }
    if (!fails) return false;
    SetLastError(code);
    if (error) *error = code;
    return true;
}

}  // namespace

bool CallFails(const char* function, DWORD* error)
{
    return Log(function, true, error);
}

void NoteCall(const char* function)
{
    Log(function, false, nullptr);
}

void StandInInjectFault(const char* function, DWORD error, int times, int skip)
{
    // A times of 0 adds nothing, any negative times becomes -1 (every call), and a negative skip
    // counts as 0.
    if (function == nullptr || times == 0) return;
    CallFaults& the = TheFaults();
    std::lock_guard<std::mutex> guard(the.lock);
    the.faults.push_back(Fault{function, error, times < 0 ? -1 : times, skip < 0 ? 0 : skip});
    the.UpdateActive();
}

void StandInClearFaults()
{
    CallFaults& the = TheFaults();
    std::lock_guard<std::mutex> guard(the.lock);
    the.faults.clear();
    the.UpdateActive();
}

void StandInRecordCalls(bool on)
{
    CallFaults& the = TheFaults();
    std::lock_guard<std::mutex> guard(the.lock);
    the.recording = on;
    the.UpdateActive();
}

void StandInClearCalls()
{
    CallFaults& the = TheFaults();
    std::lock_guard<std::mutex> guard(the.lock);
    // The active flag is left alone because recording itself does not change.
    the.calls.clear();
}

std::vector<StandInCall> StandInCalls()
{
    CallFaults& the = TheFaults();
    std::lock_guard<std::mutex> guard(the.lock);
    // Returns a copy taken under the lock, so the caller's vector does not change as later calls
    // are logged.
    return the.calls;
}
