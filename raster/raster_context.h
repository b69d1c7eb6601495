// RasterContext: everything one ACC_RASTER hands the rasteriser, and nothing
// more: the device, the batch, the rasteriser's own state, the clip mask to
// draw and the two plug-in services it calls back into.
#pragma once

#include "raster/draw_buffers.h"
#include "raster/raster_services.h"
#include "raster/raster_state.h"
#include "records/host_records.h"

#include <d3d9.h>

struct RasterContext {
    IDirect3DDevice9* device;  // view 0's device; never null
    DrawBuffers& batch;
    RasterState& state;
    RasterServices services;
    const CellRecord* clipMask;  // cells drawn first in the frame, or null
    int clipMaskCount;
};
