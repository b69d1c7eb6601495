// The two plug-in services the rasteriser calls back into. The plug-in hands
// them in with the RasterContext, so the rasteriser links no plug-in code.
#pragma once

#include <windows.h>

struct RasterServices {
    // Points the device viewport at the current view and returns its rectangle.
    RECT (*setViewViewport)();
    // Counts a Direct3D failure of `operation` and shows the first one.
    void (*reportError)(HRESULT code, HWND owner, const char* operation);
};
