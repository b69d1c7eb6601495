// JPEG through libjpeg: errors come back by a non-local jump, data comes from a
// memory source that never reads past the buffer.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagefile/checked_size.h"
#include "imagefile/decoded_image.h"
#include "imagefile/image_readers.h"
#include "imagefile/read_context.h"
#include "imagefile/read_result.h"
#include "pixel/checked_arithmetic.h"

#include "cpu/processor_features.h"

namespace {

constexpr size_t kMessageBytes = 200;
// A flat 8x8 block codes in a few bits, so a JPEG can describe far more pixels
// than it has bytes; this bounds what a file may ask for. libjpeg fills the
// rows of a cut-off scan itself, so a header alone must not justify more.
constexpr uint64_t kDecodeRatio = 2048;
// libjpeg's own working memory (the coefficient buffers of progressive files)
// grows with the image as well: 1 KiB per byte of data, within these bounds.
constexpr uint64_t kLibraryMemoryPerByte = 1024;
constexpr uint64_t kMinLibraryMemory = 64u << 20;
constexpr uint64_t kMaxLibraryMemory = 1024u << 20;

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first: libjpeg sees this record
    std::jmp_buf jump;
    bool decompressing = false;
    char message[kMessageBytes];
    ReadContext* context = nullptr;
    ReadResult failure = ReadResult::Bad;  // what the last jump means
};

struct MemorySource {
    jpeg_source_mgr pub;  // first: libjpeg sees this record
    const uint8_t* data;
    uint32_t size;
    bool supplied;
};

// Once the data is used up, libjpeg is given an end-of-image marker rather than
// bytes past the buffer; it then finishes with what it has.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// libjpeg's fatal errors: the formatted message becomes the reason (into a
// fixed buffer: nothing here allocates), then control jumps back to the reader.
[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    int code = cinfo->err->msg_code;
    ReadResult result = code == JERR_OUT_OF_MEMORY      ? ReadResult::OutOfMemory
                        : code == JERR_NO_BACKING_STORE ? ReadResult::TooLarge
                                                        : ReadResult::Bad;
    err->failure = result;
    if (err->context != nullptr) {
        char text[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, text);
        if (result == ReadResult::TooLarge) {
            err->context->Fail(result, "too large (libjpeg's working memory would exceed %ld bytes)",
                               cinfo->mem->max_memory_to_use);
        } else {
            err->context->Fail(result, "%s", text);
        }
    }
    std::longjmp(err->jump, 1);
}

// No message is ever shown; from decompression on the first one is kept as the
// warning of an accepted image.
void OnOutputMessage(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (err->decompressing) {
        (*cinfo->err->format_message)(cinfo, err->message);
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (!src->supplied) {
        src->pub.next_input_byte = src->data;
        src->pub.bytes_in_buffer = src->size;
        src->supplied = true;
    } else {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kEndOfImage;
        src->pub.bytes_in_buffer = sizeof kEndOfImage;
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    if (count <= 0) {
        return;
    }
    if (!src->supplied) {
        FillInputBuffer(cinfo);
    }
    // A skip past the end stops at the end; the next read gets the end marker.
    size_t step =
        static_cast<size_t>(count) < src->pub.bytes_in_buffer ? static_cast<size_t>(count) : src->pub.bytes_in_buffer;
    src->pub.next_input_byte += step;
    src->pub.bytes_in_buffer -= step;
}

bool UseFastDct()
{
    return IsMmxEnabled() == 0;
}

// Copies a row of blue, green, red, filler pixels and clears the filler (the
// top byte of an X8R8G8B8 pixel is 0, libjpeg's filler is 255). The image is
// written once and not read again here, so the bulk goes out with streaming
// stores where the processor has them.
void CopyClearingFiller(uint8_t* dst, const uint8_t* src, uint32_t width)
{
    uint32_t x = 0;
#if defined(__SSE2__)
    while (x < width && (reinterpret_cast<uintptr_t>(dst + 4 * x) & 15) != 0) {
        std::memcpy(dst + 4 * x, src + 4 * x, 3);
        dst[4 * x + 3] = 0;
        ++x;
    }
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 4 * x), _mm_and_si128(v, mask));
    }
#endif
    for (; x < width; ++x) {
        std::memcpy(dst + 4 * x, src + 4 * x, 3);
        dst[4 * x + 3] = 0;
    }
}

// Everything that must survive a jump out of libjpeg lives in the caller's frame.
struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
};

// Points libjpeg at the `size` bytes at `data`, through a source allocated in
// its own permanent pool, and bounds its working memory by the data's size.
void InstallMemorySource(jpeg_decompress_struct* cinfo, const uint8_t* data, uint32_t size)
{
    auto* src = static_cast<MemorySource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->data = data;
    src->size = size;
    src->supplied = false;
    cinfo->src = &src->pub;
    cinfo->mem->max_memory_to_use = static_cast<long>(
        std::min(std::max(uint64_t{size} * kLibraryMemoryPerByte, kMinLibraryMemory), kMaxLibraryMemory));
}

// The decoded layout, known from the header alone: grey rows of one byte per
// pixel or colour rows of four.
struct JpegLayout {
    bool direct = false;  // colour scanlines come out as blue, green, red, filler
    uint32_t components = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;
    uint32_t imageBytes = 0;
};

// Reads the header, chooses the output colour space and checks the layout
// against the budgets before libjpeg allocates for it.
ReadResult ReadLayout(ReadContext& context, jpeg_decompress_struct* cinfo, uint32_t size, JpegLayout* l)
{
    jpeg_read_header(cinfo, TRUE);
    if (UseFastDct()) {
        cinfo->dct_method = JDCT_IFAST;
    }
#ifdef JCS_EXTENSIONS
    // Colour output straight into 32-bit rows (blue, green, red, filler): the
    // same values as red-green-blue triples, without a copy per pixel.
    l->direct = cinfo->out_color_space == JCS_RGB;
    if (l->direct) {
        cinfo->out_color_space = JCS_EXT_BGRX;
    }
#endif
    jpeg_calc_output_dimensions(cinfo);
    l->components = l->direct ? 3 : static_cast<uint32_t>(cinfo->output_components);
    if (l->components != 1 && l->components != 3) {
        return context.Fail(ReadResult::Unsupported, "unsupported colour space with %u components",
                            static_cast<uint32_t>(cinfo->output_components));
    }
    l->width = cinfo->output_width;
    l->height = cinfo->output_height;
    uint32_t bytesPerPixel = l->components == 1 ? 1 : 4;
    ReadResult budget = context.CheckBudget(l->width, l->height, 1, uint64_t{l->width} * l->height * bytesPerPixel);
    if (budget != ReadResult::Ok) {
        return budget;
    }
    // Refuse sizes the data cannot justify before libjpeg allocates for them.
    if (!FitsDecodeBudget(uint64_t{cinfo->image_width} * cinfo->image_height * 4, size, kDecodeRatio)) {
        return context.Fail(ReadResult::Bad, "%u x %u pixels from %u bytes of data", cinfo->image_width,
                            cinfo->image_height, size);
    }
    if (!CheckedMul(l->width, bytesPerPixel, &l->rowPitch) || !CheckedMul(l->rowPitch, l->height, &l->imageBytes)) {
        return context.Fail(ReadResult::Bad, "image size overflows (%u x %u)", l->width, l->height);
    }
    return ReadResult::Ok;
}

// Decodes every scanline into `out`. Colour rows land in a scratch row first.
// It is offset from 16-byte alignment so that libjpeg writes it with ordinary
// (cached) stores.
ReadResult ReadScanlines(ReadContext& context, jpeg_decompress_struct* cinfo, const JpegLayout& l, uint8_t* out)
{
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  l.direct ? l.width * 4 + 16 : l.width * l.components, 1);
    JSAMPROW scratch = l.direct ? line[0] + 4 : line[0];
    while (cinfo->output_scanline < l.height) {
        uint8_t* dst = out + uint64_t{cinfo->output_scanline} * l.rowPitch;
        if (jpeg_read_scanlines(cinfo, &scratch, 1) != 1) {
            return context.Fail(ReadResult::Truncated, "scan data ended at row %u", cinfo->output_scanline);
        }
        const JSAMPLE* row = scratch;
        if (l.direct) {
            CopyClearingFiller(dst, row, l.width);
        } else if (l.components == 1) {
            std::memcpy(dst, row, l.width);
        } else {
            for (uint32_t x = 0; x < l.width; ++x, row += 3, dst += 4) {
                dst[0] = row[2];
                dst[1] = row[1];
                dst[2] = row[0];
                dst[3] = 0;
            }
        }
    }
#if defined(__SSE2__)
    if (l.direct) {
        _mm_sfence();
    }
#endif
    return ReadResult::Ok;
}

// The part that libjpeg may leave by a jump, into this frame; neither it nor
// the helpers it calls keep anything with a destructor.
ReadResult ReadJpegImage(ReadContext& context, JpegReadState* s, DecodedImage* node, const uint8_t* data, uint32_t size)
{
    if (setjmp(s->err.jump) != 0) {
        return s->err.failure;
    }
    jpeg_decompress_struct* cinfo = &s->cinfo;
    InstallMemorySource(cinfo, data, size);
    JpegLayout l;
    ReadResult r = ReadLayout(context, cinfo, size, &l);
    if (r != ReadResult::Ok) {
        return r;
    }
    node->DescribeSurface(l.components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8, l.width, l.height, l.rowPitch);
    if (context.HeaderOnly()) {
        return ReadResult::Ok;
    }
    s->err.decompressing = true;
    jpeg_start_decompress(cinfo);
    uint8_t* out = node->AllocatePixels(l.imageBytes);
    if (out == nullptr) {
        return context.Fail(ReadResult::OutOfMemory, "out of memory for %u bytes of pixels", l.imageBytes);
    }
    r = ReadScanlines(context, cinfo, l, out);
    if (r != ReadResult::Ok) {
        return r;
    }
    jpeg_finish_decompress(cinfo);
    return ReadResult::Ok;
}

bool ProbeJpeg(const uint8_t* data, uint32_t size)
{
    // libjpeg refuses anything that does not start with a start-of-image marker.
    return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

ReadResult DecodeJpeg(ReadContext& context, DecodedImage* root, const uint8_t* data, uint32_t size)
{
    JpegReadState state;
    state.err.message[0] = '\0';
    state.cinfo.err = jpeg_std_error(&state.err.pub);
    state.err.pub.error_exit = OnErrorExit;
    state.err.pub.output_message = OnOutputMessage;
    state.err.context = &context;
    // Creation itself can fail inside libjpeg; it reports through error_exit.
    if (setjmp(state.err.jump) != 0) {
        jpeg_destroy_decompress(&state.cinfo);
        return context.Fail(ReadResult::OutOfMemory, "out of memory for libjpeg");
    }
    jpeg_create_decompress(&state.cinfo);
    ReadResult result = ReadJpegImage(context, &state, root, data, size);
    jpeg_destroy_decompress(&state.cinfo);
    // libjpeg's first warning during decompression (a cut-off scan is decoded
    // with its missing rows filled) goes with the accepted image.
    if (result == ReadResult::Ok && state.err.message[0] != '\0') {
        context.Warn(state.err.message);
    }
    return result;
}

}  // namespace

const ImageReader kJpegReader = {ImageFileFormat::Jpg, ProbeJpeg, DecodeJpeg};
