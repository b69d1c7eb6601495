// The packed 4:2:2 codec is built separately; until it is, those formats have
// no codec and conversions involving them fail cleanly.
// Replace this file when that codec lands.
#include "pixel/row_codec.h"

std::unique_ptr<RowCodec> CreatePackedPairCodec(const SurfaceRegion&)
{
    return nullptr;
}
