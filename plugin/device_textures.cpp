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
            // The old texture belongs to the lost device (and keeps it alive):
            // it is released whether or not a new one could be made, so that
            // no cell ever binds a texture of another device.
            IDirect3DTexture9* lost = slot.texture;
            if (!RecreateTextureFromKeptImage(slot)) slot.texture = nullptr;
            if (slot.texture != lost) lost->Release();
        } else if (zot->reloadTextureProc) {
            zot->reloadTextureProc(zot, &slot);
        }
    }
}
