#include "imagefile/image_readers.h"

#include <cassert>

// The order of tries: containers with a clear magic number first, the
// header-only TGA and DIB checks last.
// Columns: container, signature test, decoder.
const ImageReader kImageReaders[kImageReaderCount] = {
    {ImageFileFormat::Bmp, ProbeBmp, DecodeBmp}, {ImageFileFormat::Ppm, ProbePpm, DecodePpm},
    {ImageFileFormat::Dds, ProbeDds, DecodeDds}, {ImageFileFormat::Jpg, ProbeJpeg, DecodeJpeg},
    {ImageFileFormat::Png, ProbePng, DecodePng}, {ImageFileFormat::Pfm, ProbePfm, DecodePfm},
    {ImageFileFormat::Hdr, ProbeHdr, DecodeHdr}, {ImageFileFormat::Tga, ProbeTga, DecodeTga},
    {ImageFileFormat::Dib, ProbeDib, DecodeDib},
};

const ImageReader& FindImageReader(ImageFileFormat format)
{
    for (const ImageReader& reader : kImageReaders) {
        if (reader.format == format) {
            return reader;
        }
    }
    assert(false && "every container has a reader");
    return kImageReaders[0];
}
