// The DXT block driver. A block is encoded in three phases: its alpha part
// and the start of its colour block (mode, fitting points, box diagonal), the
// endpoint refinement (four blocks at once on the vector path), and the codes
// and indices. Every step is one single-precision operation in a fixed order,
// so every build and both loop paths encode to the same bytes.
#include "pixel/dxt_encode.h"

#include <cstring>

#include "pixel/dxt_alpha_encode.h"
#include "pixel/dxt_block.h"
#include "pixel/dxt_color_fit.h"
#include "pixel/dxt_encode_lanes.h"
#include "pixel/little_endian.h"

namespace {

constexpr uint32_t kColorBlockOffset = 8;  // colour block of the 16-byte formats

// One colour block between the endpoint search and the rest of its encoding.
struct ColorBlockWork {
    const FloatColor* Texels;
    uint8_t* Out;
    ColorFit Fit;
};

void WriteColorBlock(uint8_t* out, uint32_t color0, uint32_t color1, uint32_t indices)
{
    StoreLe16(out, uint16_t(color0));
    StoreLe16(out + 2, uint16_t(color1));
    StoreLe32(out + 4, indices);
}

// The mode, the fitting points and the box diagonal; the fixed all-transparent
// block is written at once. `Lanes` takes the vector steps (the box always,
// the fitting points without dither).
template <bool Lanes>
void BeginColorBlock(const FloatColor* texels, uint8_t* out, bool allowTransparency, const DxtEncodeOptions& options,
                     ColorBlockWork* w)
{
    w->Texels = texels;
    w->Out = out;
    w->Fit.Colors = 4;
    w->Fit.Refine = false;
    if (allowTransparency) {
        uint32_t transparent = 0;
        for (uint32_t i = 0; i < kBlockTexels; ++i) transparent += texels[i].A < 0.5f ? 1 : 0;
        if (transparent == kBlockTexels) {
            WriteColorBlock(out, 0x0000, 0xFFFF, 0xFFFFFFFFu);
            w->Fit.Colors = 0;
            return;
        }
        if (transparent != 0) w->Fit.Colors = 3;
    }
    ColorFit& fit = w->Fit;
    if constexpr (Lanes) {
        if (options.Dither) {
            QuantizedPoints(texels, true, fit.Points);
        } else {
            QuantizedPointsLanes(texels, fit.Points);
        }
        fit.Refine = FitColorBoxLanes(fit.Points, &fit.First, &fit.Second);
    } else {
        QuantizedPoints(texels, options.Dither, fit.Points);
        fit.Refine = FitColorBox(fit.Points, &fit.First, &fit.Second);
    }
}

// The projection index of every texel, with the in-block diffusion of the
// palette error when dithering; with `threeColors`, texels of alpha below 0.5
// take index 3.
uint32_t ProjectIndices(const FloatColor* texels, const ColorPoint* palette, const ColorPoint& d, float s,
                        uint32_t colors, bool dither)
{
    const bool threeColors = colors == 3;
    const float last = float(colors - 1);
    const uint32_t* positionToIndex = threeColors ? kColor3Index : kColor4Index;
    float errors[3][16] = {};
    uint32_t indices = 0;
    for (uint32_t i = 0; i < kBlockTexels; ++i) {
        if (threeColors && texels[i].A < 0.5f) {
            indices |= 3u << (2 * i);
            continue;
        }
        const ColorPoint w = Weighted(texels[i].R, texels[i].G, texels[i].B);
        const ColorPoint c{w.R + errors[0][i], w.G + errors[1][i], w.B + errors[2][i]};
        const float t = Dot(Minus(c, palette[0]), d) * s;
        uint32_t index;
        if (t <= 0.0f) {
            index = 0;
        } else if (t >= last) {
            index = 1;
        } else {
            index = positionToIndex[NearestPosition(t, colors - 1)];
        }
        if (dither) {
            const ColorPoint e = Minus(c, palette[index]);
            DiffuseInBlock(errors[0], i, e.R);
            DiffuseInBlock(errors[1], i, e.G);
            DiffuseInBlock(errors[2], i, e.B);
        }
        indices |= index << (2 * i);
    }
    return indices;
}

// Codes, palette and indices from the fitted endpoints.
template <bool Lanes>
void FinishColorBlock(const ColorBlockWork& work, const DxtEncodeOptions& options)
{
    const uint32_t colors = work.Fit.Colors;
    if (colors == 0) return;
    const uint32_t m = Code565(work.Fit.First);
    const uint32_t l = Code565(work.Fit.Second);
    if (colors == 4 && m == l) {
        WriteColorBlock(work.Out, m, m, 0);
        return;
    }

    // Four-colour blocks need color0 > color1, three-colour ones color0 <= color1.
    const bool threeColors = colors == 3;
    const bool mFirst = (l < m) != threeColors;
    const uint32_t color0 = mFirst ? m : l;
    const uint32_t color1 = mFirst ? l : m;
    ColorPoint palette[4];
    palette[0] = WeightedCode(color0);
    palette[1] = WeightedCode(color1);
    if (threeColors) {
        palette[2] = Lerp(palette[0], palette[1], 0.5f);
        palette[3] = palette[0];  // transparent texels take index 3 without projection
    } else {
        palette[2] = Lerp(palette[0], palette[1], 0.33333334f);
        palette[3] = Lerp(palette[0], palette[1], 0.6666667f);
    }
    const ColorPoint d = Minus(palette[1], palette[0]);
    const float last = float(colors - 1);
    const float s = m == l ? 0.0f : last / Dot(d, d);
    if constexpr (Lanes) {
        if (!options.Dither) {
            const uint32_t* positionToIndex = threeColors ? kColor3Index : kColor4Index;
            WriteColorBlock(work.Out, color0, color1,
                            ProjectIndicesLanes(work.Texels, palette[0], d, s, last, threeColors, positionToIndex));
            return;
        }
    }
    WriteColorBlock(work.Out, color0, color1, ProjectIndices(work.Texels, palette, d, s, colors, options.Dither));
}

// Writes the alpha part of a block (if any) and starts its colour block.
// `copy` holds the texels the colour block is encoded from when they differ
// from the input (the DXT1 alpha pre-pass when dithering, the premultiplied
// copy of DXT2 and DXT4); it must live until FinishColorBlock.
template <DxtKind Kind, bool Lanes>
void BeginBlock(const FloatColor* texels, uint8_t* block, const DxtEncodeOptions& options, FloatColor* copy,
                ColorBlockWork* work)
{
    if (Kind == DxtKind::Dxt1) {
        if (!options.Dither) {
            BeginColorBlock<Lanes>(texels, block, true, options, work);
            return;
        }
        // Dithered: alpha goes to 0 or 1 first, with its error spread in the block.
        float errors[16] = {};
        for (uint32_t i = 0; i < kBlockTexels; ++i) {
            copy[i] = texels[i];
            const float v = texels[i].A + errors[i];
            const float q = float(IntegerPart(v + 0.5f));
            copy[i].A = q;
            DiffuseInBlock(errors, i, v - q);
        }
        BeginColorBlock<Lanes>(copy, block, true, options, work);
        return;
    }
    if (Kind == DxtKind::Dxt2 || Kind == DxtKind::Dxt4) {
        std::memcpy(copy, texels, sizeof(FloatColor) * kBlockTexels);
        Premultiply(copy);
        texels = copy;
    }
    if (Kind == DxtKind::Dxt2 || Kind == DxtKind::Dxt3) {
        EncodeExplicitAlpha(texels, block, options.Dither);
    } else {
        EncodeInterpolatedAlpha(texels, block, options.Dither);
    }
    BeginColorBlock<Lanes>(texels, block + kColorBlockOffset, false, options, work);
}

// Encodes `count` consecutive blocks, four at a time through the lanes when
// `Lanes` is set, else one at a time through the plain refinement.
template <DxtKind Kind, bool Lanes>
void EncodeBlocksOf(const FloatColor* texels, uint8_t* blocks, uint32_t count, const DxtEncodeOptions& options)
{
    constexpr uint32_t kGroup = Lanes ? 4 : 1;
    FloatColor copies[kGroup][16];
    ColorBlockWork work[kGroup];
    ColorFit* fits[kGroup];
    for (uint32_t first = 0; first < count; first += kGroup) {
        const uint32_t n = count - first < kGroup ? count - first : kGroup;
        for (uint32_t j = 0; j < n; ++j) {
            const size_t block = size_t(first) + j;
            BeginBlock<Kind, Lanes>(texels + block * kBlockTexels, blocks + block * DxtBlockBytes(Kind), options,
                                    copies[j], &work[j]);
            fits[j] = &work[j].Fit;
        }
        if constexpr (Lanes) {
            RefineColorEndpointsLanes(fits, n);
        } else if (work[0].Fit.Refine) {
            ColorFit& fit = work[0].Fit;
            RefineColorEndpoints(fit.Points, fit.Colors, &fit.First, &fit.Second);
        }
        for (uint32_t j = 0; j < n; ++j) FinishColorBlock<Lanes>(work[j], options);
    }
}

template <DxtKind Kind>
void EncodeBlocksOfKind(const FloatColor* texels, uint8_t* blocks, uint32_t count, const DxtEncodeOptions& options)
{
#if defined(__SSE2__)
    if (options.Path == LoopPath::Vector) {
        EncodeBlocksOf<Kind, true>(texels, blocks, count, options);
        return;
    }
#endif
    EncodeBlocksOf<Kind, false>(texels, blocks, count, options);
}

// Options of the public entry points: the dither flag, and the loop path the
// processor choice made (single blocks always take the plain steps).
DxtEncodeOptions OptionsFor(bool dither, bool severalBlocks)
{
    DxtEncodeOptions options;
    options.Dither = dither;
    options.Path = severalBlocks ? ChosenLoopPath() : LoopPath::Plain;
    return options;
}

}  // namespace

void EncodeDxtBlocks(DxtKind kind, const FloatColor* texels, uint8_t* blocks, uint32_t count,
                     const DxtEncodeOptions& options)
{
    switch (kind) {
    case DxtKind::Dxt1: EncodeBlocksOfKind<DxtKind::Dxt1>(texels, blocks, count, options); return;
    case DxtKind::Dxt2: EncodeBlocksOfKind<DxtKind::Dxt2>(texels, blocks, count, options); return;
    case DxtKind::Dxt3: EncodeBlocksOfKind<DxtKind::Dxt3>(texels, blocks, count, options); return;
    case DxtKind::Dxt4: EncodeBlocksOfKind<DxtKind::Dxt4>(texels, blocks, count, options); return;
    case DxtKind::Dxt5: EncodeBlocksOfKind<DxtKind::Dxt5>(texels, blocks, count, options); return;
    }
}

void EncodeColorBlock(const FloatColor* texels, uint8_t* out, bool allowTransparency, bool dither)
{
    const DxtEncodeOptions options = OptionsFor(dither, false);
    ColorBlockWork work;
    BeginColorBlock<false>(texels, out, allowTransparency, options, &work);
    ColorFit& fit = work.Fit;
    if (fit.Refine) RefineColorEndpoints(fit.Points, fit.Colors, &fit.First, &fit.Second);
    FinishColorBlock<false>(work, options);
}

void EncodeBlockDxt1(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt1, texels, block, 1, OptionsFor(dither, false));
}

void EncodeBlockDxt2(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt2, texels, block, 1, OptionsFor(dither, false));
}

void EncodeBlockDxt3(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt3, texels, block, 1, OptionsFor(dither, false));
}

void EncodeBlockDxt4(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt4, texels, block, 1, OptionsFor(dither, false));
}

void EncodeBlockDxt5(const FloatColor* texels, uint8_t* block, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt5, texels, block, 1, OptionsFor(dither, false));
}

void EncodeBlocksDxt1(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt1, texels, blocks, count, OptionsFor(dither, true));
}

void EncodeBlocksDxt2(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt2, texels, blocks, count, OptionsFor(dither, true));
}

void EncodeBlocksDxt3(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt3, texels, blocks, count, OptionsFor(dither, true));
}

void EncodeBlocksDxt4(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt4, texels, blocks, count, OptionsFor(dither, true));
}

void EncodeBlocksDxt5(const FloatColor* texels, uint8_t* blocks, uint32_t count, bool dither)
{
    EncodeDxtBlocks(DxtKind::Dxt5, texels, blocks, count, OptionsFor(dither, true));
}
