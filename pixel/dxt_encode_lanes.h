// The DXT encoder's vector (SSE2) lanes: the colour fit and index projection
// four texels or four blocks per register, bit-identical to the plain steps.
// Built only where the compiler targets SSE2 (kVectorLoopsBuilt); internal to pixel/.
#pragma once

#include <cstdint>

#include "pixel/dxt_color_fit.h"

// QuantizedPoints without dither.
void QuantizedPointsLanes(const FloatColor* texels, ColorPoint* points);

// FitColorBox with one colour per register.
bool FitColorBoxLanes(const ColorPoint* points, ColorPoint* first, ColorPoint* second);

// The 2-bit index of every texel without dither, projected on the line from
// `p0` along `d` (scaled by `s`, last palette position `last`); with
// `threeColors`, texels of alpha below 0.5 take index 3.
uint32_t ProjectIndicesLanes(const FloatColor* texels, const ColorPoint& p0, const ColorPoint& d, float s, float last,
                             bool threeColors, const uint32_t* positionToIndex);

// RefineColorEndpoints for up to four fits at once (`count` 1 ... 4), one per
// lane; fits whose Refine is false are left alone.
void RefineColorEndpointsLanes(ColorFit* const* fits, uint32_t count);
