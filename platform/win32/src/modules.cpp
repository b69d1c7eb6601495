#include <win32_standin.h>
extern "C" {
HMODULE WINAPI GetModuleHandleA(LPCSTR) { return nullptr; }
HMODULE WINAPI LoadLibraryA(LPCSTR) { return nullptr; }
BOOL WINAPI FreeLibrary(HMODULE) { return FALSE; }
FARPROC WINAPI GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
}
HMODULE StandInRegisterModule(const char*, const StandInExport*) { return nullptr; }
void StandInUnregisterModule(const char*) {}
