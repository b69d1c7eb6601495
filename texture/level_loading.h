// Level loading and mip generation: moving pixels into texture levels through
// locked SurfaceRegions and FilterRegion.
#pragma once

#include <cstdint>

#include <d3d9.h>

// Converts and resamples the pixels of `sourceRect` (measured in pixels from
// `sourcePixels`, the image's first pixel) into `destinationRect` of the
// surface (null: the whole level), applying `colorKey` (0: none). A filter of
// 0xFFFFFFFF means triangle with dither. S_OK; D3DERR_INVALIDCALL for a null
// surface, pixel address or source rectangle, or a source rectangle with
// negative or reversed edges; lock and filter failures as returned.
HRESULT LoadLevelFromPixels(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                            const RECT* destinationRect, const void* sourcePixels, uint32_t sourceFormat,
                            uint32_t sourceRowPitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                            uint32_t filter, D3DCOLOR colorKey);

// LoadLevelFromPixels with a second surface as the source (read-only; through
// a temporary copy when both are the same surface).
HRESULT CopyLevelToLevel(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette,
                         const RECT* sourceRect, uint32_t filter, D3DCOLOR colorKey);

// Fills every level below `sourceLevel` (0xFFFFFFFF: 0) by filtering: with a
// point or box filter each level from the one above, otherwise each from the
// source level. FilterSrgbOut implies FilterSrgbIn; FilterSrgbIn alone is
// dropped. D3DERR_INVALIDCALL for a null texture or a source level at or past
// the level count; the first failure stops the loop (levels already written
// keep their contents).
HRESULT GenerateMipLevels(IDirect3DTexture9* texture, const PALETTEENTRY* palette, uint32_t sourceLevel,
                          uint32_t filter);
