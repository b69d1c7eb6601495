// The clip mask's eight cells: black, opaque, untextured triangles that cover
// view 0 and a one-pixel rim above and left of it, except the configured
// quadrilateral.
#pragma once

// Rebuilds g_pluginState.clipMaskCells from view 0's size and clipMaskCorners
// (percentages of the width for X corners, of the height for Y corners).
void BuildClipMaskCells(int width, int height);
