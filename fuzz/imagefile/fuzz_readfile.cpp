// libFuzzer target: any bytes through DecodedImage::ReadFile and the header-only
// ReadImageInfo. Accepted images are walked byte by byte so that the
// sanitizers see any pixel pointer that leaves the buffer it should lie in, and
// whatever ReadFile accepts, ReadImageInfo must accept with the same ImageInfo.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imagefile/decoded_image.h"
#include "pixel/pixel_format.h"

namespace {

// Bytes of one slice that a consumer reads: every row up to the last pixel.
uint64_t UsedSliceBytes(const DecodedImage& node)
{
    uint64_t rows = node.height;
    uint64_t rowBytes = 0;
    switch (node.format) {
    case D3DFMT_DXT1:
        rows = (node.height + 3) / 4;
        rowBytes = (node.width + 3) / 4 * 8;
        break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        rows = (node.height + 3) / 4;
        rowBytes = (node.width + 3) / 4 * 16;
        break;
    default: rowBytes = (uint64_t{node.width} * FindPixelFormatInfo(node.format).BitsPerPixel + 7) / 8; break;
    }
    return (rows - 1) * node.rowPitch + rowBytes;
}

uint32_t Touch(const DecodedImage& node)
{
    const auto* bytes = static_cast<const volatile uint8_t*>(node.pixels);
    uint32_t sum = 0;
    uint64_t slice = UsedSliceBytes(node);
    for (uint32_t z = 0; z < node.depth; ++z) {
        const volatile uint8_t* base = bytes + uint64_t{z} * node.slicePitch;
        for (uint64_t i = 0; i < slice; ++i) {
            sum += base[i];
        }
    }
    if (node.palette != nullptr) {
        const auto* palette = reinterpret_cast<const volatile uint8_t*>(node.palette);
        for (int i = 0; i < 1024; ++i) {
            sum += palette[i];
        }
    }
    return sum;
}

}  // namespace

// Decoded images are large and short-lived; a smaller quarantine keeps the
// fuzzer's resident memory well inside its limit.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64:allocator_release_to_os_interval_ms=1000";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) {
        return 0;
    }
    ImageInfo headerInfo{};
    ReadReport headerReport;
    HRESULT headerHr = ReadImageInfo(data, static_cast<uint32_t>(size), &headerInfo, &headerReport);
    DecodedImage image;
    ImageInfo info{};
    ReadReport report;
    if (image.ReadFile(data, static_cast<uint32_t>(size), &info, &report) != S_OK) {
        // A refusal always says why.
        if (report.reason.empty()) {
            std::abort();
        }
        return 0;
    }
    if (headerHr != S_OK || std::memcmp(&headerInfo, &info, sizeof info) != 0) {
        std::abort();
    }
    volatile uint32_t sink = 0;
    for (const DecodedImage* face = &image; face != nullptr; face = face->nextFace) {
        for (const DecodedImage* level = face; level != nullptr; level = level->nextLevel) {
            sink = sink + Touch(*level);
        }
    }
    return 0;
}
