// ACC_RASTER: the rasteriser draws the view with the plug-in's device, batch
// and clip mask, its viewport and its error reporting.
#include "plugin/entry_points.h"
#include "plugin/error_report.h"
#include "plugin/plugin_state.h"
#include "plugin/views.h"
#include "raster/cell_input.h"
#include "raster/raster_context.h"
#include "raster/raster_driver.h"

int ACC_RASTER(tagZOT* zot, int view, DWORD flags)
{
    // A view index outside 0 to 9 would index the per-view arrays out of
    // bounds: refused before anything is touched.
    if (!IsViewIndex(view)) return 0;
    PluginState& state = g_pluginState;
    if (!state.window) return 0;
    state.currentView = view;
    if (!state.deviceMade || (!state.drawEnabled && !state.presentEnabled) || !state.device) return 0;
    // A view with nothing inside the back buffer has nothing to draw; its
    // clears must not reach another view.
    const RECT area = ClipToBackBuffer(CurrentViewRect());
    if (IsRectEmpty(&area)) return 1;

    // The mask's corners are percentages of view 0; the other views' areas
    // lie elsewhere in the back buffer and are shown elsewhere in the window.
    const bool clipMask = state.clipMaskEnabled != 0 && view == 0;
    RasterContext context = {
        state.device,
        state.drawBuffers,
        state,
        RasterServices{&SetViewViewport, &ReportError},
        clipMask ? state.clipMaskCells : nullptr,
        clipMask ? kClipMaskCellCount : 0,
    };
    return RasterView(context, *zot, view, EffectiveRasterFlags(static_cast<uint32_t>(flags), state.wireframe != 0));
}
