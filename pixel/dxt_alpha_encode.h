// The alpha half of DXT2 ... DXT5 blocks: sixteen 4-bit alphas, or two fitted
// endpoints and 3-bit indices. Internal to pixel/.
#pragma once

#include <cstdint>

#include "pixel/surface_region.h"

// The 8-byte explicit alpha block of 16 texels (DXT2, DXT3): each alpha rounded
// to 4 bits, its error spread in the block when `dither` is set.
void EncodeExplicitAlpha(const FloatColor* texels, uint8_t* alphaBlock, bool dither);

// The 8-byte interpolated alpha block of 16 texels (DXT4, DXT5): endpoints from
// FitAlphaEndpoints on the alphas rounded to 8 bits, eight levels or six plus
// exact 0 and 1, and the nearest level's index per texel.
void EncodeInterpolatedAlpha(const FloatColor* texels, uint8_t* alphaBlock, bool dither);
