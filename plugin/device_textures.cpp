#include "plugin/device_textures.h"

#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"

#include <windows.h>

void* AllocateKeptImage(size_t bytes)
{
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
}

void FreeKeptImage(void* image)
{
    if (image) GlobalFree(image);
}

int ACC_DELETETEXTURE(tagZOT*, tagZOTTEXTURE* texture)
{
    if (!texture) return 1;
    if (texture->texture) texture->texture->Release();
    texture->texture = nullptr;
    // The kept image is the plug-in's; nothing else would ever free it.
    FreeKeptImage(texture->imageData);
    texture->imageData = nullptr;
    texture->imageSize = 0;
    return 1;
}

void RebuildDeviceTextures(tagZOT* zot)
{
    for (tagZOTTEXTURE& slot : zot->textures) {
        if (slot.inUse == 0) continue;
        if (slot.texture) {
            RecreateTextureFromKeptImage(slot);  // a failure keeps the old pointer
        } else if (zot->reloadTextureProc) {
            zot->reloadTextureProc(zot, &slot);
        }
    }
}
