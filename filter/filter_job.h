// What every strategy of FilterRegion works on, and the declarations of the
// strategies themselves. Internal to filter/.
//
// Each strategy is a pair: Accepts, a test without side effects, and Run,
// which does the whole job and returns true, or returns false when its work
// buffers cannot be allocated. A Run that returns false has changed nothing
// except destination rows it already stored, and the next strategy is tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "filter/filter_flags.h"
#include "pixel/row_codec.h"

struct FilterJob {
    RowCodec& destination;
    RowCodec& source;
    uint32_t flags;
};

// Whether the axis mirrors (mirror bit set) or wraps.
inline bool MirrorsU(uint32_t flags)
{
    return (flags & FilterMirrorU) != 0;
}
inline bool MirrorsV(uint32_t flags)
{
    return (flags & FilterMirrorV) != 0;
}
inline bool MirrorsW(uint32_t flags)
{
    return (flags & FilterMirrorW) != 0;
}

// Pixel-for-pixel strategies gain nothing from gamma when both sides are
// encoded alike: they drop it on both codecs.
inline void DropGammaPair(FilterJob& job)
{
    if (job.destination.Srgb() && job.source.Srgb()) {
        job.destination.ClearSrgb();
        job.source.ClearSrgb();
    }
}

// Resampling needs a source pixel on every axis, unless there is nothing to
// write: a box without pixels cannot be scaled up into one with pixels.
inline bool SourceFeedsDestination(const FilterJob& job)
{
    const RowCodec& d = job.destination;
    const RowCodec& s = job.source;
    const bool destinationEmpty = d.Width() == 0 || d.Height() == 0 || d.Depth() == 0;
    return destinationEmpty || (s.Width() != 0 && s.Height() != 0 && s.Depth() != 0);
}

// count elements of T, value-initialised when zeroed is set, or null when the
// size overflows or memory runs out.
template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count, bool zeroed = false)
{
    if (count > size_t(-1) / sizeof(T) / 2) return nullptr;
    if (count == 0) count = 1;  // callers index nothing, but a null means failure
    return std::unique_ptr<T[]>(zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count]);
}

// A row of count FloatColors (see TryAllocate).
inline std::unique_ptr<FloatColor[]> TryAllocateRow(size_t count, bool zeroed = false)
{
    return TryAllocate<FloatColor>(count, zeroed);
}

bool RawCopyAccepts(const FilterJob& job);
bool RunRawCopy(FilterJob& job);

bool SameSizeAccepts(const FilterJob& job);
bool RunSameSize(FilterJob& job);

bool NoScalingAccepts(const FilterJob& job);
bool RunNoScaling(FilterJob& job);

bool PointAccepts(const FilterJob& job);
bool RunPoint(FilterJob& job);

// The packed-integer 2:1 box of the common 8-, 16- and 32-bit formats;
// false (nothing done) when the job does not qualify for it.
bool RunBoxFastPath(FilterJob& job);

bool Box2DAccepts(const FilterJob& job);
bool RunBox2D(FilterJob& job);
bool Box3DAccepts(const FilterJob& job);
bool RunBox3D(FilterJob& job);

bool Linear2DAccepts(const FilterJob& job);
bool RunLinear2D(FilterJob& job);
bool Linear3DAccepts(const FilterJob& job);
bool RunLinear3D(FilterJob& job);

bool Triangle2DAccepts(const FilterJob& job);
bool RunTriangle2D(FilterJob& job);
bool Triangle3DAccepts(const FilterJob& job);
bool RunTriangle3D(FilterJob& job);
