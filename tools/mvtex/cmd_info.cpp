// mvtex info: what ReadImageInfo makes of each file's header.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/mvtex/commands.h"
#include "tools/mvtex/convert_outcome.h"
#include "tools/mvtex/format_names.h"
#include "tools/mvtex/input_image.h"
#include "tools/mvtex/messages.h"

namespace {

void PrintInfo(const std::string& path, const ImageInfo& info)
{
    std::printf("file:          %s\n", path.c_str());
    std::printf("width:         %u\n", info.Width);
    std::printf("height:        %u\n", info.Height);
    std::printf("depth:         %u\n", info.Depth);
    std::printf("mip levels:    %u\n", info.MipLevels);
    std::printf("format:        %s\n", FormatName(info.Format).c_str());
    std::printf("resource type: %s\n", ResourceTypeName(info.ResourceType).c_str());
    std::printf("container:     %s\n", ImageFileFormatName(info.ImageFileFormat));
}

}  // namespace

int RunInfo(const InfoOptions& options)
{
    int status = kExitOk;
    nlohmann::json report = nlohmann::json::array();
    bool first = true;
    for (const std::string& path : options.inputs) {
        InputImage image;
        std::string error;
        bool ok = LoadInputImage(path, options.maxInput, &image, &error) == InputFailure::None;
        if (!ok) {
            ReportError(path, error);
            status = kExitFailed;
        }
        if (options.json) {
            report.push_back({{"file", path},
                              {"ok", ok},
                              {"error", ok ? nlohmann::json(nullptr) : nlohmann::json(error)},
                              {"imageInfo", ok ? ImageInfoToJson(image.info) : nlohmann::json(nullptr)}});
        } else if (ok) {
            if (!first) std::printf("\n");
            PrintInfo(path, image.info);
            first = false;
        }
    }
    if (options.json) std::printf("%s\n", report.dump(2).c_str());
    return status;
}
