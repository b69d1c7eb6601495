// Same-size conversion: every row loaded through the source codec and stored
// through the destination codec, whatever the filter type.
#include "filter/filter_job.h"

bool SameSizeAccepts(const FilterJob& job)
{
    const RowCodec& d = job.destination;
    const RowCodec& s = job.source;
    return d.Width() == s.Width() && d.Height() == s.Height() && d.Depth() == s.Depth();
}

bool RunSameSize(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    std::unique_ptr<FloatColor[]> row = TryAllocateRow(d.Width());
    if (!row) return false;
    DropGammaPair(job);
    for (uint32_t z = 0; z < d.Depth(); ++z) {
        for (uint32_t y = 0; y < d.Height(); ++y) {
            s.LoadRow(y, z, row.get());
            d.StoreRow(y, z, row.get());
        }
    }
    return true;
}
