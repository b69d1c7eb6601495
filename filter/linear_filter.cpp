// FilterLinear: two taps per axis, weights multiplied across axes:
// wy0 * (wx0 * a + wx1 * b) + wy1 * (wx0 * c + wx1 * d), nested once more over
// z in 3D. Source rows are cached so that consecutive destination rows
// sharing a source row do not load it again.
#include "filter/color_math.h"
#include "filter/filter_job.h"
#include "filter/linear_taps.h"

namespace {

// Two (2D) or four (3D) decoded source rows, keyed by (row, slice).
class RowCache {
public:
    static constexpr uint32_t kMaxSlots = 4;

    bool Allocate(uint32_t slots, uint32_t width)
    {
        m_slotCount = slots;
        for (uint32_t s = 0; s < slots; ++s) {
            m_slots[s].Row = TryAllocateRow(width);
            if (!m_slots[s].Row) return false;
        }
        return true;
    }

    // Fills rows[k] with source row (ys[k], zs[k]) for k < count (count <=
    // the slots allocated), loading only rows not already held, into slots no
    // requested row occupies.
    void Fetch(RowCodec& source, const uint32_t* ys, const uint32_t* zs, uint32_t count, const FloatColor** rows)
    {
        bool needed[kMaxSlots] = {};
        int found[kMaxSlots];
        const uint32_t slots = m_slotCount;
        for (uint32_t k = 0; k < count; ++k) {
            found[k] = -1;
            for (uint32_t s = 0; s < slots; ++s) {
                if (m_slots[s].Valid && m_slots[s].Y == ys[k] && m_slots[s].Z == zs[k]) {
                    found[k] = int(s);
                    needed[s] = true;
                    break;
                }
            }
        }
        for (uint32_t k = 0; k < count; ++k) {
            if (found[k] < 0) {
                // A repeated request may have been loaded by an earlier k.
                for (uint32_t s = 0; s < slots && found[k] < 0; ++s) {
                    if (needed[s] && m_slots[s].Y == ys[k] && m_slots[s].Z == zs[k]) found[k] = int(s);
                }
            }
            if (found[k] < 0) {
                uint32_t s = 0;
                while (needed[s]) ++s;
                source.LoadRow(ys[k], zs[k], m_slots[s].Row.get());
                m_slots[s].Valid = true;
                m_slots[s].Y = ys[k];
                m_slots[s].Z = zs[k];
                needed[s] = true;
                found[k] = int(s);
            }
            rows[k] = m_slots[found[k]].Row.get();
        }
    }

private:
    struct Slot {
        std::unique_ptr<FloatColor[]> Row;
        bool Valid = false;
        uint32_t Y = 0;
        uint32_t Z = 0;
    };
    Slot m_slots[kMaxSlots];
    uint32_t m_slotCount = 0;
};

// wx0 * a + wx1 * b for every destination column of one source row.
inline ColorVec Horizontal(const FloatColor* row, const LinearTap& tap)
{
    return Add(Scale(LoadColor(row[tap.First]), tap.FirstWeight), Scale(LoadColor(row[tap.Second]), tap.SecondWeight));
}

// wy0 * (row pair 0) + wy1 * (row pair 1) at column tap x.
inline ColorVec Bilinear(const FloatColor* const* rows, const LinearTap& x, const LinearTap& y)
{
    return Add(Scale(Horizontal(rows[0], x), y.FirstWeight), Scale(Horizontal(rows[1], x), y.SecondWeight));
}

bool RunLinear(FilterJob& job, bool threeD)
{
    RowCodec& d = job.destination;
    RowCodec& s = job.source;
    if (d.Width() == 0 || d.Height() == 0 || d.Depth() == 0) return true;
    std::unique_ptr<LinearTap[]> xTaps = BuildLinearTaps(s.Width(), d.Width(), AxisModeOf(MirrorsU(job.flags)));
    std::unique_ptr<LinearTap[]> yTaps = BuildLinearTaps(s.Height(), d.Height(), AxisModeOf(MirrorsV(job.flags)));
    std::unique_ptr<LinearTap[]> zTaps;
    if (threeD) zTaps = BuildLinearTaps(s.Depth(), d.Depth(), AxisModeOf(MirrorsW(job.flags)));
    std::unique_ptr<FloatColor[]> out = TryAllocateRow(d.Width());
    RowCache cache;
    if (!xTaps || !yTaps || (threeD && !zTaps) || !out || !cache.Allocate(threeD ? 4 : 2, s.Width())) return false;

    for (uint32_t z = 0; z < d.Depth(); ++z) {
        const LinearTap zTap = threeD ? zTaps[z] : LinearTap{0, 1.0f, 0, 0.0f};
        for (uint32_t y = 0; y < d.Height(); ++y) {
            const LinearTap& yTap = yTaps[y];
            const FloatColor* rows[4];
            if (threeD) {
                const uint32_t ys[4] = {yTap.First, yTap.Second, yTap.First, yTap.Second};
                const uint32_t zs[4] = {zTap.First, zTap.First, zTap.Second, zTap.Second};
                cache.Fetch(s, ys, zs, 4, rows);
                for (uint32_t x = 0; x < d.Width(); ++x) {
                    const ColorVec front = Bilinear(rows, xTaps[x], yTap);
                    const ColorVec back = Bilinear(rows + 2, xTaps[x], yTap);
                    StoreColor(out[x], Add(Scale(front, zTap.FirstWeight), Scale(back, zTap.SecondWeight)));
                }
            } else {
                const uint32_t ys[2] = {yTap.First, yTap.Second};
                const uint32_t zs[2] = {0, 0};
                cache.Fetch(s, ys, zs, 2, rows);
                for (uint32_t x = 0; x < d.Width(); ++x) StoreColor(out[x], Bilinear(rows, xTaps[x], yTap));
            }
            d.StoreRow(y, z, out.get());
        }
    }
    return true;
}

}  // namespace

bool Linear2DAccepts(const FilterJob& job)
{
    return FilterType(job.flags) == FilterLinear && job.destination.Depth() == 1 && job.source.Depth() == 1 &&
           SourceFeedsDestination(job);
}

bool RunLinear2D(FilterJob& job)
{
    return RunLinear(job, false);
}

bool Linear3DAccepts(const FilterJob& job)
{
    return FilterType(job.flags) == FilterLinear && SourceFeedsDestination(job);
}

bool RunLinear3D(FilterJob& job)
{
    return RunLinear(job, true);
}
