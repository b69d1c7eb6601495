// Portable pixmaps: ASCII "P3" and raw "P6", decoded to X8R8G8B8.
#include <cctype>
#include <cstdint>

#include "imagefile/byte_reader.h"
#include "imagefile/decoded_image.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"
#include "pixel/checked_arithmetic.h"

namespace {

// Tokens of the PPM header and of P3 samples: white space separates them and
// '#' starts a comment that runs to the next line feed.
class PpmTokenizer {
public:
    // ReadPpmImage starts the tokenizer at 2, just past "P3" or "P6".
    PpmTokenizer(const uint8_t* data, uint32_t size, uint32_t pos) : m_data(data), m_size(size), m_pos(pos) {}

    uint32_t Position() const { return m_pos; }

    // Reads the next decimal number; Truncated at the end of the data, Bad for
    // a token that is not all digits or does not fit in 32 bits.
    ReadResult Next(uint32_t* value)
    {
        // Skips white space and comments before a token; a comment stops at its line feed, which
        // is then skipped as white space.
        while (m_pos < m_size) {
            uint8_t c = m_data[m_pos];
            if (c == '#') {
                while (m_pos < m_size && m_data[m_pos] != '\n') {
                    ++m_pos;
                }
            } else if (std::isspace(c) != 0) {
                ++m_pos;
            } else {
                break;
            }
        }
        // Data that holds only white space or comments up to its end counts as Truncated, not Bad.
        if (m_pos >= m_size) {
            return ReadResult::Truncated;
        }
        uint64_t v = 0;
        uint32_t start = m_pos;
        // A token ends at white space, at '#' or at the end of the data, so "12#x" yields 12 and
        // the comment is skipped on the next call.
        while (m_pos < m_size && std::isspace(m_data[m_pos]) == 0 && m_data[m_pos] != '#') {
            uint8_t c = m_data[m_pos];
            if (c < '0' || c > '9') {
                return ReadResult::Bad;
            }
            v = v * 10 + (c - '0');
            // Checked after each digit in 64 bits, so the value cannot wrap: "4294967296" reaches
            // 2^32 on its last digit and is refused.
            if (v > UINT32_MAX) {
                return ReadResult::Bad;
            }
            ++m_pos;
        }
        if (m_pos == start) {
            return ReadResult::Bad;
        }
        *value = static_cast<uint32_t>(v);
        return ReadResult::Ok;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_pos;
};

// sample * 255 / maximum, truncated; samples above the maximum saturate at 255.
uint32_t ScaleSample(uint32_t sample, uint32_t maximum)
{
    // The caller has refused a maximum of 0. A sample of 511 with a maximum of 1023 gives 130305 /
    // 1023 = 127, and a sample of 300 with a maximum of 255 is clamped to 255.
    uint64_t scaled = uint64_t{sample} * 255 / maximum;
    return scaled > 255 ? 255 : static_cast<uint32_t>(scaled);
}

// The reason for a header token that could not be read.
ReadResult TokenFailure(ReadContext& context, ReadResult result, const char* what)
{
    // Truncated becomes a "header truncated" reason, and any other failure becomes a "not a
    // decimal number" reason.
    if (result == ReadResult::Truncated) {
        return context.Fail(result, "header truncated before the %s", what);
    }
    return context.Fail(result, "%s is not a decimal number", what);
}

ReadResult ReadPpmImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    // The probe has checked that data[1] is '3' or '6'.
    bool ascii = data[1] == '3';
    PpmTokenizer tokens(data, size, 2);
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t maximum = 0;
    ReadResult r = tokens.Next(&width);
    if (r != ReadResult::Ok) {
        return TokenFailure(context, r, "width");
    }
    if (width == 0) {
        return context.Fail(ReadResult::Bad, "width of 0");
    }
    r = tokens.Next(&height);
    if (r != ReadResult::Ok) {
        return TokenFailure(context, r, "height");
    }
    if (height == 0) {
        return context.Fail(ReadResult::Bad, "height of 0");
    }
    // The budget uses the decoded size of 4 bytes per pixel.
    ReadResult budget = context.CheckBudget(width, height, 1, uint64_t{width} * height * 4);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    uint32_t rowPitch = 0;
    uint32_t imageBytes = 0;
    if (!CheckedMul(width, 4, &rowPitch) || !CheckedMul(rowPitch, height, &imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, height);
    }
    // Every sample takes at least one byte of the file, so the pixel count is
    // bounded by what is left before anything is allocated.
    if (uint64_t{width} * height * 3 > size - tokens.Position()) {
        return context.Fail(ReadResult::Truncated, "pixel data truncated (needs at least %llu bytes, has %u)",
                            static_cast<unsigned long long>(uint64_t{width} * height * 3 + tokens.Position()), size);
    }
    r = tokens.Next(&maximum);
    if (r != ReadResult::Ok) {
        return TokenFailure(context, r, "maximum value");
    }
    if (maximum == 0) {
        return context.Fail(ReadResult::Bad, "maximum value of 0");
    }
    // Binary samples above 255 would take two bytes each, so they are refused, while ASCII samples
    // may use any 32-bit maximum.
    if (!ascii && maximum > 255) {
        return context.Fail(ReadResult::Unsupported, "binary samples of 16 bits (maximum %u)", maximum);
    }
    node->DescribeSurface(D3DFMT_X8R8G8B8, width, height, rowPitch);
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    auto* out = node->AllocatePixels(imageBytes);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
    }

    // Cannot overflow, because width × height × 4 has already fitted in 32 bits.
    uint32_t pixelCount = width * height;
    if (!ascii) {
        ByteReader src(data, size);
        src.Seek(tokens.Position());
        // One separator byte after the maximum; a CR LF pair counts as one.
        uint8_t separator = 0;
        if (!src.ReadU8(&separator)) {
            return context.Fail(ReadResult::Truncated, "pixel data missing");
        }
        // After a CR, one more byte is skipped when there is one.
        if (separator == '\r' && src.Remaining() > 0) {
            src.Skip(1);
        }
        // Take returns null when fewer bytes remain.
        const uint8_t* samples = src.Take(pixelCount * 3);
        if (samples == nullptr) {
            return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                                static_cast<unsigned long long>(uint64_t{src.Position()} + uint64_t{pixelCount} * 3),
                                size);
        }
        for (uint32_t i = 0; i < pixelCount; ++i, samples += 3) {
            uint32_t red = ScaleSample(samples[0], maximum);
            uint32_t green = ScaleSample(samples[1], maximum);
            uint32_t blue = ScaleSample(samples[2], maximum);
            // Full red (255, 0, 0) gives 0xFFFF0000, with the top byte always 0xFF.
            StoreLe32(out + 4 * uint64_t{i}, 0xFF000000u | (red << 16) | (green << 8) | blue);
        }
        return ReadResult::Ok;
    }

    // ASCII samples are read as three tokens per pixel, written in file order from the top row
    // down.
    for (uint32_t i = 0; i < pixelCount; ++i) {
        uint32_t rgb[3] = {0, 0, 0};
        for (uint32_t& sample : rgb) {
            r = tokens.Next(&sample);
            if (r != ReadResult::Ok) {
                // The reason tells the end of the data apart from a token that is not a number,
                // and it names the pixel index.
                return r == ReadResult::Truncated
                           ? context.Fail(r, "pixel data truncated at pixel %u of %u", i, pixelCount)
                           : context.Fail(r, "sample of pixel %u is not a decimal number", i);
            }
            sample = ScaleSample(sample, maximum);
        }
        StoreLe32(out + 4 * uint64_t{i}, 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]);
    }
    return ReadResult::Ok;
}

bool ProbePpm(const uint8_t* data, uint32_t size)
{
    // Only the two-byte tag is checked here; the header tokens are validated during decoding.
    return size >= 2 && data[0] == 'P' && (data[1] == '3' || data[1] == '6');
}

ReadResult DecodePpm(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    return ReadPpmImage(context, root, data, size);
}

}  // namespace

const ImageReader kPpmReader = {ImageFileFormat::Ppm, ProbePpm, DecodePpm};
