/*
 * Decodes an image file held in memory into a DecodedImage tree by offering its bytes to a table
 * of container readers, and reports the outcome. ReadFile and ReadImageInfo share ReadWithTable:
 * it probes each reader in table order, runs the first one that recognises the data, and on
 * failure releases the partial tree before trying the next. The reason given by the first reader
 * that declined is kept for the report. The ReadXxx members go straight to a single reader through
 * ReadWithOneReader. Nodes free pixels and palettes only when their own flags say they own them.
 */
#include "imagefile/decoded_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imagefile/image_readers.h"
#include "imagefile/numeric_locale.h"

namespace {

// right, bottom and back take the node's width, height and depth. A 64x32 level therefore gets the
// box 0..64 by 0..32 by 0..depth.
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

// Any value outside the enum falls through the switch to "?".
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

// Only owned buffers are freed; unowned pointers into the caller's buffer are simply dropped.
// Clearing the pointers and flags makes a second call, such as the destructor after a failed read,
// a no-op for the buffers.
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
    // Each level is unlinked before delete, so the Release run by its destructor finds an empty
    // level chain and the walk stays in this loop.
    while (level != nullptr) {
        DecodedImage* next = level->nextLevel;
        level->nextLevel = nullptr;
        delete level;
        level = next;
    }
    DecodedImage* face = nextFace;
    nextFace = nullptr;
    // Only the face link is cut. Deleting a face still runs its own Release, which walks that
    // face's level chain iteratively.
    while (face != nullptr) {
        DecodedImage* next = face->nextFace;
        face->nextFace = nullptr;
        delete face;
        face = next;
    }
}

// Any owned buffer is replaced. A zero-byte request allocates one byte, so success always returns
// non-null. On failure pixels becomes null and ownsPixels 0, so the old buffer is gone either way.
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

// Always allocates 256 entries, whatever the format's index range. Any owned palette is freed
// first.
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

void DecodedImage::DescribeSurface(uint32_t surfaceFormat, uint32_t surfaceWidth, uint32_t surfaceHeight,
                                   uint32_t surfaceRowPitch)
{
    format = surfaceFormat;
    width = surfaceWidth;
    height = surfaceHeight;
    depth = 1;
    rowPitch = surfaceRowPitch;
    slicePitch = 0;
}

// Counts along nextLevel only, so faces never add to it. A root with two further levels gives 3.
uint32_t DecodedImage::LevelCount() const
{
    uint32_t count = 1;
    for (const DecodedImage* level = nextLevel; level != nullptr; level = level->nextLevel) {
        ++count;
    }
    return count;
}

namespace {

// What a reader says when it declines without a reason of its own.
const char* DefaultReason(ReadResult result)
{
    switch (result) {
    case ReadResult::Ok: return "";
    case ReadResult::Bad: return "bad data";
    case ReadResult::Truncated: return "data truncated";
    case ReadResult::Unsupported: return "unsupported variant";
    case ReadResult::OutOfMemory: return "out of memory";
    case ReadResult::TooLarge: return "too large";
    }
    // Reached only for values outside the enum.
    return "bad data";
}

// Runs one reader; an allocation failure thrown anywhere inside it ends as
// OutOfMemory and never leaves the library.
ReadResult RunReader(const ImageReader& reader, ReadContext& context, DecodedImage* root, const uint8_t* data,
                     uint32_t size)
{
    try {
        return reader.decode(context, root, data, size);
    } catch (const std::bad_alloc&) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory");
    }
}

// Fills the report without letting a failed string allocation escape.
void SetReport(ReadReport* report, ReadResult result, bool recognised, ImageFileFormat container, const char* reason,
               const char* warning = "")
{
    if (report == nullptr) {
        return;
    }
    report->result = result;
    report->recognised = recognised;
    report->container = container;
    // Both strings are cleared first, so a failed assignment leaves them empty rather than holding
    // text from an earlier read.
    report->reason.clear();
    report->warning.clear();
    try {
        report->reason = reason;
        report->warning = warning;
    } catch (const std::bad_alloc&) {
        // The result and container still say what happened.
    }
}

void FillInfo(const DecodedImage& root, ImageInfo* info)
{
    // The zeroing leaves every field not set below at 0. MipLevels counts the first face's chain
    // only.
    std::memset(info, 0, sizeof *info);
    info->Width = root.width;
    info->Height = root.height;
    info->Depth = root.depth;
    info->MipLevels = root.LevelCount();
    info->Format = ToReportedFormat(root.format);
    info->ResourceType = static_cast<D3DRESOURCETYPE>(root.resourceType);
    info->ImageFileFormat = static_cast<ImageFileFormat>(root.fileFormat);
}

// The order of tries, the clean-up between them and the report: shared by
// ReadFile and ReadImageInfo. The first reader that recognised the data gives
// the reason when all decline: the readers with a magic number come first.
HRESULT ReadWithTable(DecodedImage* root, const void* data, uint32_t size, ReadReport* report,
                      const DecodeLimits* limits, bool headerOnly)
{
    // recognised false tells the caller that no container was identified, even though the
    // container field holds Bmp.
    if (data == nullptr || size == 0) {
        SetReport(report, ReadResult::Bad, false, ImageFileFormat::Bmp, "no data");
        return D3DERR_INVALIDCALL;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Null limits mean the defaults. headerOnly is true only for ReadImageInfo.
    ReadContext context(limits != nullptr ? *limits : DecodeLimits{}, headerOnly);
    const ImageReader* accepted = nullptr;
    const ImageReader* declined = nullptr;
    ReadResult declinedResult = ReadResult::Bad;
    char declinedReason[kReasonCapacity] = {};
    {
        ScopedCNumericLocale cLocale;
        for (const ImageReader* entry : kImageReaders) {
            const ImageReader& reader = *entry;
            // Reset before every probe, because Release keeps these fields and a previous reader
            // may have changed them.
            root->resourceType = D3DRTYPE_TEXTURE;
            root->fileFormat = static_cast<uint32_t>(reader.format);
            // A reader whose probe rejects the bytes is skipped without touching the declined
            // record. Only readers that recognised the data can supply the reason.
            if (!reader.probe(bytes, size)) {
                continue;
            }
            // Dropping the previous reader's text makes a silent failure fall back to
            // DefaultReason.
            context.ClearReason();
            ReadResult result = RunReader(reader, context, root, bytes, size);
            if (result == ReadResult::Ok) {
                accepted = &reader;
                break;
            }
            // A reader's own failure is never passed on: clean up and try the next.
            root->Release();
            // Only the first decliner is recorded. If an early reader's probe matched and it
            // failed with Truncated, the report names that reader and Truncated, whatever later
            // readers returned.
            if (declined == nullptr) {
                declined = &reader;
                declinedResult = result;
                const char* reason = context.Reason()[0] != '\0' ? context.Reason() : DefaultReason(result);
                // The text is copied out because the context's reason is cleared for the next
                // reader. snprintf truncates it to kReasonCapacity.
                std::snprintf(declinedReason, sizeof declinedReason, "%s", reason);
            }
        }
    }
    if (accepted == nullptr) {
        // No probe matched the bytes at all.
        if (declined == nullptr) {
            SetReport(report, ReadResult::Bad, false, ImageFileFormat::Bmp, "no known container signature");
        } else {
            SetReport(report, declinedResult, true, declined->format, declinedReason);
        }
        return ERR_UNRECOGNIZED_IMAGE;
    }
    SetReport(report, ReadResult::Ok, true, accepted->format, "", context.Warning());
    return S_OK;
}

// One reader alone, as the ReadXxx members offer it.
HRESULT ReadWithOneReader(DecodedImage* root, ImageFileFormat format, const void* data, uint32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const ImageReader& reader = FindImageReader(format);
    // The null check comes before the probe, so the probe never sees null. A size of zero is left
    // for the probe to judge.
    if (bytes == nullptr || !reader.probe(bytes, size)) {
        return E_FAIL;
    }
    ReadContext context{DecodeLimits{}};
    ReadResult result = RunReader(reader, context, root, bytes, size);
    // On failure the caller gets an emptied root; a successful reader's tree is kept as is.
    if (result != ReadResult::Ok) {
        root->Release();
    }
    return ToHresult(result);
}

}  // namespace

HRESULT DecodedImage::ReadFile(const void* data, uint32_t size, ImageInfo* info)
{
    return ReadFile(data, size, info, nullptr, nullptr);
}

HRESULT DecodedImage::ReadFile(const void* data, uint32_t size, ImageInfo* info, ReadReport* report,
                               const DecodeLimits* limits)
{
    // On failure nothing below runs, so info and the boxes are left untouched.
    HRESULT hr = ReadWithTable(this, data, size, report, limits, false);
    if (hr != S_OK) {
        return hr;
    }
    if (info != nullptr) {
        FillInfo(*this, info);
    }
    // Every level of every face gets a full box.
    for (DecodedImage* face = this; face != nullptr; face = face->nextFace) {
        for (DecodedImage* level = face; level != nullptr; level = level->nextLevel) {
            SetFullBox(level);
        }
    }
    return S_OK;
}

// Unlike ReadFile, these give no report and no info, and they do not set the boxes.
HRESULT DecodedImage::ReadBmp(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Bmp, data, size);
}

HRESULT DecodedImage::ReadDib(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Dib, data, size);
}

HRESULT DecodedImage::ReadTga(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Tga, data, size);
}

HRESULT DecodedImage::ReadDds(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Dds, data, size);
}

HRESULT DecodedImage::ReadPng(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Png, data, size);
}

HRESULT DecodedImage::ReadJpeg(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Jpg, data, size);
}

HRESULT DecodedImage::ReadPpm(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Ppm, data, size);
}

HRESULT DecodedImage::ReadPfm(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Pfm, data, size);
}

HRESULT DecodedImage::ReadHdr(const void* data, uint32_t size)
{
    return ReadWithOneReader(this, ImageFileFormat::Hdr, data, size);
}

HRESULT ReadImageInfo(const void* data, uint32_t size, ImageInfo* info, ReadReport* report, const DecodeLimits* limits)
{
    // The local root's destructor frees whatever the readers built, so only info and the report
    // outlive the call.
    DecodedImage root;
    HRESULT hr = ReadWithTable(&root, data, size, report, limits, true);
    if (hr == S_OK && info != nullptr) {
        FillInfo(root, info);
    }
    return hr;
}
