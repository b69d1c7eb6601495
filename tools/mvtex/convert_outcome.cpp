/*
 * Turns ConvertOutcome and ImageInfo into JSON objects and back again. Each code is written both
 * as a name and as its number. OutcomeFromJson reads only the numbers, so the names are free to
 * change without breaking the round trip. Fields that do not apply (no output, no call, no image
 * info, no texture, no palette) become JSON null rather than being left out, and the reader
 * requires every key to be present.
 */
#include "tools/mvtex/convert_outcome.h"

#include "tools/mvtex/format_names.h"

using nlohmann::json;

namespace {

// The value is still built when absent and is thrown away; for example, ImageInfoToJson runs even
// when there is no image info.
json NullOr(bool present, json value)
{
    return present ? std::move(value) : json(nullptr);
}

}  // namespace

json ImageInfoToJson(const ImageInfo& info)
{
    // Names come from the format-name helpers, and the codes are stored as plain unsigned numbers
    // for reading back.
    return json{{"width", info.Width},
                {"height", info.Height},
                {"depth", info.Depth},
                {"mipLevels", info.MipLevels},
                {"format", FormatName(info.Format)},
                {"formatCode", static_cast<uint32_t>(info.Format)},
                {"resourceType", ResourceTypeName(info.ResourceType)},
                {"resourceTypeCode", static_cast<uint32_t>(info.ResourceType)},
                {"imageFileFormat", ImageFileFormatName(info.ImageFileFormat)},
                {"imageFileFormatCode", static_cast<uint32_t>(info.ImageFileFormat)}};
}

json OutcomeToJson(const ConvertOutcome& outcome)
{
    // Always built; it is only included when a texture was created.
    json texture{{"width", outcome.width},       {"height", outcome.height},
                 {"levels", outcome.levels},     {"format", FormatName(outcome.format)},
                 {"formatCode", outcome.format}, {"pool", PoolName(outcome.pool)},
                 {"poolCode", outcome.pool},     {"usage", outcome.usage}};
    json palette = json::array();
    for (uint32_t entry : outcome.palette) palette.push_back(entry);
    // "ok", "result" and the names are for readers only. OutcomeFromJson recomputes ok from the
    // error and uses resultCode, which is written even when no call was made.
    return json{{"input", outcome.input},
                {"output", NullOr(!outcome.output.empty(), outcome.output)},
                {"ok", outcome.Succeeded()},
                {"called", outcome.called},
                {"result", NullOr(outcome.called, HresultShortName(outcome.result))},
                {"resultCode", outcome.result},
                {"error", NullOr(!outcome.error.empty(), outcome.error)},
                {"warnings", outcome.warnings},
                {"imageInfo", NullOr(outcome.haveInfo, ImageInfoToJson(outcome.info))},
                {"texture", NullOr(outcome.haveTexture, texture)},
                {"palette", NullOr(!outcome.palette.empty(), palette)}};
}

// Fills a local and assigns it at the end, so a malformed object leaves *outcome untouched. Any
// missing key or wrongly typed value throws a json::exception and yields false.
bool OutcomeFromJson(const json& value, ConvertOutcome* outcome)
{
    try {
        ConvertOutcome out;
        out.input = value.at("input").get<std::string>();
        if (!value.at("output").is_null()) out.output = value.at("output").get<std::string>();
        out.called = value.at("called").get<bool>();
        out.result = value.at("resultCode").get<int32_t>();
        if (!value.at("error").is_null()) out.error = value.at("error").get<std::string>();
        out.warnings = value.at("warnings").get<std::vector<std::string>>();
        const json& info = value.at("imageInfo");
        out.haveInfo = !info.is_null();
        if (out.haveInfo) {
            out.info.Width = info.at("width").get<uint32_t>();
            out.info.Height = info.at("height").get<uint32_t>();
            out.info.Depth = info.at("depth").get<uint32_t>();
            out.info.MipLevels = info.at("mipLevels").get<uint32_t>();
            // The codes are cast back without a range check.
            out.info.Format = static_cast<D3DFORMAT>(info.at("formatCode").get<uint32_t>());
            out.info.ResourceType = static_cast<D3DRESOURCETYPE>(info.at("resourceTypeCode").get<uint32_t>());
            out.info.ImageFileFormat = static_cast<ImageFileFormat>(info.at("imageFileFormatCode").get<uint32_t>());
        }
        const json& texture = value.at("texture");
        out.haveTexture = !texture.is_null();
        if (out.haveTexture) {
            out.width = texture.at("width").get<uint32_t>();
            out.height = texture.at("height").get<uint32_t>();
            out.levels = texture.at("levels").get<uint32_t>();
            out.format = texture.at("formatCode").get<uint32_t>();
            out.pool = texture.at("poolCode").get<uint32_t>();
            out.usage = texture.at("usage").get<uint32_t>();
        }
        // The entry count is not checked against 256.
        if (!value.at("palette").is_null()) out.palette = value.at("palette").get<std::vector<uint32_t>>();
        *outcome = std::move(out);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}
