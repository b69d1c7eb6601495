#include "imagefile/decoded_image.h"

#include <cstdlib>
#include <cstring>

#include "imagefile/numeric_locale.h"

namespace {

using ReaderMember = HRESULT (DecodedImage::*)(const void*, uint32_t);

// The order of tries: containers with a clear magic number first, the
// header-only TGA and DIB checks last.
struct ReaderTry {
    ImageFileFormat format;
    ReaderMember reader;
};

constexpr ReaderTry kReaderOrder[] = {
    {ImageFileFormat::Bmp, &DecodedImage::ReadBmp},
    {ImageFileFormat::Ppm, &DecodedImage::ReadPpm},
    {ImageFileFormat::Dds, &DecodedImage::ReadDds},
    {ImageFileFormat::Jpg, &DecodedImage::ReadJpeg},
    {ImageFileFormat::Png, &DecodedImage::ReadPng},
    {ImageFileFormat::Pfm, &DecodedImage::ReadPfm},
    {ImageFileFormat::Hdr, &DecodedImage::ReadHdr},
    {ImageFileFormat::Tga, &DecodedImage::ReadTga},
    {ImageFileFormat::Dib, &DecodedImage::ReadDib},
};

void SetFullBox(DecodedImage* node)
{
    node->left = 0;
    node->top = 0;
    node->right = node->width;
    node->bottom = node->height;
    node->front = 0;
    node->back = node->depth;
}

}  // namespace

const char* ImageFileFormatName(ImageFileFormat format)
{
    switch (format) {
    case ImageFileFormat::Bmp: return "BMP";
    case ImageFileFormat::Jpg: return "JPG";
    case ImageFileFormat::Tga: return "TGA";
    case ImageFileFormat::Png: return "PNG";
    case ImageFileFormat::Dds: return "DDS";
    case ImageFileFormat::Ppm: return "PPM";
    case ImageFileFormat::Dib: return "DIB";
    case ImageFileFormat::Hdr: return "HDR";
    case ImageFileFormat::Pfm: return "PFM";
    }
    return "?";
}

D3DFORMAT ToReportedFormat(uint32_t format)
{
    if (format == kFormatAL16) {
        return D3DFMT_A8L8;
    }
    if (format == kFormatR16) {
        return D3DFMT_A16B16G16R16;
    }
    return static_cast<D3DFORMAT>(format);
}

DecodedImage::~DecodedImage()
{
    Release();
}

void DecodedImage::Release()
{
    if (ownsPixels != 0) {
        std::free(const_cast<void*>(pixels));
    }
    if (ownsPalette != 0) {
        std::free(const_cast<PALETTEENTRY*>(palette));
    }
    pixels = nullptr;
    palette = nullptr;
    ownsPixels = 0;
    ownsPalette = 0;
    // Walk long level chains iteratively so that a file with many levels cannot
    // exhaust the stack through recursive destructors.
    DecodedImage* level = nextLevel;
    nextLevel = nullptr;
    while (level != nullptr) {
        DecodedImage* next = level->nextLevel;
        level->nextLevel = nullptr;
        delete level;
        level = next;
    }
    DecodedImage* face = nextFace;
    nextFace = nullptr;
    while (face != nullptr) {
        DecodedImage* next = face->nextFace;
        face->nextFace = nullptr;
        delete face;
        face = next;
    }
}

uint8_t* DecodedImage::AllocatePixels(uint32_t bytes, bool zeroed)
{
    if (ownsPixels != 0) {
        std::free(const_cast<void*>(pixels));
    }
    size_t count = bytes == 0 ? 1 : bytes;
    auto* p = static_cast<uint8_t*>(zeroed ? std::calloc(count, 1) : std::malloc(count));
    pixels = p;
    ownsPixels = p != nullptr ? 1 : 0;
    return p;
}

PALETTEENTRY* DecodedImage::AllocatePalette()
{
    if (ownsPalette != 0) {
        std::free(const_cast<PALETTEENTRY*>(palette));
    }
    auto* p = static_cast<PALETTEENTRY*>(std::malloc(256 * sizeof(PALETTEENTRY)));
    palette = p;
    ownsPalette = p != nullptr ? 1 : 0;
    return p;
}

uint32_t DecodedImage::LevelCount() const
{
    uint32_t count = 1;
    for (const DecodedImage* level = nextLevel; level != nullptr; level = level->nextLevel) {
        ++count;
    }
    return count;
}

HRESULT DecodedImage::ReadFile(const void* data, uint32_t size, ImageInfo* info)
{
    if (data == nullptr || size == 0) {
        return D3DERR_INVALIDCALL;
    }

    bool accepted = false;
    {
        ScopedCNumericLocale cLocale;
        for (const ReaderTry& attempt : kReaderOrder) {
            resourceType = D3DRTYPE_TEXTURE;
            fileFormat = static_cast<uint32_t>(attempt.format);
            if ((this->*attempt.reader)(data, size) >= 0) {
                accepted = true;
                break;
            }
            // A reader's own failure is never passed on: clean up and try the next.
            Release();
        }
    }
    if (!accepted) {
        return ERR_UNRECOGNIZED_IMAGE;
    }

    if (info != nullptr) {
        std::memset(info, 0, sizeof *info);
        info->Width = width;
        info->Height = height;
        info->Depth = depth;
        info->MipLevels = LevelCount();
        info->Format = ToReportedFormat(format);
        info->ResourceType = static_cast<D3DRESOURCETYPE>(resourceType);
        info->ImageFileFormat = static_cast<ImageFileFormat>(fileFormat);
    }
    for (DecodedImage* face = this; face != nullptr; face = face->nextFace) {
        for (DecodedImage* level = face; level != nullptr; level = level->nextLevel) {
            SetFullBox(level);
        }
    }
    return S_OK;
}
