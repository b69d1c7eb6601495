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

// The readers in the order of tries; kImageReaderCount entries.
constexpr uint32_t kImageReaderCount = 9;
extern const ImageReader kImageReaders[kImageReaderCount];

// The table entry of a container.
const ImageReader& FindImageReader(ImageFileFormat format);

bool ProbeBmp(const uint8_t* data, uint32_t size);
bool ProbeDib(const uint8_t* data, uint32_t size);
bool ProbeTga(const uint8_t* data, uint32_t size);
bool ProbeDds(const uint8_t* data, uint32_t size);
bool ProbePng(const uint8_t* data, uint32_t size);
bool ProbeJpeg(const uint8_t* data, uint32_t size);
bool ProbePpm(const uint8_t* data, uint32_t size);
bool ProbePfm(const uint8_t* data, uint32_t size);
bool ProbeHdr(const uint8_t* data, uint32_t size);

ReadResult DecodeBmp(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodeDib(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodeTga(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodeDds(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodePng(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodeJpeg(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodePpm(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodePfm(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
ReadResult DecodeHdr(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size);
