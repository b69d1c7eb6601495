// libFuzzer target: FilterRegion between two fuzzed regions (formats from the
// format table or any code, extents, boxes, pitches, palettes, colour keys)
// with fuzzed flags. Each region's memory is allocated at exactly the bytes it
// describes, from its first to its last addressable byte, so that the
// sanitizers see any access outside it. The source bytes are fuzzed too:
// float formats receive NaN, infinities and values above 1.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "filter/filter_region.h"
#include "pixel/pixel_format.h"

namespace {

// Regions larger than this are skipped: the fuzzer looks for wrong
// addressing, not for memory exhaustion.
constexpr uint64_t kMaxRegionBytes = 4u << 20;

// Pixels per addressing unit and bytes per unit: DXT by 4 x 4 blocks, the
// 4:2:2 formats by pairs of pixels, the rest pixel by pixel.
struct Unit {
    uint32_t width;
    uint32_t height;
    uint32_t bytes;
};

Unit UnitOf(uint32_t format)
{
    switch (format) {
    case D3DFMT_DXT1: return {4, 4, 8};
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return {4, 4, 16};
    case D3DFMT_UYVY:
    case D3DFMT_YUY2:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8: return {2, 1, 4};
    default: return {1, 1, (FindPixelFormatInfo(format).BitsPerPixel + 7) / 8};
    }
}

uint32_t RoundDown(uint32_t v, uint32_t unit)
{
    return v / unit * unit;
}
uint64_t RoundUp(uint64_t v, uint32_t unit)
{
    return (v + unit - 1) / unit * unit;
}

// One region and the memory it describes.
struct FuzzRegion {
    SurfaceRegion region{};
    std::unique_ptr<uint8_t[]> memory;
    uint64_t memoryBytes = 0;
    std::vector<PALETTEENTRY> palette;
};

uint32_t ChooseFormat(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return in.ConsumeIntegral<uint32_t>();
    return PixelFormatTable[in.ConsumeIntegralInRange<size_t>(0, kPixelFormatCount - 1)].Format;
}

// A pitch near the tight one: exact, with slack, or too small.
uint32_t ChoosePitch(FuzzedDataProvider& in, uint64_t tight)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return static_cast<uint32_t>(tight);
    case 1: return static_cast<uint32_t>(tight + in.ConsumeIntegralInRange<uint32_t>(1, 64));
    case 2: return in.ConsumeIntegralInRange<uint32_t>(0, static_cast<uint32_t>(tight));
    default: return in.ConsumeIntegral<uint32_t>();
    }
}

// Fills out a region; false when its memory would be too large to allocate.
bool MakeRegion(FuzzedDataProvider& in, bool threeD, FuzzRegion& out)
{
    SurfaceRegion& r = out.region;
    r.Format = ChooseFormat(in);
    const Unit unit = UnitOf(r.Format);
    RegionBox& e = r.Extent;
    e.Left = in.ConsumeIntegralInRange<uint32_t>(0, 5);
    e.Top = in.ConsumeIntegralInRange<uint32_t>(0, 5);
    e.Front = threeD ? in.ConsumeIntegralInRange<uint32_t>(0, 2) : 0;
    e.Right = e.Left + in.ConsumeIntegralInRange<uint32_t>(0, 70);
    e.Bottom = e.Top + in.ConsumeIntegralInRange<uint32_t>(0, 70);
    e.Back = e.Front + (threeD ? in.ConsumeIntegralInRange<uint32_t>(0, 5) : 1);
    // The box: inside the extent mostly, anywhere sometimes.
    RegionBox& b = r.Box;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        b = RegionBox{in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>(),
                      in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>()};
    } else {
        b.Left = in.ConsumeIntegralInRange<uint32_t>(e.Left, e.Right);
        b.Right = in.ConsumeIntegralInRange<uint32_t>(b.Left, e.Right);
        b.Top = in.ConsumeIntegralInRange<uint32_t>(e.Top, e.Bottom);
        b.Bottom = in.ConsumeIntegralInRange<uint32_t>(b.Top, e.Bottom);
        b.Front = in.ConsumeIntegralInRange<uint32_t>(e.Front, e.Back);
        b.Back = in.ConsumeIntegralInRange<uint32_t>(b.Front, e.Back);
    }

    // Bytes from unit column 0 of a row to the end of the extent's last unit.
    const uint64_t rowEnd = RoundUp(e.Right, unit.width) / unit.width * unit.bytes;
    const uint64_t rowStart = uint64_t{RoundDown(e.Left, unit.width)} / unit.width * unit.bytes;
    const uint64_t unitRows = RoundUp(e.Bottom, unit.height) / unit.height;
    const uint64_t firstUnitRow = e.Top / unit.height;
    r.RowPitch = ChoosePitch(in, rowEnd);
    r.SlicePitch = threeD ? ChoosePitch(in, r.RowPitch * unitRows) : 0;
    r.Dither = in.ConsumeBool();
    r.DiffuseError = in.ConsumeBool();
    r.Srgb = in.ConsumeBool();
    r.ColorKey = in.ConsumeBool() ? 0u : in.ConsumeIntegral<uint32_t>();
    if (in.ConsumeBool()) {
        out.palette.resize(256);
        for (PALETTEENTRY& entry : out.palette) {
            entry = PALETTEENTRY{in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                                 in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>()};
        }
        r.Palette = out.palette.data();
    }

    const bool empty = e.Right == e.Left || e.Bottom == e.Top || e.Back == e.Front || rowEnd == 0;
    if (empty) {
        r.Bits = in.ConsumeBool() ? nullptr : &out.palette;  // never addressed
        return true;
    }
    const uint64_t first = e.Front * uint64_t{r.SlicePitch} + firstUnitRow * r.RowPitch + rowStart;
    const uint64_t last = (e.Back - 1) * uint64_t{r.SlicePitch} + (unitRows - 1) * r.RowPitch + rowEnd;
    if (last <= first || last - first > kMaxRegionBytes) return false;
    out.memoryBytes = last - first;
    out.memory.reset(new uint8_t[out.memoryBytes]);
    r.Bits = out.memory.get() - first;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool threeD = in.ConsumeBool();
    uint32_t flags = in.ConsumeIntegralInRange<uint32_t>(1, 5);
    flags |= in.ConsumeIntegral<uint8_t>() << 16;
    if (in.ConsumeIntegralInRange<int>(0, 31) == 0) flags = in.ConsumeIntegral<uint32_t>();
    FuzzRegion source;
    FuzzRegion destination;
    if (!MakeRegion(in, threeD, source) || !MakeRegion(in, threeD, destination)) {
        return 0;
    }
    // The source pixels are the rest of the input, repeated.
    std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();
    for (uint64_t i = 0; i < source.memoryBytes; ++i) {
        source.memory[i] = pixels.empty() ? static_cast<uint8_t>(i * 37) : pixels[i % pixels.size()];
    }
    FilterRegion(destination.region, source.region, flags);
    return 0;
}
