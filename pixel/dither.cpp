#include "pixel/row_codec.h"

// Each row holds its four offsets twice so that a slice offset (z mod 4) of up
// to 3 entries still reads four consecutive values.
const DitherTable NearestTable = {{
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
}};

// (n + 0.5) / 16 for the 4 x 4 pattern rows n = 15 7 13 5 / 3 11 1 9 / 12 4 14 6 / 0 8 2 10.
const DitherTable OrderedDitherTable = {{
    0.96875f, 0.46875f, 0.84375f, 0.34375f, 0.96875f, 0.46875f, 0.84375f, 0.34375f, 0.21875f, 0.71875f, 0.09375f,
    0.59375f, 0.21875f, 0.71875f, 0.09375f, 0.59375f, 0.78125f, 0.28125f, 0.90625f, 0.40625f, 0.78125f, 0.28125f,
    0.90625f, 0.40625f, 0.03125f, 0.53125f, 0.15625f, 0.65625f, 0.03125f, 0.53125f, 0.15625f, 0.65625f,
}};
