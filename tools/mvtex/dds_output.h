// DDS files from texture levels: the standard 128-byte header with the
// pixel-format block that identifies the format, then every level in order.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d9.h>

#include "tools/mvtex/texture_levels.h"

// True when a DDS file can describe `format`.
bool DdsCanStore(uint32_t format);

// The DDS file of a 2D texture with `contents.levels` (largest first). The
// palettised formats are followed by their 256-entry `palette` (red, green,
// blue, flags), which must then not be null. False for formats a DDS file
// cannot describe.
bool BuildDdsFile(const TextureContents& contents, const PALETTEENTRY* palette, std::vector<uint8_t>* file);
