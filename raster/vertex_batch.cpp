/*
 * Turns host cells into pre-transformed triangles and draws them in batches. BuildCellTriangle
 * checks for room, binds the cell's texture, writes three TLVertex at the end of the system-memory
 * batch, sets fog from the cell's blend flags and advances the counters. FlushBatch copies the
 * batch into the vertex buffer and issues one indexed draw, and the caller empties it with
 * EmptyBatch. The bound texture and the fog switch are cached in RasterState, so the device is
 * only called when they change. Both caches must match the device's real state for the skipped
 * calls to be right.
 */
#include "raster/vertex_batch.h"

#include "raster/cell_input.h"

#include <cstring>

namespace {

// Every vertex gets this value, so the vertex fog factor is 255 on each corner of every triangle.
constexpr uint32_t kSpecularUnfogged = 0xFF000000u;  // black, fog factor 255

// 0xAARRGGBB from the corner's values, shifted without masking as the host's
// values are 0 to 255. Unsigned throughout: a value outside that range wraps
// in 32 bits instead of overflowing a signed subtraction.
uint32_t PackCornerColor(const CellRecord& cell, int corner)
{
    // Example: transparency 64 gives alpha 191 (0xBF); with red 255, green 128 and blue 0 the
    // result is 0xBFFF8000.
    uint32_t colour = 255u - static_cast<uint32_t>(cell.transparency[corner]);
    colour = (colour << 8) | static_cast<uint32_t>(cell.red[corner]);
    colour = (colour << 8) | static_cast<uint32_t>(cell.green[corner]);
    colour = (colour << 8) | static_cast<uint32_t>(cell.blue[corner]);
    return colour;
}

// Example with zNear 10 and zScale 0.01: z 60 maps to 0.5, z 5 maps to -0.05 and becomes 0, z 200
// maps to 1.9 and becomes 1. Positive infinity also becomes 1.
float ClampedDepth(const RasterState& state, double z)
{
    const double depth = MapCellDepth(state, z);
    if (depth >= 1.0) return 1.0f;
    if (depth < 0.0) return 0.0f;
    return static_cast<float>(depth);  // NaN stays NaN: the device rejects it per pixel
}

// Only a non-null texture is skipped when it is unchanged. A cell without one issues SetTexture(0,
// null) every time. Anything else that binds stage 0 must also update currentTexture, or a later
// cell could skip a bind it needs.
void BindCellTexture(RasterContext& context, const CellRecord& cell)
{
    RasterState& state = context.state;
    IDirect3DTexture9* texture = CellDeviceTexture(cell);
    if (texture) {
        if (texture != state.currentTexture) {
            context.device->SetTexture(0, texture);
            state.currentTexture = texture;
        }
        return;
    }
    context.device->SetTexture(0, nullptr);
    state.currentTexture = nullptr;
}

// CELL_BLEND_ADD is tested first, so a cell with both blend bits counts as additive and
// lastCellSubtractive becomes false. Blended cells always draw unfogged.
void SetCellFog(RasterContext& context, const CellRecord& cell)
{
    RasterState& state = context.state;
    if (cell.flags & CELL_BLEND_ADD) {
        state.lastCellSubtractive = false;
        SetFogEnabled(context, false);
    } else if (cell.flags & CELL_BLEND_SUB) {
        state.lastCellSubtractive = true;
        SetFogEnabled(context, false);
    } else {
        state.lastCellSubtractive = false;
        SetFogEnabled(context, state.fogThisFrame && (cell.flags & CELL_NO_FOG) == 0);
    }
}

}  // namespace

// A null vertex array or a negative count means no room, so BuildCellTriangle refuses every cell
// until the batch is set up.
bool BatchHasRoom(const DrawBuffers& buffers)
{
    return buffers.vertices != nullptr && buffers.triangleCount >= 0 && buffers.triangleCount < buffers.capacity;
}

// The vertex array and the vertex buffer are kept; the next triangle overwrites from the start.
void EmptyBatch(DrawBuffers& buffers)
{
    buffers.triangleCount = 0;
    buffers.vertexCount = 0;
}

void SetFogEnabled(RasterContext& context, bool on)
{
    if (context.state.fogEnabled == on) return;
    context.device->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
    context.state.fogEnabled = on;
}

// A zScale of 0 (an empty depth range) maps every depth to 0.
double MapCellDepth(const RasterState& state, double z)
{
    return (z - state.zNear) * state.zScale;
}

// Without CELL_KEEP_ORDER the corners are written 2, 1, 0, which reverses the winding. Colour, u
// and v are read from the same source corner, so they stay with their position. The counters
// advance by 3 and 1, so vertexCount stays three times triangleCount while both start at 0.
bool BuildCellTriangle(RasterContext& context, const CellRecord& cell)
{
    DrawBuffers& buffers = context.batch;
    if (!BatchHasRoom(buffers)) return false;

    BindCellTexture(context, cell);
    const bool textured = IsTexturedCell(cell);
    const bool keepOrder = (cell.flags & CELL_KEEP_ORDER) != 0;

    TLVertex* out = buffers.vertices + buffers.vertexCount;
    for (int k = 0; k < 3; ++k) {
        const int corner = keepOrder ? k : 2 - k;
        const CellCorner& source = cell.corner[corner];
        TLVertex& vertex = out[k];
        vertex.x = ToVertexFloat(source.x);
        vertex.y = ToVertexFloat(source.y);
        vertex.z = ClampedDepth(context.state, source.z);
        // Only textured cells get a perspective rhw. A w below 1, such as 0, a negative value or
        // NaN, gives 1.0 and so never divides by zero. Example: w 4 gives rhw 0.25.
        vertex.rhw = textured && source.w >= 1.0 ? ToVertexFloat(1.0 / source.w) : 1.0f;
        vertex.diffuse = PackCornerColor(cell, corner);
        vertex.specular = kSpecularUnfogged;
        vertex.u = textured ? ToVertexFloat(cell.u[corner]) : 0.0f;
        vertex.v = textured ? ToVertexFloat(cell.v[corner]) : 0.0f;
    }

    SetCellFog(context, cell);
    buffers.vertexCount += 3;
    buffers.triangleCount += 1;
    return true;
}

bool FlushBatch(RasterContext& context, HWND owner)
{
    DrawBuffers& buffers = context.batch;
    const RasterServices& services = context.services;
    // Nothing to draw from: no buffer, or no triangle waiting.
    if (!buffers.vertexBuffer || buffers.vertexCapacity == 0 || buffers.triangleCount <= 0) return false;
    IDirect3DDevice9* device = context.device;

    // Without the copy the buffer holds an earlier batch: drawing it would
    // show that batch again.
    void* data = nullptr;
    // A size of 0 locks the whole buffer, and vertexCount times 32 bytes are copied into it.
    const HRESULT locked = buffers.vertexBuffer->Lock(0, 0, &data, 0);
    if (locked != 0) {
        services.reportError(locked, owner, "LockVertex");
        return false;
    }
    if (data) std::memcpy(data, buffers.vertices, static_cast<size_t>(buffers.vertexCount) * kTLVertexStride);
    buffers.vertexBuffer->Unlock();

    // Bound at every flush: an outline drawn from user memory unbinds stream 0.
    device->SetFVF(buffers.fvf);
    const HRESULT bound = device->SetStreamSource(0, buffers.vertexBuffer, 0, buffers.stride);
    if (FAILED(bound)) {
        services.reportError(bound, owner, "SetVertex");
        return false;
    }
    // Indices come from whatever index buffer is bound on the device, starting at index 0. A
    // failed draw returns false without a report. The counters are left for the caller to reset.
    const HRESULT drawn = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(buffers.vertexCount),
                                                       0, static_cast<UINT>(buffers.triangleCount));
    return SUCCEEDED(drawn);
}
