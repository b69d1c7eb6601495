// Layouts of the luminance formats: L sits in the R field; loads copy it to
// G and B, stores quantise 0.2125 R + 0.7154 G + 0.0721 B.
#include "pixel/codec_layout.h"
#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

// Columns: format, domain, bytes per pixel, L (in R), -, -, A fields {shift, bits}, fill values.
constexpr PackedLayout kLuminanceLayouts[] = {
    // clang-format off
    {D3DFMT_L8,           kU, 1, {U(0, 8),  kNone, kNone, kNone},     {0, 0, 0, 1}, true},
    {D3DFMT_A8L8,         kU, 2, {U(0, 8),  kNone, kNone, U(8, 8)},   {0, 0, 0, 0}, true},
    {D3DFMT_A4L4,         kU, 1, {U(0, 4),  kNone, kNone, U(4, 4)},   {0, 0, 0, 0}, true},
    {D3DFMT_L16,          kU, 2, {U(0, 16), kNone, kNone, kNone},     {0, 0, 0, 1}, true},
    {D3DFMT_D16_LOCKABLE, kU, 2, {U(0, 16), kNone, kNone, kNone},     {0, 0, 0, 1}, true},  // read as L16
    {kFormatAL16,         kU, 4, {U(0, 16), kNone, kNone, U(16, 16)}, {0, 0, 0, 0}, true},
    // clang-format on
};

}  // namespace

const PackedLayout* LuminanceLayouts(size_t* count)
{
    *count = sizeof(kLuminanceLayouts) / sizeof(kLuminanceLayouts[0]);
    return kLuminanceLayouts;
}
