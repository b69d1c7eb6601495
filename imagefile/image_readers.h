// The table of container readers: the order ReadFile tries them in, and per
// reader its signature test and its decoder. Internal to imagefile/.
#pragma once

#include <cstdint>

#include "imagefile/image_info.h"
#include "imagefile/read_context.h"
#include "imagefile/read_result.h"

class DecodedImage;

// True when the bytes carry the reader's signature (TGA and DIB, which have
// none, check their header fields). A reader whose probe fails is not run.
using ReaderProbe = bool (*)(const uint8_t* data, uint32_t size);
// Decodes into an empty root, or in header-only mode fills only what ImageInfo
// reports. Called only after the probe passed; may leave partial state.
using ReaderDecode = ReadResult (*)(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);

struct ImageReader {
    ImageFileFormat format;
    ReaderProbe probe;
    ReaderDecode decode;
};

// The readers, one per container, each defined beside its probe and decoder
// (read_bmp.cpp, read_ppm.cpp, ...) and declared here only. kImageReaders
// lists every one of them once; tests/imagefile/reader_table_test.cpp checks
// that against these declarations and the order of tries.
extern const ImageReader kBmpReader;
extern const ImageReader kPpmReader;
extern const ImageReader kDdsReader;
extern const ImageReader kJpegReader;
extern const ImageReader kPngReader;
extern const ImageReader kPfmReader;
extern const ImageReader kHdrReader;
extern const ImageReader kTgaReader;
extern const ImageReader kDibReader;

// The order of tries: containers with a clear magic number first, the
// header-only TGA and DIB checks last (a file with a signature is never taken
// for one of those).
inline constexpr const ImageReader* kImageReaders[] = {
    &kBmpReader, &kPpmReader, &kDdsReader, &kJpegReader, &kPngReader,
    &kPfmReader, &kHdrReader, &kTgaReader, &kDibReader,
};
constexpr uint32_t kImageReaderCount = sizeof kImageReaders / sizeof kImageReaders[0];

// That no reader appears twice is checked by the reader table test: the
// addresses of distinct objects do not compare as constants in every build
// (the address sanitizer's, for one).
// One reader per ImageFileFormat value (Bmp = 0 ... Pfm = 8).
static_assert(kImageReaderCount == static_cast<uint32_t>(ImageFileFormat::Pfm) + 1, "one reader per container");

// The table entry of a container.
const ImageReader& FindImageReader(ImageFileFormat format);
