// RasterState: what the rasteriser keeps between the cells of a frame and
// from one frame to the next. The plug-in's state embeds it; the rasteriser
// reaches it only through the RasterContext it is handed.
#pragma once

#include <d3d9.h>

#include <cstdint>

inline constexpr int MaxTranslucentCells = 2000;

struct RasterState {
    IDirect3DTexture9* currentTexture;       // bound to stage 0 by the rasteriser, or null
    bool fogThisFrame;                       // fog is on for the frame being drawn
    bool fogEnabled;                         // last value given to D3DRS_FOGENABLE
    bool lastCellSubtractive;                // the cell last added to the batch is CELL_BLEND_SUB
    double zNear;                            // depthNear of the frame being drawn
    double zScale;                           // device depth per host depth unit, 0 when the range is empty
    int32_t sortCells[MaxTranslucentCells];  // list index of each translucent cell of the frame
    double sortKeys[MaxTranslucentCells];    // its sort key
};
