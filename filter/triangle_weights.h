// TriangleWeights: for one axis of the triangle filter, how much each source
// index contributes to each destination index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "filter/axis_address.h"

// One block of 32-bit words: the total length in bytes, then for each source
// index j in order a sub-block made of its own length in bytes (counting the
// length word) and pairs (destination index, float weight). Only weights
// above 0.00001 are kept.
class TriangleWeights {
public:
    struct Entry {
        uint32_t Destination;
        float Weight;
    };

    // Spreads each source pixel with a tent rising over [j - 0.5, j + 0.5] and
    // falling over [j + 0.5, j + 1.5] (source units) onto the destination
    // pixels it overlaps, weighted by the overlap in destination units; past
    // an edge the tent wraps, or is folded back when mirroring. All arithmetic
    // in single precision. False when memory runs out or the block would not
    // fit its 32-bit length; both sizes must be nonzero.
    bool Build(uint32_t sourceSize, uint32_t destinationSize, AxisMode mode);

    uint32_t SourceSize() const { return m_sourceSize; }
    uint32_t DestinationSize() const { return m_destinationSize; }
    // The block as laid out above; its first word is its length in bytes.
    const uint32_t* Block() const { return m_block.get(); }
    // Entries of source index j.
    uint32_t EntryCount(uint32_t j) const { return (m_block[m_subBlocks[j]] / 4 - 1) / 2; }
    Entry EntryAt(uint32_t j, uint32_t n) const;

private:
    std::unique_ptr<uint32_t[]> m_block;
    std::unique_ptr<size_t[]> m_subBlocks;  // word index of each source index's sub-block
    uint32_t m_sourceSize = 0;
    uint32_t m_destinationSize = 0;
};
