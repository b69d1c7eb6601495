#include "raster/raster_driver.h"

#include "raster/cell_input.h"
#include "raster/cell_outline.h"
#include "raster/translucent_sort.h"
#include "raster/vertex_batch.h"

#include <cstring>

namespace {

DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One ACC_RASTER call: the passes share the state, the host record and the
// outline switch of the frame.
class FrameDrawer {
public:
    FrameDrawer(PluginState& state, const tagZOT& zot, const RasterServices& services, bool outlineAll)
        : m_state(state), m_zot(zot), m_services(services), m_outlineAll(outlineAll)
    {
    }

    void DrawClipMask();
    int OpaquePass(const CellRecord* cells, int count);
    void TranslucentPass(const CellRecord* cells, int count);

private:
    DrawBuffers& Batch() { return m_state.drawBuffers; }
    bool BatchHoldsTriangles() { return Batch().triangleCount > 0; }
    void FlushOpaque();
    // Appends an opaque-pass cell, drawing the batch first when it is full.
    void AppendOpaque(const CellRecord& cell);
    // Sets the depth-write and blend states of `last` (the cell last added)
    // and draws the batch.
    void DrawTranslucentBatch(const CellRecord& last);

    PluginState& m_state;
    const tagZOT& m_zot;
    const RasterServices& m_services;
    const bool m_outlineAll;
};

void FrameDrawer::FlushOpaque()
{
    FlushBatch(m_state, m_zot, Batch(), m_services);
    EmptyBatch(Batch());
}

void FrameDrawer::AppendOpaque(const CellRecord& cell)
{
    // A list longer than the batch is drawn in several batches instead of
    // writing past the array or dropping cells.
    if (!BatchHasRoom(Batch()) && BatchHoldsTriangles()) FlushOpaque();
    BuildCellTriangle(m_state, cell, m_zot);
}

void FrameDrawer::DrawClipMask()
{
    // Drawn first, at device depth 0 with depth writing on: it hides every
    // cell outside the quadrilateral that lies behind the near depth.
    for (CellRecord& cell : m_state.clipMaskCells) {
        for (CellCorner& corner : cell.corner) corner.z = m_zot.depthNear;
        AppendOpaque(cell);
    }
}

int FrameDrawer::OpaquePass(const CellRecord* cells, int count)
{
    int translucentCount = 0;
    for (int i = 0; i < count; ++i) {
        const CellRecord& cell = cells[i];
        const CellClass cellClass = ClassifyCell(cell, m_outlineAll);
        if (cellClass == CellClass::Outline) {
            if (BatchHoldsTriangles()) FlushOpaque();
            DrawCellOutline(m_state, cell);
            continue;
        }
        if (BatchHoldsTriangles() && CellDeviceTexture(cell) != m_state.currentTexture) FlushOpaque();
        if (cellClass == CellClass::Translucent) {
            // Beyond the table's size a translucent cell is not drawn this frame.
            if (translucentCount < MaxTranslucentCells) {
                m_state.sortCells[translucentCount] = i;
                m_state.sortKeys[translucentCount] = CellSortKey(cell);
                ++translucentCount;
            }
            continue;
        }
        AppendOpaque(cell);
    }
    // The last batch, and the clip mask's when the list is empty.
    if (BatchHoldsTriangles()) FlushOpaque();
    return translucentCount;
}

void FrameDrawer::DrawTranslucentBatch(const CellRecord& last)
{
    IDirect3DDevice9* device = m_state.device;
    if (last.textureRecord)
        device->SetRenderState(D3DRS_ZWRITEENABLE, last.textureRecord->blackTransparent != 0 ? TRUE : FALSE);
    switch (CellBlendKind(last)) {
    case BlendKind::Add:
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        break;
    case BlendKind::Subtract:
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
        break;
    case BlendKind::Alpha:
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        break;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    FlushBatch(m_state, m_zot, Batch(), m_services);
    EmptyBatch(Batch());
}

void FrameDrawer::TranslucentPass(const CellRecord* cells, int count)
{
    IDirect3DDevice9* device = m_state.device;
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

    SortTranslucentTable(m_state.sortCells, m_state.sortKeys, count);

    const CellRecord* previous = nullptr;
    for (int k = 0; k < count; ++k) {
        const CellRecord& cell = cells[m_state.sortCells[k]];
        if (BatchHoldsTriangles() && previous) {
            const bool add = (cell.flags & CELL_BLEND_ADD) != 0;
            const bool sub = (cell.flags & CELL_BLEND_SUB) != 0;
            // A cell with both flags meets one of the last two tests whatever
            // the batch holds, so it always starts a new batch.
            const bool cut = CellDeviceTexture(cell) != m_state.currentTexture ||
                             (add && m_state.lastCellSubtractive) || (sub && !m_state.lastCellSubtractive) ||
                             !BatchHasRoom(Batch());
            if (cut) DrawTranslucentBatch(*previous);
        }
        if (BuildCellTriangle(m_state, cell, m_zot)) previous = &cell;
        if (k == count - 1 && BatchHoldsTriangles()) DrawTranslucentBatch(cell);
    }
}

}  // namespace

void SetRasterTransforms(PluginState& state, int)
{
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection = {};
    projection._11 = projection._22 = projection._33 = 1.0f;
    projection._34 = 1.0f;
    state.device->SetTransform(D3DTS_WORLD, &identity);
    state.device->SetTransform(D3DTS_VIEW, &identity);
    state.device->SetTransform(D3DTS_PROJECTION, &projection);
}

bool ClearViewColour(PluginState& state, const RasterServices& services, uint32_t colour)
{
    services.setViewViewport();
    return SUCCEEDED(state.device->Clear(0, nullptr, D3DCLEAR_TARGET, BackgroundDeviceColour(colour), 0.0f, 0));
}

bool ClearViewDepth(PluginState& state, const RasterServices& services)
{
    services.setViewViewport();
    return SUCCEEDED(state.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
}

int RasterView(PluginState& state, const tagZOT& zot, int view, uint32_t flags, const RasterServices& services)
{
    // 1. Started, with a device. A view index outside 0 to 9 would index the
    // per-view arrays out of bounds: refused before anything is touched.
    if (!IsViewIndex(view)) return 0;
    if (!state.window) return 0;
    state.currentView = view;
    flags = EffectiveRasterFlags(flags, state.wireframe != 0);
    if (!state.deviceMade || (!state.drawEnabled && !state.presentEnabled) || !state.device) return 0;
    IDirect3DDevice9* device = state.device;

    // 2-5. Transforms, scene, viewport.
    const double viewFogOffset = zot.viewFog[view].viewFogOffset;
    SetRasterTransforms(state, view);
    device->BeginScene();
    services.setViewViewport();

    // 6. Frame states.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.lastCellSubtractive = false;

    // 7. Clears.
    const uint32_t background = flags & kBackgroundColourMask;
    ClearViewColour(state, services, background);
    ClearViewDepth(state, services);

    // 8. Depth mapping of the frame.
    state.zNear = zot.depthNear;
    state.zScale = 1.0 / (zot.depthFar + 1.0 - zot.depthNear);

    // 10. Pass states.
    state.currentTexture = nullptr;
    const bool outlineAll = (flags & RASTER_OUTLINE_ALL) != 0;
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_WRAP0, D3DWRAPCOORD_2);

    // 11. Fog.
    if (!FogSwitchedOn(zot.fogSwitch)) {
        state.fogThisFrame = false;
        state.fogEnabled = false;
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    } else {
        state.fogThisFrame = true;
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGCOLOR, BackgroundDeviceColour(background));
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(ToVertexFloat(zot.fogStart - viewFogOffset)));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(ToVertexFloat(zot.fogEnd)));
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        state.fogEnabled = true;
    }

    // 12-14. Opaque pass. The clip mask is drawn at its start, once the
    // frame's fog state is known, and only in view 0: its corners are
    // percentages of view 0, and the other views' areas lie elsewhere in the
    // back buffer and are shown elsewhere in the window.
    EmptyBatch(state.drawBuffers);
    FrameDrawer drawer(state, zot, services, outlineAll);
    if (state.clipMaskEnabled && view == 0) drawer.DrawClipMask();
    const CellRecord* cells = zot.cells;
    const int count = cells && zot.cellCount > 0 ? zot.cellCount : 0;
    const int translucentCount = drawer.OpaquePass(cells, count);
    EmptyBatch(state.drawBuffers);

    // 15. Translucent pass.
    if (translucentCount > 0) drawer.TranslucentPass(cells, translucentCount);

    // 16.
    device->EndScene();
    return 1;
}
