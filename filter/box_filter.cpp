// FilterBox: exact halving by 2 x 2 (2D) or 2 x 2 x 2 (3D) averages of
// FloatColors. An odd source size above 1 loses its last column, row or
// slice; a size of 1 stays 1 and its pixels are used twice. Other size
// changes are left to the triangle filter.
#include "filter/color_math.h"
#include "filter/filter_job.h"

namespace {

bool HalvesOrKeepsOne(uint32_t destinationSize, uint32_t sourceSize)
{
    return destinationSize == sourceSize / 2 || (destinationSize == 1 && sourceSize == 1);
}

// Source columns (rows) 2i and 2i + 1, or 0 twice for a 1-pixel source.
inline uint32_t FirstOfPair(uint32_t i, uint32_t sourceSize)
{
    return sourceSize == 1 ? 0 : 2 * i;
}
inline uint32_t SecondOfPair(uint32_t i, uint32_t sourceSize)
{
    return sourceSize == 1 ? 0 : 2 * i + 1;
}

// Loads the two source rows of destination row i of slice z; the second
// points at the first when the source is one row high.
void LoadRowPair(RowCodec& source, uint32_t i, uint32_t z, FloatColor* first, FloatColor* second,
                 const FloatColor** rows)
{
    const uint32_t height = source.Height();
    source.LoadRow(FirstOfPair(i, height), z, first);
    rows[0] = first;
    if (height == 1) {
        rows[1] = first;
    } else {
        source.LoadRow(SecondOfPair(i, height), z, second);
        rows[1] = second;
    }
}

}  // namespace

bool Box2DAccepts(const FilterJob& job)
{
    const RowCodec& d = job.destination;
    const RowCodec& s = job.source;
    return FilterType(job.flags) == FilterBox && d.Depth() == 1 && s.Depth() == 1 &&
           HalvesOrKeepsOne(d.Width(), s.Width()) && HalvesOrKeepsOne(d.Height(), s.Height()) &&
           SourceFeedsDestination(job);
}

bool RunBox2D(FilterJob& job)
{
    if (RunBoxFastPath(job)) return true;
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    std::unique_ptr<FloatColor[]> first = TryAllocateRow(s.Width());
    std::unique_ptr<FloatColor[]> second = TryAllocateRow(s.Width());
    std::unique_ptr<FloatColor[]> out = TryAllocateRow(d.Width());
    if (!first || !second || !out) return false;
    const uint32_t width = s.Width();
    for (uint32_t i = 0; i < d.Height(); ++i) {
        const FloatColor* rows[2];
        LoadRowPair(s, i, 0, first.get(), second.get(), rows);
        for (uint32_t j = 0; j < d.Width(); ++j) {
            const uint32_t x0 = FirstOfPair(j, width), x1 = SecondOfPair(j, width);
            ColorVec sum = Add(LoadColor(rows[0][x0]), LoadColor(rows[0][x1]));
            sum = Add(sum, LoadColor(rows[1][x0]));
            sum = Add(sum, LoadColor(rows[1][x1]));
            StoreColor(out[j], Scale(sum, 0.25f));
        }
        d.StoreRow(i, 0, out.get());
    }
    return true;
}

bool Box3DAccepts(const FilterJob& job)
{
    const RowCodec& d = job.destination;
    const RowCodec& s = job.source;
    return FilterType(job.flags) == FilterBox && HalvesOrKeepsOne(d.Width(), s.Width()) &&
           HalvesOrKeepsOne(d.Height(), s.Height()) && s.Depth() >= 2 && d.Depth() == s.Depth() / 2;
}

bool RunBox3D(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    std::unique_ptr<FloatColor[]> buffers[4];
    for (auto& buffer : buffers) buffer = TryAllocateRow(s.Width());
    std::unique_ptr<FloatColor[]> out = TryAllocateRow(d.Width());
    if (!buffers[0] || !buffers[1] || !buffers[2] || !buffers[3] || !out) return false;
    const uint32_t width = s.Width();
    for (uint32_t k = 0; k < d.Depth(); ++k) {
        for (uint32_t i = 0; i < d.Height(); ++i) {
            // Rows in summing order: slice 2k rows 2i, 2i + 1, then slice 2k + 1.
            const FloatColor* rows[4];
            LoadRowPair(s, i, 2 * k, buffers[0].get(), buffers[1].get(), rows);
            LoadRowPair(s, i, 2 * k + 1, buffers[2].get(), buffers[3].get(), rows + 2);
            for (uint32_t j = 0; j < d.Width(); ++j) {
                const uint32_t x0 = FirstOfPair(j, width), x1 = SecondOfPair(j, width);
                ColorVec sum = Add(LoadColor(rows[0][x0]), LoadColor(rows[0][x1]));
                for (int r = 1; r < 4; ++r) {
                    sum = Add(sum, LoadColor(rows[r][x0]));
                    sum = Add(sum, LoadColor(rows[r][x1]));
                }
                StoreColor(out[j], Scale(sum, 0.125f));
            }
            d.StoreRow(i, k, out.get());
        }
    }
    return true;
}
