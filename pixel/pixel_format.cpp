#include "pixel/pixel_format.h"

const PixelFormatInfo& FindPixelFormatInfo(uint32_t format)
{
    // 57 rows: a front-to-back scan is as fast as anything cleverer, and keeps
    // the table's order as the only truth.
    for (const PixelFormatInfo& info : PixelFormatTable) {
        if (info.Format == format) return info;
    }
    return DefaultFormatInfo;
}

bool IsKnownPixelFormat(uint32_t format)
{
    return &FindPixelFormatInfo(format) != &DefaultFormatInfo;
}

uint32_t DxtBlockBytes(uint32_t format)
{
    if (!IsDxtFormat(format)) return 0;
    return format == D3DFMT_DXT1 ? 8 : 16;
}
