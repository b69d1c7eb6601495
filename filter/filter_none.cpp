// FilterNone: no scaling. The part both boxes share, counted from their
// origins, is copied; the rest of the destination becomes (0, 0, 0, 0).
#include <algorithm>

#include "filter/filter_job.h"

bool NoScalingAccepts(const FilterJob& job)
{
    return FilterType(job.flags) == FilterNone;
}

bool RunNoScaling(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    // Zero-filled once: a load writes only the source's width, so columns
    // beyond it stay (0, 0, 0, 0) for every row.
    std::unique_ptr<FloatColor[]> row = TryAllocateRow(std::max(d.Width(), s.Width()), true);
    std::unique_ptr<FloatColor[]> zeros = TryAllocateRow(d.Width(), true);
    if (!row || !zeros) return false;
    DropGammaPair(job);
    const uint32_t depth = std::min(d.Depth(), s.Depth());
    const uint32_t height = std::min(d.Height(), s.Height());
    for (uint32_t z = 0; z < d.Depth(); ++z) {
        for (uint32_t y = 0; y < d.Height(); ++y) {
            if (z < depth && y < height) {
                s.LoadRow(y, z, row.get());
                d.StoreRow(y, z, row.get());
            } else {
                d.StoreRow(y, z, zeros.get());
            }
        }
    }
    return true;
}
