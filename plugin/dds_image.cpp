#include "plugin/dds_image.h"

#include "plugin/device_textures.h"
#include "pixel/little_endian.h"

#include <memory>
#include <new>

namespace {

// The DDS header fields written. Columns: byte offset, value. Every byte not
// listed (depth, mip-map count, reserved, caps) is 0.
struct DdsHeaderField {
    uint32_t offset;
    uint32_t value;
};

constexpr uint32_t kMagic = 0x20534444;       // "DDS "
constexpr uint32_t kHeaderFlags = 0x100F;     // caps, height, width, pitch, pixel format
constexpr uint32_t kPixelFormatFlags = 0x41;  // RGB with alpha
constexpr uint32_t kHeightAt = 12;
constexpr uint32_t kWidthAt = 16;
constexpr uint32_t kPitchAt = 20;

constexpr DdsHeaderField kFixedFields[] = {
    {0, kMagic},
    {4, 124},  // header size
    {8, kHeaderFlags},
    {76, 32},  // pixel-format size
    {80, kPixelFormatFlags},
    {84, 0},            // no FourCC
    {88, 32},           // bits per pixel
    {92, 0x00FF0000},   // red mask
    {96, 0x0000FF00},   // green mask
    {100, 0x000000FF},  // blue mask
    {104, 0xFF000000},  // alpha mask
};

void WriteHeader(uint8_t* image, uint32_t width, uint32_t height)
{
    for (const DdsHeaderField& field : kFixedFields) StoreLe32(image + field.offset, field.value);
    StoreLe32(image + kHeightAt, height);
    StoreLe32(image + kWidthAt, width);
    StoreLe32(image + kPitchAt, width * 4);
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
