#include "pixel/row_codec.h"

void RowCodec::CompareKeyAtLevels(const ChannelScale (&levels)[4])
{
    for (int c = 0; c < 4; ++c) m_keyLevels[c] = levels[c];
    m_quantizeKey = true;
}

FloatColor RowCodec::QuantizeLikeKey(const FloatColor& c) const
{
    // Nearest level, halves going up, scaled back: trunc(M * v + 0.5) / M.
    return FloatColor{float(QuantizeNearest(c.R, 0.5f, m_keyLevels[0])) * m_keyLevels[0].InverseMax,
                      float(QuantizeNearest(c.G, 0.5f, m_keyLevels[1])) * m_keyLevels[1].InverseMax,
                      float(QuantizeNearest(c.B, 0.5f, m_keyLevels[2])) * m_keyLevels[2].InverseMax,
                      float(QuantizeNearest(c.A, 0.5f, m_keyLevels[3])) * m_keyLevels[3].InverseMax};
}

void RowCodec::ApplyColorKey(FloatColor* row) const
{
    // Exact float comparison: the key was prepared through this very codec,
    // so a texel of the key's colour decodes to exactly these values. Codecs
    // comparing at key levels quantise each texel first but keep its exact
    // value when it does not match.
    const FloatColor key = m_keyColor;
    for (uint32_t x = 0; x < m_width; ++x) {
        const FloatColor c = m_quantizeKey ? QuantizeLikeKey(row[x]) : row[x];
        if (c.R == key.R && c.G == key.G && c.B == key.B && c.A == key.A) row[x] = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
}
