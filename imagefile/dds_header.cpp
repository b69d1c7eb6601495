/*
 * Reads and writes the fixed DDS header at named byte offsets. Each parser checks once that all
 * the bytes it needs are present, then reads every field at its offset through a ByteReader, so no
 * single read can run out of data. WriteDdsHeader zeroes the header bytes and stores the same
 * fields little-endian at the same offsets.
 */
#include "imagefile/dds_header.h"

#include <cstring>
#include <initializer_list>

#include "imagefile/byte_reader.h"
#include "pixel/little_endian.h"

namespace {

// The 32-bit field at `offset`; the caller has checked that the header fits.
uint32_t FieldAt(ByteReader& reader, uint32_t offset)
{
    // The results of Seek and ReadU32 are not checked: the callers' size checks cover every offset
    // used, and the last word (caps2 at 112) ends at byte 116 of 128.
    uint32_t value = 0;
    reader.Seek(offset);
    reader.ReadU32(&value);
    return value;
}

}  // namespace

ReadResult ParseDdsHeader(const uint8_t* data, uint32_t size, DdsHeader* header)
{
    ByteReader reader(data, size);
    if (!reader.Has(kDdsHeaderBytes)) {
        return ReadResult::Truncated;
    }
    // The magic is checked before any field is stored, so on Truncated or Bad *header is left as
    // it was.
    if (FieldAt(reader, kDdsMagicAt) != kDdsMagic) {
        return ReadResult::Bad;
    }
    header->size = FieldAt(reader, kDdsSizeAt);
    header->flags = FieldAt(reader, kDdsFlagsAt);
    header->height = FieldAt(reader, kDdsHeightAt);
    header->width = FieldAt(reader, kDdsWidthAt);
    header->pitchOrLinearSize = FieldAt(reader, kDdsPitchOrLinearSizeAt);
    header->depth = FieldAt(reader, kDdsDepthAt);
    header->mipMapCount = FieldAt(reader, kDdsMipMapCountAt);
    // The pixel-format block is eight consecutive words.
    reader.Seek(kDdsPixelFormatAt);
    DdsPixelFormat& pf = header->pixelFormat;
    reader.ReadU32(&header->pixelFormatSize);
    for (uint32_t* field : {&pf.flags, &pf.fourCC, &pf.bitCount, &pf.red, &pf.green, &pf.blue, &pf.alpha}) {
        reader.ReadU32(field);
    }
    header->caps = FieldAt(reader, kDdsCapsAt);
    header->caps2 = FieldAt(reader, kDdsCaps2At);
    return ReadResult::Ok;
}

ReadResult ParseDdsDx10Header(const uint8_t* data, uint32_t size, DdsDx10Header* extension)
{
    ByteReader reader(data, size);
    // The extension needs 148 bytes in all. A 140-byte buffer seeks to 128 but fails the 20-byte
    // check and gives Truncated.
    if (!reader.Seek(kDdsHeaderBytes) || !reader.Has(kDdsDx10HeaderBytes)) {
        return ReadResult::Truncated;
    }
    for (uint32_t* field : {&extension->dxgiFormat, &extension->dimension, &extension->miscFlags, &extension->arraySize,
                            &extension->miscFlags2}) {
        reader.ReadU32(field);
    }
    return ReadResult::Ok;
}

void WriteDdsHeader(const DdsHeader& header, uint8_t* out)
{
    // The zeroing fills the reserved words at 32..72 and 116..124, which no store below touches.
    std::memset(out, 0, kDdsHeaderBytes);
    StoreLe32(out + kDdsMagicAt, kDdsMagic);
    StoreLe32(out + kDdsSizeAt, header.size);
    StoreLe32(out + kDdsFlagsAt, header.flags);
    StoreLe32(out + kDdsHeightAt, header.height);
    StoreLe32(out + kDdsWidthAt, header.width);
    StoreLe32(out + kDdsPitchOrLinearSizeAt, header.pitchOrLinearSize);
    StoreLe32(out + kDdsDepthAt, header.depth);
    StoreLe32(out + kDdsMipMapCountAt, header.mipMapCount);
    const DdsPixelFormat& pf = header.pixelFormat;
    const uint32_t block[] = {
        header.pixelFormatSize, pf.flags, pf.fourCC, pf.bitCount, pf.red, pf.green, pf.blue, pf.alpha};
    for (uint32_t i = 0; i < 8; ++i) {
        StoreLe32(out + kDdsPixelFormatAt + 4 * i, block[i]);
    }
    StoreLe32(out + kDdsCapsAt, header.caps);
    StoreLe32(out + kDdsCaps2At, header.caps2);
}
