// Radiance RGBE images: text header, resolution line in any of the eight axis
// orders, flat, old-style run-length and new-style run-length scanlines.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/header_line.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"
#include "pixel/checked_arithmetic.h"

namespace {

// Only these ten characters are compared by ProbeHdr; the header loop later passes over the whole
// magic line as an unknown line.
constexpr char kMagic[] = "#?RADIANCE";
constexpr char kFormatKey[] = "FORMAT=";
constexpr char kExposureKey[] = "EXPOSURE=";
constexpr char kFormatRgbe[] = "32-bit_rle_rgbe";
constexpr char kFormatXyze[] = "32-bit_rle_xyze";
// Both accepted names are exactly 15 characters long, so a single length serves both comparisons.
constexpr uint32_t kFormatNameLength = 15;

// New-style runs give up to 127 values per two bytes and component, so the
// decoded floats per file byte stay far below this bound.
constexpr uint64_t kDecodeRatio = 1024;

// Moves `pos` past spaces and tabs only, and never beyond `size`.
void SkipBlanks(const uint8_t* data, uint32_t size, uint32_t* pos)
{
    while (*pos < size && (data[*pos] == ' ' || data[*pos] == '\t')) {
        ++*pos;
    }
}

// Where scanline `scan`, element `i` lands in the image, by the resolution line.
struct Orientation {
    // With scanAlongY false the scanlines are columns and each element steps down or up a column.
    bool scanAlongY = true;  // first axis is Y: scanlines are rows
    bool firstReversed = false;
    bool secondReversed = false;
    uint32_t width = 0;
    uint32_t height = 0;

    uint32_t Scanlines() const { return scanAlongY ? height : width; }
    uint32_t ScanLength() const { return scanAlongY ? width : height; }

    // Example for "-Y 480 +X 640": neither axis is reversed, so scan 2, element 5 lands at 2 * 640
    // + 5. For "+Y 480 +X 640", scan 0 is row 479, the bottom row.
    uint64_t PixelIndex(uint32_t scan, uint32_t i) const
    {
        uint32_t first = firstReversed ? Scanlines() - 1 - scan : scan;
        uint32_t second = secondReversed ? ScanLength() - 1 - i : i;
        uint32_t row = scanAlongY ? first : second;
        uint32_t column = scanAlongY ? second : first;
        return uint64_t{row} * width + column;
    }
};

// Parses "-Y 480 +X 640" and its seven siblings.
ReadResult ParseResolution(const char* line, Orientation* o)
{
    // Guarantees the sign, the axis letter and one more character exist before they are indexed.
    if (std::strlen(line) < 3) {
        return ReadResult::Bad;
    }
    char firstSign = line[0];
    char firstAxis = line[1];
    if ((firstSign != '-' && firstSign != '+') || (firstAxis != 'Y' && firstAxis != 'X')) {
        return ReadResult::Bad;
    }
    unsigned firstSize = 0;
    if (std::sscanf(line + 2, "%u", &firstSize) != 1) {
        return ReadResult::Bad;
    }
    // The second sign is found by searching from the first number onward, and the second axis must
    // be the other letter, so "-Y 4 +Y 4" is refused.
    const char* second = std::strpbrk(line + 2, "+-");
    if (second == nullptr || (second[1] != 'X' && second[1] != 'Y') || second[1] == firstAxis) {
        return ReadResult::Bad;
    }
    unsigned secondSize = 0;
    if (std::sscanf(second + 2, "%u", &secondSize) != 1) {
        return ReadResult::Bad;
    }
    o->scanAlongY = firstAxis == 'Y';
    // Y: '-' runs top to bottom; X: '+' runs left to right.
    o->firstReversed = o->scanAlongY ? firstSign == '+' : firstSign == '-';
    // The second sign is read the other way round from the first: on X, '-' runs right to left; on
    // Y, '+' runs bottom to top.
    o->secondReversed = o->scanAlongY ? second[0] == '-' : second[0] == '+';
    o->height = o->scanAlongY ? firstSize : secondSize;
    o->width = o->scanAlongY ? secondSize : firstSize;
    // A zero size on either axis is refused here, so the scan buffer and the image are never
    // empty.
    if (o->width == 0 || o->height == 0) {
        return ReadResult::Bad;
    }
    return ReadResult::Ok;
}

// New-style run-length data after its 4-byte head: each of the four components
// in turn, as runs (code above 128) and literal stretches.
ReadResult DecodeComponentRuns(ReadContext& context, ByteReader& src, uint8_t* scan, uint32_t length)
{
    // Components are stored interleaved, at byte 4 * pixel + component, so each pass fills one
    // byte of every pixel.
    for (uint32_t component = 0; component < 4; ++component) {
        uint32_t written = 0;
        while (written < length) {
            uint8_t code = 0;
            if (!src.ReadU8(&code)) {
                return context.Fail(ReadResult::Truncated, "scanline data truncated");
            }
            // A code above 128 repeats one byte (code - 128) times; any other code is a literal
            // stretch of that many bytes, so a code of 0 adds nothing.
            bool run = code > 128;
            uint32_t count = run ? code - 128u : code;
            // `written` is below `length` here, so the subtraction cannot wrap.
            if (count > length - written) {
                return context.Fail(ReadResult::Bad, "a run leaves the scanline");
            }
            const uint8_t* values = src.Take(run ? 1 : count);
            if (values == nullptr) {
                return context.Fail(ReadResult::Truncated, "scanline data truncated");
            }
            for (uint32_t k = 0; k < count; ++k) {
                scan[4 * (written + k) + component] = values[run ? 0 : k];
            }
            written += count;
        }
    }
    return ReadResult::Ok;
}

// Flat or old-style run-length data after the first pixel: pixels, and repeat
// codes 1,1,1,n whose counts grow by a byte with each consecutive code.
ReadResult DecodeFlatOrOldRuns(ReadContext& context, ByteReader& src, uint8_t* scan, uint32_t length)
{
    // DecodeScanline has already copied the head as pixel 0, so a repeat code can always copy a
    // previous pixel.
    uint32_t written = 1;
    uint32_t shift = 0;
    while (written < length) {
        const uint8_t* p = src.Take(4);
        if (p == nullptr) {
            return context.Fail(ReadResult::Truncated, "scanline data truncated");
        }
        if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
            // Consecutive repeat codes scale by 256 each: codes 1,1,1,3 then 1,1,1,2 repeat 3
            // pixels and then 2 << 8 = 512 more. From the fifth consecutive code any nonzero count
            // becomes UINT64_MAX and fails the bound below.
            uint64_t count = shift >= 32 ? (p[3] != 0 ? UINT64_MAX : 0) : uint64_t{p[3]} << shift;
            if (count > length - written) {
                return context.Fail(ReadResult::Bad, "a run leaves the scanline");
            }
            for (uint64_t k = 0; k < count; ++k, ++written) {
                std::memcpy(scan + 4 * uint64_t{written}, scan + 4 * uint64_t{written - 1}, 4);
            }
            shift += 8;
        } else {
            std::memcpy(scan + 4 * uint64_t{written}, p, 4);
            ++written;
            // Any ordinary pixel ends a chain of repeat codes.
            shift = 0;
        }
    }
    return ReadResult::Ok;
}

// Decodes one scanline of `length` RGBE pixels into `scan` (4 bytes each).
ReadResult DecodeScanline(ReadContext& context, ByteReader& src, uint8_t* scan, uint32_t length)
{
    const uint8_t* head = src.Take(4);
    if (head == nullptr) {
        return context.Fail(ReadResult::Truncated, "scanline data truncated");
    }
    // The new-style head is 2, 2, then the length big-endian with the top bit clear: 640 pixels
    // give 2, 2, 0x02, 0x80. Anything else is the first pixel of flat or old-style data.
    if (head[0] == 2 && head[1] == 2 && head[2] < 0x80) {
        if ((uint32_t{head[2]} << 8 | head[3]) != length) {
            return context.Fail(ReadResult::Bad, "scanline of %u pixels where %u are expected",
                                uint32_t{head[2]} << 8 | head[3], length);
        }
        return DecodeComponentRuns(context, src, scan, length);
    }
    std::memcpy(scan, head, 4);
    return DecodeFlatOrOldRuns(context, src, scan, length);
}

// Reads the header lines up to the blank line: the FORMAT= line must name
// RGBE or XYZE data, EXPOSURE= lines multiply into `exposure`. `pos` ends at the
// resolution line.
ReadResult ParseHeaderLines(ReadContext& context, const uint8_t* data, uint32_t size, uint32_t* pos, float* exposure)
{
    char line[kHeaderLineCapacity];
    char rest[kHeaderLineCapacity];
    bool formatSeen = false;
    // The loop ends just past the first line that is empty, so that line may not hold spaces.
    // Unknown lines, including the magic line, are passed over whole.
    while (*pos < size) {
        if (data[*pos] == '\n') {
            ++*pos;
            break;
        }
        if (MatchesAt(data, size, *pos, kFormatKey, sizeof kFormatKey - 1)) {
            *pos += sizeof kFormatKey - 1;
            SkipBlanks(data, size, pos);
            // Sixteen bytes must remain: the name plus one byte after it, which is passed over as
            // the end of the line.
            if (size - *pos < kFormatNameLength + 1 ||
                (std::memcmp(data + *pos, kFormatRgbe, kFormatNameLength) != 0 &&
                 std::memcmp(data + *pos, kFormatXyze, kFormatNameLength) != 0)) {
                return context.Fail(ReadResult::Unsupported, "unsupported FORMAT= value");
            }
            *pos += kFormatNameLength + 1;
            formatSeen = true;
        } else if (MatchesAt(data, size, *pos, kExposureKey, sizeof kExposureKey - 1)) {
            *pos += sizeof kExposureKey - 1;
            SkipBlanks(data, size, pos);
            float factor = 0.0f;
            // A return of 1 means only blanks follow the number; any trailing text makes it 2 and
            // refuses the line.
            if (!ReadHeaderLine(data, size, *pos, line, pos) || std::sscanf(line, "%f%s", &factor, rest) != 1) {
                return context.Fail(ReadResult::Bad, "EXPOSURE= is not a number");
            }
            *exposure *= factor;
        } else {
            // Without a further newline the position advances one byte per pass until it reaches
            // `size`, and the missing FORMAT= check then decides.
            const void* lf = std::memchr(data + *pos, '\n', size - *pos);
            *pos = lf != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(lf) - data) + 1 : *pos + 1;
        }
    }
    if (!formatSeen) {
        return context.Fail(ReadResult::Unsupported, "no FORMAT= line");
    }
    return ReadResult::Ok;
}

// Decodes every scanline from `src` into `out`: four floats per pixel, red,
// green, blue from the shared exponent (divided by the exposure), alpha 1.
ReadResult DecodeScanlines(ReadContext& context, ByteReader& src, const Orientation& o, float exposure, uint8_t* out)
{
    uint32_t length = o.ScanLength();
    std::vector<uint8_t> scan;
    try {
        // One scanline of RGBE bytes is reused for every scanline; a failed allocation is reported
        // rather than thrown.
        scan.resize(uint64_t{length} * 4);
    } catch (const std::bad_alloc&) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for a scanline");
    }
    // 2^(e - 136) for every exponent byte: exact powers of two.
    float powers[256];
    for (int e = 0; e < 256; ++e) {
        // 2^(e - 136) is 2^(e - 128) / 256, turning a mantissa byte into a value. For example,
        // mantissa 128 with exponent 129 gives (128 + 0.5) / 128, about 1.004. The +0.5 takes the
        // middle of each step, so exponent 0 still yields a tiny nonzero value.
        powers[e] = std::ldexp(1.0f, e - 136);
    }
    for (uint32_t s = 0; s < o.Scanlines(); ++s) {
        ReadResult r = DecodeScanline(context, src, scan.data(), length);
        if (r != ReadResult::Ok) {
            return r;
        }
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t* rgbe = scan.data() + 4 * uint64_t{i};
            float factor = powers[rgbe[3]];
            float rgb[3] = {(rgbe[0] + 0.5f) * factor, (rgbe[1] + 0.5f) * factor, (rgbe[2] + 0.5f) * factor};
            // Dividing by the product of every EXPOSURE= factor gives the values back without that
            // exposure.
            if (exposure != 1.0f) {
                for (float& v : rgb) {
                    v /= exposure;
                }
            }
            // Each output pixel is 16 bytes, placed by the orientation rather than by file order.
            uint8_t* dst = out + 16 * o.PixelIndex(s, i);
            StoreLeFloat(dst, rgb[0]);
            StoreLeFloat(dst + 4, rgb[1]);
            StoreLeFloat(dst + 8, rgb[2]);
            StoreLeFloat(dst + 12, 1.0f);
        }
    }
    return ReadResult::Ok;
}

ReadResult ReadHdrImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    uint32_t pos = 0;
    float exposure = 1.0f;
    ReadResult r = ParseHeaderLines(context, data, size, &pos, &exposure);
    if (r != ReadResult::Ok) {
        return r;
    }
    char line[kHeaderLineCapacity];
    Orientation o;
    if (!ReadHeaderLine(data, size, pos, line, &pos)) {
        return context.Fail(ReadResult::Truncated, "no resolution line");
    }
    r = ParseResolution(line, &o);
    if (r != ReadResult::Ok) {
        return context.Fail(r, "bad resolution line");
    }
    // The budget is asked with 16 bytes per pixel, the size of the float output.
    ReadResult budget = context.CheckBudget(o.width, o.height, 1, uint64_t{o.width} * o.height * 16);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    uint32_t rowPitch = 0;
    uint32_t imageBytes = 0;
    // The image must also fit 32 bits, since AllocatePixels and the row pitch take 32-bit sizes.
    if (!CheckedMul(o.width, 16, &rowPitch) || !CheckedMul(rowPitch, o.height, &imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", o.width, o.height);
    }
    // This refuses dimensions that the bytes after the header, at most kDecodeRatio decoded bytes
    // each, cannot justify. It runs before any allocation.
    if (!FitsDecodeBudget(imageBytes, size - pos, kDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %u bytes of data", o.width, o.height, size - pos);
    }
    // The surface is described before the header-only return, so that read still reports format
    // and size.
    node->DescribeSurface(D3DFMT_A32B32G32R32F, o.width, o.height, rowPitch);
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    uint8_t* out = node->AllocatePixels(imageBytes);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", imageBytes);
    }
    ByteReader src(data, size);
    src.Seek(pos);
    return DecodeScanlines(context, src, o, exposure, out);
}

bool ProbeHdr(const uint8_t* data, uint32_t size)
{
    // Eleven bytes are required although only the ten magic characters are compared.
    return size >= 11 && std::memcmp(data, kMagic, sizeof kMagic - 1) == 0;
}

ReadResult DecodeHdr(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    // The whole read, from header to last scanline, runs on the root node alone: an RGBE file has
    // one level and one face.
    ReadResult result = ReadHdrImage(context, root, data, size);
    if (result != ReadResult::Ok) {
        root->Release();  // a scanline that fails drops the half-filled pixels at once
    }
    return result;
}

}  // namespace

// Couples the signature probe with the decoder for the Hdr file format.
const ImageReader kHdrReader = {ImageFileFormat::Hdr, ProbeHdr, DecodeHdr};
