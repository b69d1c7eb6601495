// Triangle building and the vertex batch: a cell becomes three TLVertex in
// the system-memory batch (DrawBuffers::vertices), and a flush draws the
// waiting triangles in one indexed call.
#pragma once

#include "plugin/host_records.h"
#include "plugin/plugin_state.h"
#include "raster/raster_services.h"
#include "raster/tl_vertex.h"

#include <cstdint>

// Room for one more triangle: the batch array exists and is not full.
bool BatchHasRoom(const DrawBuffers& buffers);

// Empties the batch (the counters only).
void EmptyBatch(DrawBuffers& buffers);

// Sets D3DRS_FOGENABLE when it differs from state.fogEnabled.
void SetFogEnabled(PluginState& state, bool on);

// The device depth of a host depth: (z - zNear) * zScale in double.
double MapCellDepth(const PluginState& state, double z);

// Binds the cell's texture (only when it changes), sets the fog state for it
// and appends its triangle to the batch. Returns false, and issues nothing,
// when the batch has no room; the caller flushes first (the driver does).
bool BuildCellTriangle(PluginState& state, const CellRecord& cell, const tagZOT& zot);

// Draws the waiting triangles: copies them into the vertex buffer, binds the
// vertex format and stream 0, issues one indexed triangle-list draw. Lock and
// stream failures go to services.reportError ("LockVertex", "SetVertex"),
// owned by zot.hWnd. Returns true when the draw succeeded; draws nothing
// (false) without a vertex buffer or with an empty batch. Leaves the counters
// to the caller.
bool FlushBatch(PluginState& state, const tagZOT& zot, DrawBuffers& buffers, const RasterServices& services);
