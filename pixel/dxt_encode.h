// The DXT block driver: runs the alpha and colour steps of each block with the
// encoder's options; the EncodeBlock(s)DxtN entry points of dxt_block.h call it.
#pragma once

#include <cstdint>

#include "cpu/loop_path.h"
#include "pixel/surface_region.h"

enum class DxtKind : uint32_t { Dxt1, Dxt2, Dxt3, Dxt4, Dxt5 };

// Bytes of one block: 8 for DXT1, 16 for the others.
constexpr uint32_t DxtBlockBytes(DxtKind kind)
{
    return kind == DxtKind::Dxt1 ? 8 : 16;
}

// What an encoding run is asked for; passed down to every step of its blocks.
struct DxtEncodeOptions {
    // Spread each quantisation error over the texels after it in the block.
    bool Dither = false;
    // Vector: up to four blocks at once through the lanes (the same bytes).
    LoopPath Path = LoopPath::Plain;
};

// Encodes `count` consecutive blocks of `kind` (16 Unsigned texels each, blocks
// of DxtBlockBytes one after the other). The bytes depend on the texels and
// options.Dither alone; a Vector path on a build without vector loops runs plain.
void EncodeDxtBlocks(DxtKind kind, const FloatColor* texels, uint8_t* blocks, uint32_t count,
                     const DxtEncodeOptions& options);
