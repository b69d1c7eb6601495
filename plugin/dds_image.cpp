#include "plugin/dds_image.h"

#include "imagefile/dds_format_table.h"
#include "plugin/device_textures.h"

#include <cassert>
#include <memory>
#include <new>

namespace {

// The fixed header of a kept image: width, height and pitch with the A8R8G8B8
// block of the format table. Depth, level count and caps stay 0.
void WriteHeader(uint8_t* image, uint32_t width, uint32_t height)
{
    const DdsFormatRow* row = FindDdsFormatRow(D3DFMT_A8R8G8B8);
    assert(row != nullptr);
    DdsHeader header;
    header.flags = kDdsFlagCaps | kDdsFlagHeight | kDdsFlagWidth | kDdsFlagPitch | kDdsFlagPixelFormat;
    header.height = height;
    header.width = width;
    header.pitchOrLinearSize = width * 4;
    header.pixelFormat = row->block;
    WriteDdsHeader(header, image);
}

}  // namespace

ReadResult BuildDdsImage(const HostBitmap& bitmap, bool blackTransparent, KeptImage* image)
{
    *image = KeptImage();
    // Below 2^30 + 128 for sides up to kMaxBitmapSide, so the record's 32-bit size holds it.
    const uint64_t bytes = uint64_t{bitmap.width} * bitmap.height * 4 + kDdsHeaderBytes;
    static_assert(uint64_t{kMaxBitmapSide} * kMaxBitmapSide * 4 + kDdsHeaderBytes < (1ull << 31),
                  "the kept image's size fits in tagZOTTEXTURE::imageSize");
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[size_t{bitmap.width} * 3]);
    uint8_t* dds = static_cast<uint8_t*>(AllocateKeptImage(static_cast<size_t>(bytes)));
    if (!row || !dds) {
        FreeKeptImage(dds);
        return ReadResult::OutOfMemory;
    }

    WriteHeader(dds, bitmap.width, bitmap.height);
    const size_t pitch = size_t{bitmap.width} * 4;
    for (uint32_t k = 0; k < bitmap.height; ++k) {
        // A bottom-up file stores the bottom row first.
        const uint32_t target = bitmap.topDown ? k : bitmap.height - 1 - k;
        ReadHostBitmapRow(bitmap, k, row.get());
        uint8_t* out = dds + kDdsHeaderBytes + target * pitch;
        const uint8_t* bgr = row.get();
        for (uint32_t x = 0; x < bitmap.width; ++x, bgr += 3, out += 4) {
            out[0] = bgr[0];
            out[1] = bgr[1];
            out[2] = bgr[2];
            const bool black = (bgr[0] | bgr[1] | bgr[2]) == 0;
            out[3] = blackTransparent && black ? 0 : 255;
        }
    }
    image->data = dds;
    image->size = static_cast<uint32_t>(bytes);
    return ReadResult::Ok;
}
