// Block decoding of DXT1 ... DXT5. Every step is a single-precision operation
// with the constants written out, so that all builds decode to the same bits.
#include "pixel/dxt_block.h"

#include "cpu/loop_path.h"
#include "pixel/dxt_constants.h"
#include "pixel/little_endian.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;
constexpr float kOneFifth = 0.2f;
constexpr float kOneSeventh = 0.14285715f;

// DXT2 to DXT5 blocks carry the 8-byte alpha block first and the colour block after it.
constexpr uint32_t kColorBlockOffset = 8;  // colour block of the 16-byte formats

// Red is bits 11 to 15 over 31, green bits 5 to 10 over 63, and blue bits 0 to 4 over 31. For
// example, 0xF800 gives (1, 0, 0, 1).
FloatColor Expand565(uint32_t code)
{
    return FloatColor{float((code >> 11) & 0x1F) * kInv31, float((code >> 5) & 0x3F) * kInv63,
                      float(code & 0x1F) * kInv31, 1.0f};
}

// Kept as separate subtract, multiply and add steps, the same steps DecodeColorBlockVector takes
// per lane.
inline float Lerp(float from, float to, float weight)
{
    const float difference = to - from;
    const float step = difference * weight;
    return from + step;
}

FloatColor Lerp(const FloatColor& from, const FloatColor& to, float weight)
{
    return FloatColor{Lerp(from.R, to.R, weight), Lerp(from.G, to.G, weight), Lerp(from.B, to.B, weight),
                      Lerp(from.A, to.A, weight)};
}

// 4-bit alpha of every texel, texel i in bits 4i ... 4i + 3 of the 64-bit word.
void DecodeExplicitAlpha(const uint8_t* alphaBlock, FloatColor* texels)
{
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const uint32_t nibble = (alphaBlock[i / 2] >> (4 * (i % 2))) & 0xF;
        texels[i].A = float(nibble) * kInv15;
    }
}

// Two alpha endpoints and 3-bit indices: alpha1 >= alpha0 gives six levels
// between them plus 0 and 1, otherwise eight levels.
void DecodeInterpolatedAlpha(const uint8_t* alphaBlock, FloatColor* texels)
{
    const uint32_t alpha0 = alphaBlock[0];
    const uint32_t alpha1 = alphaBlock[1];
    float levels[8];
    levels[0] = float(alpha0) * kInv255;
    levels[1] = float(alpha1) * kInv255;
    // Six-level example: alpha0 0 and alpha1 255 give levels 0, 1, 0.2, 0.4, 0.6, 0.8, 0, 1.
    if (alpha1 >= alpha0) {
        for (uint32_t i = 1; i <= 4; ++i) {
            const float first = float(5 - i) * levels[0];
            const float second = float(i) * levels[1];
            const float sum = first + second;
            levels[i + 1] = sum * kOneFifth;
        }
        levels[6] = 0.0f;
        levels[7] = 1.0f;
    } else {
        for (uint32_t i = 1; i <= 6; ++i) {
            const float first = float(7 - i) * levels[0];
            const float second = float(i) * levels[1];
            const float sum = first + second;
            levels[i + 1] = sum * kOneSeventh;
        }
    }
    // The indices sit in two 24-bit little-endian groups at bytes 2 to 4 and 5 to 7, eight texels
    // each.
    const uint32_t indices[2] = {LoadLe24(alphaBlock + 2), LoadLe24(alphaBlock + 5)};
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        const uint32_t index = (indices[i / 8] >> (3 * (i % 8))) & 0x7;
        texels[i].A = levels[index];
    }
}

}  // namespace

void DecodeColorBlockPlain(const uint8_t* colorBlock, FloatColor* texels)
{
    const uint32_t color0 = LoadLe16(colorBlock);
    const uint32_t color1 = LoadLe16(colorBlock + 2);
    FloatColor palette[4];
    palette[0] = Expand565(color0);
    palette[1] = Expand565(color1);
    // color1 < color0 gives four opaque colours at thirds. Otherwise, equal codes included, there
    // are three colours with the midpoint, and the fourth entry is all zeros, alpha included.
    if (color1 < color0) {
        palette[2] = Lerp(palette[0], palette[1], kOneThird);
        palette[3] = Lerp(palette[0], palette[1], kTwoThirds);
    } else {
        palette[2] = Lerp(palette[0], palette[1], 0.5f);
        palette[3] = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const uint32_t indices = LoadLe32(colorBlock + 4);
    // Texel i takes the 2-bit index at bits 2i of the little-endian word.
    for (uint32_t i = 0; i < kBlockTexels; ++i) texels[i] = palette[(indices >> (2 * i)) & 0x3];
}

#if defined(__SSE2__)
namespace {

// The same steps with one colour per register (lanes R, G, B, A): the same
// conversions, products and sums per channel, so the same bits; the palette
// is built and read as whole 16-byte entries.
void DecodeColorBlockVector(const uint8_t* colorBlock, FloatColor* texels)
{
    const uint32_t color0 = LoadLe16(colorBlock);
    const uint32_t color1 = LoadLe16(colorBlock + 2);
    const __m128 scale = _mm_setr_ps(kInv31, kInv63, kInv31, 1.0f);
    __m128 palette[4];
    // color0 >> 11 needs no mask, because a 16-bit code leaves only 5 bits. The alpha lane
    // converts 1 and multiplies it by 1, giving 1 as in Expand565.
    palette[0] = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_setr_epi32(int(color0 >> 11), int((color0 >> 5) & 0x3F), int(color0 & 0x1F), 1)), scale);
    palette[1] = _mm_mul_ps(
        _mm_cvtepi32_ps(_mm_setr_epi32(int(color1 >> 11), int((color1 >> 5) & 0x3F), int(color1 & 0x1F), 1)), scale);
    const __m128 difference = _mm_sub_ps(palette[1], palette[0]);
    if (color1 < color0) {
        palette[2] = _mm_add_ps(palette[0], _mm_mul_ps(difference, _mm_set1_ps(kOneThird)));
        palette[3] = _mm_add_ps(palette[0], _mm_mul_ps(difference, _mm_set1_ps(kTwoThirds)));
    } else {
        palette[2] = _mm_add_ps(palette[0], _mm_mul_ps(difference, _mm_set1_ps(0.5f)));
        palette[3] = _mm_setzero_ps();
    }
    const uint32_t indices = LoadLe32(colorBlock + 4);
    // Writes four floats per texel starting from texels[0].R, so FloatColor must be R, G, B, A
    // floats with no padding.
    float* out = &texels[0].R;
    for (uint32_t i = 0; i < kBlockTexels; ++i) _mm_storeu_ps(out + 4 * i, palette[(indices >> (2 * i)) & 0x3]);
}

}  // namespace
#endif

void DecodeColorBlock(const uint8_t* colorBlock, FloatColor* texels)
{
#if defined(__SSE2__)
    // Both paths yield the same bits, so the choice affects speed only.
    if (ChosenLoopPath() == LoopPath::Vector) {
        DecodeColorBlockVector(colorBlock, texels);
        return;
    }
#endif
    DecodeColorBlockPlain(colorBlock, texels);
}

void DecodeBlockDxt1(const uint8_t* block, FloatColor* texels)
{
    DecodeColorBlock(block, texels);
}

void DecodeBlockDxt2(const uint8_t* block, FloatColor* texels)
{
    // DXT2 decodes as DXT3, and then the premultiplied colour is divided back out.
    DecodeBlockDxt3(block, texels);
    Unpremultiply(texels);
}

void DecodeBlockDxt3(const uint8_t* block, FloatColor* texels)
{
    // The colour pass runs first because it writes every texel's alpha (1, or 0 for the
    // transparent entry). The alpha pass then overwrites A; the reverse order would lose the
    // block's alpha.
    DecodeColorBlock(block + kColorBlockOffset, texels);
    DecodeExplicitAlpha(block, texels);
}

void DecodeBlockDxt4(const uint8_t* block, FloatColor* texels)
{
    DecodeBlockDxt5(block, texels);
    Unpremultiply(texels);
}

void DecodeBlockDxt5(const uint8_t* block, FloatColor* texels)
{
    DecodeColorBlock(block + kColorBlockOffset, texels);
    DecodeInterpolatedAlpha(block, texels);
}

void Unpremultiply(FloatColor* texels)
{
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        FloatColor& t = texels[i];
        const float a = t.A;
        // Alpha 1 leaves the colour as stored, and alpha 0 gives black without dividing. For
        // example, at alpha 0.5, R 0.25 becomes 0.5 and R 0.6 becomes 1.
        if (a >= 1.0f) continue;
        if (a == 0.0f) {
            t.R = t.G = t.B = 0.0f;
            continue;
        }
        // A stored channel above its alpha cannot come from premultiplication:
        // it saturates instead of exceeding 1.
        t.R = t.R < a ? t.R / a : 1.0f;
        t.G = t.G < a ? t.G / a : 1.0f;
        t.B = t.B < a ? t.B / a : 1.0f;
    }
}

// Scales each colour channel by the texel's alpha and leaves the alpha itself unchanged; alpha 0
// makes the colour black.
void Premultiply(FloatColor* texels)
{
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        FloatColor& t = texels[i];
        t.R = t.R * t.A;
        t.G = t.G * t.A;
        t.B = t.B * t.A;
    }
}
