#include "host/host_options.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ParseInt(const char* text, int minimum, int* value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < minimum || parsed > 1000000) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ParseSize(const char* text, int* width, int* height)
{
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    const std::string w(text, x);
    return ParseInt(w.c_str(), 1, width) && ParseInt(x + 1, 1, height) && *width <= 4096 && *height <= 4096;
}

}  // namespace

const char* HostUsage()
{
    return "usage: zothost [options]\n"
           "Stands in for the ZOT host: loads the plug-in, starts it, makes the scene's views,\n"
           "has the plug-in draw the scene (the built-in demo unless --scene is given) and\n"
           "writes each frame of the window as a PNG file.\n"
           "  --out DIR           folder for frame_NNN.png (default out)\n"
           "  --frames N          number of frames (default 4)\n"
           "  --scene FILE        draw the scene file FILE (format: host/scenes/README.md)\n"
           "  --ini FILE          the host's INI file (default DIR/zothost.ini)\n"
           "  --profile NAME      adapter profile of the Direct3D stand-in (default typical)\n"
           "  --plugin PATH       plug-in shared object (default libmorvelan.so of the build)\n"
           "  --device-loss F     simulate a device loss (RESTART 0, then 1) before frame F\n"
           "  --size WxH          view 0's size and the window's client size (default 320x240)\n"
           "  --help              this text\n";
}

bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options->help = true;
            continue;
        }
        if (i + 1 >= argc) {
            *error = option == "--out" || option == "--frames" || option == "--ini" || option == "--scene" ||
                             option == "--profile" || option == "--plugin" || option == "--device-loss" ||
                             option == "--size"
                         ? "missing value for " + option
                         : "unknown option " + option;
            return false;
        }
        const char* value = argv[++i];
        if (option == "--out") {
            options->outDir = value;
        } else if (option == "--frames") {
            if (!ParseInt(value, 1, &options->frames)) {
                *error = "--frames wants a positive number";
                return false;
            }
        } else if (option == "--scene") {
            options->scenePath = value;
        } else if (option == "--ini") {
            options->iniPath = value;
        } else if (option == "--profile") {
            options->profile = value;
        } else if (option == "--plugin") {
            options->pluginPath = value;
        } else if (option == "--device-loss") {
            if (!ParseInt(value, 0, &options->deviceLossFrame)) {
                *error = "--device-loss wants a frame number";
                return false;
            }
        } else if (option == "--size") {
            if (!ParseSize(value, &options->width, &options->height)) {
                *error = "--size wants WxH, each 1 to 4096";
                return false;
            }
        } else {
            *error = "unknown option " + option;
            return false;
        }
    }
    return true;
}
