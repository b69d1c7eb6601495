// Command-line options of zothost.
#pragma once

#include "host/input_file.h"

#include <cstdint>
#include <string>

struct HostOptions {
    std::string outDir = "out";
    int frames = 4;  // the scene's `frames` line unless --frames is given
    bool framesGiven = false;
    std::string iniPath;  // empty: a fresh INI for the run
    std::string profile = "typical";
    std::string scenePath;     // empty: the built-in demo scene
    std::string pluginPath;    // empty: the build tree's libmorvelan.so, else next to zothost
    int deviceLossFrame = -1;  // RESTART 0 then 1 before this frame; -1: none
    int width = 320;           // the scene's `size` line unless --size is given
    int height = 240;
    bool sizeGiven = false;
    std::string tracePath;         // --trace: write the trace here
    std::string traceSummaryPath;  // --trace-summary: print this trace and exit
    int summaryFrame = -1;         // --frame: the frame to summarise; -1: all
    uint64_t maxInputBytes = kDefaultMaxInputBytes;
    bool help = false;
};

// Parses argv; false with a message in *error for a bad option or value.
bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error);

// The --help text.
const char* HostUsage();
