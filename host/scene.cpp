/*
 * Small derived values of a scene: the ACC_RASTER flag word of a view, the fog switch passed to
 * the plug-in, and lookups of views and frame blocks.
 */
#include "host/scene.h"

#include <algorithm>

uint32_t SceneView::RasterFlags() const
{
    // Only the low 24 colour bits are kept; for example, background 0xFF102030 with outlineAll
    // gives 0x00102030 | RASTER_OUTLINE_ALL.
    return (background & 0x00FFFFFFu) | (outlineAll ? RASTER_OUTLINE_ALL : 0u);
}

SceneView* Scene::FindView(int index)
{
    for (SceneView& view : views)
        if (view.index == index) return &view;
    return nullptr;
}

double Scene::FogSwitch() const
{
    if (rawFogSwitch) return fogSwitchValue;
    return fog ? 0.0 : -1.0;
}

const SceneFrame* Scene::FindFrame(int frame) const
{
    // Binary search, valid only because frames is kept ascending by frame; the equality check
    // rejects the next larger block.
    const auto found = std::lower_bound(frames.begin(), frames.end(), frame,
                                        [](const SceneFrame& block, int f) { return block.frame < f; });
    return found != frames.end() && found->frame == frame ? &*found : nullptr;
}
