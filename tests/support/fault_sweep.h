// Shared rules of the fault-injection sweeps: a workload runs once with the
// stand-in's call log on, then once per (call site, occurrence, failure code)
// with exactly that call failing.
#pragma once

#include <d3d9_standin.h>

#include <string>
#include <vector>

// "IDirect3DDevice9::CreateTexture" -> "CreateTexture".
std::string ShortMethodName(const std::string& method);

// The codes a call is failed with: D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE and
// E_OUTOFMEMORY, plus S_FALSE for calls that hand nothing back through an out
// pointer (a call that does never answers S_FALSE with its output unset).
std::vector<HRESULT> SweepFailureCodes(const std::string& method);

// Occurrence `k` (from 0) of `method` in the log, or null.
const D3DStandInCall* FindOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k);

// The result of occurrence `k` of `method`, or 1 (no HRESULT) when the log has none.
HRESULT ResultOfOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k);

// Unbinding (a null texture, stream or index buffer) is a call the runtime
// cannot refuse, and release orders rely on it: sweeps leave it alone.
bool IsUnbinding(const D3DStandInCall& call);
