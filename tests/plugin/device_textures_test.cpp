// ACC_LOADTEXTURE and the rebuild after RESTART on the stand-in device:
// the texture's levels as the device holds them, the kept image, the host's
// reload callback, failures of each Direct3D call, and objects left alive.
#include "plugin_fixture.h"
#include "byte_writer.h"
#include "test_bitmap.h"

#include "plugin/device_textures.h"
#include "plugin/whole_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
constexpr Bgr kBlue{255, 0, 0};
constexpr Bgr kYellow{0, 255, 255};

// A level read back from the device: width x height A8R8G8B8 texels, rows from the top.
struct Level {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> texels;
    uint32_t At(UINT x, UINT y) const { return texels[static_cast<size_t>(y) * width + x]; }
};

Level ReadLevel(IDirect3DTexture9* texture, UINT index)
{
    Level level;
    D3DSURFACE_DESC desc;
    EXPECT_EQ(texture->GetLevelDesc(index, &desc), S_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked;
    if (texture->LockRect(index, &locked, nullptr, D3DLOCK_READONLY) != S_OK) {
        ADD_FAILURE() << "level " << index << " cannot be locked";
        return level;
    }
    level.width = desc.Width;
    level.height = desc.Height;
    level.texels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&level.texels[static_cast<size_t>(y) * desc.Width],
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, desc.Width * 4);
    texture->UnlockRect(index);
    return level;
}

uint32_t Argb(const Bgr& c, uint32_t alpha = 255)
{
    return (alpha << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

// Largest difference of one channel between two A8R8G8B8 texels.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return most;
}

// The 100 x 60 test image: four quadrants of 50 x 30, red, green (top),
// blue, yellow (bottom).
Bgr QuadrantColor(int x, int y)
{
    if (y < 30) return x < 50 ? kRed : kGreen;
    return x < 50 ? kBlue : kYellow;
}

// A Direct3D method made to fail on its first call only, or on every call.
struct FaultCase {
    std::string method;
    int times;
};

std::vector<FaultCase> FaultCases(const std::vector<std::string>& methods)
{
    std::vector<FaultCase> cases;
    for (const int times : {1, -1})
        for (const std::string& method : methods) cases.push_back(FaultCase{method, times});
    return cases;
}

class DeviceTextureTest : public PluginTest {
protected:
    // The record of `slot`, in use and naming a new file of `bytes`.
    tagZOTTEXTURE& SlotWithFile(int slot, const std::vector<uint8_t>& bytes, int blackTransparent = 0)
    {
        tagZOTTEXTURE& record = m_zot->textures[slot];
        record.inUse = 1;
        record.blackTransparent = blackTransparent;
        SetFileName(record, WriteTestFile("slot" + std::to_string(slot) + ".bmp", bytes));
        return record;
    }
    void LoseAndRestoreDevice()
    {
        RESTART(Zot(), 0);
        m_callbackLog.clear();
        RESTART(Zot(), 1);
    }
    // The Direct3D calls of the recorded log that report failure through their
    // HRESULT, each once, in the order of their first call.
    static std::vector<std::string> FailableMethods()
    {
        static const char* const kNotFailable[] = {"::AddRef",  "::Release",     "::QueryInterface", "::GetLevelCount",
                                                   "::GetType", "::GetPriority", "::GetLOD"};
        std::vector<std::string> methods;
        for (const D3DStandInCall& call : D3DStandInCalls()) {
            const std::string& method = call.method;
            const bool failable = std::none_of(std::begin(kNotFailable), std::end(kNotFailable), [&](const char* name) {
                return method.size() >= std::strlen(name) &&
                       method.compare(method.size() - std::strlen(name), std::string::npos, name) == 0;
            });
            if (failable && std::find(methods.begin(), methods.end(), method) == methods.end())
                methods.push_back(method);
        }
        return methods;
    }
    static std::vector<uint8_t> SmallBitmap() { return EncodeBitmap24(16, 8, QuadrantColorSmall); }
    static Bgr QuadrantColorSmall(int x, int y) { return QuadrantColor(x * 100 / 16, y * 60 / 8); }
};

TEST_F(DeviceTextureTest, BitmapIsOneUnfilteredLevelThenAFullStretchedChainAfterRestart)
{
    StartWithViewZero();
    tagZOTTEXTURE& record = SlotWithFile(0, EncodeBitmap24(100, 60, QuadrantColor));
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    ASSERT_NE(record.texture, nullptr);
    EXPECT_EQ(record.imageSize, 100 * 60 * 4 + 128);
    const void* keptImage = record.imageData;

    // The image as it is in the top-left corner, transparent black elsewhere.
    EXPECT_EQ(record.texture->GetLevelCount(), 1u);
    const Level loaded = ReadLevel(record.texture, 0);
    ASSERT_EQ(loaded.width, 128u);
    ASSERT_EQ(loaded.height, 64u);
    int wrong = 0;
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 128; ++x) {
            const uint32_t want = (x < 100 && y < 60) ? Argb(QuadrantColor(x, y)) : 0;
            if (loaded.At(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "texel " << x << "," << y << ": have " << std::hex << loaded.At(x, y) << ", want "
                              << want;
        }
    EXPECT_EQ(wrong, 0);

    LoseAndRestoreDevice();
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0"}));
    ASSERT_NE(record.texture, nullptr);
    EXPECT_EQ(record.imageData, keptImage);
    // A full chain from 128 x 64 down to 1 x 1, the top level the stretched image.
    ASSERT_EQ(record.texture->GetLevelCount(), 8u);
    const Level top = ReadLevel(record.texture, 0);
    ASSERT_EQ(top.width, 128u);
    ASSERT_EQ(top.height, 64u);
    // Quadrant centres, well away from the stretched edges (a dither of a few steps allowed).
    const struct {
        UINT x, y;
        Bgr colour;
    } centres[] = {{32, 16, kRed}, {96, 16, kGreen}, {32, 48, kBlue}, {96, 48, kYellow}, {124, 4, kGreen}};
    for (const auto& c : centres)
        EXPECT_LE(ChannelDistance(top.At(c.x, c.y), Argb(c.colour)), 4)
            << "texel " << c.x << "," << c.y << ": have " << std::hex << top.At(c.x, c.y);
    for (UINT index = 1; index < 8; ++index) {
        const Level level = ReadLevel(record.texture, index);
        EXPECT_EQ(level.width, std::max(128u >> index, 1u)) << "level " << index;
        EXPECT_EQ(level.height, std::max(64u >> index, 1u)) << "level " << index;
    }
    // The last level averages the four equal quadrants.
    const Level last = ReadLevel(record.texture, 7);
    const uint32_t mean =
        0xFF000000u | (((255 + 0 + 0 + 255) / 4) << 16) | (((0 + 255 + 0 + 255) / 4) << 8) | ((0 + 0 + 255 + 0) / 4);
    EXPECT_LE(ChannelDistance(last.At(0, 0), mean), 8) << std::hex << last.At(0, 0);
}

TEST_F(DeviceTextureTest, BlackTransparentReachesTheTexture)
{
    StartWithViewZero();
    const BgrRows image = {{{0, 0, 0}, {255, 255, 255}, {0, 0, 1}, {0, 0, 0}}};
    tagZOTTEXTURE& record = SlotWithFile(0, EncodeBitmap(image, 8), 1);
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    const Level level = ReadLevel(record.texture, 0);
    EXPECT_EQ(level.At(0, 0), 0x00000000u);
    EXPECT_EQ(level.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(level.At(2, 0), 0xFF010000u);  // almost black stays opaque
    EXPECT_EQ(level.At(3, 0), 0x00000000u);
}

TEST_F(DeviceTextureTest, ReadWholeFileEndsTheBytesWithANul)
{
    const WholeFile file = ReadWholeFile(WriteTestFile("three", {'a', 'b', 'c'}).c_str());
    ASSERT_NE(file.bytes, nullptr);
    EXPECT_EQ(file.size, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes.get())), "abc");

    const WholeFile empty = ReadWholeFile(WriteTestFile("empty", {}).c_str());
    ASSERT_NE(empty.bytes, nullptr);
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.bytes[0], 0);

    for (const std::string& path : {m_dir + "/missing.bmp", m_dir + "/no/such/folder.bmp", m_dir, std::string()}) {
        const WholeFile none = ReadWholeFile(path.c_str());
        EXPECT_EQ(none.bytes, nullptr) << path;
        EXPECT_EQ(none.size, 0u) << path;
    }
}

// A file that cannot be read, or a bitmap that is refused, leaves a loaded
// record as it was.
TEST_F(DeviceTextureTest, UnreadableOrRefusedFileLeavesTheRecordUnchanged)
{
    StartWithViewZero();
    tagZOTTEXTURE& record = SlotWithFile(0, SmallBitmap());
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    IDirect3DTexture9* texture = record.texture;
    void* image = record.imageData;

    std::vector<uint8_t> compressed = SmallBitmap();
    compressed[30] = 1;
    std::vector<uint8_t> truncated = SmallBitmap();
    truncated.resize(truncated.size() - 1);
    const std::vector<std::string> files = {m_dir + "/missing.bmp", WriteTestFile("compressed.bmp", compressed),
                                            WriteTestFile("truncated.bmp", truncated), WriteTestFile("empty.bmp", {})};
    for (const std::string& file : files) {
        SetFileName(record, file);
        EXPECT_EQ(ACC_LOADTEXTURE(Zot(), &record), 0) << file;
        EXPECT_EQ(record.texture, texture) << file;
        EXPECT_EQ(record.imageData, image) << file;
        EXPECT_EQ(record.imageSize, 16 * 8 * 4 + 128) << file;
    }
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1);
}

TEST_F(DeviceTextureTest, FileNameFillingTheWholeFieldIsNotReadPastIt)
{
    StartWithViewZero();
    tagZOTTEXTURE& record = m_zot->textures[0];
    std::memset(record.fileName, 'x', sizeof(record.fileName));
    record.texture = nullptr;
    EXPECT_EQ(ACC_LOADTEXTURE(Zot(), &record), 0);
    EXPECT_EQ(record.imageData, nullptr);
    EXPECT_EQ(ACC_LOADTEXTURE(Zot(), nullptr), 0);
}

TEST_F(DeviceTextureTest, LoadingARecordAgainReleasesWhatTheFirstLoadMade)
{
    StartWithViewZero();
    tagZOTTEXTURE& record = SlotWithFile(0, SmallBitmap());
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    const int blocks = StandInLiveGlobalBlockCount();
    SetFileName(record, WriteTestFile("wide.bmp", EncodeBitmap24(40, 4, [](int, int) { return kGreen; })));
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    EXPECT_NE(record.texture, nullptr);
    EXPECT_EQ(record.imageSize, 40 * 4 * 4 + 128);
    EXPECT_EQ(LoadLe32(record.imageData, 16), 40u);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1) << D3DStandInDescribeLive();
    EXPECT_EQ(StandInLiveGlobalBlockCount(), blocks);  // the first kept image is freed
}

// Without a device the texture library refuses the load, but the image is kept;
// the restored device then asks the host, which loads the slot again.
TEST_F(DeviceTextureTest, LoadWithoutDeviceKeepsTheImageAndRestartAsksTheHost)
{
    m_zot->views[0].inUse = 1;
    m_zot->views[0].width = kWidth;
    m_zot->views[0].height = kHeight;
    m_zot->batchTriangles = 4;
    START(Zot());
    tagZOTTEXTURE& record = SlotWithFile(3, SmallBitmap());
    EXPECT_EQ(ACC_LOADTEXTURE(Zot(), &record), 0);
    EXPECT_EQ(record.texture, nullptr);
    ASSERT_NE(record.imageData, nullptr);
    EXPECT_EQ(record.imageSize, 16 * 8 * 4 + 128);

    LoseAndRestoreDevice();
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0", "reload 3"}));
    ASSERT_NE(record.texture, nullptr);
    EXPECT_EQ(record.texture->GetLevelCount(), 1u);  // loaded again, not rebuilt
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1) << D3DStandInDescribeLive();
}

// Slots in use with a texture are rebuilt silently; slots without one, and
// slots whose kept image cannot be made into a texture again, go to the host
// once each; slots not in use are not touched.
TEST_F(DeviceTextureTest, RestartCallsTheHostOncePerSlotWithoutARebuiltTexture)
{
    StartWithViewZero();
    tagZOTTEXTURE& rebuilt = SlotWithFile(1, SmallBitmap());
    tagZOTTEXTURE& empty = m_zot->textures[2];
    empty.inUse = 1;
    tagZOTTEXTURE& broken = SlotWithFile(3, SmallBitmap());
    tagZOTTEXTURE& unused = SlotWithFile(4, SmallBitmap());
    for (tagZOTTEXTURE* record : {&rebuilt, &broken, &unused}) ASSERT_EQ(ACC_LOADTEXTURE(Zot(), record), 1);
    unused.inUse = 0;
    IDirect3DTexture9* unusedTexture = unused.texture;
    static_cast<uint8_t*>(broken.imageData)[0] = 'X';  // no longer a DDS image

    LoseAndRestoreDevice();
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0", "reload 2", "reload 3"}));
    ASSERT_NE(rebuilt.texture, nullptr);
    EXPECT_EQ(rebuilt.texture->GetLevelCount(), 5u);  // 16 x 8: a full chain
    EXPECT_EQ(empty.texture, nullptr);                // no file: the host's reload fails
    // The host loaded the broken slot again from its file: one level, a sound image.
    ASSERT_NE(broken.texture, nullptr);
    EXPECT_EQ(broken.texture->GetLevelCount(), 1u);
    EXPECT_EQ(LoadLe32(broken.imageData, 0), 0x20534444u);
    EXPECT_EQ(unused.texture, unusedTexture);
}

// A load that fails at any one Direct3D call (the first time or every time) leaves the record consistent
// (texture null, image kept) and nothing alive once the record is deleted.
TEST_F(DeviceTextureTest, LoadFailingAtEachDirect3DCallLeaksNothing)
{
    StartWithViewZero();
    tagZOTTEXTURE& record = SlotWithFile(0, SmallBitmap());
    const int base = D3DStandInLiveObjects().Total();
    const int blocks = StandInLiveGlobalBlockCount();

    RecordCalls();
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    D3DStandInRecordCalls(false);
    ACC_DELETETEXTURE(Zot(), &record);
    const std::vector<std::string> methods = FailableMethods();
    ASSERT_TRUE(std::find(methods.begin(), methods.end(), "IDirect3DDevice9::CreateTexture") != methods.end());

    for (const FaultCase& fault : FaultCases(methods)) {
        SCOPED_TRACE(fault.method + (fault.times < 0 ? " every call" : " first call"));
        D3DStandInInjectFault(fault.method.c_str(), E_FAIL, fault.times);
        const int loaded = ACC_LOADTEXTURE(Zot(), &record);
        D3DStandInClearFaults();
        EXPECT_EQ(loaded == 1, record.texture != nullptr);
        EXPECT_EQ(record.imageSize, 16 * 8 * 4 + 128);
        EXPECT_NE(record.imageData, nullptr);
        ACC_DELETETEXTURE(Zot(), &record);
        EXPECT_EQ(D3DStandInLiveObjects().Total(), base) << D3DStandInDescribeLive();
        EXPECT_EQ(StandInLiveGlobalBlockCount(), blocks);
        // The device is still good for the next load.
        ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
        ACC_DELETETEXTURE(Zot(), &record);
    }
}

// A rebuild that fails at any one Direct3D call (the first time or every time) hands the slot to the host
// with its texture null, and leaks nothing.
TEST_F(DeviceTextureTest, RebuildFailingAtEachDirect3DCallGoesToTheHost)
{
    StartWithViewZero();
    const int base = D3DStandInLiveObjects().Total();
    tagZOTTEXTURE& record = SlotWithFile(5, SmallBitmap());
    m_callbacksReenter = false;
    auto loseDevice = [&] {
        ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
        RESTART(Zot(), 0);
        START(Zot());
        ACC_MAKEVIEW(Zot(), 0);
        m_callbackLog.clear();
    };
    loseDevice();
    RecordCalls();
    RebuildDeviceTextures(Zot());
    D3DStandInRecordCalls(false);
    ASSERT_NE(record.texture, nullptr);
    ACC_DELETETEXTURE(Zot(), &record);
    const std::vector<std::string> methods = FailableMethods();
    ASSERT_TRUE(std::find(methods.begin(), methods.end(), "IDirect3DDevice9::CreateTexture") != methods.end());

    for (const FaultCase& fault : FaultCases(methods)) {
        SCOPED_TRACE(fault.method + (fault.times < 0 ? " every call" : " first call"));
        loseDevice();
        D3DStandInInjectFault(fault.method.c_str(), E_FAIL, fault.times);
        RebuildDeviceTextures(Zot());
        D3DStandInClearFaults();
        const std::vector<std::string> asked = {"reload 5"};
        EXPECT_EQ(m_callbackLog, record.texture ? std::vector<std::string>{} : asked);
        EXPECT_NE(record.imageData, nullptr);
        ACC_DELETETEXTURE(Zot(), &record);
        EXPECT_EQ(D3DStandInLiveObjects().Total(), base) << D3DStandInDescribeLive();
    }
}

// A thousand rounds of loading two textures, losing and restoring the device
// and deleting them: every round ends with the objects it started with.
TEST_F(DeviceTextureTest, ThousandLoadRestartDeleteCyclesLeaveTheStartingObjects)
{
    StartWithViewZero();
    tagZOTTEXTURE& paletted = SlotWithFile(1, EncodeBitmap({{{0, 0, 0}, {9, 9, 9}}, {{1, 2, 3}, {0, 0, 0}}}, 8), 1);
    tagZOTTEXTURE& direct = SlotWithFile(2, SmallBitmap());
    tagZOTTEXTURE& missing = m_zot->textures[3];
    missing.inUse = 1;
    SetFileName(missing, m_dir + "/missing.bmp");
    const D3DStandInLiveCounts start = D3DStandInLiveObjects();
    ASSERT_EQ(start.Total(), 4) << D3DStandInDescribeLive();
    const int startBlocks = StandInLiveGlobalBlockCount();  // the vertex batch

    int reloads = 0;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &paletted), 1);
        ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &direct), 1);
        ASSERT_EQ(D3DStandInLiveObjects().textures, 2);
        RESTART(Zot(), 0);
        // The lost device and its Direct3D object live on in the two textures until they are rebuilt.
        ASSERT_EQ(D3DStandInLiveObjects().Total(), 4) << "cycle " << cycle << ": " << D3DStandInDescribeLive();
        m_callbackLog.clear();
        RESTART(Zot(), 1);
        reloads += static_cast<int>(std::count(m_callbackLog.begin(), m_callbackLog.end(), "reload 3"));
        ASSERT_EQ(m_callbackLog.size(), 2u) << "cycle " << cycle;
        ASSERT_EQ(D3DStandInLiveObjects().Total(), start.Total() + 2)
            << "cycle " << cycle << ": " << D3DStandInDescribeLive();
        ACC_DELETETEXTURE(Zot(), &paletted);
        ACC_DELETETEXTURE(Zot(), &direct);
        const D3DStandInLiveCounts now = D3DStandInLiveObjects();
        ASSERT_EQ(now.Total(), start.Total()) << "cycle " << cycle << ": " << D3DStandInDescribeLive();
        ASSERT_EQ(now.devices, 1);
        ASSERT_EQ(now.textures, 0);
        ASSERT_EQ(StandInLiveGlobalBlockCount(), startBlocks) << "cycle " << cycle;
    }
    EXPECT_EQ(reloads, 1000);
    ACC_RELEASEVIEW(Zot(), 0);
    END(Zot());
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_EQ(StandInLiveGlobalBlockCount(), startBlocks - 1);  // END freed the vertex batch
    EXPECT_EQ(g_pluginState.errorCount, 0);
}

}  // namespace

namespace {

// Two cells covering view 0, white, textured with `record` from corner to corner.
std::vector<CellRecord> CellsCoveringTheView(tagZOTTEXTURE* record, double width, double height)
{
    const double xs[2][3] = {{0, width, 0}, {width, width, 0}};
    const double ys[2][3] = {{0, 0, height}, {0, height, height}};
    std::vector<CellRecord> cells(2);
    for (int c = 0; c < 2; ++c) {
        CellRecord& cell = cells[c];
        std::memset(static_cast<void*>(&cell), 0, sizeof(cell));
        cell.textureRecord = record;
        for (int k = 0; k < 3; ++k) {
            cell.corner[k] = CellCorner{xs[c][k], ys[c][k], 10.0, 1.0};
            cell.red[k] = cell.green[k] = cell.blue[k] = 255;
            cell.u[k] = xs[c][k] / width;
            cell.v[k] = ys[c][k] / height;
        }
    }
    return cells;
}

// A textured frame draws the loaded texture, and after a device loss the
// rebuilt one; deleting the record frees its texture although the frame left
// it bound to the device.
TEST_F(DeviceTextureTest, TexturedCellsDrawTheTextureBeforeAndAfterARestart)
{
    StartWithViewZero(4);
    m_zot->fogSwitch = -1.0;
    m_zot->depthNear = 0.0;
    m_zot->depthFar = 99.0;
    tagZOTTEXTURE& record = SlotWithFile(0, EncodeBitmap24(8, 8, [](int, int) { return kGreen; }));
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &record), 1);
    std::vector<CellRecord> cells = CellsCoveringTheView(&record, kWidth, kHeight);
    m_zot->cells = cells.data();
    m_zot->cellCount = 2;

    for (const char* when : {"loaded", "rebuilt"}) {
        SCOPED_TRACE(when);
        ASSERT_EQ(ACC_RASTER(Zot(), 0, 0), 1);
        const D3DStandInPlane frame = D3DStandInBackBufferPixels(g_pluginState.device);
        ASSERT_EQ(frame.width, kWidth);
        for (const auto& at : {std::make_pair(2, 2), std::make_pair(32, 24), std::make_pair(61, 45)})
            EXPECT_LE(ChannelDistance(frame.At(at.first, at.second), 0x0000FF00u), 2)
                << "pixel " << at.first << "," << at.second << ": have " << std::hex << frame.At(at.first, at.second);
        LoseAndRestoreDevice();
    }
    ASSERT_EQ(ACC_RASTER(Zot(), 0, 0), 1);
    ACC_DELETETEXTURE(Zot(), &record);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 0) << D3DStandInDescribeLive();
    m_zot->cells = nullptr;
    m_zot->cellCount = 0;
}

}  // namespace
