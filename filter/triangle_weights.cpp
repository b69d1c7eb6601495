/*
 * Builds a tent weight table for each source index of one axis, listing the destination indices it
 * reaches and the weight each receives. Everything is packed into one word block: a total byte
 * length, then for each source index a byte-length word followed by (destination, float bits)
 * pairs. m_subBlocks holds each sub-block's word offset.
 */
#include "filter/triangle_weights.h"

#include <cmath>
#include <cstring>

#include "filter/filter_job.h"

namespace {

// Sums at or below this are dropped, so a destination touched only by a tent's tail gets no entry.
constexpr float kWeightThreshold = 0.00001f;

// Appends to the block while checking its reserved capacity.
class BlockWriter {
public:
    BlockWriter(uint32_t* words, size_t capacity) : m_words(words), m_capacity(capacity) {}
    bool Put(uint32_t word)
    {
        if (m_size == m_capacity) return false;
        m_words[m_size++] = word;
        return true;
    }
    bool PutPair(uint32_t destination, float weight)
    {
        uint32_t bits;
        std::memcpy(&bits, &weight, 4);
        return Put(destination) && Put(bits);
    }
    size_t Size() const { return m_size; }
    uint32_t* At(size_t index) { return m_words + index; }

private:
    uint32_t* m_words;
    size_t m_capacity;
    size_t m_size = 0;
};

}  // namespace

TriangleWeights::Entry TriangleWeights::EntryAt(uint32_t j, uint32_t n) const
{
    // Skips the sub-block's length word; entry n is the n-th pair after it.
    const uint32_t* pair = m_block.get() + m_subBlocks[j] + 1 + 2 * size_t(n);
    Entry entry;
    entry.Destination = pair[0];
    std::memcpy(&entry.Weight, &pair[1], 4);
    return entry;
}

bool TriangleWeights::Build(uint32_t sourceSize, uint32_t destinationSize, AxisMode mode)
{
    m_sourceSize = sourceSize;
    m_destinationSize = destinationSize;
    const float k = float(destinationSize) / float(sourceSize);  // destination pixels per source pixel
    const float halfOverK = 0.5f / k;
    const float n = float(destinationSize);
    const float s = float(sourceSize);
    const bool mirror = mode == AxisMode::Mirror;

    // Each half of a tent spans k destination pixels, so it visits at most
    // floor(k) + 3 of them and emits once per visit; one more emit closes the
    // source index.
    const double perSource = 2.0 * (std::floor(double(k)) + 3.0) + 1.0;
    const double words = 1.0 + double(sourceSize) * (1.0 + 2.0 * perSource);
    // Lengths are stored as byte counts in 32-bit words, so a block whose byte size would not fit
    // is refused.
    if (words * 4.0 > 4294967295.0) return false;
    const size_t capacity = size_t(words);
    m_block = TryAllocate<uint32_t>(capacity);
    m_subBlocks = TryAllocate<size_t>(sourceSize);
    if (!m_block || !m_subBlocks) return false;

    BlockWriter out(m_block.get(), capacity);
    out.Put(0);            // total length, filled in at the end
    // Consecutive visits to the same destination are merged into one sum, and a pair is emitted
    // only when the destination changes.
    uint32_t current = 0;  // carried from one source index to the next
    for (uint32_t j = 0; j < sourceSize; ++j) {
        const size_t subBlock = out.Size();
        m_subBlocks[j] = subBlock;
        if (!out.Put(0)) return false;
        float sum = 0.0f;
        for (uint32_t h = 0; h < 2; ++h) {
            // Half h covers the source interval [e, e + 1), mapped to the destination span [g, o)
            // of width k. The weight rises across half 0 and falls across half 1.
            const float e = float(j + h) - 0.5f;
            float g = e * k;
            float o = g + k;
            if (mirror) {
                if (g < 0.0f) g = 0.0f;
                if (o > n) o = n;
            }
            for (int64_t t = int64_t(std::floor(g)); float(t) < o; ++t) {
                const uint32_t u = AddressAxis(t, destinationSize, AxisMode::Wrap);
                if (u != current) {
                    if (sum > kWeightThreshold && !out.PutPair(current, sum)) return false;
                    sum = 0.0f;
                    current = u;
                }
                const float tf = float(t);
                const float v = g > tf ? g : tf;
                const float next = float(t + 1);
                const float w = o < next ? o : next;
                // a is the overlap's midpoint in source units, less e. With k = 2, j = 0, h = 0: e
                // = -0.5 and the span is [-1, 1); pixel t = 0 gives a = (0 + 1) * 0.25 + 0.5 =
                // 0.75 and adds 0.75.
                float a = (v + w) * halfOverK;
                a = a - e;
                // In mirror mode the outer halves at both edges get flat full weight instead of a
                // slope.
                if (mirror && e < 0.0f) a = 1.0f;
                if (mirror && e + 1.0f >= s) a = 0.0f;
                if (h == 1) a = 1.0f - a;
                sum += (w - v) * a;
            }
        }
        if (sum > kWeightThreshold && !out.PutPair(current, sum)) return false;
        *out.At(subBlock) = uint32_t((out.Size() - subBlock) * 4);
    }
    m_block[0] = uint32_t(out.Size() * 4);
    return true;
}
