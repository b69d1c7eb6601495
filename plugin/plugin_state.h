// PluginState: the plug-in's one process-wide state, all zero at load, and
// the records it is made of (ViewRecord, DrawBuffers). Every Direct3D object
// here has exactly one holder; releasing it sets the holder to null.
#pragma once

#include "plugin/host_records.h"

#include <d3d9.h>
#include <windows.h>

#include <cstdint>

struct TLVertex;  // the 32-byte pre-transformed vertex of the rasteriser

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

// The device's index and vertex buffers and the system-memory vertex batch.
// The batch is usable only when BatchReady() says so: making view 0 either
// creates all of it or leaves none of it, so the rasteriser never writes into
// a missing array or draws from a missing buffer.
struct DrawBuffers {
    uint32_t indexCapacity;                // triangles covered by indexBuffer; 0 without one
    IDirect3DIndexBuffer9* indexBuffer;    // identity indices 0 .. 3N-1, 16-bit, managed pool
    uint32_t vertexCapacity;               // vertices of vertexBuffer (3N); 0 without one
    IDirect3DVertexBuffer9* vertexBuffer;  // 3N x 32 bytes, FVF 0x1C4, default pool
    uint32_t fvf;                          // 0x1C4 once vertexBuffer exists
    uint32_t stride;                       // 32 once vertexBuffer exists
    int32_t triangleCount;                 // triangles waiting in the batch
    int32_t vertexCount;                   // 3 x triangleCount
    int32_t capacity;                      // N, from tagZOT batchTriangles
    TLVertex* vertices;                    // 3N vertices, GlobalAlloc'd zero-filled
};
static_assert(sizeof(void*) != 4 || sizeof(DrawBuffers) == 40, "DrawBuffers size");

// True when the batch array and both device buffers exist.
inline bool BatchReady(const DrawBuffers& buffers)
{
    return buffers.vertices != nullptr && buffers.capacity > 0 && buffers.indexCapacity != 0 &&
           buffers.vertexCapacity != 0;
}

inline constexpr int kClipMaskCornerCount = 8;
inline constexpr int kClipMaskCellCount = 8;
inline constexpr int MaxTranslucentCells = 2000;

struct PluginState {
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
    IDirect3DTexture9* currentTexture;  // bound to stage 0 by the rasteriser, or null

    // The rasteriser's own members.
    bool fogThisFrame;
    bool fogEnabled;  // last value given to D3DRS_FOGENABLE
    bool lastCellSubtractive;
    double zNear;
    double zScale;
    int32_t sortCells[MaxTranslucentCells];
    double sortKeys[MaxTranslucentCells];
};

// The one instance, zero at load.
extern PluginState g_pluginState;

// Tests only: puts the state back to its load-time zero. Holds no objects
// afterwards, so the caller releases (END) first.
void ResetPluginStateForTesting();
