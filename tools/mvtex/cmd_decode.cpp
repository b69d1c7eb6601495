// mvtex decode: the image as the library turns it into a texture (exact size,
// one level, 8 or 16 bits per channel, system memory), read back and written
// as an RGBA PNG.
#include <algorithm>

#include "pixel/pixel_format.h"
#include "texture/create_texture.h"
#include "filter/filter_flags.h"
#include "tools/mvtex/commands.h"
#include "tools/mvtex/file_io.h"
#include "tools/mvtex/format_names.h"
#include "tools/mvtex/input_image.h"
#include "tools/mvtex/messages.h"
#include "tools/mvtex/png_output.h"
#include "tools/mvtex/standin_device.h"
#include "tools/mvtex/texture_levels.h"

namespace {

// Decoding is not bound by a graphics card's texture size; the readers' own
// budget limits what is decoded.
constexpr uint32_t kDecodeMaxExtent = 1u << 16;

// 16-bit output for formats with channels of 9 to 16 bits; 8-bit output for
// the rest, 32-bit float images (HDR, PFM) included, clamped to [0, 1].
bool NeedsSixteenBits(uint32_t format)
{
    const PixelFormatInfo& f = FindPixelFormatInfo(format);
    uint32_t widest = std::max({f.RedBits, f.GreenBits, f.BlueBits, f.AlphaBits});
    return widest > 8 && widest <= 16;
}

// Runs the texture call and reads its one level back; false with *error set.
bool DecodeThroughTexture(IDirect3DDevice9* device, const InputImage& image, D3DFORMAT format,
                          TextureContents* contents, std::string* error)
{
    IDirect3DTexture9* texture = nullptr;
    ImageInfo info{};
    HRESULT hr = CreateTextureFromImageMemory(device, image.bytes.data(), static_cast<uint32_t>(image.bytes.size()),
                                              DEFAULT_EXACT, DEFAULT_EXACT, 1, 0, format, D3DPOOL_SYSTEMMEM, FilterNone,
                                              FilterNone, 0, &info, nullptr, &texture);
    if (hr != S_OK) {
        std::string refusal = info.Width == 0 ? RefusalReason(image.bytes) : std::string();
        *error = !refusal.empty() ? refusal + " (" + HresultShortName(hr) + ")"
                                  : "CreateTextureFromImageMemory failed: " + HresultName(hr);
        return false;
    }
    hr = ReadTextureLevels(texture, contents, error);
    texture->Release();
    if (hr == S_OK && contents->format != format) {
        *error = "the texture came back as " + FormatName(contents->format) + ", not " + FormatName(format);
        return false;
    }
    return hr == S_OK;
}

}  // namespace

int RunDecode(const DecodeOptions& options)
{
    if (!IsStreamOutput(options.output) && ExtensionOf(options.output) != ".png") {
        ReportError(options.output, "unsupported output format '" + ExtensionOf(options.output) +
                                        "': decode writes PNG files (.png, or - for standard output)");
        return kExitUsage;
    }
    std::string error = OverwriteRefusal(options.output, {options.input});
    if (!error.empty()) {
        ReportError(options.output, error);
        return kExitFailed;
    }
    InputImage image;
    if (LoadInputImage(options.input, options.maxInput, &image, &error) != InputFailure::None) {
        ReportError(options.input, error);
        return kExitFailed;
    }
    StandInDevice device;
    if (!device.CreateUnbounded(kDefaultDeviceProfile, kDecodeMaxExtent, &error)) {
        ReportError("", error);
        return kExitFailed;
    }
    // Both keep red, green, blue, alpha in increasing address order, as PNG does.
    bool deep = NeedsSixteenBits(image.info.Format);
    D3DFORMAT format = deep ? D3DFMT_A16B16G16R16 : D3DFMT_A8B8G8R8;
    TextureContents contents;
    if (!DecodeThroughTexture(device.Get(), image, format, &contents, &error)) {
        ReportError(options.input, error);
        return kExitFailed;
    }
    std::string warning = ReaderWarning(image.bytes, image.info.ImageFileFormat);
    if (!warning.empty()) ReportWarning(options.input, warning);
    const TextureLevel& level = contents.levels.front();
    std::vector<uint8_t> png;
    if (!EncodeRgbaPng(level.width, level.height, deep ? 16 : 8, level.bytes.data(), level.layout.rowBytes, &png,
                       &error)) {
        ReportError(options.output, error);
        return kExitFailed;
    }
    if (!WriteOutputFile(options.output, png, {options.input}, &error)) {
        ReportError(options.output, error);
        return kExitFailed;
    }
    return kExitOk;
}
