// Triangle building and the vertex batch: a cell becomes three TLVertex in
// the system-memory batch (DrawBuffers::vertices), and a flush draws the
// waiting triangles in one indexed call.
#pragma once

#include "raster/draw_buffers.h"
#include "raster/raster_context.h"
#include "raster/raster_state.h"
#include "raster/tl_vertex.h"
#include "records/host_records.h"

#include <cstdint>

// Room for one more triangle: the batch array exists and is not full.
bool BatchHasRoom(const DrawBuffers& buffers);

// Empties the batch (the counters only).
void EmptyBatch(DrawBuffers& buffers);

// Sets D3DRS_FOGENABLE when it differs from state.fogEnabled.
void SetFogEnabled(RasterContext& context, bool on);

// The device depth of a host depth: (z - zNear) * zScale in double.
double MapCellDepth(const RasterState& state, double z);

// Binds the cell's texture (only when it changes), sets the fog state for it
// and appends its triangle to the batch. Returns false, and issues nothing,
// when the batch has no room; the caller flushes first (the driver does).
bool BuildCellTriangle(RasterContext& context, const CellRecord& cell);

// Draws the waiting triangles: copies them into the vertex buffer, binds the
// vertex format and stream 0, issues one indexed triangle-list draw. Lock and
// stream failures go to services.reportError ("LockVertex", "SetVertex"),
// owned by `owner` (the host's window), and draw nothing: after a failed lock
// the buffer still holds an earlier batch. Returns true when the draw
// succeeded; draws nothing (false) without a vertex buffer or with an empty
// batch. Leaves the counters to the caller.
bool FlushBatch(RasterContext& context, HWND owner);
