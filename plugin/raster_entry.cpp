// ACC_RASTER belongs to the rasteriser, which is not part of the build yet:
// until it is, no view is drawn and the call reports that nothing was drawn.
#include "plugin/entry_points.h"

int ACC_RASTER(tagZOT*, int, DWORD)
{
    return 0;
}
