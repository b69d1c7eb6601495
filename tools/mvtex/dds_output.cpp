/*
 * Assembles a DDS file in memory from texture levels. The format's row in the DDS table supplies
 * the pixel-format block, and MakeHeader fills the rest of the header from the largest level.
 * BuildDdsFile sizes the buffer once and writes the header, then the 256-entry palette for
 * palettised formats, then every level's bytes back to back.
 */
#include "tools/mvtex/dds_output.h"

#include "imagefile/dds_format_table.h"
#include "imagefile/dds_header.h"
#include "pixel/pixel_format.h"

namespace {

// Every file has caps, height, width and a pixel-format block; DXT levels give
// their linear size, the others their pitch; a chain gives its level count.
constexpr uint32_t kFlagsAlways = kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPixelFormat;
// A chain of levels is a complex surface with mip-maps.
constexpr uint32_t kCapsChain = kDdsCapsComplex | kDdsCapsMipMap;

DdsHeader MakeHeader(const TextureContents& contents, const DdsPixelFormat& block)
{
    const TextureLevel& top = contents.levels.front();
    bool chain = contents.levels.size() > 1;
    bool blocks = IsDxtFormat(contents.format);
    DdsHeader header;
    // DXT formats get the linear-size flag and the others get the pitch flag. The mip-count flag
    // is added only when there is more than one level.
    header.flags = kFlagsAlways | (blocks ? kDdsFlagLinearSize : kDdsFlagPitch) | (chain ? kDdsFlagMipMapCount : 0);
    header.height = top.height;
    header.width = top.width;
    // DXT levels store the whole top level's byte count, and other formats store its row pitch.
    header.pitchOrLinearSize = blocks ? static_cast<uint32_t>(top.bytes.size()) : top.layout.rowBytes;
    header.depth = 0;  // not a volume
    // Written even for a single level, where it is 1 and its flag is absent.
    header.mipMapCount = static_cast<uint32_t>(contents.levels.size());
    header.pixelFormat = block;
    header.caps = kDdsCapsTexture | (chain ? kCapsChain : 0);
    return header;
}

}  // namespace

bool DdsCanStore(uint32_t format)
{
    return FindDdsFormatRow(format) != nullptr;
}

bool BuildDdsFile(const TextureContents& contents, const PALETTEENTRY* palette, std::vector<uint8_t>* file)
{
    const DdsFormatRow* row = FindDdsFormatRow(contents.format);
    if (row == nullptr || contents.levels.empty()) return false;
    // Palettised is decided by the table row's pixel-format flags.
    bool palettised = (row->block.flags & kDdsPfPalette8) != 0;
    if (palettised && palette == nullptr) return false;

    // Summed in 64 bits before the buffer is sized, for example 128 + 1024 + level sizes for a
    // palettised file if the palette block is 1024 bytes.
    uint64_t total = kDdsHeaderBytes + (palettised ? kDdsPaletteBytes : 0);
    for (const TextureLevel& level : contents.levels) total += level.bytes.size();
    file->assign(static_cast<size_t>(total), 0);
    WriteDdsHeader(MakeHeader(contents, row->block), file->data());

    size_t offset = kDdsHeaderBytes;
    if (palettised) {
        // Stored as red, green, blue, flags in byte order, unlike the flags-first word in the
        // outcome.
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* entry = file->data() + offset + size_t{i} * 4;
            entry[0] = palette[i].peRed;
            entry[1] = palette[i].peGreen;
            entry[2] = palette[i].peBlue;
            entry[3] = palette[i].peFlags;
        }
        offset += kDdsPaletteBytes;
    }
    for (const TextureLevel& level : contents.levels) {
        // Level bytes are copied as read back, rows at their layout pitch, with nothing between
        // levels.
        std::copy(level.bytes.begin(), level.bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(offset));
        offset += level.bytes.size();
    }
    return true;
}
