/*
 * Looks up a container's reader by a linear scan of kImageReaders, one entry per format.
 */
#include "imagefile/image_readers.h"

#include <cassert>

const ImageReader& FindImageReader(ImageFileFormat format)
{
    for (const ImageReader* reader : kImageReaders) {
        if (reader->format == format) {
            return *reader;
        }
    }
    assert(false && "every container has a reader");
    return *kImageReaders[0];
}
