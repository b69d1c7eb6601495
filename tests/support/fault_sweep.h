// Shared rules of the fault-injection sweeps: a workload runs once with both
// stand-ins' call logs on, which lists the Direct3D and Win32 call sites it
// reaches, then once per (call site, occurrence, failure code) with exactly
// that call failing.
#pragma once

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// "IDirect3DDevice9::CreateTexture" -> "CreateTexture".
std::string ShortMethodName(const std::string& method);

// The codes a Direct3D call is failed with: D3DERR_INVALIDCALL,
// D3DERR_NOTAVAILABLE and E_OUTOFMEMORY, plus S_FALSE for calls that hand
// nothing back through an out pointer (a call that does never answers S_FALSE
// with its output unset).
std::vector<HRESULT> SweepFailureCodes(const std::string& method);

// The codes a Win32 call is failed with: ERROR_ACCESS_DENIED and
// ERROR_NOT_ENOUGH_MEMORY, plus a short transfer (ERROR_HANDLE_EOF) for
// ReadFile and WriteFile.
std::vector<DWORD> SweepWin32FailureCodes(const std::string& function);

// Occurrence `k` (from 0) of `method` in the log, or null.
const D3DStandInCall* FindOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k);

// The result of occurrence `k` of `method`, or 1 (no HRESULT) when the log has none.
HRESULT ResultOfOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k);

// Unbinding (a null texture, stream or index buffer) is a call the runtime
// cannot refuse, and release orders rely on it: sweeps leave it alone.
bool IsUnbinding(const D3DStandInCall& call);

// The calls of one run of a workload, as both stand-ins logged them.
struct RecordedCalls {
    std::vector<D3DStandInCall> direct3d;
    std::vector<StandInCall> win32;
};

// Runs `run` with both logs on (cleared first) and returns what they hold.
RecordedCalls RecordCalls(const std::function<void()>& run);

// What a sweep did: runs made, the call sites it met (true: a fault could be
// injected at every occurrence), the sites a later run no longer reached (a
// call the product makes once and remembers), and the unbinding calls it left
// alone.
struct SweepReport {
    int runs = 0;
    int leftAlone = 0;
    std::map<std::string, bool> sites;  // "IDirect3DDevice9::Present", "win32 CreateFileA"
    std::set<std::string> notReachedAgain;

    bool Injectable(const std::string& site) const;
    // "<title>: N runs over M call sites ..." and one line per call site.
    void Print(const char* title) const;
};

struct SweepWorkload {
    // Optional: before each run, ahead of the fault and the logs (fixtures
    // made again, files written).
    std::function<void()> prepare;
    std::function<void()> run;  // one whole run of the workload
    // After a run in which the fault took; `fault` says which ("CreateFileA #2
    // fails with 8"). Checks what the run left behind.
    std::function<void(const std::string& fault)> checkFaulted;
    // Optional: after all runs of a call site at which a fault took.
    std::function<void(const std::string& site)> afterSite;
};

// Fails every call site of `reference` (a clean run's calls) at each of its
// occurrences with each failure code, one at a time, running `workload` for
// each; adds to `report`.
void SweepCallSites(const RecordedCalls& reference, const SweepWorkload& workload, SweepReport* report);
