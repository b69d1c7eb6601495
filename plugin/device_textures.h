// Device textures of the host's texture records: loading a record's BMP file
// into a device texture, deleting it, and rebuilding every loaded texture
// after a device loss from the DDS image the record keeps.
#pragma once

#include "records/host_records.h"

#include <d3d9.h>

#include <cstddef>

// The DDS image kept in tagZOTTEXTURE::imageData is allocated and freed only
// through these two (null when the allocation fails; freeing null does nothing).
void* AllocateKeptImage(size_t bytes);
void FreeKeptImage(void* image);

// The work of ACC_LOADTEXTURE: reads the record's BMP file, builds and keeps
// its DDS image and creates one unfiltered level of it on the current device.
// A file that cannot be read or is refused leaves the record unchanged.
// Otherwise the record's previous texture and kept image are released first,
// the new image is kept whatever follows, and texture is the new texture, or
// null when the texture library failed. Returns 1 on success, else 0.
int LoadDeviceTexture(tagZOTTEXTURE* record);

// Releases the record's texture (unbinding it from stage 0 if the rasteriser
// left it bound) and sets the holder to null.
void ReleaseRecordTexture(tagZOTTEXTURE& record);

// A new texture with a full mip chain from the record's kept image on the
// current device, or null when there is no device or image or the texture
// library failed. The record is not changed.
IDirect3DTexture9* RecreateTextureFromKeptImage(const tagZOTTEXTURE& record);

// After the device has been made again: every slot in use with a texture is
// recreated from its kept image and its old texture (of the lost device)
// released. Every slot in use without a texture, and every slot whose
// recreation failed (its texture now null), is handed to the host's
// reloadTextureProc. Slots not in use are not touched.
void RebuildDeviceTextures(tagZOT* zot);
