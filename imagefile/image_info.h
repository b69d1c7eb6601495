// ImageInfo and ImageFileFormat: what ReadFile reports about an image file.
#pragma once

#include <cstdint>

#include <d3d9.h>

// The container that accepted a file. The numbering is reported to callers.
enum class ImageFileFormat : uint32_t {
    Bmp = 0,
    Jpg = 1,
    Tga = 2,
    Png = 3,
    Dds = 4,
    Ppm = 5,
    Dib = 6,
    Hdr = 7,
    Pfm = 8,
};

// Returned by ReadFile when no container reader accepts the data.
constexpr HRESULT ERR_UNRECOGNIZED_IMAGE = static_cast<HRESULT>(0x88760B59u);

// Description of a decoded file, seven 32-bit fields in a fixed order.
struct ImageInfo {
    UINT Width;                         // top level, pixels
    UINT Height;                        // top level, pixels
    UINT Depth;                         // slices of the top level (1 unless a volume)
    UINT MipLevels;                     // levels of the first face
    D3DFORMAT Format;                   // decoded format through ToReportedFormat
    D3DRESOURCETYPE ResourceType;       // texture, volume texture or cube texture
    ::ImageFileFormat ImageFileFormat;  // the container that accepted the data
};

static_assert(sizeof(ImageInfo) == 28, "ImageInfo is seven 32-bit fields");

// Name of a container ("BMP", "JPG", ...) for messages; "?" for unknown values.
const char* ImageFileFormatName(ImageFileFormat format);
