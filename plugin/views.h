// Views: making and releasing them, the device that view 0 owns, and the
// viewport of the current view.
#pragma once

#include "raster/draw_buffers.h"

#include <windows.h>

// Fills view `view`'s ViewRecord from `rect` (left, top, right, bottom); for
// view 0 it first creates the device (HAL, else REF with the "SoftWareMode"
// warning). Returns 1, or 0 when no device could be made (record untouched).
int PlaceView(const RECT& rect, int view);

// currentView's rectangle in the back buffer as its ViewRecord places it;
// it may reach outside the back buffer.
RECT CurrentViewRect();

// `rect` clamped into view 0's back buffer (its corners moved inside, so an
// outside rectangle becomes empty on the nearest edge).
RECT ClipToBackBuffer(const RECT& rect);

// Points the device viewport at the part of currentView's rectangle inside
// the back buffer and returns that part (empty when nothing of the view is
// inside). Without a device only the rectangle is computed.
RECT SetViewViewport();

// The fixed stage-0 texture and sampler states of view 0's device.
void SetDefaultTextureStates();

// Creates, fills and binds the index buffer for drawBuffers.capacity
// triangles. Returns 1, or 0 when it cannot be created, filled or bound; a
// buffer that cannot be locked for filling is reported ("LockIndex").
int CreateBatchIndexBuffer();
