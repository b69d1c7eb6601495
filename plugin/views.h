// Views: making and releasing them, the device that view 0 owns, and the
// viewport of the current view.
#pragma once

#include "raster/draw_buffers.h"

#include <windows.h>

// Fills view `view`'s ViewRecord from `rect` (left, top, right, bottom); for
// view 0 it first creates the device (HAL, else REF with the "SoftWareMode"
// warning). Returns 1, or 0 when no device could be made (record untouched).
int PlaceView(const RECT& rect, int view);

// Points the device viewport at currentView's rectangle in the back buffer and
// returns that rectangle. Without a device only the rectangle is computed.
RECT SetViewViewport();

// The fixed stage-0 texture and sampler states of view 0's device.
void SetDefaultTextureStates();

// Creates, fills and binds the index buffer for drawBuffers.capacity
// triangles. Returns 1, or 0 when it cannot be created or bound.
int CreateBatchIndexBuffer();
