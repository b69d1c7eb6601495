// An input file read and identified: its bytes and what ReadImageInfo makes of
// its header, or the reason it is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagefile/image_info.h"

struct InputImage {
    std::vector<uint8_t> bytes;
    ImageInfo info{};
};

enum class InputFailure : uint8_t {
    None = 0,
    File = 1,   // the file could not be read (missing, permission, not regular, too large)
    Image = 2,  // the bytes are not an image the readers accept
};

// Reads `path` (at most `maxInput` bytes) and identifies it through
// ReadImageInfo. On failure *error holds the message that follows the file
// name: "No such file or directory", "not a recognised image: BMP: ...".
InputFailure LoadInputImage(const std::string& path, uint64_t maxInput, InputImage* image, std::string* error);

// Why the readers refuse `bytes`: "not a recognised image: " and the readers'
// own reason ("empty file" for no bytes), from the header or, when the header
// passes, from decoding the whole file. "" when the file decodes.
std::string RefusalReason(const std::vector<uint8_t>& bytes);

// What the reader noticed in an image it accepted from `container` but
// decoded anyway ("Premature end of JPEG file" for a cut-off scan), or "".
// Only the JPEG reader warns, so only JPEG files are decoded again for it.
std::string ReaderWarning(const std::vector<uint8_t>& bytes, ImageFileFormat container);
