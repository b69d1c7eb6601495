/*
 * Turns Direct3D result codes into names and reports failures. FindErrorName scans ErrorNameTable
 * from the top, and ReportError uses the row it returns to build the message text. The shared
 * errorCount in g_pluginState decides whether a box appears, so what one call shows depends on
 * every earlier call since load.
 */
#include "plugin/error_report.h"

#include "plugin/plugin_state.h"

#include <d3d9.h>

// code, name. Scanned from the top; the code-0 row ends the table.
const ErrorNameRow ErrorNameTable[kErrorNameRowCount] = {
    {static_cast<int32_t>(0x88760821u), "D3DERR_CONFLICTINGRENDERSTATE"},
    {static_cast<int32_t>(0x8876081Eu), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {static_cast<int32_t>(0x88760826u), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {static_cast<int32_t>(0x88760868u), "D3DERR_DEVICELOST"},
    {static_cast<int32_t>(0x88760869u), "D3DERR_DEVICENOTRESET"},
    {static_cast<int32_t>(0x88760827u), "D3DERR_DRIVERINTERNALERROR"},
    {static_cast<int32_t>(0x8876086Cu), "D3DERR_INVALIDCALL"},
    {static_cast<int32_t>(0x8876086Bu), "D3DERR_INVALIDDEVICE"},
    {static_cast<int32_t>(0x88760867u), "D3DERR_MOREDATA"},
    {static_cast<int32_t>(0x88760866u), "D3DERR_NOTFOUND"},
    {static_cast<int32_t>(0x8876086Au), "D3DERR_NOTAVAILABLE"},
    {static_cast<int32_t>(0x8876017Cu), "D3DERR_OUTOFVIDEOMEMORY"},
    {static_cast<int32_t>(0x8876081Du), "D3DERR_TOOMANYOPERATIONS"},
    {static_cast<int32_t>(0x8876081Cu), "D3DERR_UNSUPPORTEDALPHAARG"},
    {static_cast<int32_t>(0x8876081Bu), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {static_cast<int32_t>(0x8876081Au), "D3DERR_UNSUPPORTEDCOLORARG"},
    {static_cast<int32_t>(0x88760819u), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {static_cast<int32_t>(0x8876081Fu), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {static_cast<int32_t>(0x88760822u), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {static_cast<int32_t>(0x88760818u), "D3DERR_WRONGTEXTUREFORMAT"},
    {static_cast<int32_t>(0x80004005u), "E_FAIL"},
    {static_cast<int32_t>(0x80070057u), "E_INVALIDARG"},
    {static_cast<int32_t>(0x8007000Eu), "E_OUTOFMEMORY"},
    {0, "D3DERR_UNKNOWN"},
};

const ErrorNameRow& FindErrorName(HRESULT code)
{
    // The scan stops at the first matching row or at the code-0 row, whichever comes first, so
    // that row must stay last. Example: E_INVALIDARG stops at row 21; an unlisted code, or 0
    // itself, reaches row 23 and is named D3DERR_UNKNOWN.
    int row = 0;
    while (ErrorNameTable[row].code != code && ErrorNameTable[row].code != 0) ++row;
    return ErrorNameTable[row];
}

void ReportError(HRESULT code, HWND owner, const char* operation)
{
    // The count is tested before it is incremented, so only a call that finds it at 0 may show a
    // box. If that first failure is the driver's internal error, no later failure is ever shown.
    if (g_pluginState.errorCount == 0) {
        const ErrorNameRow& row = FindErrorName(code);
        // The driver's internal error is counted but never shown.
        if (row.code != D3DERR_DRIVERINTERNALERROR) {
            // Operation names are at most 10 characters and table names at
            // most 32, so the text always fits.
            char text[80];
            wsprintfA(text, "%s : %s", operation, row.name);
            // MessageBoxA is modal and returns only when the box is closed.
            MessageBoxA(owner, text, "Microsoft DirectX9", MB_ICONWARNING);
        }
    }
    // Counted whether or not a box was shown, including the driver error that is never displayed.
    ++g_pluginState.errorCount;
}
