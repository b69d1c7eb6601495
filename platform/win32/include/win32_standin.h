// Control surface of the Win32 stand-in for tests and the host simulator.
// Nothing here is a Windows API: it fills the registry, reads back message
// boxes, makes windows and registers modules, as the real system would
// through its own means.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- Registry store (HKEY_LOCAL_MACHINE and friends) ---------------------------
void StandInRegSetDword(HKEY root, const char* subKey, const char* valueName, DWORD value);
void StandInRegSetString(HKEY root, const char* subKey, const char* valueName, const char* value);
void StandInRegDeleteValue(HKEY root, const char* subKey, const char* valueName);
void StandInRegClear();  // empties the whole store

// --- Message boxes --------------------------------------------------------------
struct StandInMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};
std::vector<StandInMessageBox> StandInMessageBoxes();  // in the order they were shown
void StandInClearMessageBoxes();

// --- Event observer ---------------------------------------------------------------
// A tool that shows what a program did (the host simulator's trace) sees each
// message box and each WritePrivateProfileStringA as it happens, so that it
// can place them among its other events. Called in the calling thread after
// the box was recorded or the write was made.
struct StandInEvent {
    enum class Kind : uint8_t { MessageBox = 0, IniWrite = 1 };
    Kind kind = Kind::MessageBox;
    StandInMessageBox box{};  // MessageBox
    // IniWrite: the arguments (a null key or value as has* false) and the result.
    std::string file, section, key, value;
    bool hasKey = false;
    bool hasValue = false;
    BOOL result = FALSE;
};
// Installs the observer (an empty function removes it); one at a time.
void StandInSetEventObserver(std::function<void(const StandInEvent&)> observer);

// --- Windows --------------------------------------------------------------------
// A stand-in window has a client area of 32-bit pixels (0x00RRGGBB), rows top
// to bottom, `width` pixels per row; Present writes into it.
HWND StandInCreateWindow(int clientWidth, int clientHeight);
void StandInDestroyWindow(HWND window);
struct StandInWindowPixels {
    uint32_t* pixels;  // null for an unknown window
    int width;
    int height;
};
StandInWindowPixels StandInGetWindowPixels(HWND window);
bool StandInSaveWindowPng(HWND window, const char* path);  // 8-bit RGB PNG
int StandInLiveWindowCount();

// --- Global memory ---------------------------------------------------------------
// Blocks from GlobalAlloc not yet freed by GlobalFree (the table that checks
// GlobalFree keeps them reachable, so a leak checker would not see them).
int StandInLiveGlobalBlockCount();

// --- Processor ------------------------------------------------------------------
// GetSystemInfo and IsProcessorFeaturePresent answer from the real processor
// (cpuid) unless an override is set; null restores the real answers.
struct StandInProcessor {
    WORD architecture;     // PROCESSOR_ARCHITECTURE_*
    WORD level;            // wProcessorLevel (the CPU family)
    uint64_t featureMask;  // bit n set: IsProcessorFeaturePresent(n) is TRUE
};
void StandInOverrideProcessor(const StandInProcessor* processor);
StandInProcessor StandInRealProcessor();

// --- Modules --------------------------------------------------------------------
// A module's export directory: (name, address) pairs ending with a null name.
// A shared object made for this loader defines, with C linkage,
//   const StandInExport StandInExportDirectory[];
// and LoadLibraryA/GetProcAddress resolve names through it only.
struct StandInExport {
    const char* name;
    void* address;
};
// Registers a module that lives inside the process (such as "d3d9.dll"):
// GetModuleHandleA and LoadLibraryA then find it by name, case-insensitively.
HMODULE StandInRegisterModule(const char* name, const StandInExport* exports);
void StandInUnregisterModule(const char* name);

// --- Fault injection and call log -------------------------------------------------
// Makes the next `times` calls of the Win32 function `function` ("CreateFileA")
// fail after `skip` calls that succeed; times -1 = every call from now on. A
// failing call does nothing, sets `error` as the thread's last error and
// returns its failure value: FALSE, NULL, INVALID_HANDLE_VALUE,
// INVALID_FILE_SIZE, 0 from MessageBoxA (no box shown), `error` itself from
// the registry calls, nDefault from GetPrivateProfileIntA. ReadFile and
// WriteFile given ERROR_HANDLE_EOF instead succeed having moved half the bytes
// asked for (a file cut short under the reader). Functions without a failure
// convention (GetSystemInfo, IsProcessorFeaturePresent, the rectangle calls,
// wsprintfA, GetLastError, SetLastError) and the calls that give a handle back
// (GlobalFree, CloseHandle, FreeLibrary, RegCloseKey), which cannot be refused
// for a valid handle, take no fault; they appear in the log all the same.
void StandInInjectFault(const char* function, DWORD error, int times = 1, int skip = 0);
void StandInClearFaults();

// One Win32 call, in the order made, while recording is on.
struct StandInCall {
    std::string function;  // "CreateFileA"
    bool failed = false;   // an injected fault made it fail
    DWORD error = 0;       // the fault's code
};
void StandInRecordCalls(bool on);
void StandInClearCalls();
std::vector<StandInCall> StandInCalls();
