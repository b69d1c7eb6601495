// The levels of a device texture copied out into memory, rows packed tightly,
// as the DDS writer and the PNG output take them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

// How one level of `format` is laid out in memory: bytes per row of pixels
// (of 4 x 4 blocks for DXT) and the number of such rows.
struct LevelLayout {
    uint32_t rowBytes;
    uint32_t rows;
};
// False for formats whose layout is unknown (depth formats, unknown codes).
bool LevelLayoutOf(uint32_t format, uint32_t width, uint32_t height, LevelLayout* layout);

struct TextureLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    LevelLayout layout{};
    std::vector<uint8_t> bytes;  // layout.rows * layout.rowBytes
};

struct TextureContents {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    uint32_t usage = 0;
    std::vector<TextureLevel> levels;  // largest first
};

// Describes `texture` and copies every level out through LockRect. Fails (with
// the reason in *error) for levels that cannot be locked, such as those of a
// D3DPOOL_DEFAULT texture without D3DUSAGE_DYNAMIC.
HRESULT ReadTextureLevels(IDirect3DTexture9* texture, TextureContents* contents, std::string* error);

// Describes `texture` (format, pool, usage and level sizes) without reading pixels.
HRESULT DescribeTexture(IDirect3DTexture9* texture, TextureContents* contents);
