/*
 * Parses zothost's command line into HostOptions with the CLI library and provides the matching
 * help text. Each option writes straight into its field, with range checks where needed. --size is
 * kept as text, checked by ParseSize inside a validator, and only turned into width and height
 * after a successful parse. framesGiven and sizeGiven record whether the user set those values, so
 * the caller can otherwise fall back to the scene's frames and size lines.
 */
#include "host/host_options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace {

constexpr int kMaxSide = 4096;

bool ParseSize(const std::string& text, int* width, int* height)
{
    const size_t x = text.find('x');
    // The first 'x' splits the text, and it must have at least one character on each side, so
    // "x480" and "640x" are refused.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    char* end = nullptr;
    const long w = std::strtol(text.c_str(), &end, 10);
    // The width must end exactly at the 'x', so "64ax48" is refused.
    if (end != text.c_str() + x) return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    // The height must run to the end of the text, and both sides must be 1 to kMaxSide: "640x480"
    // passes, while "0x10" and "5000x10" fail.
    if (*end != '\0' || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

}  // namespace

const char* HostUsage()
{
    return "usage: zothost [options]\n"
           "Stands in for the ZOT host: loads the plug-in, starts it, makes the scene's views,\n"
           "plays the scene's frames into the plug-in (the built-in demo unless --scene is\n"
           "given) and writes each frame of the window as a PNG file.\n"
           "  --out DIR             folder for frame_NNN.png and the run's INI (default out)\n"
           "  --frames N            number of frames (default: the scene's, else 4)\n"
           "  --scene FILE          play the scene file FILE (format: host/scenes/README.md)\n"
           "  --ini FILE            start from a copy of this INI file (it is never written)\n"
           "  --profile NAME        adapter profile of the Direct3D stand-in (default typical)\n"
           "  --plugin PATH         plug-in shared object (default libmorvelan.so of the build)\n"
           "  --device-loss F       simulate a device loss (RESTART 0, then 1) before frame F\n"
           "  --size WxH            window and back-buffer size; a scene with a size line is\n"
           "                        scaled to it (default: the scene's, else 320x240)\n"
           "  --trace FILE          write every call of the run as JSON lines (host/TRACE.md)\n"
           "  --trace-summary FILE  print a trace readably and exit (with --frame N: one frame)\n"
           "  --frame N             the frame --trace-summary prints\n"
           "  --max-input-size N    largest scene, include or INI file in bytes (default 16 MiB)\n"
           "  --help                this text\n";
}

bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error)
{
    CLI::App app("zothost");
    app.set_help_flag();  // --help is ours, printed with HostUsage()
    // -h and --help only set the flag; parsing goes on, and other options are still read.
    app.add_flag("-h,--help", options->help);
    app.add_option("--out", options->outDir);
    app.add_option("--frames", options->frames)->check(CLI::Range(1, 100000));
    app.add_option("--scene", options->scenePath);
    app.add_option("--ini", options->iniPath);
    app.add_option("--profile", options->profile);
    app.add_option("--plugin", options->pluginPath);
    app.add_option("--device-loss", options->deviceLossFrame)->check(CLI::Range(0, 100000));
    std::string size;
    app.add_option("--size", size)
        ->check(
            [](const std::string& text) {
                int w = 0, h = 0;
                return ParseSize(text, &w, &h) ? std::string() : std::string("--size wants WxH, each 1 to 4096");
            },
            "WxH");
    app.add_option("--trace", options->tracePath);
    app.add_option("--trace-summary", options->traceSummaryPath);
    app.add_option("--frame", options->summaryFrame)->check(CLI::Range(0, 100000));
    // Allows 1 byte up to 2^40 bytes (1 TiB).
    app.add_option("--max-input-size", options->maxInputBytes)->check(CLI::Range(uint64_t{1}, uint64_t{1} << 40));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        *error = e.what();
        return false;
    }
    // count tells a given value from a default, even when the given value equals the default.
    options->framesGiven = app.count("--frames") > 0;
    options->sizeGiven = app.count("--size") > 0;
    // The validator has already accepted this text, so this second parse succeeds.
    if (options->sizeGiven) ParseSize(size, &options->width, &options->height);
    return true;
}
