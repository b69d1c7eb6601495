#include "pixel/row_codec.h"

void RowCodec::ApplyColorKey(FloatColor* row) const
{
    // Exact float comparison: the key was prepared through this very codec,
    // so a texel of the key's colour decodes to exactly these values.
    const FloatColor key = m_keyColor;
    for (uint32_t x = 0; x < m_width; ++x) {
        const FloatColor& c = row[x];
        if (c.R == key.R && c.G == key.G && c.B == key.B && c.A == key.A) row[x] = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
}
