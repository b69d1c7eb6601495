// libFuzzer target: ACC_RASTER on a plug-in started as the host starts it
// (START, views 0 and 1, two textures loaded), driven by a fuzzed cell list
// (corners, colours, transparency, flags, textures, u and v, any doubles
// including NaN and infinities) and fuzzed host-record fields (fog, depth
// range, view geometry, the view and flag arguments). Now and then the
// device is lost and restored between frames. After each input the plug-in
// holds exactly the Direct3D objects it held before.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <d3d9_standin.h>
#include <win32_standin.h>

#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "records/host_records.h"

namespace {

// Size of the window and of view 0; view 1 is built from halves of these in TheHost, and cell
// corners are fuzzed mostly within 20 units beyond them.
constexpr int kWidth = 48;
constexpr int kHeight = 32;
constexpr size_t kMaxCells = 48;

// Set once in TheHost to zot.ini inside the temporary folder, before START runs, and returned to
// the plug-in by ZOT_GetProFileName.
std::string g_iniPath;

constexpr double kHostileDoubles[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    0.0,
    -0.0,
    1.0,
    -1.0,
    1e-300,
    1e300,
    2147483648.0,
    -2147483649.0,
    4294967296.0,
    0.5,
};

// Built once and kept across inputs; live is the object count taken at the end of setup, and every
// input must end with the same count.
struct Host {
    HWND window = nullptr;
    std::unique_ptr<tagZOT> zot;
    int live = 0;  // Direct3D objects alive between inputs
};

// One small 24-bit bitmap.
std::vector<uint8_t> Bitmap(uint32_t width, uint32_t height, uint8_t seed)
{
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16; width
    // 16 gives 48.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t pixels = stride * height;
    std::vector<uint8_t> b = {'B', 'M'};
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v);
        u16(v >> 16);
    };
    // File header (total size, reserved, pixel offset 54 = 14 + 40), then a 40-byte info header:
    // width, height, one plane, 24 bits, no compression, image size, then four zero fields.
    u32(54 + pixels);
    u32(0);
    u32(54);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    u32(0);
    u32(pixels);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // Pixel bytes follow from the index and the seed, so the two textures differ.
    for (uint32_t i = 0; i < pixels; ++i) b.push_back(uint8_t(i * 37 + seed));
    return b;
}

// These wrappers fill the record's callback slots, so calls the plug-in makes through them lead
// back into its own entry points.
int MakeView(tagZOT* zot, int view)
{
    return ACC_MAKEVIEW(zot, view);
}
int ReleaseView(tagZOT* zot, int view)
{
    return ACC_RELEASEVIEW(zot, view);
}
int ReloadTexture(tagZOT* zot, tagZOTTEXTURE* texture)
{
    return ACC_LOADTEXTURE(zot, texture);
}

Host& TheHost()
{
    // The order matters: the ini path exists before START, view 0 is filled before START and made
    // after it, then view 1 is made, then both bitmaps are written to disk before their slots are
    // loaded.
    static Host* host = [] {
        auto* h = new Host;
        char folder[] = "/tmp/fuzz_raster_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        g_iniPath = std::string(folder) + "/zot.ini";
        D3DStandInSetRendering(true);
        // ASan catches a use after release here; every release frees at once.
        D3DStandInSetReleasedShellLimit(0);
        h->window = StandInCreateWindow(kWidth, kHeight);
        h->zot = std::make_unique<tagZOT>();
        tagZOT* zot = h->zot.get();
        std::memset(static_cast<void*>(zot), 0, sizeof(tagZOT));
        zot->hWnd = h->window;
        zot->makeViewProc = &MakeView;
        zot->releaseViewProc = &ReleaseView;
        zot->reloadTextureProc = &ReloadTexture;
        zot->batchTriangles = 8;
        tagZOTVIEW& view = zot->views[0];
        view.inUse = 1;
        view.width = kWidth;
        view.height = kHeight;
        START(zot);
        ACC_MAKEVIEW(zot, 0);
        tagZOTVIEW& second = zot->views[1];
        second = tagZOTVIEW{1, 0, 0, 0, kWidth / 2, kHeight / 2, 4, 4, kWidth / 2, kHeight / 2, 0, 0, 0};
        ACC_MAKEVIEW(zot, 1);
        for (int slot = 0; slot < 2; ++slot) {
            const std::string path = std::string(folder) + "/t" + std::to_string(slot) + ".bmp";
            const std::vector<uint8_t> bytes = Bitmap(slot ? 5 : 16, slot ? 3 : 8, uint8_t(slot * 91));
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            tagZOTTEXTURE& record = zot->textures[slot];
            record.inUse = 1;
            record.blackTransparent = slot;
            std::snprintf(record.fileName, sizeof(record.fileName), "%s", path.c_str());
            ACC_LOADTEXTURE(zot, &record);
        }
        // Slot 2 is in use without a texture.
        zot->textures[2].inUse = 1;
        // The snapshot comes after every view and texture exists, so an input that leaks or drops
        // any of them changes the count.
        h->live = D3DStandInLiveObjects().Total();
        return h;
    }();
    return *host;
}

double FuzzDouble(FuzzedDataProvider& in, double low, double high)
{
    // One time in eight a table value, one in eight raw 64-bit patterns, otherwise a value in
    // [low, high].
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return kHostileDoubles[in.ConsumeIntegralInRange<size_t>(0, sizeof(kHostileDoubles) / sizeof(double) - 1)];
    case 1: {
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    default: return in.ConsumeFloatingPointInRange<double>(low, high);
    }
}

int32_t FuzzColor(FuzzedDataProvider& in)
{
    // Mostly 0 to 255; one time in eight any int32, negatives included.
    return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegral<int32_t>()
                                                     : in.ConsumeIntegralInRange<int32_t>(0, 255);
}

CellRecord FuzzCell(FuzzedDataProvider& in, tagZOT* zot)
{
    CellRecord cell;
    std::memset(static_cast<void*>(&cell), 0, sizeof(cell));
    cell.header = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? 1 : 0;
    for (int k = 0; k < 3; ++k) {
        cell.corner[k] = CellCorner{FuzzDouble(in, -20, kWidth + 20), FuzzDouble(in, -20, kHeight + 20),
                                    FuzzDouble(in, -10, 200), FuzzDouble(in, -2, 50)};
        cell.red[k] = FuzzColor(in);
        cell.green[k] = FuzzColor(in);
        cell.blue[k] = FuzzColor(in);
        cell.transparency[k] = FuzzColor(in);
        cell.u[k] = FuzzDouble(in, -2, 3);
        cell.v[k] = FuzzDouble(in, -2, 3);
    }
    const int texture = in.ConsumeIntegralInRange<int>(0, 3);
    // Value 3 gives no texture record; slots 0 and 1 hold loaded bitmaps, and slot 2 is in use
    // with none.
    cell.textureRecord = texture < 3 ? &zot->textures[texture] : nullptr;
    // Half the time any 32 bits; otherwise built from 0x100 and 0x200 (two low fuzzed bits times
    // 0x100), 0x40, 0x10 and 0x80000000.
    cell.flags = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>()
                                  : (in.ConsumeIntegral<uint8_t>() & 0x3u) * 0x100u | (in.ConsumeBool() ? 0x40u : 0u) |
                                        (in.ConsumeBool() ? 0x10u : 0u) | (in.ConsumeBool() ? 0x80000000u : 0u);
    cell.translucent = in.ConsumeIntegralInRange<int>(-1, 2);
    return cell;
}

}  // namespace

// Writes at most 256 bytes, terminator included, since snprintf is bounded by that size.
extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    std::snprintf(profileName, 256, "%s", g_iniPath.c_str());
    return 1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Setup runs here, so the host and its live count exist before the first input.
    TheHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = TheHost();
    tagZOT* zot = host.zot.get();
    FuzzedDataProvider in(data, size);

    zot->fogSwitch = in.ConsumeBool() ? -1.0 : FuzzDouble(in, -1, 2);
    zot->fogStart = FuzzDouble(in, -10, 100);
    zot->fogEnd = FuzzDouble(in, -10, 200);
    zot->depthNear = FuzzDouble(in, -10, 50);
    zot->depthFar = FuzzDouble(in, -10, 300);
    // Only one of the two views' fog offsets changes per input; the other keeps its last value.
    zot->viewFog[in.ConsumeIntegralInRange<int>(0, 1)].viewFogOffset = FuzzDouble(in, -50, 50);
    // One input in sixteen releases view 1 and makes it again with fuzzed geometry, including
    // negative and zero sizes.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
        // View 1 made again with other geometry.
        ACC_RELEASEVIEW(zot, 1);
        tagZOTVIEW& view = zot->views[1];
        view.inUse = 1;
        view.x = in.ConsumeIntegralInRange<int32_t>(-100, 100);
        view.y = in.ConsumeIntegralInRange<int32_t>(-100, 100);
        view.width = in.ConsumeIntegralInRange<int32_t>(-5, 200);
        view.height = in.ConsumeIntegralInRange<int32_t>(-5, 200);
        view.offsetX = in.ConsumeIntegralInRange<int32_t>(-100, 100);
        view.offsetY = in.ConsumeIntegralInRange<int32_t>(-100, 100);
        view.drawWidth = in.ConsumeIntegralInRange<int32_t>(-5, 200);
        view.drawHeight = in.ConsumeIntegralInRange<int32_t>(-5, 200);
        ACC_MAKEVIEW(zot, 1);
    }
    const int viewArgument = in.ConsumeIntegralInRange<int>(-1, 10);
    const uint32_t flagArgument =
        in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() : (in.ConsumeBool() ? 0x20000000u : 0u);
    const bool restart = in.ConsumeIntegralInRange<int>(0, 31) == 0;

    std::vector<CellRecord> cells;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, kMaxCells);
    // Stops once the input is used up, so no cell is built only from the provider's default
    // values.
    for (size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) cells.push_back(FuzzCell(in, zot));
    // The record points into this local vector, so the pointer and count are cleared after the
    // frame before the vector is destroyed.
    zot->cells = cells.empty() ? nullptr : cells.data();
    zot->cellCount = static_cast<int32_t>(cells.size());
    // With no cells, half the time the count is made 0 to -3 instead of 0.
    if (cells.empty() && in.ConsumeBool()) zot->cellCount = -in.ConsumeIntegralInRange<int32_t>(0, 3);

    ACC_RASTER(zot, viewArgument, flagArgument);
    ACC_FLIP(zot, viewArgument);
    zot->cells = nullptr;
    zot->cellCount = 0;
    if (restart) {
        // One input in thirty-two, after the frame, calls RESTART with 0 and then with 1.
        RESTART(zot, 0);
        RESTART(zot, 1);
    }
    // Any object the frame or the restart left behind, or any that setup made and the input
    // released, changes the total.
    if (D3DStandInLiveObjects().Total() != host.live) {
        std::fprintf(stderr, "live objects changed: %s\n", D3DStandInDescribeLive().c_str());
        std::abort();
    }
    return 0;
}
