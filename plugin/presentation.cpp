// ACC_FLIP, ACC_REFRESH and PresentView.
#include "plugin/presentation.h"

#include "plugin/entry_points.h"
#include "plugin/error_report.h"
#include "plugin/plugin_state.h"
#include "plugin/views.h"

#include <d3d9.h>

#include <cstdint>

namespace {

// The view's presented size at the origin.
RECT PresentedRect(int view)
{
    RECT rect;
    SetRect(&rect, 0, 0, g_pluginState.viewWidth[view], g_pluginState.viewHeight[view]);
    return rect;
}

// One edge of the destination: where `edge` of the clipped source lands when
// the span [from, from + sourceLength) of the source is shown on
// [to, to + targetLength).
LONG MapEdge(LONG edge, LONG from, LONG sourceLength, LONG to, LONG targetLength)
{
    const int64_t offset = static_cast<int64_t>(edge - from) * targetLength / sourceLength;
    return static_cast<LONG>(to + offset);
}

// The part of `destination` that shows `clipped`, the part of the source
// `whole` inside the back buffer; `destination` itself when nothing was cut.
RECT ShrinkDestination(const RECT& destination, const RECT& whole, const RECT& clipped)
{
    const LONG sourceWidth = whole.right - whole.left;
    const LONG sourceHeight = whole.bottom - whole.top;
    const LONG targetWidth = destination.right - destination.left;
    const LONG targetHeight = destination.bottom - destination.top;
    RECT target;
    target.left = MapEdge(clipped.left, whole.left, sourceWidth, destination.left, targetWidth);
    target.right = MapEdge(clipped.right, whole.left, sourceWidth, destination.left, targetWidth);
    target.top = MapEdge(clipped.top, whole.top, sourceHeight, destination.top, targetHeight);
    target.bottom = MapEdge(clipped.bottom, whole.top, sourceHeight, destination.top, targetHeight);
    return target;
}

}  // namespace

int PresentView(const RECT& destination)
{
    PluginState& state = g_pluginState;
    if (!state.device) return 0;  // view 0 released, or never made: nothing to present with

    const RECT whole = CurrentViewRect();
    const RECT source = SetViewViewport();
    // Nothing of the view lies in the back buffer: nothing to show, and no failure.
    if (IsRectEmpty(&source)) return 1;
    RECT target = ShrinkDestination(destination, whole, source);
    OffsetRect(&target, state.windowOriginX + state.viewRecords[0].left,
               state.windowOriginY + state.viewRecords[0].top);
    // Only exactly 0 is success: positive codes are failures here too.
    const HRESULT hr = state.device->Present(&source, &target, state.window, nullptr);
    if (hr != 0) {
        ReportError(hr, state.window, "Present");
        return 0;
    }
    return 1;
}

int ACC_FLIP(tagZOT* zot, int view)
{
    if (!IsViewIndex(view)) return 0;
    PluginState& state = g_pluginState;
    state.currentView = view;
    // Without a device nothing is shown, so the view's parity does not move either.
    if (!state.device) return 0;
    PresentView(PresentedRect(view));
    tagZOTVIEW& entry = zot->views[view];
    entry.flipParity += 1;
    if (entry.flipParity == 2) entry.flipParity = 0;
    return 1;
}

int ACC_REFRESH(tagZOT*, int view, HDC)
{
    if (!IsViewIndex(view)) return 0;
    PluginState& state = g_pluginState;
    state.currentView = view;
    if (state.deviceMade == 0 || state.presentEnabled == 0 || !state.device) return 0;
    PresentView(PresentedRect(view));
    return 1;
}
