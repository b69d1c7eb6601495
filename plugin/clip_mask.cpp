#include "plugin/clip_mask.h"

#include "plugin/plugin_state.h"

#include <cstdint>
#include <cstring>

namespace {

struct MaskPoint {
    int32_t x;
    int32_t y;
};

// A percentage of a length, in the 32-bit arithmetic of the host's values,
// truncated toward zero.
int32_t Percent(int32_t percent, int32_t length)
{
    const int64_t product = static_cast<int64_t>(percent) * length;
    return static_cast<int32_t>(static_cast<uint32_t>(product)) / 100;
}

// Corners 0, 1, 2 of each mask cell, as indices into the eight points
// P0..P3 (the rim's corners) and P4..P7 (the quadrilateral's).
constexpr int kMaskTriangles[kClipMaskCellCount][3] = {
    {0, 5, 1}, {0, 4, 5}, {0, 2, 6}, {0, 6, 4}, {1, 5, 3}, {3, 5, 7}, {2, 3, 7}, {2, 7, 6},
};

}  // namespace

void BuildClipMaskCells(int width, int height)
{
    const int32_t* corner = g_pluginState.clipMaskCorners;
    const MaskPoint points[8] = {
        {-1, -1},
        {width, -1},
        {-1, height},
        {width, height},
        {Percent(corner[0], width), Percent(corner[1], height)},  // left top
        {Percent(corner[2], width), Percent(corner[3], height)},  // right top
        {Percent(corner[4], width), Percent(corner[5], height)},  // left bottom
        {Percent(corner[6], width), Percent(corner[7], height)},  // right bottom
    };
    for (int cell = 0; cell < kClipMaskCellCount; ++cell) {
        CellRecord& record = g_pluginState.clipMaskCells[cell];
        std::memset(&record, 0, sizeof(record));
        record.header = 1;
        for (int k = 0; k < 3; ++k) {
            const MaskPoint& point = points[kMaskTriangles[cell][k]];
            record.corner[k].x = static_cast<double>(point.x);
            record.corner[k].y = static_cast<double>(point.y);
        }
    }
}
