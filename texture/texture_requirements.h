// Texture requirements: fitting a requested texture description (size, depth,
// level count, usage, format, pool) to what a device can create.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "pixel/pixel_format.h"

// Fits the description in place. Each address may be null (the default for
// that value; nothing is written back). Fills in defaults, clamps to the
// device's sizes and aspect ratio, rounds to powers of two where the device
// needs them and DXT sizes to multiples of 4, computes the level count and
// replaces an unsupported format by the closest supported one. S_OK;
// D3DERR_INVALIDCALL for a null device, invalid usage bits or pool;
// D3DERR_NOTAVAILABLE when no supported format is within reach. Nothing is
// written back on failure.
HRESULT ResolveTextureRequirements(IDirect3DDevice9* device, uint32_t* width, uint32_t* height, uint32_t* depth,
                                   uint32_t* mipLevels, uint32_t usage, uint32_t* format, uint32_t pool,
                                   D3DRESOURCETYPE resourceType);

// The format of the PixelFormatTable closest to `request`: the requested
// format itself when the device (or, without a device, the table) has it,
// else the substitutable row of lowest FormatDistance (ties: fewer bits per
// pixel, then table order). 0 when nothing qualifies. Mutes the debug
// runtime while it probes.
D3DFORMAT FindBestFormat(IDirect3DDevice9* device, uint32_t usage, D3DRESOURCETYPE resourceType,
                         const PixelFormatInfo& request);

// Cost of offering `candidate` for `request`: a missing channel outweighs any
// lost precision, lost precision outweighs any unwanted channel, an unwanted
// channel outweighs surplus precision. 0xFFFFFFFF when the classes do not
// mix or every requested channel would be missing.
uint32_t FormatDistance(const PixelFormatInfo& request, const PixelFormatInfo& candidate);
