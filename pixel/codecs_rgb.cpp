// Layouts of the unsigned colour formats (and alpha-only A8).
#include "pixel/codec_layout.h"
#include "pixel/codecs_packed.h"
#include "pixel/pixel_format.h"

namespace {

// Columns: format, domain, bytes per pixel, R, G, B, A fields {shift, bits}, fill values of absent channels.
constexpr PackedLayout kRgbLayouts[] = {
    // clang-format off
    {D3DFMT_R8G8B8,       kU, 3, {U(16, 8), U(8, 8),  U(0, 8),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_A8R8G8B8,     kU, 4, {U(16, 8), U(8, 8),  U(0, 8),  U(24, 8)}, {0, 0, 0, 0}, false},
    {D3DFMT_X8R8G8B8,     kU, 4, {U(16, 8), U(8, 8),  U(0, 8),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_R5G6B5,       kU, 2, {U(11, 5), U(5, 6),  U(0, 5),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_X1R5G5B5,     kU, 2, {U(10, 5), U(5, 5),  U(0, 5),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_A1R5G5B5,     kU, 2, {U(10, 5), U(5, 5),  U(0, 5),  U(15, 1)}, {0, 0, 0, 0}, false},
    {D3DFMT_A4R4G4B4,     kU, 2, {U(8, 4),  U(4, 4),  U(0, 4),  U(12, 4)}, {0, 0, 0, 0}, false},
    {D3DFMT_X4R4G4B4,     kU, 2, {U(8, 4),  U(4, 4),  U(0, 4),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_R3G3B2,       kU, 1, {U(5, 3),  U(2, 3),  U(0, 2),  kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_A8R3G3B2,     kU, 2, {U(5, 3),  U(2, 3),  U(0, 2),  U(8, 8)},  {0, 0, 0, 0}, false},
    {D3DFMT_A8,           kU, 1, {kNone,    kNone,    kNone,    U(0, 8)},  {0, 0, 0, 0}, false},
    {D3DFMT_A2B10G10R10,  kU, 4, {U(0, 10), U(10, 10), U(20, 10), U(30, 2)}, {0, 0, 0, 0}, false},
    {D3DFMT_A2R10G10B10,  kU, 4, {U(20, 10), U(10, 10), U(0, 10), U(30, 2)}, {0, 0, 0, 0}, false},
    {D3DFMT_A8B8G8R8,     kU, 4, {U(0, 8),  U(8, 8),  U(16, 8), U(24, 8)}, {0, 0, 0, 0}, false},
    {D3DFMT_X8B8G8R8,     kU, 4, {U(0, 8),  U(8, 8),  U(16, 8), kNone},    {0, 0, 0, 1}, false},
    {D3DFMT_G16R16,       kU, 4, {U(0, 16), U(16, 16), kNone,   kNone},    {0, 0, 1, 1}, false},
    {D3DFMT_A16B16G16R16, kU, 8, {U(0, 16), U(16, 16), U(32, 16), U(48, 16)}, {0, 0, 0, 0}, false},
    {kFormatR16,          kU, 6, {U(32, 16), U(16, 16), U(0, 16), kNone},  {0, 0, 0, 1}, false},
    // clang-format on
};

}  // namespace

// Hands out the table and stores its entry count through count, which must not be null; the count
// comes from the array size, so a new row needs no other edit. Rows without an alpha field fill A
// with 1, and G16R16 also fills B with 1, so the missing channels decode as opaque. A8 has only an
// alpha field, so its R, G and B decode to the fill value 0.
const PackedLayout* RgbLayouts(size_t* count)
{
    *count = sizeof(kRgbLayouts) / sizeof(kRgbLayouts[0]);
    // The table has static storage, so the returned pointer stays valid for the whole program and
    // must not be freed.
    return kRgbLayouts;
}
