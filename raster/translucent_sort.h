// The stable far-to-near sort of the translucent table.
#pragma once

#include <cstdint>

// Sorts the first `count` entries of the parallel arrays by key, largest
// first; entries with equal keys keep their order. `count` is at most
// MaxTranslucentCells; nothing is allocated. A NaN key compares neither
// larger nor smaller, so it may land anywhere, but every entry survives.
void SortTranslucentTable(int32_t* cells, double* keys, int count);
