// mvtex: the texture library on the command line.
//   mvtex info FILE...                  what the readers make of each file's header
//   mvtex decode FILE -o OUT.png        the image through the texture pipeline, as PNG
//   mvtex convert FILE... -o OUT        CreateTextureFromImageMemory, every level as DDS
#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>
#include <d3d9_standin.h>

#include "cmdline/byte_size.h"
#include "cmdline/command_line.h"
#include "cmdline/exit_status.h"
#include "cmdline/program_messages.h"
#include "tools/mvtex/commands.h"
#include "tools/mvtex/file_io.h"
#include "tools/mvtex/standin_device.h"

namespace {

constexpr char kVersion[] = "mvtex 1.1";

constexpr char kFooter[] =
    "Containers are recognised by content: BMP, DIB, JPEG, TGA, PNG, DDS, PPM, PFM and Radiance HDR.\n"
    "FILE may be - for standard input, OUT - for standard output.\n"
    "Exit status: 0 when every input succeeded, 1 when some failed, 2 for a usage error.";

// An option whose text is turned into a value by `parse`, which returns the
// error or "" (CLI11 then reports "--levels: ..." as a usage error).
template <typename T>
CLI::Option* AddWordOption(CLI::App* app, const std::string& name, T* value,
                           std::string (*parse)(const std::string&, T*), const std::string& help)
{
    // CLI11 calls the lambda with the option's text while parsing. A non-empty error from parse
    // becomes a ValidationError named after the option, which CLI11 reports as a usage error. The
    // captured value pointer must outlive parsing; here it points into locals of Run.
    return app->add_option_function<std::string>(
        name,
        [name, value, parse](const std::string& text) {
            std::string error = parse(text, value);
            if (!error.empty()) throw CLI::ValidationError(name, error);
        },
        help);
}

CLI::Option* AddMaxInput(CLI::App* app, uint64_t* maxInput)
{
    *maxInput = kDefaultMaxInput;
    // The default is stored before registering, so a command line without --max-input keeps it.
    return AddByteSizeOption(app, "--max-input", maxInput,
                             "refuse input files larger than SIZE bytes before reading them (suffixes K, M, G "
                             "count in 1024s; default 256M)");
}

void AddConvertCallOptions(CLI::App* convert, ConvertOptions* options)
{
    // Every option below writes into options->call; only the parser differs from option to option.
    TextureCallArguments* call = &options->call;
    AddWordOption(convert, "--width", &call->width, ParseSizeWord,
                  "Width argument: a number, default (DEFAULT_VALUE: the file's, rounded up to a power of two "
                  "where the device needs it), exact (DEFAULT_EXACT: the file's) or match (MATCH_FILE: the "
                  "file's or fail); default: default")
        ->type_name("N|WORD");
    AddWordOption(convert, "--height", &call->height, ParseSizeWord, "Height argument: as --width")
        ->type_name("N|WORD");
    AddWordOption(convert, "--levels", &call->mipLevels, ParseSizeWord,
                  "MipLevels argument: a number (0 or default: the full chain), exact or match; default: default")
        ->type_name("N|WORD");
    AddWordOption(convert, "--usage", &call->usage, ParseUsageWord,
                  "Usage argument: 0, a number or D3DUSAGE_ names joined by | (dynamic, rendertarget, "
                  "autogenmipmap, dmap); default: 0")
        ->type_name("WORDS");
    AddWordOption(convert, "--format", &call->format, ParseFormatWord,
                  "Format argument: a D3DFMT_ name (A8R8G8B8, DXT5, ...), unknown (D3DFMT_UNKNOWN: from the "
                  "file) or match (MATCH_FILE); default: unknown")
        ->type_name("NAME");
    AddWordOption(convert, "--pool", &call->pool, ParsePoolWord,
                  "Pool argument: default, managed, systemmem, scratch or a number; default: managed")
        ->type_name("POOL");
    AddWordOption(convert, "--filter", &call->filter, ParseFilterWord,
                  "Filter argument: default (DEFAULT_VALUE), a number, or none, point, linear, triangle or box "
                  "followed by flags joined by | or + (mirror-u, mirror-v, mirror-w, mirror, dither, diffusion, "
                  "srgb-in, srgb-out, srgb), e.g. triangle+dither; default: default")
        ->type_name("FILTER");
    AddWordOption(convert, "--mip-filter", &call->mipFilter, ParseFilterWord,
                  "MipFilter argument: as --filter; default: default")
        ->type_name("FILTER");
    AddWordOption(convert, "--color-key", &call->colorKey, ParseColorKeyWord,
                  "ColorKey argument: 0xAARRGGBB, replaced by transparent black; 0 (default) keys nothing")
        ->type_name("0xAARRGGBB");
}

std::string ProfileList()
{
    std::string names;
    // Joined with ", " for the convert footer, for example "a, b, c".
    for (const std::string& name : D3DStandInProfileNames()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// The command line and the subcommand it names.
int Run(int argc, char** argv)
{
    CLI::App app{"mvtex: the texture library on the command line.", "mvtex"};
    app.footer(kFooter);
    app.set_version_flag("--version", kVersion);
    // Exactly one subcommand must be given, which is why the dispatch below can fall through to
    // convert.
    app.require_subcommand(1);
    UsePlainUsageErrors(&app, "mvtex");

    InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "print what the image readers make of each FILE's header, without decoding pixels: width, height, "
                "depth, mip levels, format, resource type and container, or the reason it is refused");
    infoCommand->add_option("FILE", info.inputs, "image files")->required();
    AddMaxInput(infoCommand, &info.maxInput);
    infoCommand->add_flag("--json", info.json, "print the results as a JSON array");
    infoCommand->footer(kFooter);

    DecodeOptions decode;
    CLI::App* decodeCommand = app.add_subcommand(
        "decode", "decode FILE through CreateTextureFromImageMemory (exact size, one level, no filter) and write "
                  "the texture as an RGBA PNG: 8 bits per channel, or 16 for formats with 16-bit (or 10-bit) "
                  "channels; HDR and PFM images are clamped to [0, 1]");
    decodeCommand->add_option("FILE", decode.input, "image file")->required();
    decodeCommand->add_option("-o,--output", decode.output, "the PNG file to write (.png, or -)")
        ->required()
        ->type_name("OUT.png");
    AddMaxInput(decodeCommand, &decode.maxInput);
    decodeCommand->footer(kFooter);

    ConvertOptions convert;
    // Set before the option is added, so leaving out --device keeps the default profile.
    convert.device = kDefaultDeviceProfile;
    CLI::App* convertCommand = app.add_subcommand(
        "convert", "run CreateTextureFromImageMemory on each FILE with the arguments below, on the stand-in "
                   "device, and write every level of the texture as a DDS file");
    convertCommand->add_option("FILE", convert.inputs, "image files")->required();
    convertCommand
        ->add_option("-o,--output", convert.output,
                     "OUT.dds (one input), - (one input, to standard output) or a folder DIR/ that receives "
                     "NAME.dds per input")
        ->required()
        ->type_name("OUT");
    // CLI::Range rejects N outside 1 to 1024 as a usage error.
    convertCommand->add_option("-j,--jobs", convert.jobs, "convert N files at once (default: one per core)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    convertCommand
        ->add_option("--device", convert.device,
                     "adapter profile of the stand-in device (default: " + std::string(kDefaultDeviceProfile) +
                         ", the most capable)")
        ->check(CLI::IsMember(D3DStandInProfileNames()))
        ->type_name("PROFILE");
    AddConvertCallOptions(convertCommand, &convert);
    AddMaxInput(convertCommand, &convert.maxInput);
    convertCommand->add_flag("--json", convert.json,
                             "print per input the result code, the texture's width, height, levels, format and "
                             "pool, the ImageInfo and the palette, as a JSON array");
    convertCommand->footer(std::string(kFooter) + "\nDevice profiles: " + ProfileList() + ".");

    int exitStatus = kExitOk;
    // A false return ends the run with the status that ParseCommandLine set, for example for help,
    // version or a usage error.
    if (!ParseCommandLine(&app, argc, argv, &exitStatus)) return exitStatus;
    // Installed after parsing succeeds and before any command can start writing an output file.
    RemoveTemporaryOutputOnSignals();
    if (infoCommand->parsed()) return RunInfo(info);
    if (decodeCommand->parsed()) return RunDecode(decode);
    // Neither info nor decode was parsed, and one subcommand is required, so it is convert.
    return RunConvert(convert);
}

}  // namespace

int main(int argc, char** argv)
{
    // Out of memory (or any other exception) ends the run with a message and
    // a failure status instead of an abort.
    try {
        // Exceptions such as std::bad_alloc are caught here, so the run ends with kExitFailed and
        // a message instead of an abort.
        return Run(argc, argv);
    } catch (const std::exception& e) {
        PrintProgramError("mvtex", e.what());
        return kExitFailed;
    }
}

std::string ExtensionOf(const std::string& path)
{
    // Only a dot after the last slash counts. "dir.v2/Out.PNG" gives ".png", "dir.v2/out" gives
    // "", and "a.tar.gz" gives ".gz".
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path.substr(dot);
    // The extension keeps its dot and is lower-cased; chars are cast to unsigned char for tolower.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}
