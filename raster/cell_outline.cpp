/*
 * Turns one cell into a closed four-vertex line strip and draws it at once from user memory.
 * BuildOutlineVertices copies the three corners with mapped depth and opaque colour and repeats
 * corner 0. DrawCellOutline then unbinds any cached texture before it draws.
 */
#include "raster/cell_outline.h"

#include "raster/vertex_batch.h"

namespace {

constexpr uint32_t kOutlineSpecular = 0x80000000u;

// 0xFFRRGGBB: transparency is ignored, the line is opaque.
uint32_t OutlineColor(const CellRecord& cell, int corner)
{
    // Red with all higher bits set, then shifted twice: red 0x12, green 0x34, blue 0x56 give
    // 0xFF123456.
    uint32_t colour = static_cast<uint32_t>(cell.red[corner]) | 0xFFFFFF00u;
    colour = (colour << 8) | static_cast<uint32_t>(cell.green[corner]);
    colour = (colour << 8) | static_cast<uint32_t>(cell.blue[corner]);
    return colour;
}

}  // namespace

void BuildOutlineVertices(const RasterState& state, const CellRecord& cell, TLVertex out[4])
{
    for (int corner = 0; corner < 3; ++corner) {
        const CellCorner& source = cell.corner[corner];
        TLVertex& vertex = out[corner];
        vertex.x = ToVertexFloat(source.x);
        vertex.y = ToVertexFloat(source.y);
        vertex.z = ToVertexFloat(MapCellDepth(state, source.z));  // not clamped, unlike filled cells
        vertex.rhw = 1.0f;
        vertex.diffuse = OutlineColor(cell, corner);
        vertex.specular = kOutlineSpecular;
        vertex.u = 0.0f;
        vertex.v = 0.0f;
    }
    out[3] = out[0];
}

void DrawCellOutline(RasterContext& context, const CellRecord& cell)
{
    TLVertex strip[4];
    BuildOutlineVertices(context.state, cell, strip);

    IDirect3DDevice9* device = context.device;
    // Clearing the cache means the next textured cell no longer matches currentTexture.
    if (context.state.currentTexture) {
        device->SetTexture(0, nullptr);
        context.state.currentTexture = nullptr;
    }
    device->SetTexture(0, nullptr);
    device->SetFVF(kTLVertexFvf);
    // Three lines from four vertices: 0 to 1, 1 to 2 and 2 back to 0.
    device->DrawPrimitiveUP(D3DPT_LINESTRIP, 3, strip, kTLVertexStride);
}
