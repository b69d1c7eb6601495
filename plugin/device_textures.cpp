#include "plugin/device_textures.h"

#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "texture/create_texture.h"

#include <windows.h>

void* AllocateKeptImage(size_t bytes)
{
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
}

void FreeKeptImage(void* image)
{
    if (image) GlobalFree(image);
}

void ReleaseRecordTexture(tagZOTTEXTURE& record)
{
    IDirect3DTexture9* texture = record.texture;
    if (!texture) return;
    // A texture still bound to stage 0 is held by the device as well: unbind
    // it so that releasing the record's reference frees it.
    if (texture == g_pluginState.currentTexture) {
        if (g_pluginState.device) g_pluginState.device->SetTexture(0, nullptr);
        g_pluginState.currentTexture = nullptr;
    }
    texture->Release();
    record.texture = nullptr;
}

int ACC_DELETETEXTURE(tagZOT*, tagZOTTEXTURE* texture)
{
    if (!texture) return 1;
    ReleaseRecordTexture(*texture);
    // The kept image is the plug-in's; nothing else would ever free it.
    FreeKeptImage(texture->imageData);
    texture->imageData = nullptr;
    texture->imageSize = 0;
    return 1;
}

IDirect3DTexture9* RecreateTextureFromKeptImage(const tagZOTTEXTURE& record)
{
    IDirect3DDevice9* device = g_pluginState.device;
    if (!device || !record.imageData || record.imageSize <= 0) return nullptr;
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result =
        CreateTextureFromImageMemory(device, record.imageData, static_cast<uint32_t>(record.imageSize), &texture);
    // Only exactly 0 is success; a texture handed back with any other result is not kept.
    if (result != S_OK && texture) {
        texture->Release();
        texture = nullptr;
    }
    return texture;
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
            slot.texture = RecreateTextureFromKeptImage(slot);
            lost->Release();
            if (slot.texture) continue;
        }
        // No texture, or its kept image could not be made into one again:
        // the host loads the slot anew.
        if (zot->reloadTextureProc) zot->reloadTextureProc(zot, &slot);
    }
}
