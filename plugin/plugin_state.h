// PluginState: the plug-in's one process-wide state, all zero at load, and
// the records it is made of (ViewRecord here; DrawBuffers and RasterState,
// the rasteriser's own types). Every Direct3D object here has exactly one
// holder; releasing it sets the holder to null.
#pragma once

#include "raster/draw_buffers.h"
#include "raster/raster_state.h"
#include "records/host_records.h"

#include <d3d9.h>
#include <windows.h>

#include <cstdint>

// Where a view lies in the back buffer.
struct ViewRecord {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t srcLeft;    // always 0
    int32_t srcTop;     // always 0
    int32_t srcWidth;   // always width
    int32_t srcHeight;  // always height
};

inline constexpr int kClipMaskCornerCount = 8;
inline constexpr int kClipMaskCellCount = 8;

// The rasteriser's working state is a base rather than a member so that its
// fields keep their names on the plug-in's state (state.zNear, state.currentTexture).
struct PluginState : RasterState {
    // Configuration and the host's window.
    char iniPath[256];  // the host's INI file, from ZOT_GetProFileName
    HWND window;        // tagZOT hWnd, taken by START

    // Direct3D.
    IDirect3D9* d3d;
    IDirect3DDevice9* device;
    int32_t deviceMade;  // 1 exactly while view 0's device exists
    int32_t drawEnabled;
    int32_t presentEnabled;

    // Views.
    int32_t currentView;
    int32_t windowOriginX;  // view 0's x and y: where the back buffer goes in the window
    int32_t windowOriginY;
    int32_t viewX[kViewCount];
    int32_t viewY[kViewCount];
    int32_t viewWidth[kViewCount];
    int32_t viewHeight[kViewCount];
    int32_t viewOffsetX[kViewCount];
    int32_t viewOffsetY[kViewCount];
    int32_t viewDrawWidth[kViewCount];
    int32_t viewDrawHeight[kViewCount];
    ViewRecord viewRecords[kViewCount];

    // Debug and clip-mask configuration.
    int32_t wireframe;
    int32_t clipMaskEnabled;
    int32_t clipMaskCorners[kClipMaskCornerCount];  // LeftTopX, LeftTopY, RightTopX, ... RightBottomY
    CellRecord clipMaskCells[kClipMaskCellCount];   // rebuilt when view 0 is made with the mask on

    DrawBuffers drawBuffers;
    int32_t errorCount;  // Direct3D failures reported so far; never reset
};

// The one instance, zero at load.
extern PluginState g_pluginState;

// Tests only: puts the state back to its load-time zero. Holds no objects
// afterwards, so the caller releases (END) first.
void ResetPluginStateForTesting();
