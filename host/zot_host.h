// The simulated ZOT host: its main record, the callbacks through which the
// plug-in's RESTART re-enters the plug-in, and the profile file it names.
#pragma once

#include "host/plugin_module.h"
#include "plugin/host_records.h"

#include <windows.h>

#include <memory>
#include <string>

// tagZOT first, so that a callback's tagZOT pointer leads back to the host.
struct HostRecord {
    tagZOT zot;
    const PluginEntries* entries;
    int makeViewCalls;
    int releaseViewCalls;
    int reloadTextureCalls;
};

// A zeroed record with the window, view 0 at (0, 0) of `width` x `height`,
// view 1 (the top-left quarter of the back buffer shown small in a corner),
// batchTriangles and the three callbacks.
std::unique_ptr<HostRecord> MakeHostRecord(HWND window, int width, int height, const PluginEntries* entries);

// The path ZOT_GetProFileName reports; false when it would not fit in the
// plug-in's 256-byte buffer.
bool SetProfilePath(const std::string& path);
