// The raster driver: one view's cell list drawn as one scene. ACC_RASTER's
// body; the plug-in checks that it is started with a device and hands in a
// RasterContext.
#pragma once

#include "raster/raster_context.h"
#include "records/host_records.h"

#include <d3d9.h>

#include <cstdint>

// World and view identity; a projection whose fourth column (0, 0, 1, 0)
// makes the device take fog distances from the vertices' w.
void SetRasterTransforms(IDirect3DDevice9* device);

// zScale of a frame: 1 / (depthFar + 1 - depthNear), or 0 when that is not
// finite (an empty or vanishing range), so that every depth maps to 0.
double DepthScale(double depthNear, double depthFar);

// Viewport of the current view, then Clear of the target to the background
// colour (0x00BBGGRR). Returns whether Clear succeeded.
bool ClearViewColour(RasterContext& context, uint32_t colour);

// Viewport of the current view, then Clear of the depth buffer to 1.0.
bool ClearViewDepth(RasterContext& context);

// Draws view `view` (0 to 9) of `zot`'s cell list with the flag argument in
// force `flags` (the wireframe override already applied): clears, opaque pass
// (with the context's clip mask first), sorted translucent pass. Returns 1.
int RasterView(RasterContext& context, const tagZOT& zot, int view, uint32_t flags);
