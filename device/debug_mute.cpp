#include "device/debug_mute.h"

#include <windows.h>

#include "cpu/processor_features.h"

namespace {

using DebugSetMuteFunction = int(WINAPI*)(int);

// The two runtimes that may export the switch: retail and debug.
constexpr const char* kRuntimeModules[] = {"d3d9.dll", "d3d9d.dll"};
constexpr int kRuntimeCount = sizeof(kRuntimeModules) / sizeof(kRuntimeModules[0]);

struct DebugMuteState {
    int mute = 0;
    DebugSetMuteFunction entries[kRuntimeCount] = {};
    HMODULE modules[kRuntimeCount] = {};
    int doNotMute = -1;  // -1 until the registry has been read
};

DebugMuteState g_debugMute;

bool AnyEntryFound()
{
    for (DebugSetMuteFunction entry : g_debugMute.entries) {
        if (entry) return true;
    }
    return false;
}

// Resolves "DebugSetMute" in each runtime that is already loaded. Loading adds
// a reference, so the module stays while its entry point is kept.
void FindEntryPoints()
{
    for (int i = 0; i < kRuntimeCount; ++i) {
        if (g_debugMute.entries[i] || !GetModuleHandleA(kRuntimeModules[i])) continue;
        HMODULE module = LoadLibraryA(kRuntimeModules[i]);
        if (!module) continue;
        FARPROC entry = GetProcAddress(module, "DebugSetMute");
        if (!entry) {
            FreeLibrary(module);
            continue;
        }
        g_debugMute.modules[i] = module;
        // Through void (*)(): the one function pointer type any other converts to without a warning.
        g_debugMute.entries[i] = reinterpret_cast<DebugSetMuteFunction>(reinterpret_cast<void (*)()>(entry));
    }
}

}  // namespace

int SetDebugMute(int mute)
{
    const int previous = g_debugMute.mute;
    g_debugMute.mute = mute;
    if (!AnyEntryFound()) FindEntryPoints();
    if (g_debugMute.doNotMute < 0) {
        uint32_t value = 0;
        g_debugMute.doNotMute = ReadDirect3DSwitch("TexLibDoNotMute", &value) && value != 0 ? 1 : 0;
    }
    if (g_debugMute.doNotMute == 1) return previous;
    for (DebugSetMuteFunction entry : g_debugMute.entries) {
        if (entry) entry(mute);
    }
    return previous;
}

void ResetDebugMuteForTesting()
{
    for (int i = 0; i < kRuntimeCount; ++i) {
        if (g_debugMute.modules[i]) FreeLibrary(g_debugMute.modules[i]);
    }
    g_debugMute = DebugMuteState();
}
