#include "raster/raster_driver.h"

#include "raster/cell_input.h"
#include "raster/cell_outline.h"
#include "raster/translucent_sort.h"
#include "raster/vertex_batch.h"

#include <cmath>
#include <cstring>

namespace {

DWORD FloatBits(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// One ACC_RASTER call: the passes share the context, the host record and the
// outline switch of the frame.
class FrameDrawer {
public:
    FrameDrawer(RasterContext& context, const tagZOT& zot, bool outlineAll)
        : m_context(context), m_state(context.state), m_zot(zot), m_outlineAll(outlineAll)
    {}

    void DrawClipMask();
    int OpaquePass(const CellRecord* cells, int count);
    void TranslucentPass(const CellRecord* cells, int count);

private:
    DrawBuffers& Batch() { return m_context.batch; }
    bool BatchHoldsTriangles() { return Batch().triangleCount > 0; }
    void FlushOpaque();
    // Appends an opaque-pass cell, drawing the batch first when it is full.
    void AppendOpaque(const CellRecord& cell);
    // Sets the depth-write and blend states of `last` (the cell last added)
    // and draws the batch.
    void DrawTranslucentBatch(const CellRecord& last);

    RasterContext& m_context;
    RasterState& m_state;
    const tagZOT& m_zot;
    const bool m_outlineAll;
};

void FrameDrawer::FlushOpaque()
{
    FlushBatch(m_context, m_zot.hWnd);
    EmptyBatch(Batch());
}

void FrameDrawer::AppendOpaque(const CellRecord& cell)
{
    // A list longer than the batch is drawn in several batches instead of
    // writing past the array or dropping cells.
    if (!BatchHasRoom(Batch()) && BatchHoldsTriangles()) FlushOpaque();
    BuildCellTriangle(m_context, cell);
}

void FrameDrawer::DrawClipMask()
{
    // Drawn first, at device depth 0 with depth writing on: it hides every
    // cell outside the quadrilateral that lies behind the near depth. It is
    // black whatever the fog: its cells are unfogged and drawn as a batch of
    // their own, since a batch takes the fog state of its last cell.
    for (int i = 0; i < m_context.clipMaskCount; ++i) {
        CellRecord cell = m_context.clipMask[i];
        for (CellCorner& corner : cell.corner) corner.z = m_zot.depthNear;
        cell.flags |= CELL_NO_FOG;
        AppendOpaque(cell);
    }
    if (BatchHoldsTriangles()) FlushOpaque();
}

int FrameDrawer::OpaquePass(const CellRecord* cells, int count)
{
    int translucentCount = 0;
    for (int i = 0; i < count; ++i) {
        const CellRecord& cell = cells[i];
        const CellClass cellClass = ClassifyCell(cell, m_outlineAll);
        if (cellClass == CellClass::Outline) {
            if (BatchHoldsTriangles()) FlushOpaque();
            DrawCellOutline(m_context, cell);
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
    if (BatchHoldsTriangles()) FlushOpaque();
    return translucentCount;
}

void FrameDrawer::DrawTranslucentBatch(const CellRecord& last)
{
    IDirect3DDevice9* device = m_context.device;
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
    FlushBatch(m_context, m_zot.hWnd);
    EmptyBatch(Batch());
}

void FrameDrawer::TranslucentPass(const CellRecord* cells, int count)
{
    IDirect3DDevice9* device = m_context.device;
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
        if (BuildCellTriangle(m_context, cell)) previous = &cell;
        if (k == count - 1 && BatchHoldsTriangles()) DrawTranslucentBatch(cell);
    }
}

}  // namespace

double DepthScale(double depthNear, double depthFar)
{
    const double scale = 1.0 / (depthFar + 1.0 - depthNear);
    return std::isfinite(scale) ? scale : 0.0;
}

void SetRasterTransforms(IDirect3DDevice9* device)
{
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    D3DMATRIX projection = {};
    projection._11 = projection._22 = projection._33 = 1.0f;
    projection._34 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

bool ClearViewColour(RasterContext& context, uint32_t colour)
{
    context.services.setViewViewport();
    return SUCCEEDED(context.device->Clear(0, nullptr, D3DCLEAR_TARGET, BackgroundDeviceColor(colour), 0.0f, 0));
}

bool ClearViewDepth(RasterContext& context)
{
    context.services.setViewViewport();
    return SUCCEEDED(context.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
}

int RasterView(RasterContext& context, const tagZOT& zot, int view, uint32_t flags)
{
    IDirect3DDevice9* device = context.device;
    RasterState& state = context.state;

    // The cells' vertices are pre-transformed: the transforms only matter to
    // fog, which the projection takes from w.
    const double viewFogOffset = zot.viewFog[view].viewFogOffset;
    SetRasterTransforms(device);
    device->BeginScene();
    context.services.setViewViewport();

    // Every frame starts from the same states, whatever the previous frame
    // or the host left behind.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.lastCellSubtractive = false;

    // The view's area to the background colour and the far depth.
    const uint32_t background = flags & kBackgroundColorMask;
    ClearViewColour(context, background);
    ClearViewDepth(context);

    // Host depths from depthNear to depthFar + 1 map onto device depths from 0
    // to 1. An empty range (depthFar + 1 == depthNear) would give infinite and
    // NaN depths: everything then lies at depth 0.
    state.zNear = zot.depthNear;
    state.zScale = DepthScale(zot.depthNear, zot.depthFar);

    // Depth-tested, depth-written, unlit triangles, both faces drawn; u wraps.
    state.currentTexture = nullptr;
    const bool outlineAll = (flags & RASTER_OUTLINE_ALL) != 0;
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_WRAP0, D3DWRAPCOORD_2);

    // Linear fog in the background colour, its start moved by the view's
    // offset; the cells switch it off one by one where they must not be fogged.
    if (!FogSwitchedOn(zot.fogSwitch)) {
        state.fogThisFrame = false;
        state.fogEnabled = false;
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    } else {
        state.fogThisFrame = true;
        device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        device->SetRenderState(D3DRS_FOGCOLOR, BackgroundDeviceColor(background));
        device->SetRenderState(D3DRS_FOGSTART, FloatBits(ToVertexFloat(zot.fogStart - viewFogOffset)));
        device->SetRenderState(D3DRS_FOGEND, FloatBits(ToVertexFloat(zot.fogEnd)));
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        state.fogEnabled = true;
    }

    // Opaque cells in list order, outlines at once, translucent cells set
    // aside. The clip mask goes first, so that its depth-0 triangles hide
    // whatever lies outside the quadrilateral; a frame of outlines fills no
    // triangle, and no mask either.
    EmptyBatch(context.batch);
    FrameDrawer drawer(context, zot, outlineAll);
    if (context.clipMask && !outlineAll) drawer.DrawClipMask();
    const CellRecord* cells = zot.cells;
    const int count = cells && zot.cellCount > 0 ? zot.cellCount : 0;
    const int translucentCount = drawer.OpaquePass(cells, count);
    EmptyBatch(context.batch);

    // Translucent cells far to near, after every opaque cell has written its depth.
    if (translucentCount > 0) drawer.TranslucentPass(cells, translucentCount);

    device->EndScene();
    return 1;
}
