/*
 * Pure functions that read the host's cell records and flag argument: cell class, blend kind, sort
 * key, flags in force, background colour and fog switch.
 */
#include "raster/cell_input.h"

CellClass ClassifyCell(const CellRecord& cell, bool outlineAll)
{
    if (outlineAll || (cell.flags & CELL_OUTLINE) != 0) return CellClass::Outline;
    if (cell.translucent != 0 || (cell.flags & (CELL_BLEND_ADD | CELL_BLEND_SUB)) != 0) return CellClass::Translucent;
    // A texture that is black-transparent makes its cell translucent even without a translucency
    // value or blend flag.
    if (cell.textureRecord && cell.textureRecord->blackTransparent != 0) return CellClass::Translucent;
    return CellClass::Opaque;
}

BlendKind CellBlendKind(const CellRecord& cell)
{
    if (cell.flags & CELL_BLEND_ADD) return BlendKind::Add;
    if (cell.flags & CELL_BLEND_SUB) return BlendKind::Subtract;
    return BlendKind::Alpha;
}

double CellSortKey(const CellRecord& cell)
{
    return (cell.corner[1].w + cell.corner[0].w + cell.corner[2].w) / 3.0;
}

uint32_t EffectiveRasterFlags(uint32_t hostFlags, bool wireframe)
{
    return wireframe ? kWireframeRasterFlags : hostFlags;
}

D3DCOLOR BackgroundDeviceColor(uint32_t rasterFlags)
{
    // Example: flags 0x20080000 give red 0, green 0 and blue 8, so 0xFF000008; bits 24 and up are
    // dropped.
    const uint32_t red = rasterFlags & 0xFFu;
    const uint32_t green = (rasterFlags >> 8) & 0xFFu;
    const uint32_t blue = (rasterFlags >> 16) & 0xFFu;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

bool FogSwitchedOn(double fogSwitch)
{
    return !(fogSwitch == kFogOffSwitch);
}
