// The simulated ZOT host: its main record, the callbacks through which the
// plug-in's RESTART re-enters the plug-in, and the profile file it names.
#pragma once

#include "host/plugin_module.h"
#include "records/host_records.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

// Who hears of the host's calls into the plug-in ("call") and the plug-in's
// calls back into the host ("callback"): the trace. Enter comes before the
// call with its arguments by name, Leave after it with its result.
class HostEventSink {
public:
    virtual ~HostEventSink() = default;
    virtual void Enter(const char* kind, const char* name, const nlohmann::ordered_json& args) = 0;
    virtual void Leave(const char* kind, const char* name, int result) = 0;
};

// tagZOT first, so that a callback's tagZOT pointer leads back to the host.
struct HostRecord {
    tagZOT zot;
    const PluginEntries* entries;
    int makeViewCalls;
    int releaseViewCalls;
    int reloadTextureCalls;
    HostEventSink* events;  // null: nobody listens
};

// Runs `call` (a call of kind "call" or "callback" named `name`), telling the
// host's event sink before and after.
template <class Call>
int ReportedCall(HostRecord& host, const char* kind, const char* name, const nlohmann::ordered_json& args, Call call)
{
    if (host.events) host.events->Enter(kind, name, args);
    const int result = call();
    if (host.events) host.events->Leave(kind, name, result);
    return result;
}

// A zeroed record with the window, view 0 at (0, 0) of `width` x `height`,
// view 1 (the top-left quarter of the back buffer shown small in a corner),
// batchTriangles and the three callbacks.
std::unique_ptr<HostRecord> MakeHostRecord(HWND window, int width, int height, const PluginEntries* entries);

// The path ZOT_GetProFileName reports; false when it would not fit in the
// plug-in's 256-byte buffer.
bool SetProfilePath(const std::string& path);
