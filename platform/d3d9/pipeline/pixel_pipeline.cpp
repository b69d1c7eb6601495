/*
 * Turns the stage 0 texture, fog, alpha test, depth and blend render states into a PixelPipeline
 * that works on 0..255 integer channels. The constructor copies the states from RasterState into
 * members and records any unsupported op, argument, blend op or factor through
 * RecordUnsupportedState, once per construction rather than per pixel. It also decides whether the
 * texture is read and reduces stage 0's colour and alpha operations to a StageResult. CombineStage
 * mixes the stage arguments, ApplyFog moves a colour towards the fog colour, and Blend merges a
 * source colour into a destination word and returns 0x00RRGGBB. All three read only the members
 * set here.
 */
#include "platform/d3d9/pipeline/pixel_pipeline.h"

#include "platform/d3d9/pipeline/unsupported_states.h"

#include <algorithm>
#include <cmath>

namespace d3d9standin {
namespace {

// Multiplies two 0..255 values and scales back to 0..255 with rounding: 255 * 255 gives 255, and
// 128 * 128 gives (16384 + 127) / 255 = 64.
int32_t Mul255(int32_t a, int32_t b)
{
    return (a * b + 127) / 255;
}
int32_t Clamp255(int32_t value)
{
    return std::clamp(value, 0, 255);
}

// Lists the fourteen operations StageOp implements. Any other falls to StageOp's default and is
// drawn as MODULATE.
bool SupportedTextureOp(uint32_t op)
{
    switch (op) {
    case D3DTOP_DISABLE:
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
    case D3DTOP_ADD:
    case D3DTOP_ADDSIGNED:
    case D3DTOP_ADDSIGNED2X:
    case D3DTOP_SUBTRACT:
    case D3DTOP_ADDSMOOTH:
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return true;
    default: return false;
    }
}

bool SupportedArg(uint32_t arg)
{
    // Only the source selector is checked; the COMPLEMENT and ALPHAREPLICATE bits are masked off
    // here and applied in StageArg. Any other selector reads as diffuse in StageArg's default.
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT:
    case D3DTA_TEXTURE:
    case D3DTA_SPECULAR:
    case D3DTA_TFACTOR: return true;
    default: return false;
    }
}

bool ArgIsTexture(uint32_t arg)
{
    return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

// Which arguments an operation reads: 1 = arg1, 2 = arg2.
bool OpReadsArg(uint32_t op, int which)
{
    // DISABLE reads neither argument and each SELECT op reads one. Every other op reads both,
    // including the unsupported ones drawn as MODULATE.
    if (op == D3DTOP_DISABLE) return false;
    if (op == D3DTOP_SELECTARG1) return which == 1;
    if (op == D3DTOP_SELECTARG2) return which == 2;
    return true;
}

// One argument of stage 0, with its modifiers. Stage 0's "current" is the
// diffuse colour; the texture factor is not captured and reads as white.
Rgba StageArg(uint32_t arg, const Rgba& diffuse, const Rgba& specular, const Rgba& texel)
{
    Rgba value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE: value = texel; break;
    case D3DTA_SPECULAR: value = specular; break;
    case D3DTA_TFACTOR: value = Rgba{255, 255, 255, 255}; break;
    default: value = diffuse; break;  // D3DTA_DIFFUSE, D3DTA_CURRENT
    }
    // Complement comes before replicate. COMPLEMENT|ALPHAREPLICATE on alpha 64 gives 191 in all
    // four channels.
    if (arg & D3DTA_COMPLEMENT) value = Rgba{255 - value.r, 255 - value.g, 255 - value.b, 255 - value.a};
    if (arg & D3DTA_ALPHAREPLICATE) value.r = value.g = value.b = value.a;
    return value;
}

// One channel of a texture operation; `blendAlpha` is the alpha the BLEND*
// operations weight arg1 by.
int32_t StageOp(uint32_t op, int32_t a1, int32_t a2, int32_t current, int32_t blendAlpha)
{
    switch (op) {
    // CombineStage passes the diffuse channel as current, so DISABLE yields diffuse.
    case D3DTOP_DISABLE: return current;
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    // Rounds before doubling: 200 and 200 give 157, doubled to 314, clamped to 255.
    case D3DTOP_MODULATE2X: return Clamp255(2 * Mul255(a1, a2));
    case D3DTOP_MODULATE4X: return Clamp255(4 * Mul255(a1, a2));
    case D3DTOP_ADD: return Clamp255(a1 + a2);
    // Centres on 128: 100 + 100 - 128 = 72.
    case D3DTOP_ADDSIGNED: return Clamp255(a1 + a2 - 128);
    case D3DTOP_ADDSIGNED2X: return Clamp255(2 * (a1 + a2 - 128));
    case D3DTOP_SUBTRACT: return Clamp255(a1 - a2);
    // Computes a + b - ab: 128 and 128 give 256 - 64 = 192.
    case D3DTOP_ADDSMOOTH: return Clamp255(a1 + a2 - Mul255(a1, a2));
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    // Interpolates by the alpha, so 255 gives arg1 and 0 gives arg2. With alpha 128, arg1 200 and
    // arg2 0: Mul255(200, 128) = 100, plus Mul255(0, 127) = 0, gives 100.
    case D3DTOP_BLENDCURRENTALPHA: return Mul255(a1, blendAlpha) + Mul255(a2, 255 - blendAlpha);
    default: return Mul255(a1, a2);  // D3DTOP_MODULATE and the unsupported ones (recorded)
    }
}

int32_t BlendAlphaFor(uint32_t op, const Rgba& diffuse, const Rgba& texel)
{
    // BLENDTEXTUREALPHA weights by the texel's alpha. BLENDDIFFUSEALPHA and BLENDCURRENTALPHA
    // weight by the diffuse alpha, since stage 0's current is the diffuse colour. Other ops ignore
    // the value.
    return op == D3DTOP_BLENDTEXTUREALPHA ? texel.a : diffuse.a;
}

// The factors a blend setting gives the three colour channels (0..255). The
// back buffer has no alpha channel, so destination alpha is 255.
Rgba BlendFactors(uint32_t blend, const Rgba& src, const Rgba& dest)
{
    // Because destination alpha is fixed at 255, DESTALPHA acts as ONE and INVDESTALPHA as ZERO.
    constexpr int32_t kDestAlpha = 255;
    switch (blend) {
    case D3DBLEND_ZERO: return Rgba{0, 0, 0, 0};
    case D3DBLEND_SRCCOLOR: return Rgba{src.r, src.g, src.b, 0};
    case D3DBLEND_INVSRCCOLOR: return Rgba{255 - src.r, 255 - src.g, 255 - src.b, 0};
    case D3DBLEND_SRCALPHA: return Rgba{src.a, src.a, src.a, 0};
    case D3DBLEND_INVSRCALPHA: return Rgba{255 - src.a, 255 - src.a, 255 - src.a, 0};
    case D3DBLEND_DESTALPHA: return Rgba{kDestAlpha, kDestAlpha, kDestAlpha, 0};
    case D3DBLEND_INVDESTALPHA: return Rgba{255 - kDestAlpha, 255 - kDestAlpha, 255 - kDestAlpha, 0};
    case D3DBLEND_DESTCOLOR: return Rgba{dest.r, dest.g, dest.b, 0};
    case D3DBLEND_INVDESTCOLOR: return Rgba{255 - dest.r, 255 - dest.g, 255 - dest.b, 0};
    case D3DBLEND_SRCALPHASAT: {
        // 255 - kDestAlpha is 0, so for any non-negative source alpha SRCALPHASAT gives a zero
        // factor.
        const int32_t f = std::min(src.a, 255 - kDestAlpha);
        return Rgba{f, f, f, 0};
    }
    default: return Rgba{255, 255, 255, 0};  // D3DBLEND_ONE and the unsupported ones (recorded)
    }
}

bool SupportedBlend(uint32_t blend)
{
    // Accepts the contiguous range ZERO (1) to SRCALPHASAT (11). Anything else, such as 0 or
    // BLENDFACTOR (14), is unsupported and drawn as ONE.
    return blend >= D3DBLEND_ZERO && blend <= D3DBLEND_SRCALPHASAT;
}

// A blended sum of products of two 0..255 values back to 0..255, rounded.
uint32_t FinishBlend(int32_t sum)
{
    // Negative sums from SUBTRACT or REVSUBTRACT give 0, and ADD can reach 2 * 255 * 255, which
    // clamps to 255. For example, 200 * 255 + 0 gives (51000 + 127) / 255 = 200.
    return sum <= 0 ? 0u : uint32_t(std::min((sum + 127) / 255, 255));
}

// What a stage argument reads, for the per-draw reduction of stage 0.
enum class ArgValue : uint8_t { Diffuse, Texture, White, Other };

ArgValue ArgValueOf(uint32_t arg, bool textureBound)
{
    // Any modifier makes the argument Other, so no complemented or replicated value is simplified.
    // A texture argument with nothing bound counts as White.
    if (arg & (D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) return ArgValue::Other;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
    case D3DTA_CURRENT: return ArgValue::Diffuse;
    case D3DTA_TEXTURE: return textureBound ? ArgValue::Texture : ArgValue::White;
    default: return ArgValue::Other;
    }
}

PixelPipeline::StageResult ResultOfValue(ArgValue value)
{
    switch (value) {
    case ArgValue::Diffuse: return PixelPipeline::StageResult::Diffuse;
    case ArgValue::Texture: return PixelPipeline::StageResult::Texture;
    case ArgValue::White: return PixelPipeline::StageResult::White;
    default: return PixelPipeline::StageResult::Generic;
    }
}

// Reduces one operation of stage 0 to a StageResult where it is one of the
// simple forms; Generic otherwise.
PixelPipeline::StageResult ReduceStage(uint32_t op, uint32_t arg1, uint32_t arg2, bool textureBound)
{
    using Result = PixelPipeline::StageResult;
    // Gives one value for the common settings. With a texture bound, MODULATE of TEXTURE and
    // DIFFUSE is ModulateTexture; with none bound, it is Diffuse, because white times diffuse is
    // diffuse.
    const ArgValue a1 = ArgValueOf(arg1, textureBound), a2 = ArgValueOf(arg2, textureBound);
    switch (op) {
    // DISABLE passes the diffuse colour through, so it reduces to Diffuse.
    case D3DTOP_DISABLE: return Result::Diffuse;
    case D3DTOP_SELECTARG1: return ResultOfValue(a1);
    case D3DTOP_SELECTARG2: return ResultOfValue(a2);
    case D3DTOP_MODULATE:
        if (a1 == ArgValue::White) return ResultOfValue(a2);
        if (a2 == ArgValue::White) return ResultOfValue(a1);
        if ((a1 == ArgValue::Diffuse && a2 == ArgValue::Texture) ||
            (a1 == ArgValue::Texture && a2 == ArgValue::Diffuse)) {
            return Result::ModulateTexture;
        }
        return Result::Generic;
    // Every other op, supported or not, is Generic, as is MODULATE with two diffuse values or any
    // Other argument.
    default: return Result::Generic;
    }
}

}  // namespace

PixelPipeline::PixelPipeline(const RasterState& state, const TextureSampler& sampler)
    : m_sampler(sampler), m_colorOp(state.colorOp), m_colorArg1(state.colorArg1), m_colorArg2(state.colorArg2),
      m_alphaOp(state.alphaOp), m_alphaArg1(state.alphaArg1), m_alphaArg2(state.alphaArg2)
{
    // A disabled colour operation on stage 0 switches off the whole stage:
    // the diffuse colour and alpha pass through.
    if (m_colorOp == D3DTOP_DISABLE) m_alphaOp = D3DTOP_DISABLE;
    // What the pipeline does not implement is drawn as the nearest supported
    // setting (MODULATE, the diffuse colour, ADD, ONE) and recorded, so that a
    // test that meets one fails instead of passing on approximate pixels.
    for (uint32_t op : {m_colorOp, m_alphaOp}) {
        // The alpha op has just been forced to DISABLE when the colour op is, so an unsupported
        // alpha op under a disabled stage is not recorded.
        if (!SupportedTextureOp(op)) RecordUnsupportedState(UnsupportedState::TextureOp, op);
    }
    for (uint32_t arg : {m_colorArg1, m_colorArg2, m_alphaArg1, m_alphaArg2}) {
        // Arguments are checked even when the op ignores them, so an unsupported argument under
        // SELECTARG1 or DISABLE is still recorded.
        if (!SupportedArg(arg)) RecordUnsupportedState(UnsupportedState::TextureArg, arg);
    }
    // The BLENDTEXTUREALPHA terms catch ops that need the texel's alpha even when neither argument
    // selects the texture.
    m_readsTexture = (OpReadsArg(m_colorOp, 1) && ArgIsTexture(m_colorArg1)) ||
                     (OpReadsArg(m_colorOp, 2) && ArgIsTexture(m_colorArg2)) ||
                     (OpReadsArg(m_alphaOp, 1) && ArgIsTexture(m_alphaArg1)) ||
                     (OpReadsArg(m_alphaOp, 2) && ArgIsTexture(m_alphaArg2)) || m_colorOp == D3DTOP_BLENDTEXTUREALPHA ||
                     m_alphaOp == D3DTOP_BLENDTEXTUREALPHA;
    // Without a bound texture the texture argument is opaque white, which
    // needs no coordinates.
    if (!m_sampler.Bound()) m_readsTexture = false;
    m_colorResult = ReduceStage(m_colorOp, m_colorArg1, m_colorArg2, m_sampler.Bound());
    m_alphaResult = ReduceStage(m_alphaOp, m_alphaArg1, m_alphaArg2, m_sampler.Bound());

    m_specularEnable = state.specularEnable != 0;
    // m_fogMode keeps its initial value unless fog is enabled. With fog on, a table mode of NONE
    // or any unlisted value selects per-vertex fog.
    if (state.fogEnable) {
        switch (state.fogTableMode) {
        case D3DFOG_LINEAR: m_fogMode = FogMode::Linear; break;
        case D3DFOG_EXP: m_fogMode = FogMode::Exp; break;
        case D3DFOG_EXP2: m_fogMode = FogMode::Exp2; break;
        default: m_fogMode = FogMode::Vertex; break;
        }
    }
    m_fogColor = UnpackColor(state.fogColor);
    m_fogStart = state.fogStart;
    m_fogEnd = state.fogEnd;
    m_fogDensity = state.fogDensity;
    // Stores the reciprocal of the linear range: start 10 and end 110 give 0.01. The value is 0
    // for an empty range, where ApplyFog uses a step instead.
    m_fogScale = m_fogStart != m_fogEnd ? 1.0f / (m_fogEnd - m_fogStart) : 0.0f;

    m_alphaTest = state.alphaTestEnable != 0;
    m_alphaFunc = state.alphaFunc;
    // Keeps only the low 8 bits, so a reference of 0x1FF compares as 255.
    m_alphaRef = state.alphaRef & 255;
    m_depthTest = state.zEnable != D3DZB_FALSE;
    // Depth writes require depth testing, so ZWRITEENABLE with ZENABLE false writes nothing.
    m_depthWrite = m_depthTest && state.zWriteEnable != 0;
    m_depthFunc = state.zFunc;
    m_blend = state.alphaBlendEnable != 0;
    m_blendOp = state.blendOp;
    m_srcBlend = state.srcBlend;
    m_destBlend = state.destBlend;
    // Blend settings are checked only while blending is on, so an unsupported factor left over
    // with blending off is not reported.
    if (m_blend) {
        // Valid ops are ADD (1) through MAX (5). Others, 0 included, are recorded and drawn as ADD
        // by Blend's default.
        if (m_blendOp < D3DBLENDOP_ADD || m_blendOp > D3DBLENDOP_MAX)
            RecordUnsupportedState(UnsupportedState::BlendOp, m_blendOp);
        if (!SupportedBlend(m_srcBlend)) RecordUnsupportedState(UnsupportedState::BlendFactor, m_srcBlend);
        if (!SupportedBlend(m_destBlend)) RecordUnsupportedState(UnsupportedState::BlendFactor, m_destBlend);
    }
}

Rgba PixelPipeline::CombineStage(const Rgba& diffuse, const Rgba& specular, const Rgba& texel) const
{
    // Colour arguments are read as whole colours and alpha arguments only for their alpha. Each
    // uses its own op and its own BLEND weight.
    const Rgba c1 = StageArg(m_colorArg1, diffuse, specular, texel);
    const Rgba c2 = StageArg(m_colorArg2, diffuse, specular, texel);
    const int32_t colorBlendAlpha = BlendAlphaFor(m_colorOp, diffuse, texel);
    Rgba out;
    out.r = StageOp(m_colorOp, c1.r, c2.r, diffuse.r, colorBlendAlpha);
    out.g = StageOp(m_colorOp, c1.g, c2.g, diffuse.g, colorBlendAlpha);
    out.b = StageOp(m_colorOp, c1.b, c2.b, diffuse.b, colorBlendAlpha);
    const int32_t a1 = StageArg(m_alphaArg1, diffuse, specular, texel).a;
    const int32_t a2 = StageArg(m_alphaArg2, diffuse, specular, texel).a;
    out.a = StageOp(m_alphaOp, a1, a2, diffuse.a, BlendAlphaFor(m_alphaOp, diffuse, texel));
    return out;
}

Rgba PixelPipeline::ApplyFog(const Rgba& color, const Fragment& fragment) const
{
    float factor = 1.0f;  // 1: no fog, 0: all fog colour
    switch (m_fogMode) {
    case FogMode::Off: return color;
    // Takes the factor from the specular alpha: 255 means no fog and 0 means all fog colour.
    case FogMode::Vertex: factor = float(fragment.specular.a) / 255.0f; break;
    case FogMode::Linear: {
        // An empty range is a step at the end distance.
        factor = m_fogStart != m_fogEnd ? (m_fogEnd - fragment.w) * m_fogScale : (fragment.w < m_fogEnd ? 1.0f : 0.0f);
        break;
    }
    case FogMode::Exp: factor = std::exp(-m_fogDensity * fragment.w); break;
    case FogMode::Exp2: {
        const float d = m_fogDensity * fragment.w;
        factor = std::exp(-d * d);
        break;
    }
    }
    // The negated comparison also catches NaN, which compares false with everything.
    if (!(factor > 0.0f)) factor = 0.0f;  // also NaN
    if (factor > 1.0f) factor = 1.0f;
    // Rounds to an integer weight: factor 0.5 gives 128, so colour 200 with fog colour 0 gives
    // (25600 + 127) / 255 = 100.
    const int32_t f = int32_t(factor * 255.0f + 0.5f);
    // Alpha is copied unchanged; only the colour channels are fogged.
    Rgba out = color;
    out.r = (color.r * f + m_fogColor.r * (255 - f) + 127) / 255;
    out.g = (color.g * f + m_fogColor.g * (255 - f) + 127) / 255;
    out.b = (color.b * f + m_fogColor.b * (255 - f) + 127) / 255;
    return out;
}

uint32_t PixelPipeline::Blend(const Rgba& source, uint32_t destWord) const
{
    const Rgba dest = UnpackColor(destWord);
    // MIN and MAX compare the unscaled colours; the factors play no part.
    if (m_blendOp == D3DBLENDOP_MIN || m_blendOp == D3DBLENDOP_MAX) {
        const bool min = m_blendOp == D3DBLENDOP_MIN;
        const uint32_t r = uint32_t(min ? std::min(source.r, dest.r) : std::max(source.r, dest.r));
        const uint32_t g = uint32_t(min ? std::min(source.g, dest.g) : std::max(source.g, dest.g));
        const uint32_t b = uint32_t(min ? std::min(source.b, dest.b) : std::max(source.b, dest.b));
        return (r << 16) | (g << 8) | b;
    }
    // Both factors come from the unfogged-by-blend source and the unpacked destination. Each
    // product is at most 255 * 255, so the sums fit in int32.
    const Rgba sf = BlendFactors(m_srcBlend, source, dest);
    const Rgba df = BlendFactors(m_destBlend, source, dest);
    const int32_t sr = source.r * sf.r, sg = source.g * sf.g, sb = source.b * sf.b;
    const int32_t dr = dest.r * df.r, dg = dest.g * df.g, db = dest.b * df.b;
    int32_t r, g, b;
    switch (m_blendOp) {
    // SUBTRACT is source minus destination and REVSUBTRACT the reverse. With SRCALPHA/INVSRCALPHA
    // and source alpha 128, red 255 over red 0 gives (32640 + 127) / 255 = 128.
    case D3DBLENDOP_SUBTRACT: r = sr - dr, g = sg - dg, b = sb - db; break;
    case D3DBLENDOP_REVSUBTRACT: r = dr - sr, g = dg - sg, b = db - sb; break;
    default: r = sr + dr, g = sg + dg, b = sb + db; break;
    }
    // The result has no alpha byte; the top 8 bits are always 0.
    return (FinishBlend(r) << 16) | (FinishBlend(g) << 8) | FinishBlend(b);
}

}  // namespace d3d9standin
