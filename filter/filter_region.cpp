// FilterRegion: checks the flags, switches the regions' gamma and dither
// options, builds the two row codecs and hands the job to the first strategy
// that takes it.
#include "filter/filter_region.h"

#include <d3d9types.h>

#include "filter/filter_job.h"
#include "filter/filter_strategy.h"
#include "pixel/row_codec.h"

namespace {

// The filter types are 1 ... 5 in the low 16 bits; no option lies at or above
// 0x800000.
bool FlagsValid(uint32_t flags)
{
    const uint32_t type = flags & 0xFFFFu;
    return type >= FilterNone && type <= FilterBox && flags < 0x800000u;
}

// A destination codec that exists but cannot write (a format whose encoder is
// not built) answers a row outside its box with E_NOTIMPL instead of
// E_INVALIDARG; nothing is touched either way.
bool DestinationStores(RowCodec& destination)
{
    FloatColor unused[1] = {{0.0f, 0.0f, 0.0f, 0.0f}};
    return destination.StoreRow(destination.Height(), destination.Depth(), unused) != E_NOTIMPL;
}

struct StrategyEntry {
    FilterStrategy Id;
    bool (*Accepts)(const FilterJob&);
    bool (*Run)(FilterJob&);
};

// The strategies in the order they are tried; the first that accepts and
// completes does the whole job.
constexpr StrategyEntry kStrategies[] = {
    {FilterStrategy::RawCopy, RawCopyAccepts, RunRawCopy},
    {FilterStrategy::SameSize, SameSizeAccepts, RunSameSize},
    {FilterStrategy::NoScaling, NoScalingAccepts, RunNoScaling},
    {FilterStrategy::Point, PointAccepts, RunPoint},
    {FilterStrategy::Box2D, Box2DAccepts, RunBox2D},
    {FilterStrategy::Box3D, Box3DAccepts, RunBox3D},
    {FilterStrategy::Linear2D, Linear2DAccepts, RunLinear2D},
    {FilterStrategy::Linear3D, Linear3DAccepts, RunLinear3D},
    {FilterStrategy::Triangle2D, Triangle2DAccepts, RunTriangle2D},
    {FilterStrategy::Triangle3D, Triangle3DAccepts, RunTriangle3D},
};

}  // namespace

HRESULT FilterRegionWithStrategy(SurfaceRegion& destination, SurfaceRegion& source, uint32_t flags,
                                 FilterStrategy* used)
{
    if (used != nullptr) *used = FilterStrategy::NoneAccepted;
    if (!FlagsValid(flags)) return D3DERR_INVALIDCALL;

    source.Srgb = (flags & FilterSrgbIn) != 0 ? 1u : 0u;
    destination.Srgb = (flags & FilterSrgbOut) != 0 ? 1u : 0u;
    destination.Dither = (flags & FilterDither) != 0 ? 1u : 0u;
    destination.DiffuseError = (flags & FilterDitherDiffusion) != 0 ? 1u : 0u;

    // The codecs are destroyed on every return (the destination's last, so a
    // pair codec can flush its final row into memory that is still there).
    std::unique_ptr<RowCodec> destinationCodec = CreateRowCodec(destination);
    if (!destinationCodec) return E_FAIL;
    std::unique_ptr<RowCodec> sourceCodec = CreateRowCodec(source);
    if (!sourceCodec) return E_FAIL;

    const HRESULT prepared = PrepareConversion(*destinationCodec, *sourceCodec);
    if (FAILED(prepared)) return prepared;

    FilterJob job{*destinationCodec, *sourceCodec, flags};
    const bool destinationStores = DestinationStores(job.destination);
    for (const StrategyEntry& strategy : kStrategies) {
        // Every strategy but the raw copy writes through the destination codec.
        if (strategy.Id != FilterStrategy::RawCopy && !destinationStores) return E_FAIL;
        if (!strategy.Accepts(job)) continue;
        if (!strategy.Run(job)) continue;
        if (used != nullptr) *used = strategy.Id;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT FilterRegion(SurfaceRegion& destination, SurfaceRegion& source, uint32_t flags)
{
    return FilterRegionWithStrategy(destination, source, flags, nullptr);
}
