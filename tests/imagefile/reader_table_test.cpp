// The reader table against the reader declarations: every declared reader is
// tried exactly once, in the documented order, and names its own container.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "imagefile/image_readers.h"

namespace {

struct DeclaredReader {
    const char* name;
    const ImageReader* reader;
    ImageFileFormat format;
};

// Every reader image_readers.h declares, in the order of tries that
// docs/imagefile_readers.md gives: BMP, PPM, DDS, JPEG, PNG, PFM, HDR, TGA, DIB.
const DeclaredReader kDeclaredReaders[] = {
    {"BMP", &kBmpReader, ImageFileFormat::Bmp}, {"PPM", &kPpmReader, ImageFileFormat::Ppm},
    {"DDS", &kDdsReader, ImageFileFormat::Dds}, {"JPEG", &kJpegReader, ImageFileFormat::Jpg},
    {"PNG", &kPngReader, ImageFileFormat::Png}, {"PFM", &kPfmReader, ImageFileFormat::Pfm},
    {"HDR", &kHdrReader, ImageFileFormat::Hdr}, {"TGA", &kTgaReader, ImageFileFormat::Tga},
    {"DIB", &kDibReader, ImageFileFormat::Dib},
};

TEST(ReaderTable, TriesEveryDeclaredReaderOnceInTheDocumentedOrder)
{
    ASSERT_EQ(std::size(kImageReaders), std::size(kDeclaredReaders));
    for (size_t i = 0; i < std::size(kDeclaredReaders); ++i) {
        const DeclaredReader& declared = kDeclaredReaders[i];
        EXPECT_EQ(kImageReaders[i], declared.reader) << declared.name << " is not try " << i;
        EXPECT_EQ(std::count(std::begin(kImageReaders), std::end(kImageReaders), declared.reader), 1) << declared.name;
    }
}

TEST(ReaderTable, EachReaderNamesItsContainerWithAProbeAndADecoder)
{
    for (const DeclaredReader& declared : kDeclaredReaders) {
        SCOPED_TRACE(declared.name);
        EXPECT_EQ(declared.reader->format, declared.format);
        EXPECT_NE(declared.reader->probe, nullptr);
        EXPECT_NE(declared.reader->decode, nullptr);
        EXPECT_EQ(&FindImageReader(declared.format), declared.reader);
    }
}

TEST(ReaderTable, EveryContainerHasExactlyOneReader)
{
    for (uint32_t value = 0; value < kImageReaderCount; ++value) {
        const auto format = static_cast<ImageFileFormat>(value);
        SCOPED_TRACE(ImageFileFormatName(format));
        EXPECT_EQ(std::count_if(std::begin(kImageReaders), std::end(kImageReaders),
                                [format](const ImageReader* reader) { return reader->format == format; }),
                  1);
    }
}

}  // namespace
