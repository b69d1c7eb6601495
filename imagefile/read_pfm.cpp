// Portable float maps: colour "PF" and grey "Pf", decoded to A32B32G32R32F.
#include <cstdint>
#include <cstdio>

#include "imagefile/byte_reader.h"
#include "imagefile/decoded_image.h"
#include "imagefile/header_line.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"
#include "pixel/checked_arithmetic.h"

namespace {

// Reads a big-endian float by reversing its four bytes and handing them to LoadLeFloat.
float LoadBeFloat(const uint8_t* p)
{
    uint8_t reversed[4] = {p[3], p[2], p[1], p[0]};
    return LoadLeFloat(reversed);
}

ReadResult ReadPfmImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    // Only 'F' or 'f' get past the probe, so 'F' means three colour channels and anything else
    // means one grey channel.
    uint32_t channels = data[1] == 'F' ? 3 : 1;
    char line[kHeaderLineCapacity];
    char rest[kHeaderLineCapacity];
    // Skips the two-letter tag and the line feed that the probe has already checked.
    uint32_t pos = 3;
    unsigned width = 0;
    unsigned height = 0;
    // The trailing %s makes extra text on the line count as a third conversion, so "640 480" is
    // accepted and "640 480 x" fails.
    if (!ReadHeaderLine(data, size, pos, line, &pos) || std::sscanf(line, "%u %u%s", &width, &height, rest) != 2) {
        return context.Fail(ReadResult::Bad, "no size line");
    }
    float scale = 0.0f;
    // As with the size line, a scale followed by any further token is refused.
    if (!ReadHeaderLine(data, size, pos, line, &pos) || std::sscanf(line, "%f%s", &scale, rest) != 1) {
        return context.Fail(ReadResult::Bad, "no scale line");
    }
    if (width == 0 || height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%u x %u)", width, height);
    }
    // The budget is checked against the decoded size of 16 bytes per pixel, before the file is
    // checked for enough data.
    ReadResult budget = context.CheckBudget(width, height, 1, uint64_t{width} * height * 16);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    // A negative scale marks little-endian floats; anything else (NaN too) big-endian.
    bool littleEndian = scale < 0.0f;
    // Counts in 64 bits so that a large header cannot wrap: 3 channels × 2 × 2 pixels × 4 bytes
    // gives 48.
    uint64_t storedBytes = uint64_t{channels} * width * height * 4;
    if (storedBytes > size - pos) {
        return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                            static_cast<unsigned long long>(storedBytes + pos), size);
    }
    uint32_t rowPitch = 0;
    uint32_t imageBytes = 0;
    // Each output pixel takes 16 bytes, so a width of 100 gives a pitch of 1600, and both products
    // must fit in 32 bits.
    if (!CheckedMul(width, 16, &rowPitch) || !CheckedMul(rowPitch, height, &imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, height);
    }
    node->DescribeSurface(D3DFMT_A32B32G32R32F, width, height, rowPitch);
    // Header-only reads stop once the surface is described, so no pixels are allocated.
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    uint8_t* out = node->AllocatePixels(imageBytes);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
    }

    const uint8_t* src = data + pos;
    for (uint32_t stored = 0; stored < height; ++stored) {
        // Rows are stored bottom row first.
        uint8_t* dst = out + uint64_t{height - 1 - stored} * rowPitch;
        for (uint32_t x = 0; x < width; ++x, dst += 16) {
            float v[3];
            for (uint32_t c = 0; c < channels; ++c, src += 4) {
                v[c] = littleEndian ? LoadLeFloat(src) : LoadBeFloat(src);
            }
            // A grey sample is copied into all three colour channels.
            if (channels == 1) {
                v[1] = v[0];
                v[2] = v[0];
            }
            // The file's channels go to bytes 0, 4 and 8 in file order, and byte 12 gets an opaque
            // alpha of 1.0.
            StoreLeFloat(dst, v[0]);
            StoreLeFloat(dst + 4, v[1]);
            StoreLeFloat(dst + 8, v[2]);
            StoreLeFloat(dst + 12, 1.0f);
        }
    }
    return ReadResult::Ok;
}

bool ProbePfm(const uint8_t* data, uint32_t size)
{
    // Needs more than three bytes, and the tag must end in a line feed.
    return size > 3 && data[0] == 'P' && (data[1] == 'F' || data[1] == 'f') && data[2] == '\n';
}

ReadResult DecodePfm(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    return ReadPfmImage(context, root, data, size);
}

}  // namespace

const ImageReader kPfmReader = {ImageFileFormat::Pfm, ProbePfm, DecodePfm};
