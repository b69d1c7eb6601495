// The raster driver: one view's cell list drawn as one scene. ACC_RASTER's
// body; the plug-in passes its state and services in.
#pragma once

#include "plugin/host_records.h"
#include "plugin/plugin_state.h"
#include "raster/raster_services.h"

#include <d3d9.h>

#include <cstdint>

// World and view identity; a projection whose fourth column (0, 0, 1, 0)
// makes the device take fog distances from the vertices' w.
void SetRasterTransforms(PluginState& state, int view);

// Viewport of the current view, then Clear of the target to the background
// colour (0x00BBGGRR). Returns whether Clear succeeded.
bool ClearViewColour(PluginState& state, const RasterServices& services, uint32_t colour);
// Viewport of the current view, then Clear of the depth buffer to 1.0.
bool ClearViewDepth(PluginState& state, const RasterServices& services);

// Draws view `view` of `zot`'s cell list with the flag argument `flags`:
// clears, opaque pass (with the clip mask first in view 0 when configured), sorted
// translucent pass. Returns 1 when the scene was drawn, 0 when the plug-in is
// not started, has no device or `view` is outside 0 to 9 (nothing is issued then).
int RasterView(PluginState& state, const tagZOT& zot, int view, uint32_t flags, const RasterServices& services);
