// Outline cells: the closed outline of a cell's triangle, drawn at once as a
// line strip from user memory (not batched).
#pragma once

#include "raster/raster_context.h"
#include "raster/raster_state.h"
#include "raster/tl_vertex.h"
#include "records/host_records.h"

// The four strip vertices of `cell`: corners 0, 1, 2 and corner 0 again
// (CELL_KEEP_ORDER plays no part); opaque colour, unclamped depth, rhw 1.
void BuildOutlineVertices(const RasterState& state, const CellRecord& cell, TLVertex out[4]);

// Unbinds the texture and draws the outline with the render states in force.
// Sets the TLVertex format itself: a frame of outlines only binds no other.
void DrawCellOutline(RasterContext& context, const CellRecord& cell);
