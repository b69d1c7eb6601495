// The 32-bit DDS image that a texture record keeps: built from the host's
// bitmap, handed to the texture library when the texture is created and
// again when it is rebuilt after a device loss.
#pragma once

#include "imagefile/dds_header.h"
#include "plugin/host_bitmap.h"

#include <cstdint>

// A kept image: memory from AllocateKeptImage, `size` bytes.
struct KeptImage {
    void* data = nullptr;
    uint32_t size = 0;
};

// Builds `bitmap` as an uncompressed A8R8G8B8 DDS image of width x height x 4
// + kDdsHeaderBytes (128) bytes: top row first, alpha 255, or 0 for pure black when
// `blackTransparent` is set. Fails (nothing allocated) with OutOfMemory.
ReadResult BuildDdsImage(const HostBitmap& bitmap, bool blackTransparent, KeptImage* image);
