// Device textures of the host's texture records: the kept DDS image's memory,
// deleting a texture, and rebuilding every loaded texture after a device loss.
#pragma once

#include "plugin/host_records.h"

#include <cstddef>

// The DDS image kept in tagZOTTEXTURE::imageData is allocated and freed only
// through these two (null when the allocation fails; freeing null does nothing).
void* AllocateKeptImage(size_t bytes);
void FreeKeptImage(void* image);

// Recreates `slot`'s texture on the current device from its kept image,
// storing the new texture into slot.texture on success (the old pointer is
// left for the caller). Returns whether it did.
bool RecreateTextureFromKeptImage(tagZOTTEXTURE& slot);

// After the device has been made again: every slot in use with a texture is
// recreated from its kept image and its old texture (of the lost device)
// released; when that fails the slot's texture becomes null. Every slot in
// use without a texture is handed to the host's reloadTextureProc. Slots not
// in use are not touched.
void RebuildDeviceTextures(tagZOT* zot);
