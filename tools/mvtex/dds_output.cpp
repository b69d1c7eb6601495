#include "tools/mvtex/dds_output.h"

#include "imagefile/dds_format_table.h"
#include "pixel/little_endian.h"
#include "pixel/pixel_format.h"

namespace {

constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kFileHeaderBytes = 4 + kHeaderSize;
constexpr uint32_t kPaletteBytes = 256 * 4;

// Header flags: caps, height, width, pixel format always; pitch or linear size; level count.
constexpr uint32_t kFlagsAlways = 0x1 | 0x2 | 0x4 | 0x1000;
constexpr uint32_t kFlagPitch = 0x8;
constexpr uint32_t kFlagLinearSize = 0x80000;
constexpr uint32_t kFlagMipMapCount = 0x20000;
// Caps: texture always; complex and mip-map for a chain.
constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsChain = 0x8 | 0x400000;

// The pixel-format flag of palette formats.
constexpr uint32_t kPalette8 = 0x20;

void Put32(std::vector<uint8_t>* file, uint32_t offset, uint32_t value)
{
    StoreLe32(file->data() + offset, value);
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
    bool palettised = (row->block.flags & kPalette8) != 0;
    if (palettised && palette == nullptr) return false;

    const TextureLevel& top = contents.levels.front();
    uint64_t total = kFileHeaderBytes + (palettised ? kPaletteBytes : 0);
    for (const TextureLevel& level : contents.levels) total += level.bytes.size();
    file->assign(static_cast<size_t>(total), 0);

    bool chain = contents.levels.size() > 1;
    bool blocks = IsDxtFormat(contents.format);
    uint32_t flags = kFlagsAlways | (blocks ? kFlagLinearSize : kFlagPitch) | (chain ? kFlagMipMapCount : 0);
    uint32_t pitchOrSize = blocks ? static_cast<uint32_t>(top.bytes.size()) : top.layout.rowBytes;

    Put32(file, 0, kMagic);
    Put32(file, 4, kHeaderSize);
    Put32(file, 8, flags);
    Put32(file, 12, top.height);
    Put32(file, 16, top.width);
    Put32(file, 20, pitchOrSize);
    Put32(file, 24, 0);  // depth: not a volume
    Put32(file, 28, static_cast<uint32_t>(contents.levels.size()));
    Put32(file, 76, kPixelFormatSize);
    Put32(file, 80, row->block.flags);
    Put32(file, 84, row->block.fourCC);
    Put32(file, 88, row->block.bitCount);
    Put32(file, 92, row->block.red);
    Put32(file, 96, row->block.green);
    Put32(file, 100, row->block.blue);
    Put32(file, 104, row->block.alpha);
    Put32(file, 108, kCapsTexture | (chain ? kCapsChain : 0));

    size_t offset = kFileHeaderBytes;
    if (palettised) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* entry = file->data() + offset + size_t{i} * 4;
            entry[0] = palette[i].peRed;
            entry[1] = palette[i].peGreen;
            entry[2] = palette[i].peBlue;
            entry[3] = palette[i].peFlags;
        }
        offset += kPaletteBytes;
    }
    for (const TextureLevel& level : contents.levels) {
        std::copy(level.bytes.begin(), level.bytes.end(), file->begin() + static_cast<std::ptrdiff_t>(offset));
        offset += level.bytes.size();
    }
    return true;
}
