/*
 * Reads an input file and asks the image readers about it. LoadInputImage reads the bytes with a
 * size limit and then identifies the header. RefusalReason and ReaderWarning decode the whole file
 * to find a reason or a warning. Each refusal message starts with kRefused, followed by the
 * readers' report, or the HRESULT name when the report says nothing.
 */
#include "tools/mvtex/input_image.h"

#include "imagefile/decoded_image.h"
#include "imagefile/read_report.h"
#include "tools/mvtex/file_io.h"
#include "tools/mvtex/format_names.h"

namespace {

constexpr char kRefused[] = "not a recognised image: ";

// ReadImageInfo's answer; the message when the header is refused.
bool Identify(const std::vector<uint8_t>& bytes, ImageInfo* info, std::string* error)
{
    // Empty input is answered here, so ReadImageInfo never sees zero bytes and the message names
    // the cause.
    if (bytes.empty()) {
        *error = std::string(kRefused) + "empty file";
        return false;
    }
    ReadReport report{};
    // The size is narrowed to uint32_t; bytes from ReadInputFile fit, because it refuses anything
    // above 4 GiB − 1.
    HRESULT hr = ReadImageInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), info, &report);
    if (hr == S_OK) return true;
    std::string reason = DescribeReadReport(report);
    if (reason.empty()) reason = HresultName(hr);
    *error = std::string(kRefused) + reason;
    return false;
}

}  // namespace

InputFailure LoadInputImage(const std::string& path, uint64_t maxInput, InputImage* image, std::string* error)
{
    if (!ReadInputFile(path, maxInput, &image->bytes, error)) return InputFailure::File;
    if (!Identify(image->bytes, &image->info, error)) return InputFailure::Image;
    return InputFailure::None;
}

std::string ReaderWarning(const std::vector<uint8_t>& bytes, ImageFileFormat container)
{
    // Other containers, empty input and a failed decode all answer "" without producing a warning.
    if (container != ImageFileFormat::Jpg || bytes.empty()) return "";
    DecodedImage image;
    ImageInfo info{};
    ReadReport report{};
    if (image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &info, &report, nullptr) != S_OK) {
        return "";
    }
    return report.warning;
}

std::string RefusalReason(const std::vector<uint8_t>& bytes)
{
    ImageInfo info{};
    std::string error;
    if (!Identify(bytes, &info, &error)) return error;
    // The header passed; a reader may still refuse the pixel data.
    DecodedImage image;
    ReadReport report{};
    // A full decode; only this can catch pixel data that the header check let through.
    HRESULT hr = image.ReadFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &info, &report, nullptr);
    if (hr == S_OK) return "";
    std::string reason = DescribeReadReport(report);
    return std::string(kRefused) + (reason.empty() ? HresultName(hr) : reason);
}
