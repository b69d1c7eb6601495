// The subcommands of mvtex. Each returns the process exit status: 0 when every
// input succeeded, 1 when some failed, 2 for a usage error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmdline/exit_status.h"
#include "tools/mvtex/call_arguments.h"

struct InfoOptions {
    std::vector<std::string> inputs;
    uint64_t maxInput = 0;
    bool json = false;
};

struct DecodeOptions {
    std::string input;
    std::string output;
    uint64_t maxInput = 0;
};

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;
    uint64_t maxInput = 0;
    std::string device;
    unsigned jobs = 0;  // 0: one per core
    bool json = false;
    TextureCallArguments call = DefaultCallArguments();
};

int RunInfo(const InfoOptions& options);
int RunDecode(const DecodeOptions& options);
int RunConvert(const ConvertOptions& options);

// The lower-case extension of `path` including the dot (".png"), or "".
std::string ExtensionOf(const std::string& path);
