// FilterPoint: nearest sample by 16.16 fixed-point stepping from 0.
#include "filter/filter_job.h"

namespace {

// The step of one axis: (source size * 65536) / destination size. The
// arithmetic is 64-bit so that sources of 65536 pixels and more step
// correctly; below that it equals the 32-bit form.
uint64_t PointStep(uint32_t sourceSize, uint32_t destinationSize)
{
    return destinationSize == 0 ? 0 : (uint64_t(sourceSize) << 16) / destinationSize;
}

}  // namespace

bool PointAccepts(const FilterJob& job)
{
    return FilterType(job.flags) == FilterPoint && SourceFeedsDestination(job);
}

bool RunPoint(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    std::unique_ptr<uint32_t[]> columns = TryAllocate<uint32_t>(d.Width());
    std::unique_ptr<FloatColor[]> sourceRow = TryAllocateRow(s.Width());
    std::unique_ptr<FloatColor[]> row = TryAllocateRow(d.Width());
    if (!columns || !sourceRow || !row) return false;
    DropGammaPair(job);

    // Sample positions by repeated addition, as the stepping is defined.
    const uint64_t stepX = PointStep(s.Width(), d.Width());
    uint64_t position = 0;
    for (uint32_t x = 0; x < d.Width(); ++x, position += stepX) columns[x] = uint32_t(position >> 16);

    const uint64_t stepY = PointStep(s.Height(), d.Height());
    const uint64_t stepZ = PointStep(s.Depth(), d.Depth());
    uint64_t positionZ = 0;
    for (uint32_t z = 0; z < d.Depth(); ++z, positionZ += stepZ) {
        const uint32_t sourceZ = uint32_t(positionZ >> 16);
        bool loaded = false;
        uint32_t loadedY = 0;
        uint64_t positionY = 0;
        for (uint32_t y = 0; y < d.Height(); ++y, positionY += stepY) {
            const uint32_t sourceY = uint32_t(positionY >> 16);
            if (!loaded || sourceY != loadedY) {
                s.LoadRow(sourceY, sourceZ, sourceRow.get());
                loaded = true;
                loadedY = sourceY;
            }
            for (uint32_t x = 0; x < d.Width(); ++x) row[x] = sourceRow[columns[x]];
            d.StoreRow(y, z, row.get());
        }
    }
    return true;
}
