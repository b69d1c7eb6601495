// Creating device textures from the host's files and kept images needs the
// texture library, which is not part of the build yet: until it is, nothing
// is loaded or recreated and both calls report failure.
#include "plugin/device_textures.h"
#include "plugin/entry_points.h"

int ACC_LOADTEXTURE(tagZOT*, tagZOTTEXTURE*)
{
    return 0;
}

bool RecreateTextureFromKeptImage(tagZOTTEXTURE&)
{
    return false;
}
