// The plug-in as the host sees it: a module loaded with LoadLibraryA and its
// entry points found by their decorated names with GetProcAddress.
#pragma once

#include "records/host_records.h"

#include <windows.h>

#include <string>

struct PluginEntries {
    int (*check)(tagZOT*, char*, char*, char*, DWORD*, DWORD*) = nullptr;
    int (*start)(tagZOT*) = nullptr;
    int (*end)(tagZOT*) = nullptr;
    int (*restart)(tagZOT*, int) = nullptr;
    int (*makeView)(tagZOT*, int) = nullptr;
    int (*releaseView)(tagZOT*, int) = nullptr;
    int (*raster)(tagZOT*, int, DWORD) = nullptr;
    int (*flip)(tagZOT*, int) = nullptr;
    int (*refresh)(tagZOT*, int, HDC) = nullptr;
    int (*loadTexture)(tagZOT*, tagZOTTEXTURE*) = nullptr;
    int (*deleteTexture)(tagZOT*, tagZOTTEXTURE*) = nullptr;
    int (*camera)(tagZOT*, int) = nullptr;
    int (*fullScreen)(tagZOT*, int, int) = nullptr;
    int (*getScreen)(tagZOT*, tagZOTCELL*, int, int, int, tagRECT*) = nullptr;
    int (*putScreen)(tagZOT*, int, int, int, tagZOTCELL*, tagRECT*) = nullptr;
};

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the module and resolves all fifteen entry points; false with a
    // message in *error when the module or any entry point is missing.
    bool Load(const std::string& path, std::string* error);
    const PluginEntries& Entries() const { return m_entries; }

private:
    HMODULE m_module = nullptr;
    PluginEntries m_entries;
};
