// The plug-in's one import from the host (zot.dll): stdcall, decorated
// _ZOT_GetProFileName@4 on Windows. On Linux whoever loads the plug-in (the
// host simulator, or a test program) defines and exports it.
#pragma once

#include <windows.h>

extern "C" {
// Writes the NUL-terminated path of the host's INI file into `profileName`
// (256 bytes at least). The plug-in ignores the result.
int WINAPI ZOT_GetProFileName(char* profileName);
}
