// What became of one input of `mvtex convert`, and its JSON form (used both
// for --json and to carry results from worker processes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "imagefile/image_info.h"

struct ConvertOutcome {
    std::string input;
    std::string output;   // the file written; empty when none was
    bool called = false;  // CreateTextureFromImageMemory was called
    int32_t result = 0;   // what it returned
    std::string error;    // why the input failed; empty on success
    std::vector<std::string> warnings;
    bool haveInfo = false;  // the call filled the ImageInfo
    ImageInfo info{};
    bool haveTexture = false;  // a texture was created
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t format = 0;
    uint32_t pool = 0;
    uint32_t usage = 0;
    std::vector<uint32_t> palette;  // 256 entries as 0xFFRRGGBB-style words (flags in the top byte), or empty

    bool Succeeded() const { return error.empty(); }
};

// The ImageInfo as a JSON object with names for the codes.
nlohmann::json ImageInfoToJson(const ImageInfo& info);

nlohmann::json OutcomeToJson(const ConvertOutcome& outcome);
// The inverse of OutcomeToJson; false when `json` is not such an object.
bool OutcomeFromJson(const nlohmann::json& json, ConvertOutcome* outcome);
