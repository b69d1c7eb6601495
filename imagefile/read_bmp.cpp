// BMP files and bare DIBs: core and info headers, colour tables, 1 to 32 bits
// per pixel, RLE8/RLE4 and bit fields (in the header, or after a 40-byte one).
#include <cstdint>
#include <cstring>

#include "imagefile/byte_reader.h"
#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/dib_format.h"
#include "imagefile/dib_header.h"
#include "imagefile/dib_rows.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_result.h"

namespace {

constexpr uint32_t kFileHeaderBytes = 14;

// RLE data may skip whole rows with delta codes, so the output it describes can
// be much larger than the data; this bounds it by the data's size.
constexpr uint64_t kRleDecodeRatio = 4096;

// Where everything lies in the DIB, and the sizes of stored and decoded rows.
struct DibLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topDown = false;
    uint32_t entrySize = 0;  // bytes per colour-table entry
    uint64_t entryCount = 0;
    uint64_t tableStart = 0;
    uint64_t tableEnd = 0;
    bool runLength = false;
    uint32_t storedRowBytes = 0;
    uint32_t storedStride = 0;
    uint32_t rowPitch = 0;
    uint32_t imageBytes = 0;
    uint64_t pixelOffset = 0;
    uint64_t needed = 0;  // end of the stored rows (not for run-length data)
};

// The image size and the colour table, in the order of the checks.
ReadResult PlaceColorTable(ReadContext& context, const DibHeader& h, uint32_t size, uint32_t base, DibLayout* l)
{
    // Zero or negative widths and zero heights describe no image.
    if (h.width <= 0 || h.height == 0) {
        return context.Fail(ReadResult::Bad, "no image (%lld x %lld)", static_cast<long long>(h.width),
                            static_cast<long long>(h.height));
    }
    l->topDown = h.height < 0;
    uint64_t absHeight = static_cast<uint64_t>(l->topDown ? -h.height : h.height);
    l->width = static_cast<uint32_t>(h.width);
    if (absHeight > UINT32_MAX) {
        return context.Fail(ReadResult::Bad, "height %lld out of range", static_cast<long long>(h.height));
    }
    l->height = static_cast<uint32_t>(absHeight);

    bool core = h.headerSize == kDibCoreHeaderBytes;
    l->entrySize = core ? 3 : 4;
    l->entryCount = h.colorsUsed;
    if (l->entryCount == 0 && h.bitCount <= 8) {
        l->entryCount = 1ull << h.bitCount;
    }
    l->tableStart = uint64_t{h.headerSize} + h.maskBytes;
    l->tableEnd = l->tableStart + l->entryCount * l->entrySize;
    if (l->tableEnd > size) {
        return context.Fail(ReadResult::Truncated, "colour table truncated (needs %llu bytes, has %u)",
                            static_cast<unsigned long long>(base + l->tableEnd), base + size);
    }
    if (h.planes != 1) {
        return context.Fail(ReadResult::Bad, "plane count %u is not 1", h.planes);
    }
    return ReadResult::Ok;
}

// Row sizes, all checked against 32 bits, and the budget.
ReadResult SizeRows(ReadContext& context, const DibHeader& h, const DibFormat& f, DibLayout* l)
{
    uint32_t width = l->width;
    uint64_t storedRowBytes64 = h.bitCount == 1   ? (uint64_t{width} + 7) / 8
                                : h.bitCount == 4 ? (uint64_t{width} + 1) / 2
                                                  : uint64_t{width} * h.bitCount / 8;
    uint64_t storedStride64 = (storedRowBytes64 + 3) & ~uint64_t{3};
    uint64_t decodedRowBytes64 = (h.bitCount < 8) ? width : f.maskDecoder ? uint64_t{width} * 16 : storedRowBytes64;
    uint64_t rowPitch64 = (decodedRowBytes64 + 3) & ~uint64_t{3};
    uint64_t imageBytes64 = rowPitch64 * l->height;
    ReadResult budget = context.CheckBudget(width, l->height, 1, imageBytes64);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    if (storedStride64 > UINT32_MAX || rowPitch64 > UINT32_MAX || imageBytes64 > UINT32_MAX) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, l->height);
    }
    l->storedRowBytes = static_cast<uint32_t>(storedRowBytes64);
    l->storedStride = static_cast<uint32_t>(storedStride64);
    l->rowPitch = static_cast<uint32_t>(rowPitch64);
    l->imageBytes = static_cast<uint32_t>(imageBytes64);
    return ReadResult::Ok;
}

// The pixels follow the colour table, unless the file header's pixel offset
// points at or after its end and leaves room for them (a gap between table and
// pixels); an offset of 0 or inside the headers is not trusted.
ReadResult PlacePixels(ReadContext& context, uint32_t size, int64_t fileOffset, uint32_t base, DibLayout* l)
{
    uint64_t pixelBytes = (uint64_t{l->height} - 1) * l->storedStride + l->storedRowBytes;
    l->pixelOffset = l->tableEnd;
    if (fileOffset > 0 && static_cast<uint64_t>(fileOffset) >= l->tableEnd &&
        (l->runLength ? static_cast<uint64_t>(fileOffset) < size : fileOffset + pixelBytes <= size)) {
        l->pixelOffset = static_cast<uint64_t>(fileOffset);
    }
    l->needed = l->pixelOffset + pixelBytes;
    if (!l->runLength) {
        if (l->needed > size) {
            return context.Fail(ReadResult::Truncated, "pixel data truncated (needs %llu bytes, has %u)",
                                static_cast<unsigned long long>(base + l->needed), base + size);
        }
    } else if (!FitsDecodeBudget(l->imageBytes, size - l->pixelOffset, kRleDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %llu bytes of run-length data", l->width, l->height,
                            static_cast<unsigned long long>(size - l->pixelOffset));
    }
    return ReadResult::Ok;
}

// A 32-bit image without masks has alpha only when some fourth byte is set.
D3DFORMAT ScanForAlpha(const uint8_t* rows, const DibLayout& l)
{
    for (uint32_t y = 0; y < l.height; ++y) {
        const uint8_t* row = rows + uint64_t{y} * l.storedStride;
        for (uint32_t x = 0; x < l.width; ++x) {
            if (row[4 * x + 3] != 0) {
                return D3DFMT_A8R8G8B8;
            }
        }
    }
    return D3DFMT_X8R8G8B8;
}

// The owned 256-entry palette: the table's entries, opaque white past them.
ReadResult FillPalette(ReadContext& context, DecodedImage* node, const uint8_t* data, const DibLayout& l)
{
    PALETTEENTRY* palette = node->AllocatePalette();
    if (palette == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for the palette");
    }
    const uint8_t* table = data + l.tableStart;
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < l.entryCount) {
            const uint8_t* e = table + i * l.entrySize;
            palette[i] = PALETTEENTRY{e[2], e[1], e[0], 255};
        } else {
            palette[i] = PALETTEENTRY{255, 255, 255, 255};
        }
    }
    return ReadResult::Ok;
}

// The pixels of an accepted layout: in place, run-length decoded or row by row.
ReadResult DecodePixels(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size,
                        const DibHeader& h, const DibFormat& f, const DibLayout& l)
{
    const uint8_t* rows = data + l.pixelOffset;
    // Top-down rows that need no expansion are used where they lie. The layout
    // whose colour sits one byte higher is shifted only when the file holds the
    // byte after the last pixel; otherwise it is copied and that byte is 0.
    if (!l.runLength && l.topDown && h.bitCount >= 8 && !f.maskDecoder && l.needed + f.dataShift <= size) {
        node->pixels = rows + f.dataShift;
        node->ownsPixels = 0;
        return ReadResult::Ok;
    }
    // Pixels a run stream skips are index 0. A zeroed allocation leaves the
    // pages that no run touches untouched.
    uint8_t* out = node->AllocatePixels(l.imageBytes, l.runLength);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", l.imageBytes);
    }
    if (l.runLength) {
        ByteReader src(data, size);
        src.Seek(static_cast<uint32_t>(l.pixelOffset));
        bool rle4 = h.compression == static_cast<uint32_t>(BmpCompression::Rle4);
        return DecodeRle(context, src, out, l.imageBytes, l.rowPitch, !l.topDown, rle4);
    }
    DibRows stored;
    stored.stored = rows;
    stored.storedStride = l.storedStride;
    stored.storedRowBytes = l.storedRowBytes;
    stored.width = l.width;
    stored.height = l.height;
    stored.rowPitch = l.rowPitch;
    stored.topDown = l.topDown;
    stored.dataShift = f.dataShift;
    stored.maskDecoder = f.maskDecoder;
    DecodeDibRows(h, stored, out);
    return ReadResult::Ok;
}

// `fileOffset` is the pixel offset of a BMP file header, counted from the start
// of the DIB, or 0 for a bare DIB (and for a file header that gives 0); `base`
// is the length of that file header (0 for a bare DIB).
ReadResult ReadDibImage(ReadContext& context, DecodedImage* node, const uint8_t* data, uint32_t size,
                        int64_t fileOffset, uint32_t base)
{
    DibHeader h;
    DibLayout l;
    DibFormat f;
    ReadResult r = ParseDibHeader(context, data, size, base, &h);
    if (r == ReadResult::Ok) {
        r = PlaceColorTable(context, h, size, base, &l);
    }
    if (r == ReadResult::Ok) {
        r = ChooseDibFormat(context, h, l.topDown, &f);
    }
    if (r == ReadResult::Ok) {
        r = SizeRows(context, h, f, &l);
    }
    if (r == ReadResult::Ok) {
        auto compression = static_cast<BmpCompression>(h.compression);
        l.runLength = compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
        r = PlacePixels(context, size, fileOffset, base, &l);
    }
    if (r != ReadResult::Ok) {
        return r;
    }
    if (h.compression == static_cast<uint32_t>(BmpCompression::Rgb) && f.format == D3DFMT_X8R8G8B8) {
        f.format = ScanForAlpha(data + l.pixelOffset, l);
    }
    node->DescribeSurface(f.format, l.width, l.height, l.rowPitch);
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    if (f.format == D3DFMT_P8) {
        r = FillPalette(context, node, data, l);
        if (r != ReadResult::Ok) {
            return r;
        }
    }
    return DecodePixels(context, node, data, size, h, f, l);
}

bool ProbeBmp(const uint8_t* data, uint32_t size)
{
    return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

bool ProbeDib(const uint8_t* data, uint32_t size)
{
    if (size < 4) {
        return false;
    }
    uint32_t headerSize = LoadLe32(data);
    return headerSize <= size && (headerSize == kDibCoreHeaderBytes || headerSize >= kDibInfoHeaderBytes);
}

ReadResult DecodeBmp(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    if (size < kFileHeaderBytes) {
        return context.Fail(ReadResult::Truncated, "file header truncated (needs %u bytes, has %u)", kFileHeaderBytes,
                            size);
    }
    uint32_t fileSize = LoadLe32(data + 2);
    if (fileSize > size) {
        return context.Fail(ReadResult::Truncated, "file truncated (file header says %u bytes, has %u)", fileSize,
                            size);
    }
    uint32_t pixelOffset = LoadLe32(data + 10);
    int64_t fromDib = pixelOffset == 0 ? 0 : int64_t{pixelOffset} - kFileHeaderBytes;
    return ReadDibImage(context, root, data + kFileHeaderBytes, size - kFileHeaderBytes, fromDib, kFileHeaderBytes);
}

ReadResult DecodeDib(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    return ReadDibImage(context, root, data, size, 0, 0);
}

}  // namespace

const ImageReader kBmpReader = {ImageFileFormat::Bmp, ProbeBmp, DecodeBmp};
const ImageReader kDibReader = {ImageFileFormat::Dib, ProbeDib, DecodeDib};
