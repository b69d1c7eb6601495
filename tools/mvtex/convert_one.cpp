/*
 * Converts one input file. It checks that the output is not one of the inputs, reads the bytes
 * within the size limit, and passes them with the user's call arguments to
 * CreateTextureFromImageMemory on a device created once per process. The result, image info,
 * texture format, pool, usage, level count, size and palette go into the ConvertOutcome as each
 * becomes known, so a failure still shows how far the input got. A texture that reads back cleanly
 * is packed into a DDS file and written to the output.
 */
#include "tools/mvtex/convert_one.h"

#include <memory>

#include "texture/create_texture.h"
#include "tools/mvtex/dds_output.h"
#include "tools/mvtex/file_io.h"
#include "tools/mvtex/format_names.h"
#include "tools/mvtex/input_image.h"
#include "tools/mvtex/standin_device.h"
#include "tools/mvtex/texture_levels.h"

namespace {

// This process's device; made once, on the first input.
IDirect3DDevice9* ProcessDevice(const std::string& profile, std::string* error)
{
    // Static locals keep the device, or the reason it could not be made, for the life of the
    // process. Once creation has failed with a reason, later calls return that reason without
    // trying again. The profile only matters on the first call.
    static std::unique_ptr<StandInDevice> device;
    static std::string failure;
    if (device == nullptr && failure.empty()) {
        device = std::make_unique<StandInDevice>();
        if (!device->Create(profile, &failure)) device.reset();
    }
    *error = failure;
    return device != nullptr ? device->Get() : nullptr;
}

bool IsPalettised(uint32_t format)
{
    return format == D3DFMT_P8 || format == D3DFMT_A8P8;
}

// PALETTEENTRY as one word: flags in the top byte, then red, green, blue.
uint32_t PaletteWord(const PALETTEENTRY& entry)
{
    // Example: flags 0xFF, red 0x12, green 0x34, blue 0x56 gives 0xFF123456.
    return (uint32_t{entry.peFlags} << 24) | (uint32_t{entry.peRed} << 16) | (uint32_t{entry.peGreen} << 8) |
           entry.peBlue;
}

// Releases the texture when the conversion ends, however it ends.
struct TextureHolder {
    IDirect3DTexture9* texture = nullptr;
    ~TextureHolder()
    {
        if (texture != nullptr) texture->Release();
    }
};

}  // namespace

ConvertOutcome ConvertOne(const ConvertSettings& settings, const std::string& input, const std::string& output)
{
    ConvertOutcome outcome;
    outcome.input = input;
    std::string refusal = OverwriteRefusal(output, settings.inputs);
    if (!refusal.empty()) {
        outcome.error = output + ": " + refusal;
        return outcome;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInputFile(input, settings.maxInput, &bytes, &outcome.error)) return outcome;
    IDirect3DDevice9* device = ProcessDevice(settings.device, &outcome.error);
    if (device == nullptr) return outcome;

    const TextureCallArguments& call = settings.call;
    // Zeroed, so any entries the call leaves alone reach the outcome and the DDS file as zeros.
    PALETTEENTRY palette[256] = {};
    TextureHolder holder;
    // Set before the call, so the JSON reports the result even when the call fails.
    outcome.called = true;
    outcome.result = CreateTextureFromImageMemory(
        device, bytes.data(), static_cast<uint32_t>(bytes.size()), call.width, call.height, call.mipLevels, call.usage,
        static_cast<D3DFORMAT>(call.format), static_cast<D3DPOOL>(call.pool), call.filter, call.mipFilter,
        call.colorKey, &outcome.info, palette, &holder.texture);
    // srcInfo is filled once the file is decoded, even when a later step fails.
    outcome.haveInfo = outcome.info.Width != 0;
    // A success code with no texture counts as a failure too.
    if (outcome.result != S_OK || holder.texture == nullptr) {
        // Before the file is decoded, the readers can say why they refuse it.
        refusal = outcome.haveInfo ? std::string() : RefusalReason(bytes);
        outcome.error = !refusal.empty() ? refusal + " (" + HresultShortName(outcome.result) + ")"
                                         : "CreateTextureFromImageMemory failed: " + HresultName(outcome.result);
        return outcome;
    }

    // Reader warnings are recorded only once a texture exists.
    std::string warning = ReaderWarning(bytes, outcome.info.ImageFileFormat);
    if (!warning.empty()) outcome.warnings.push_back(warning);

    TextureContents contents;
    // The texture's facts are recorded before hr is checked, so a failed read-back still reports
    // format, pool, usage and sizes.
    HRESULT hr = ReadTextureLevels(holder.texture, &contents, &outcome.error);
    outcome.haveTexture = true;
    outcome.format = contents.format;
    outcome.pool = contents.pool;
    outcome.usage = contents.usage;
    outcome.levels = static_cast<uint32_t>(contents.levels.size());
    if (!contents.levels.empty()) {
        outcome.width = contents.levels.front().width;
        outcome.height = contents.levels.front().height;
    }
    // The source format is checked as well, so a palettised file converted to another format still
    // reports its 256 palette words.
    if (IsPalettised(outcome.format) || (outcome.haveInfo && IsPalettised(outcome.info.Format))) {
        for (const PALETTEENTRY& entry : palette) outcome.palette.push_back(PaletteWord(entry));
    }
    if (hr != S_OK) return outcome;

    std::vector<uint8_t> dds;
    if (!BuildDdsFile(contents, palette, &dds)) {
        outcome.error = "a DDS file cannot hold " + FormatName(contents.format);
        return outcome;
    }
    if (!WriteOutputFile(output, dds, settings.inputs, &outcome.error)) {
        outcome.error = output + ": " + outcome.error;
        return outcome;
    }
    // Set only after the write succeeds, so a non-empty output always names a written file.
    outcome.output = output;
    return outcome;
}
