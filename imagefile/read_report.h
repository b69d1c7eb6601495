// ReadReport and DecodeLimits: why ReadFile or ReadImageInfo accepted or
// refused some bytes, and the decoded-size budget that callers may set.
#pragma once

#include <cstdint>
#include <string>

#include "imagefile/image_info.h"
#include "imagefile/read_result.h"

// The outcome of one read. When no reader recognised the data, `recognised` is
// false and `container` is meaningless; otherwise `container` is the reader that
// gave the reason: the first one whose signature or header test passed (the
// readers with a magic number are tried first, so they win over TGA and DIB).
struct ReadReport {
    ReadResult result = ReadResult::Ok;
    bool recognised = false;
    ImageFileFormat container = ImageFileFormat::Bmp;
    std::string reason;   // short text, e.g. "pixel data truncated (needs 4000 bytes, has 1200)"; empty when Ok
    std::string warning;  // when Ok: what the accepting reader noticed but decoded anyway, e.g. libjpeg's
                          // "Premature end of JPEG file" for a cut-off scan; usually empty
};

// "BMP: pixel data truncated (needs 4000 bytes, has 1200)", "no known container
// signature" when nothing was recognised, or just "BMP" for an accepted file.
std::string DescribeReadReport(const ReadReport& report);

// The decoded-size budget, checked from the header before anything is
// allocated. Both limits apply to the top level of the first face (all its
// slices): a mip chain adds at most a third and a cube map six faces of it.
// The defaults admit the largest texture a Direct3D 9 device can hold,
// 16384 x 16384, at 4 bytes per texel; images above them are refused as
// ReadResult::TooLarge with the reason "too large (...)".
struct DecodeLimits {
    uint64_t maxTexels = uint64_t{16384} * 16384;  // width x height x depth
    uint64_t maxBytes = uint64_t{1} << 30;         // bytes of the decoded level
};
