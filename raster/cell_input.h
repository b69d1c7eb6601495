// Reading the host's cell list and the flag argument of ACC_RASTER: the three
// cell classes, the device texture and sort key of a cell, the background
// colour and outline bit, and the wireframe override.
#pragma once

#include "records/host_records.h"

#include <d3d9.h>

#include <cstdint>

// Every cell is exactly one of these, tested in this order.
enum class CellClass : uint8_t {
    Outline = 0,      // drawn at once as the outline of its triangle
    Translucent = 1,  // set aside and drawn far to near after the opaque cells
    Opaque = 2,       // batched in list order
};

// Blend kind of a translucent cell; a cell with both blend flags is Add.
enum class BlendKind : uint8_t {
    Alpha = 0,     // ordinary alpha blending
    Add = 1,       // CELL_BLEND_ADD
    Subtract = 2,  // CELL_BLEND_SUB without CELL_BLEND_ADD
};

// The flag argument the debug wireframe switch puts in place of the host's:
// background blue 8, every cell an outline.
inline constexpr uint32_t kWireframeRasterFlags = 0x20080000u;
inline constexpr uint32_t kBackgroundColorMask = 0x00FFFFFFu;
// fogSwitch holds exactly this when the frame has no fog.
inline constexpr double kFogOffSwitch = -1.0;

// The class of `cell`; `outlineAll` is RASTER_OUTLINE_ALL of the flag argument.
CellClass ClassifyCell(const CellRecord& cell, bool outlineAll);

// True when the cell names a texture record (whether or not it holds a texture).
inline bool IsTexturedCell(const CellRecord& cell)
{
    return cell.textureRecord != nullptr;
}

// The device texture the cell draws with: its record's texture, or null.
inline IDirect3DTexture9* CellDeviceTexture(const CellRecord& cell)
{
    return cell.textureRecord ? cell.textureRecord->texture : nullptr;
}

BlendKind CellBlendKind(const CellRecord& cell);

// Mean perspective w of the corners, (w1 + w0 + w2) / 3 in that order:
// larger is farther.
double CellSortKey(const CellRecord& cell);

// The flag argument in force: the wireframe override when `wireframe` is set.
uint32_t EffectiveRasterFlags(uint32_t hostFlags, bool wireframe);

// 0x00BBGGRR of the flag argument as the device colour 0xFFRRGGBB.
D3DCOLOR BackgroundDeviceColor(uint32_t rasterFlags);

// False only for the exact value -1.0 (NaN turns fog on).
bool FogSwitchedOn(double fogSwitch);
