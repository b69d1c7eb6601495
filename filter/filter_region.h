// FilterRegion: converts and resamples one SurfaceRegion into another.
#pragma once

#include <cstdint>

#include <windows.h>

#include "filter/filter_flags.h"
#include "pixel/surface_region.h"

// Moves the source Box onto the destination Box through row codecs, trying
// raw copy, same-size conversion, none, point, box, linear and triangle in
// that order. Sets the regions' Srgb, Dither and DiffuseError switches from
// the flags. S_OK; D3DERR_INVALIDCALL for bad flags; E_FAIL when a format has
// no codec or no strategy completes; E_OUTOFMEMORY when the conversion cannot
// be prepared.
HRESULT FilterRegion(SurfaceRegion& destination, SurfaceRegion& source, uint32_t flags);
