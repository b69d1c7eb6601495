// One input of `mvtex convert`: the file through CreateTextureFromImageMemory
// on this process's stand-in device, every level of the texture written as DDS.
#pragma once

#include <string>
#include <vector>

#include "tools/mvtex/call_arguments.h"
#include "tools/mvtex/convert_outcome.h"

struct ConvertSettings {
    TextureCallArguments call;
    std::string device;  // adapter profile
    uint64_t maxInput = 0;
    std::vector<std::string> inputs;  // every input: an output never replaces one
};

// Converts `input` into `output` ("-": standard output). The device is created
// on first use and kept for the life of the process.
ConvertOutcome ConvertOne(const ConvertSettings& settings, const std::string& input, const std::string& output);
