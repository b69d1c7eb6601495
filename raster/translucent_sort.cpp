#include "raster/translucent_sort.h"

#include "raster/raster_state.h"

#include <cstring>
#include <utility>

namespace {

// Merges the sorted runs [begin, middle) and [middle, end) of the source
// arrays into the destination arrays. The left run wins ties: stability.
void MergeRuns(const int32_t* fromCells, const double* fromKeys, int32_t* toCells, double* toKeys, int begin,
               int middle, int end)
{
    int left = begin;
    int right = middle;
    for (int out = begin; out < end; ++out) {
        const bool takeRight = right < end && (left >= middle || fromKeys[right] > fromKeys[left]);
        const int from = takeRight ? right++ : left++;
        toCells[out] = fromCells[from];
        toKeys[out] = fromKeys[from];
    }
}

}  // namespace

void SortTranslucentTable(int32_t* cells, double* keys, int count)
{
    if (count < 2) return;
    if (count > MaxTranslucentCells) count = MaxTranslucentCells;

    // Bottom-up merge sort, ping-ponging between the table and a scratch
    // copy on the stack (24 KB), so a frame allocates nothing.
    int32_t scratchCells[MaxTranslucentCells];
    double scratchKeys[MaxTranslucentCells];
    int32_t* fromCells = cells;
    double* fromKeys = keys;
    int32_t* toCells = scratchCells;
    double* toKeys = scratchKeys;
    for (int width = 1; width < count; width *= 2) {
        for (int begin = 0; begin < count; begin += 2 * width) {
            const int middle = begin + width < count ? begin + width : count;
            const int end = begin + 2 * width < count ? begin + 2 * width : count;
            MergeRuns(fromCells, fromKeys, toCells, toKeys, begin, middle, end);
        }
        std::swap(fromCells, toCells);
        std::swap(fromKeys, toKeys);
    }
    if (fromCells != cells) {
        std::memcpy(cells, fromCells, sizeof(int32_t) * static_cast<size_t>(count));
        std::memcpy(keys, fromKeys, sizeof(double) * static_cast<size_t>(count));
    }
}
