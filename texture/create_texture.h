// CreateTextureFromImageMemory: a filled device texture from an image file in
// memory, fitted to what the device can create.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "imagefile/image_info.h"
#include "texture/texture_options.h"

// Special values of the size, level-count, format and filter arguments.
constexpr uint32_t DEFAULT_VALUE = 0xFFFFFFFFu;  // size: the file's, rounded up to a power of two
constexpr uint32_t DEFAULT_EXACT = 0xFFFFFFFEu;  // size: exactly the file's
constexpr uint32_t MATCH_FILE = 0xFFFFFFFDu;     // exactly the file's value, or fail

// Full form. The texture receives one reference on success; on failure nothing
// is stored and everything the call created is released. srcInfo (may be
// null) is filled once the file is decoded, even when a later step fails;
// palette (may be null) receives 256 entries.
HRESULT CreateTextureFromImageMemory(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                     uint32_t height, uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                     D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                     ImageInfo* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture);

// Short form: default sizes and full chain, format from the file, managed
// pool, triangle + dither for the file's levels and box for the rest.
HRESULT CreateTextureFromImageMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                     IDirect3DTexture9** texture);

// Full form with options (texture/texture_options.h). A null `options` gives
// exactly the full form above; options out of range fail with
// D3DERR_INVALIDCALL before the image is read.
HRESULT CreateTextureFromImageMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                       D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                       ImageInfo* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture,
                                       const TextureOptions* options);
