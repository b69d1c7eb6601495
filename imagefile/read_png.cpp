// PNG through libpng: the reader chooses transformations that make libpng's
// rows match a D3DFORMAT and copies them into an owned buffer.
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_context.h"
#include "imagefile/read_result.h"

namespace {

constexpr double kScreenGamma = 2.2;
// zlib inflates at most about 1032:1, and the transformations widen a 1-bit
// sample to at most two bytes: a bound on what a PNG can really describe.
constexpr uint64_t kDecodeRatio = 1032 * 16;

constexpr png_alloc_size_t kMaxChunkBytes = 8000000;
// Five bytes per entry: the chunk name and a terminating zero.
constexpr png_byte kSkippedChunks[] = "bKGD\0cHRM\0eXIf\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                      "sCAL\0sPLT\0sTER\0tEXt\0tIME\0zTXt";

// Everything the reader and libpng's callbacks share. It lives in the frame
// that calls the jumping part, so it is intact after a non-local jump.
struct PngReadState {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t pos = 0;
    std::jmp_buf jump;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    ReadResult failure = ReadResult::Bad;  // what a jump out of libpng means
    bool allocationFailed = false;
    ReadContext* context = nullptr;
};

// libpng's errors come back here; the message becomes the reason. Nothing in
// this path allocates.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    if (state->allocationFailed) {
        state->failure = ReadResult::OutOfMemory;
    }
    state->context->Fail(state->failure, "%s", message != nullptr ? message : "libpng error");
    std::longjmp(state->jump, 1);
}

// libpng's allocations, so that a failed one is reported as out of memory.
png_voidp AllocateForPng(png_structp png, png_alloc_size_t bytes)
{
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) {
        static_cast<PngReadState*>(png_get_mem_ptr(png))->allocationFailed = true;
    }
    return p;
}

void FreeForPng(png_structp /*png*/, png_voidp p)
{
    std::free(p);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->pos) {
        state->failure = ReadResult::Truncated;
        png_error(png, "data truncated");
    }
    std::memcpy(out, state->data + state->pos, count);
    state->pos += static_cast<uint32_t>(count);
}

// Channel count libpng must report after the transformations, per format.
int ExpectedChannels(uint32_t format)
{
    switch (format) {
    case kFormatR16: return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A16B16G16R16: return 4;
    case D3DFMT_A8L8:
    case kFormatAL16: return 2;
    default: return 1;
    }
}

// Builds the owned palette of a palette image: PLTE colours through the gamma
// table, tRNS alphas, opaque white past the end of PLTE.
ReadResult BuildPalette(ReadContext& context, DecodedImage* node, png_structp png, png_infop info, double fileGamma)
{
    PALETTEENTRY* palette = node->AllocatePalette();
    if (palette == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for the palette");
    }
    uint8_t gammaTable[256];
    for (int i = 0; i < 256; ++i) {
        gammaTable[i] = static_cast<uint8_t>(i);
    }
    if (fileGamma > 1e-6) {
        double exponent = 1.0 / (kScreenGamma * fileGamma);
        for (int i = 0; i < 256; ++i) {
            gammaTable[i] = static_cast<uint8_t>(std::floor(255.0 * std::pow(i / 255.0, exponent) + 0.5));
        }
    }
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (png_get_PLTE(png, info, &colours, &colourCount) == 0) {
        colourCount = 0;
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0 || alphas == nullptr) {
        alphaCount = 0;
    }
    for (int i = 0; i < 256; ++i) {
        if (i < colourCount) {
            palette[i] = PALETTEENTRY{gammaTable[colours[i].red], gammaTable[colours[i].green],
                                      gammaTable[colours[i].blue], static_cast<BYTE>(i < alphaCount ? alphas[i] : 255)};
        } else {
            palette[i] = PALETTEENTRY{255, 255, 255, 255};
        }
    }
    return ReadResult::Ok;
}

// The format of the IHDR colour type and bit depth, and the transformations
// that make libpng's rows match it (before gamma and transparency).
ReadResult ChooseFormat(ReadContext& context, png_structp png, int bitDepth, int colourType, uint32_t* out)
{
    uint32_t format = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: format = bitDepth == 16 ? uint32_t{D3DFMT_L16} : uint32_t{D3DFMT_L8}; break;
    case PNG_COLOR_TYPE_RGB: format = bitDepth == 16 ? kFormatR16 : uint32_t{D3DFMT_R8G8B8}; break;
    case PNG_COLOR_TYPE_PALETTE:
        if (bitDepth == 16) {
            return context.Fail(ReadResult::Bad, "palette image of 16 bits");
        }
        format = D3DFMT_P8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: format = bitDepth == 16 ? kFormatAL16 : uint32_t{D3DFMT_A8L8}; break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        format = bitDepth == 16 ? uint32_t{D3DFMT_A16B16G16R16} : uint32_t{D3DFMT_A8R8G8B8};
        break;
    default: return context.Fail(ReadResult::Unsupported, "unsupported colour type %d", colourType);
    }
    if (bitDepth == 16) {
        png_set_swap(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            png_set_expand(png);
        }
    }
    *out = format;
    return ReadResult::Ok;
}

// sRGB data is taken as it is; a bare gAMA is corrected towards the screen.
// libpng corrects a palette in place, so for palette images the reader applies
// its own table to the entries instead (once). Returns the file's gamma for
// that table, or 0 when no correction applies.
double SetUpGamma(png_structp png, png_infop info, uint32_t format)
{
    double fileGamma = 0.0;
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0) {
        png_set_sRGB(png, info, intent);
        return 0.0;
    }
    if (png_get_gAMA(png, info, &fileGamma) != 0 && fileGamma > 1e-6) {
        if (format != D3DFMT_P8) {
            png_set_gamma(png, kScreenGamma, fileGamma);
        }
        return fileGamma;
    }
    return 0.0;
}

// Transparency becomes an alpha channel, colour rows come out blue first, and
// 24-bit colour gets a filler byte: the format after these transformations.
uint32_t SetUpChannels(png_structp png, png_infop info, uint32_t format)
{
    if (format != D3DFMT_P8 && png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
        png_set_expand(png);
        switch (format) {
        case D3DFMT_R8G8B8: format = D3DFMT_A8R8G8B8; break;
        case D3DFMT_L8: format = D3DFMT_A8L8; break;
        case D3DFMT_L16: format = kFormatAL16; break;
        case kFormatR16: format = D3DFMT_A16B16G16R16; break;
        default: break;
        }
    }
    if (format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == kFormatR16) {
        png_set_bgr(png);
    }
    if (format == D3DFMT_R8G8B8) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        format = D3DFMT_X8R8G8B8;
    }
    return format;
}

// The rows after png_read_update_info: their size against the budgets, then
// (unless header-only) the owned pixels that libpng reads every row into.
ReadResult ReadRows(PngReadState* s, DecodedImage* node, uint32_t format, png_uint_32 width, png_uint_32 height)
{
    ReadContext& context = *s->context;
    png_structp png = s->png;
    png_infop info = s->info;
    png_size_t rowBytes = png_get_rowbytes(png, info);
    uint64_t imageBytes = uint64_t{rowBytes} * height;
    ReadResult budget = context.CheckBudget(width, height, 1, imageBytes);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    if (rowBytes > UINT32_MAX || imageBytes > UINT32_MAX) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", width, height);
    }
    if (!FitsDecodeBudget(imageBytes, s->size, kDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %u bytes of data", width, height, s->size);
    }
    node->DescribeSurface(format, width, height, static_cast<uint32_t>(rowBytes));
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    uint8_t* out = node->AllocatePixels(static_cast<uint32_t>(imageBytes));
    s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height == 0 ? 1 : height)));
    if (out == nullptr || s->rows == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %llu bytes of pixels",
                            static_cast<unsigned long long>(imageBytes));
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        s->rows[y] = out + uint64_t{y} * rowBytes;
    }
    png_read_image(png, s->rows);
    return ReadResult::Ok;
}

// The part that libpng may leave by a jump, into this frame; neither it nor
// the helpers it calls keep anything with a destructor.
ReadResult ReadPngImage(PngReadState* s, DecodedImage* node)
{
    ReadContext& context = *s->context;
    if (setjmp(s->jump) != 0) {
        return s->failure;
    }
    png_structp png = s->png;
    png_infop info = s->info;
    png_set_read_fn(png, s, ReadFromMemory);
    // Ancillary chunks the reader never looks at are skipped unread, and no
    // chunk may make libpng allocate more than a few megabytes: a chunk length
    // field alone must not cost gigabytes.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof kSkippedChunks / 5));
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // The budget is checked on the header alone, before libpng sets up rows.
    ReadResult r = context.CheckBudget(width, height, 1, 0);
    uint32_t format = 0;
    if (r == ReadResult::Ok) {
        r = ChooseFormat(context, png, bitDepth, colourType, &format);
    }
    if (r != ReadResult::Ok) {
        return r;
    }
    double fileGamma = SetUpGamma(png, info, format);
    format = SetUpChannels(png, info, format);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != ExpectedChannels(format)) {
        return context.Fail(ReadResult::Unsupported, "unexpected channel count %d", png_get_channels(png, info));
    }
    r = ReadRows(s, node, format, width, height);
    if (r != ReadResult::Ok || context.HeaderOnly() || format != D3DFMT_P8) {
        return r;
    }
    return BuildPalette(context, node, png, info, fileGamma);
}

bool ProbePng(const uint8_t* data, uint32_t size)
{
    return png_sig_cmp(data, 0, size < 8 ? size : 8) == 0;
}

ReadResult DecodePng(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    PngReadState state;
    state.data = data;
    state.size = size;
    state.context = &context;
    state.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning, &state,
                                         AllocateForPng, FreeForPng);
    if (state.png == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for libpng");
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr) {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        return context.Fail(ReadResult::OutOfMemory, "out of memory for libpng");
    }
    ReadResult result = ReadPngImage(&state, root);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    std::free(state.rows);
    return result;
}

}  // namespace

const ImageReader kPngReader = {ImageFileFormat::Png, ProbePng, DecodePng};
