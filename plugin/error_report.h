// Reporting of Direct3D failures: only the first failure after the plug-in is
// loaded shows a message box; every failure is counted in errorCount.
#pragma once

#include <windows.h>

#include <cstdint>

// One row of ErrorNameTable: a result code and its NUL-padded name (44 bytes).
struct ErrorNameRow {
    int32_t code;
    char name[40];
};
static_assert(sizeof(ErrorNameRow) == 44, "ErrorNameRow size");

inline constexpr int kErrorNameRowCount = 24;
// 23 named codes, then the row with code 0 that names every other code.
extern const ErrorNameRow ErrorNameTable[kErrorNameRowCount];

// The row naming `code`: the first row whose code matches, else the last.
const ErrorNameRow& FindErrorName(HRESULT code);

// Counts one failure of `operation` (at most 10 characters); for the first
// failure since load, shows "operation : NAME" owned by `owner` with caption
// "Microsoft DirectX9", except for D3DERR_DRIVERINTERNALERROR.
void ReportError(HRESULT code, HWND owner, const char* operation);
