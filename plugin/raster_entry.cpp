// ACC_RASTER: the rasteriser draws the view with the plug-in's state, its
// viewport and its error reporting.
#include "plugin/entry_points.h"
#include "plugin/error_report.h"
#include "plugin/plugin_state.h"
#include "plugin/views.h"
#include "raster/raster_driver.h"

int ACC_RASTER(tagZOT* zot, int view, DWORD flags)
{
    static constexpr RasterServices kServices = {&SetViewViewport, &ReportError};
    return RasterView(g_pluginState, *zot, view, static_cast<uint32_t>(flags), kServices);
}
