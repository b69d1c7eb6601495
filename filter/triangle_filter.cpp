// FilterTriangle (and FilterBox for sizes the box cannot halve): every source
// row is decoded once and scattered, with the TriangleWeights of each axis,
// into accumulation buffers of the destination rows (2D) or slices (3D) it
// feeds; a buffer is clamped to the source's value domain and stored as soon
// as its last contributor has been added, then recycled.
//
// Per destination pixel the contributions are added in a fixed order: source
// slice, then source row, then the slice and row entries in table order, then
// source column. The column step runs as a gather over a transposed x table
// (per destination column, its source columns in increasing order), which
// adds in exactly that order while keeping the sum in a register.
#include "filter/color_math.h"
#include "filter/filter_job.h"
#include "filter/triangle_weights.h"
#include "pixel/checked_arithmetic.h"

namespace {

// The x table transposed: for destination column c, entries Start[c] ...
// Start[c + 1] - 1 name the source columns feeding it and their weights.
struct ColumnGather {
    std::unique_ptr<uint32_t[]> Start;
    std::unique_ptr<uint32_t[]> Source;
    std::unique_ptr<float[]> Weight;
    uint32_t Count = 0;

    bool Build(const TriangleWeights& x)
    {
        const uint32_t columns = x.DestinationSize();
        Start = TryAllocate<uint32_t>(size_t(columns) + 1, true);
        if (!Start) return false;
        for (uint32_t j = 0; j < x.SourceSize(); ++j) {
            for (uint32_t n = 0; n < x.EntryCount(j); ++n) ++Start[x.EntryAt(j, n).Destination + 1];
        }
        for (uint32_t c = 0; c < columns; ++c) Start[c + 1] += Start[c];
        Count = Start[columns];
        Source = TryAllocate<uint32_t>(Count);
        Weight = TryAllocate<float>(Count);
        std::unique_ptr<uint32_t[]> fill = TryAllocate<uint32_t>(columns);
        if (!Source || !Weight || !fill) return false;
        for (uint32_t c = 0; c < columns; ++c) fill[c] = Start[c];
        for (uint32_t j = 0; j < x.SourceSize(); ++j) {
            for (uint32_t n = 0; n < x.EntryCount(j); ++n) {
                const TriangleWeights::Entry entry = x.EntryAt(j, n);
                const uint32_t at = fill[entry.Destination]++;
                Source[at] = j;
                Weight[at] = entry.Weight;
            }
        }
        return true;
    }
};

// out[e] = wx[e] * wy (2D), or (wx[e] * wy) * wz (3D).
void ScaleWeights(float* out, const float* wx, uint32_t count, float wy)
{
    for (uint32_t e = 0; e < count; ++e) out[e] = wx[e] * wy;
}
void ScaleWeights(float* out, const float* wx, uint32_t count, float wy, float wz)
{
    for (uint32_t e = 0; e < count; ++e) {
        const float xy = wx[e] * wy;
        out[e] = xy * wz;
    }
}

// Adds one source row, weighted by `weights` (gather order), into one
// destination row of accumulators.
void GatherAdd(FloatColor* accumulator, const FloatColor* source, const ColumnGather& gather, const float* weights,
               uint32_t columns)
{
    const uint32_t* start = gather.Start.get();
    const uint32_t* sourceColumn = gather.Source.get();
    for (uint32_t c = 0; c < columns; ++c) {
        ColorVec sum = LoadColor(accumulator[c]);
        for (uint32_t e = start[c]; e < start[c + 1]; ++e)
            sum = AddScaled(sum, LoadColor(source[sourceColumn[e]]), weights[e]);
        StoreColor(accumulator[c], sum);
    }
}

// The range a finished accumulator is clamped to: the source codec's domain.
struct DomainBounds {
    bool Clamps;
    FloatColor Low;
    FloatColor High;
};

DomainBounds BoundsOf(ValueDomain domain)
{
    switch (domain) {
    case ValueDomain::Unsigned: return {true, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    case ValueDomain::SignedColor: return {true, {-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    case ValueDomain::SignedAll: return {true, {-1.0f, -1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    case ValueDomain::Float: break;
    }
    return {false, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
}

void ClampRow(FloatColor* row, size_t count, const DomainBounds& bounds)
{
    if (!bounds.Clamps) return;
    for (size_t i = 0; i < count; ++i) StoreColor(row[i], Clamp(LoadColor(row[i]), bounds.Low, bounds.High));
}

// Accumulation buffers of the destination units (rows or slices) still
// being summed, with the buffers of finished units kept for reuse.
class Accumulators {
public:
    bool Init(uint32_t units, size_t elements)
    {
        m_elements = elements;
        m_active = TryAllocate<std::unique_ptr<FloatColor[]>>(units, true);
        m_spare = TryAllocate<std::unique_ptr<FloatColor[]>>(units, true);
        return m_active && m_spare;
    }

    // The unit's buffer, zero-filled on first use; null when memory runs out.
    FloatColor* Get(uint32_t unit)
    {
        std::unique_ptr<FloatColor[]>& buffer = m_active[unit];
        if (buffer) return buffer.get();
        if (m_spareCount != 0) {
            buffer = std::move(m_spare[--m_spareCount]);
            for (size_t i = 0; i < m_elements; ++i) buffer[i] = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
        } else {
            buffer = TryAllocateRow(m_elements, true);
        }
        return buffer.get();
    }

    void Recycle(uint32_t unit) { m_spare[m_spareCount++] = std::move(m_active[unit]); }

private:
    size_t m_elements = 0;
    std::unique_ptr<std::unique_ptr<FloatColor[]>[]> m_active;
    std::unique_ptr<std::unique_ptr<FloatColor[]>[]> m_spare;
    uint32_t m_spareCount = 0;
};

// How many table entries feed each destination index of one axis.
std::unique_ptr<uint32_t[]> CountFeeds(const TriangleWeights& weights)
{
    std::unique_ptr<uint32_t[]> counts = TryAllocate<uint32_t>(weights.DestinationSize(), true);
    if (!counts) return nullptr;
    for (uint32_t j = 0; j < weights.SourceSize(); ++j) {
        for (uint32_t n = 0; n < weights.EntryCount(j); ++n) ++counts[weights.EntryAt(j, n).Destination];
    }
    return counts;
}

bool DestinationEmpty(const RowCodec& d)
{
    return d.Width() == 0 || d.Height() == 0 || d.Depth() == 0;
}

// The tables and buffers both passes share.
struct TriangleSetup {
    TriangleWeights X;
    TriangleWeights Y;
    ColumnGather Gather;
    std::unique_ptr<float[]> Scaled;
    std::unique_ptr<FloatColor[]> SourceRow;
    std::unique_ptr<FloatColor[]> Zeros;

    bool Build(const FilterJob& job)
    {
        const RowCodec& d = job.destination;
        const RowCodec& s = job.source;
        if (!X.Build(s.Width(), d.Width(), AxisModeOf(MirrorsU(job.flags)))) return false;
        if (!Y.Build(s.Height(), d.Height(), AxisModeOf(MirrorsV(job.flags)))) return false;
        if (!Gather.Build(X)) return false;
        Scaled = TryAllocate<float>(Gather.Count);
        SourceRow = TryAllocateRow(s.Width());
        Zeros = TryAllocateRow(d.Width(), true);
        return Scaled && SourceRow && Zeros;
    }
};

}  // namespace

bool Triangle2DAccepts(const FilterJob& job)
{
    return job.destination.Depth() == 1 && job.source.Depth() == 1 && SourceFeedsDestination(job);
}

bool RunTriangle2D(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    if (DestinationEmpty(d)) return true;
    TriangleSetup setup;
    Accumulators rows;
    if (!setup.Build(job) || !rows.Init(d.Height(), d.Width())) return false;
    std::unique_ptr<uint32_t[]> feeds = CountFeeds(setup.Y);
    std::unique_ptr<bool[]> stored = TryAllocate<bool>(d.Height(), true);
    if (!feeds || !stored) return false;
    const DomainBounds bounds = BoundsOf(s.Domain());

    for (uint32_t j = 0; j < s.Height(); ++j) {
        const uint32_t entries = setup.Y.EntryCount(j);
        if (entries == 0) continue;
        s.LoadRow(j, 0, setup.SourceRow.get());
        for (uint32_t n = 0; n < entries; ++n) {
            const TriangleWeights::Entry entry = setup.Y.EntryAt(j, n);
            FloatColor* accumulator = rows.Get(entry.Destination);
            if (accumulator == nullptr) return false;
            ScaleWeights(setup.Scaled.get(), setup.Gather.Weight.get(), setup.Gather.Count, entry.Weight);
            GatherAdd(accumulator, setup.SourceRow.get(), setup.Gather, setup.Scaled.get(), d.Width());
            if (--feeds[entry.Destination] == 0) {
                ClampRow(accumulator, d.Width(), bounds);
                d.StoreRow(entry.Destination, 0, accumulator);
                stored[entry.Destination] = true;
                rows.Recycle(entry.Destination);
            }
        }
    }
    // A row no source reaches (only possible with weights below the
    // threshold) is written as zeros rather than left as it was.
    for (uint32_t y = 0; y < d.Height(); ++y) {
        if (!stored[y]) d.StoreRow(y, 0, setup.Zeros.get());
    }
    return true;
}

bool Triangle3DAccepts(const FilterJob& job)
{
    return SourceFeedsDestination(job);
}

bool RunTriangle3D(FilterJob& job)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    if (DestinationEmpty(d)) return true;
    TriangleSetup setup;
    TriangleWeights z;
    Accumulators slices;
    const size_t sliceElements = SaturatingMul<size_t>(d.Width(), d.Height());
    if (!setup.Build(job) || !z.Build(s.Depth(), d.Depth(), AxisModeOf(MirrorsW(job.flags))) ||
        !slices.Init(d.Depth(), sliceElements)) {
        return false;
    }
    std::unique_ptr<uint32_t[]> feeds = CountFeeds(z);
    std::unique_ptr<bool[]> stored = TryAllocate<bool>(d.Depth(), true);
    if (!feeds || !stored) return false;
    const DomainBounds bounds = BoundsOf(s.Domain());

    for (uint32_t k = 0; k < s.Depth(); ++k) {
        const uint32_t sliceEntries = z.EntryCount(k);
        if (sliceEntries == 0) continue;
        for (uint32_t n = 0; n < sliceEntries; ++n) {
            if (slices.Get(z.EntryAt(k, n).Destination) == nullptr) return false;
        }
        for (uint32_t j = 0; j < s.Height(); ++j) {
            const uint32_t rowEntries = setup.Y.EntryCount(j);
            if (rowEntries == 0) continue;
            s.LoadRow(j, k, setup.SourceRow.get());
            for (uint32_t n = 0; n < sliceEntries; ++n) {
                const TriangleWeights::Entry slice = z.EntryAt(k, n);
                FloatColor* accumulator = slices.Get(slice.Destination);
                for (uint32_t m = 0; m < rowEntries; ++m) {
                    const TriangleWeights::Entry row = setup.Y.EntryAt(j, m);
                    ScaleWeights(setup.Scaled.get(), setup.Gather.Weight.get(), setup.Gather.Count, row.Weight,
                                 slice.Weight);
                    GatherAdd(accumulator + size_t(row.Destination) * d.Width(), setup.SourceRow.get(), setup.Gather,
                              setup.Scaled.get(), d.Width());
                }
            }
        }
        for (uint32_t n = 0; n < sliceEntries; ++n) {
            const uint32_t unit = z.EntryAt(k, n).Destination;
            if (--feeds[unit] != 0) continue;
            FloatColor* accumulator = slices.Get(unit);
            ClampRow(accumulator, sliceElements, bounds);
            for (uint32_t y = 0; y < d.Height(); ++y) d.StoreRow(y, unit, accumulator + size_t(y) * d.Width());
            stored[unit] = true;
            slices.Recycle(unit);
        }
    }
    for (uint32_t slice = 0; slice < d.Depth(); ++slice) {
        if (stored[slice]) continue;
        for (uint32_t y = 0; y < d.Height(); ++y) d.StoreRow(y, slice, setup.Zeros.get());
    }
    return true;
}
