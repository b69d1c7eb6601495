// The packed 4:2:2 and DXT codecs are built separately; until they are, these
// formats have no codec and conversions involving them fail cleanly.
// Replace this file when those codecs land.
#include "pixel/row_codec.h"

std::unique_ptr<RowCodec> CreatePackedPairCodec(const SurfaceRegion&)
{
    return nullptr;
}

std::unique_ptr<RowCodec> CreateBlockCodec(const SurfaceRegion&)
{
    return nullptr;
}
