// Command-line options of zothost.
#pragma once

#include <string>

struct HostOptions {
    std::string outDir = "out";
    int frames = 4;
    std::string iniPath;  // empty: <outDir>/zothost.ini
    std::string profile = "typical";
    std::string scenePath;  // empty: the built-in demo scene
    std::string pluginPath;  // empty: the build tree's libmorvelan.so, else next to zothost
    int deviceLossFrame = -1;  // RESTART 0 then 1 before this frame; -1: none
    int width = 320;
    int height = 240;
    bool help = false;
};

// Parses argv; false with a message in *error for a bad option or value.
bool ParseHostOptions(int argc, char** argv, HostOptions* options, std::string* error);

// The --help text.
const char* HostUsage();
