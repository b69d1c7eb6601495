// mvtex: the texture library on the command line.
//   mvtex info FILE              describe an image file
//   mvtex decode FILE -o OUT.png write the top level of the first face as PNG
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imagefile/decoded_image.h"
#include "pixel/pixel_format.h"
#include "pixel/row_codec.h"
#include "tools/mvtex/format_names.h"
#include "tools/mvtex/png_output.h"

namespace {

// Printed to standard output for --help, and after the message of every usage error on standard
// error.
constexpr char kUsage[] =
    "usage: mvtex <command> [arguments]\n"
    "\n"
    "commands:\n"
    "  info FILE               print what the image reader makes of FILE: width, height,\n"
    "                          depth, mip levels, pixel format, resource type and container,\n"
    "                          or the reason it was not recognised\n"
    "  decode FILE -o OUT.png  decode FILE and write the top level of its first face as an\n"
    "                          RGBA PNG: 8 bits per channel, or 16 for formats with 16-bit\n"
    "                          (or 10-bit) channels; HDR and PFM images are clamped to [0, 1]\n"
    "  --help                  show this text\n"
    "\n"
    "Containers are recognised by content: BMP, DIB, JPEG, TGA, PNG, DDS, PPM, PFM and\n"
    "Radiance HDR.\n";

// Reads the whole file with no size limit; false when it cannot be opened or a read error sets
// badbit.
bool LoadFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Reads and decodes `path`; prints the reason and returns false on failure.
bool ReadImage(const std::string& path, std::vector<uint8_t>* bytes, DecodedImage* image, ImageInfo* info)
{
    if (!LoadFile(path, bytes)) {
        std::fprintf(stderr, "mvtex: cannot read %s\n", path.c_str());
        return false;
    }
    // ReadFile takes a 32-bit size, so a larger file is refused, though only after it has been
    // read in full.
    if (bytes->size() > UINT32_MAX) {
        std::fprintf(stderr, "mvtex: %s: file too large\n", path.c_str());
        return false;
    }
    // ReadFile decodes the pixels too, so info reports only files that decode completely.
    HRESULT hr = image->ReadFile(bytes->data(), static_cast<uint32_t>(bytes->size()), info);
    if (hr != S_OK) {
        std::fprintf(stderr, "mvtex: %s: %s\n", path.c_str(), HresultName(hr).c_str());
        return false;
    }
    return true;
}

int Info(const std::string& path)
{
    std::vector<uint8_t> bytes;
    DecodedImage image;
    ImageInfo info{};
    if (!ReadImage(path, &bytes, &image, &info)) {
        return 1;
    }
    std::printf("file:          %s\n", path.c_str());
    std::printf("width:         %u\n", info.Width);
    std::printf("height:        %u\n", info.Height);
    std::printf("depth:         %u\n", info.Depth);
    std::printf("mip levels:    %u\n", info.MipLevels);
    std::printf("format:        %s\n", FormatName(info.Format).c_str());
    std::printf("resource type: %s\n", ResourceTypeName(info.ResourceType).c_str());
    std::printf("container:     %s\n", ImageFileFormatName(info.ImageFileFormat));
    return 0;
}

// 16-bit output for formats with channels of 9 to 16 bits; 8-bit output for
// the rest, 32-bit float images (HDR, PFM) included, clamped to [0, 1].
bool NeedsSixteenBits(uint32_t format)
{
    // The widest channel decides. A16B16G16R16 (16) and A2R10G10B10 (10) get 16-bit output;
    // A8R8G8B8 (8) and A32B32G32R32F (32) get 8-bit output.
    const PixelFormatInfo& f = FindPixelFormatInfo(format);
    uint32_t widest = std::max({f.RedBits, f.GreenBits, f.BlueBits, f.AlphaBits});
    return widest > 8 && widest <= 16;
}

int Decode(const std::string& path, const std::string& outPath)
{
    std::vector<uint8_t> bytes;
    DecodedImage image;
    ImageInfo info{};
    if (!ReadImage(path, &bytes, &image, &info)) {
        return 1;
    }
    uint32_t width = image.width;
    uint32_t height = image.height;
    SurfaceRegion source{};
    // SurfaceRegion holds a non-const pointer; the load codec only reads through it.
    source.Bits = const_cast<void*>(image.pixels);
    source.Format = image.format;
    source.RowPitch = image.rowPitch;
    source.SlicePitch = image.slicePitch;
    // Extent spans the image's whole depth, while Box selects the full width and height of slice 0
    // only.
    source.Extent = RegionBox{0, 0, width, height, 0, image.depth};
    source.Box = RegionBox{0, 0, width, height, 0, 1};
    source.Palette = image.palette;

    bool deep = NeedsSixteenBits(image.format);
    // Four channels of one or two bytes, packed with no padding: a deep image 100 pixels wide has
    // 800-byte rows.
    size_t rowBytes = size_t{width} * (deep ? 8 : 4);
    std::vector<uint8_t> out(rowBytes * height);
    SurfaceRegion destination{};
    destination.Bits = out.data();
    // Both keep red, green, blue, alpha in increasing address order, as PNG does.
    destination.Format = deep ? D3DFMT_A16B16G16R16 : D3DFMT_A8B8G8R8;
    destination.RowPitch = static_cast<uint32_t>(rowBytes);
    destination.Extent = RegionBox{0, 0, width, height, 0, 1};
    destination.Box = destination.Extent;

    std::unique_ptr<RowCodec> load = CreateRowCodec(source);
    std::unique_ptr<RowCodec> store = CreateRowCodec(destination);
    // A format with no row codec cannot be converted, so decode stops before writing anything.
    if (load == nullptr || store == nullptr) {
        std::fprintf(stderr, "mvtex: %s: no row codec for %s\n", path.c_str(), FormatName(image.format).c_str());
        return 1;
    }
    // Must run before the row loop; any failure is reported as out of memory.
    if (PrepareConversion(*store, *load) != S_OK) {
        std::fprintf(stderr, "mvtex: out of memory\n");
        return 1;
    }
    // One row of FloatColor is reused for every row: each row is loaded into floats and stored
    // from them in the destination format. The first failing row stops the decode.
    std::vector<FloatColor> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        if (load->LoadRow(y, 0, row.data()) != S_OK || store->StoreRow(y, 0, row.data()) != S_OK) {
            std::fprintf(stderr, "mvtex: %s: row %u could not be converted\n", path.c_str(), y);
            return 1;
        }
    }
    std::string error;
    // The bit depth and row pitch passed here must match the destination format chosen above.
    if (!WriteRgbaPng(outPath, width, height, deep ? 16 : 8, out.data(), rowBytes, &error)) {
        std::fprintf(stderr, "mvtex: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int UsageError(const char* message)
{
    // Exit status 2 marks a usage error; the usage text follows the message.
    std::fprintf(stderr, "mvtex: %s\n\n%s", message, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        // --help or -h anywhere on the line wins, even after a command and its arguments.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (args.empty()) {
        return UsageError("no command given");
    }
    const std::string& command = args[0];
    if (command == "info") {
        // info accepts exactly one FILE; a second one is a usage error.
        if (args.size() != 2) {
            return UsageError("info takes one FILE");
        }
        return Info(args[1]);
    }
    if (command == "decode") {
        std::string input;
        std::string output;
        for (size_t i = 1; i < args.size(); ++i) {
            // Each "-o VALUE" overrides the one before it. A trailing "-o" with no value, or a
            // second FILE, falls to the else branch and is refused.
            if (args[i] == "-o" && i + 1 < args.size()) {
                output = args[++i];
            } else if (input.empty() && args[i] != "-o") {
                input = args[i];
            } else {
                return UsageError(("unexpected argument: " + args[i]).c_str());
            }
        }
        // Both are required: an unset input or output is a usage error, not a decode attempt.
        if (input.empty() || output.empty()) {
            return UsageError("decode needs FILE and -o OUT.png");
        }
        return Decode(input, output);
    }
    return UsageError(("unknown command: " + command).c_str());
}
