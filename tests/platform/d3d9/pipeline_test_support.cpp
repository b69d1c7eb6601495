/*
 * Builds the fixtures the header declares: newline-terminated art strings, vertices with defaults,
 * the product's render state and an additive counting state built on it, two-triangle quads, and a
 * triangle-list draw into a Target.
 */
#include "pipeline_test_support.h"

namespace d3d9standin {

std::string Art(std::initializer_list<const char*> rows)
{
    std::string art;
    for (const char* row : rows) art += std::string(row) + '\n';
    return art;
}

RasterVertex V(float x, float y, uint32_t diffuse, float z, float rhw, float u, float v, uint32_t specular)
{
    // The braces fill RasterVertex in its declaration order, so the arguments are rearranged into
    // x, y, z, rhw, diffuse, specular, u, v.
    return RasterVertex{x, y, z, rhw, diffuse, specular, u, v};
}

RasterState ProductState(const Target& target)
{
    // Fields not assigned here keep RasterState's own defaults, which supply the depth, blending
    // and fog settings the header lists.
    RasterState s;
    s.viewportWidth = target.Width();
    s.viewportHeight = target.Height();
    s.cullMode = D3DCULL_NONE;
    s.colorOp = D3DTOP_MODULATE, s.colorArg1 = D3DTA_CURRENT, s.colorArg2 = D3DTA_TEXTURE;
    s.alphaOp = D3DTOP_MODULATE, s.alphaArg1 = D3DTA_DIFFUSE, s.alphaArg2 = D3DTA_TEXTURE;
    s.magFilter = D3DTEXF_LINEAR, s.minFilter = D3DTEXF_LINEAR, s.mipFilter = D3DTEXF_NONE;
    return s;
}

RasterState CountingState(const Target& target)
{
    RasterState s = ProductState(target);
    // Depth is off so repeated draws over one pixel are never hidden. ONE + ONE blending then adds
    // each hit's diffuse to what is already stored.
    s.zEnable = D3DZB_FALSE;
    s.alphaBlendEnable = 1;
    s.blendOp = D3DBLENDOP_ADD, s.srcBlend = D3DBLEND_ONE, s.destBlend = D3DBLEND_ONE;
    return s;
}

std::vector<RasterVertex> Quad(float x0, float y0, float x1, float y1, bool otherDiagonal, uint32_t diffuse, float z,
                               float rhw)
{
    RasterVertex a = V(x0, y0, diffuse, z, rhw, 0, 0), b = V(x1, y0, diffuse, z, rhw, 1, 0);
    RasterVertex c = V(x1, y1, diffuse, z, rhw, 1, 1), d = V(x0, y1, diffuse, z, rhw, 0, 1);
    // a, b, c, d run clockwise from (x0, y0). The first split shares the a-c diagonal and the
    // other shares b-d. Texture coordinates span 0 to 1 across the rectangle.
    if (otherDiagonal) return {a, b, d, b, c, d};
    return {a, b, c, a, c, d};
}

uint64_t Draw(Target& target, const RasterState& state, const std::vector<RasterVertex>& vertices)
{
    // Integer division drops trailing vertices that do not fill a whole triangle.
    return DrawTriangleList(state, target.Color(), target.Depth(), vertices.data(), int(vertices.size() / 3));
}

}  // namespace d3d9standin
