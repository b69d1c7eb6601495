// DecodedImage: an image file decoded into a tree of pixel rectangles, one node
// per mip level and cube face, and the nine container readers that fill it.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "imagefile/image_info.h"
#include "imagefile/read_report.h"
#include "pixel/pixel_format.h"

// "AL16" becomes D3DFMT_A8L8, " R16" becomes D3DFMT_A16B16G16R16, anything else is unchanged.
D3DFORMAT ToReportedFormat(uint32_t format);

// One surface of a decoded image. The root (top level of the first face) usually
// lives on the caller's stack; further nodes are owned through nextLevel/nextFace.
// Pixels and palettes that a node does not own lie in the caller's file buffer,
// which must outlive the node and stay unchanged.
class DecodedImage {
public:
    DecodedImage() = default;
    ~DecodedImage();
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Decodes `size` bytes at `data` into this (empty) root by offering them to the
    // nine readers in a fixed order. 0 on success and `info` (if not null) filled;
    // D3DERR_INVALIDCALL for null or empty data; ERR_UNRECOGNIZED_IMAGE when no
    // reader accepts the bytes (the node is then left empty), whatever the
    // readers' reasons were. The default DecodeLimits apply.
    HRESULT ReadFile(const void* data, uint32_t size, ImageInfo* info);
    // The same, and `report` (if not null) says why the data was accepted or
    // refused; `limits` (null: the defaults) is the decoded-size budget. Never
    // throws: an allocation failure is reported as ReadResult::OutOfMemory.
    HRESULT ReadFile(const void* data, uint32_t size, ImageInfo* info, ReadReport* report,
                     const DecodeLimits* limits = nullptr);

    // The container readers as single entries into the reader table, each called
    // on an empty root with the default limits: 0 when the reader accepted and
    // decoded the data, E_FAIL or E_OUTOFMEMORY otherwise. A failed reader's
    // partial state is released.
    HRESULT ReadBmp(const void* data, uint32_t size);
    HRESULT ReadDib(const void* data, uint32_t size);
    HRESULT ReadTga(const void* data, uint32_t size);
    HRESULT ReadDds(const void* data, uint32_t size);
    HRESULT ReadPng(const void* data, uint32_t size);
    HRESULT ReadJpeg(const void* data, uint32_t size);
    HRESULT ReadPpm(const void* data, uint32_t size);
    HRESULT ReadPfm(const void* data, uint32_t size);
    HRESULT ReadHdr(const void* data, uint32_t size);

    // Frees owned pixels and palette, deletes the linked nodes and clears the
    // pointers, flags and links. Other fields keep their values.
    void Release();

    // Allocates an owned pixel buffer of `bytes` bytes, uninitialised or zeroed;
    // null on failure.
    uint8_t* AllocatePixels(uint32_t bytes, bool zeroed = false);
    // Allocates an owned 256-entry palette; null on failure.
    PALETTEENTRY* AllocatePalette();

    // Describes this node as one 2D surface: format, size, depth 1, row pitch,
    // no slice pitch.
    void DescribeSurface(uint32_t surfaceFormat, uint32_t surfaceWidth, uint32_t surfaceHeight,
                         uint32_t surfaceRowPitch);

    // Number of nodes on this node's nextLevel chain, this one included.
    uint32_t LevelCount() const;

    uint32_t format = 0;                    // D3DFORMAT or kFormatAL16 / kFormatR16
    const void* pixels = nullptr;           // first byte of the top-left pixel of the first slice
    const PALETTEENTRY* palette = nullptr;  // 256 entries, or null when not palettised
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t front = 0;
    uint32_t back = 0;
    uint32_t rowPitch = 0;              // bytes per row (per row of 4x4 blocks for DXT)
    uint32_t slicePitch = 0;            // bytes per slice; 0 where unset
    uint32_t ownsPixels = 0;            // nonzero: pixels freed with the node
    uint32_t ownsPalette = 0;           // nonzero: palette freed with the node
    uint32_t resourceType = 0;          // root only: D3DRTYPE_TEXTURE, _VOLUMETEXTURE or _CUBETEXTURE
    uint32_t fileFormat = 0;            // root only: ImageFileFormat of the reader
    DecodedImage* nextLevel = nullptr;  // owned: next smaller level of this face
    DecodedImage* nextFace = nullptr;   // owned, top-level nodes only: the next face
};

// Reads only the headers of `size` bytes at `data` and fills `info` exactly as
// ReadFile would for a file it accepts, with the same results, reports and
// limits, without allocating or decoding pixels. (BMP files of 32 bits and TGA
// files of 16 bits are scanned for a nonzero alpha bit, which decides their
// format.) Pixel data that is corrupt past the headers is not noticed, so a
// file may pass here that ReadFile refuses.
HRESULT ReadImageInfo(const void* data, uint32_t size, ImageInfo* info, ReadReport* report = nullptr,
                      const DecodeLimits* limits = nullptr);
