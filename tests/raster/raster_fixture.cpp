#include "raster_fixture.h"

#include "plugin/zot_import.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// A function-local static, so the path exists before any test runs and keeps its value between
// SetUp and the plug-in's calls into ZOT_GetProFileName.
std::string& ProfilePath()
{
    static std::string path;
    return path;
}

}  // namespace

extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    // The caller's buffer must hold 256 bytes; longer paths are cut to 255 characters plus the
    // terminator, and the result is always 1.
    std::snprintf(profileName, 256, "%s", ProfilePath().c_str());
    return 1;
}

CellRecord MakeCell(double x0, double y0, double x1, double y1, double x2, double y2, double z, double w, uint32_t rgb,
                    int transparency)
{
    CellRecord cell;
    // Zeroing first leaves every field not set below at 0, as the header promises: flags,
    // translucent, texture record and u/v.
    std::memset(&cell, 0, sizeof(cell));
    const double xs[3] = {x0, x1, x2};
    const double ys[3] = {y0, y1, y2};
    for (int k = 0; k < 3; ++k) {
        cell.corner[k] = CellCorner{xs[k], ys[k], z, w};
        // Splits 0xRRGGBB into channels, so 0x808080 gives 128 for each of red, green and blue;
        // bits above 24 are dropped by the masks.
        cell.red[k] = static_cast<int32_t>((rgb >> 16) & 0xFF);
        cell.green[k] = static_cast<int32_t>((rgb >> 8) & 0xFF);
        cell.blue[k] = static_cast<int32_t>(rgb & 0xFF);
        cell.transparency[k] = transparency;
    }
    return cell;
}

CellRecord MakeFullCell(int half, double z, double w, uint32_t rgb, int transparency)
{
    const double size = RasterTest::kSize;
    // Half 0 is (0,0),(size,0),(0,size) and any other value is (size,0),(size,size),(0,size); the
    // two share the diagonal and together cover the square.
    return half == 0 ? MakeCell(0, 0, size, 0, 0, size, z, w, rgb, transparency)
                     : MakeCell(size, 0, size, size, 0, size, z, w, rgb, transparency);
}

void RasterTest::SetUp()
{
    ResetPluginStateForTesting();
    D3DStandInReset();
    StandInClearMessageBoxes();

    m_folder = std::make_unique<TempFolder>("raster_test_");
    ASSERT_FALSE(m_folder->Path().empty());
    m_iniPath = m_folder->File("zot.ini");
    // Points ZOT_GetProFileName at the new folder's INI; the file itself is written only later, by
    // Start.
    ProfilePath() = m_iniPath;

    m_window = StandInCreateWindow(kSize, kSize);
    m_hostWindow = StandInCreateWindow(kSize, kSize);
    m_zot = std::make_unique<tagZOT>();
    // Zeroed as plain memory, so every view other than 0 starts with inUse 0.
    std::memset(static_cast<void*>(m_zot.get()), 0, sizeof(tagZOT));
    m_zot->hWnd = m_window;
    m_zot->views[0].inUse = 1;
    m_zot->views[0].width = kSize;
    m_zot->views[0].height = kSize;
    m_zot->fogSwitch = -1.0;
    m_zot->depthNear = 0.0;
    // The scale is 1/(depthFar - depthNear + 1): with 0 and 99, z 50 maps to 0.5.
    m_zot->depthFar = 99.0;  // zScale 1/100
}

void RasterTest::TearDown()
{
    // Device textures go before ACC_RELEASEVIEW and END so they are not counted by the live-object
    // check below; clearing the vector frees the records.
    for (auto& texture : m_textures) {
        if (texture->texture) texture->texture->Release();
        texture->texture = nullptr;
    }
    m_textures.clear();
    ACC_RELEASEVIEW(Zot(), 0);
    END(Zot());
    ResetPluginStateForTesting();
    StandInDestroyWindow(m_window);
    StandInDestroyWindow(m_hostWindow);
    m_folder.reset();
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    D3DStandInReset();
    StandInClearMessageBoxes();
}

void RasterTest::Start(int batchTriangles, const std::string& ini)
{
    // The temporary stream flushes and closes at the end of this statement, so the INI is complete
    // before START reads it.
    std::ofstream(m_iniPath) << ini;
    m_zot->batchTriangles = batchTriangles;
    // ASSERT_* inside a helper returns only from Start; the calling test goes on unless it checks
    // for a fatal failure.
    ASSERT_EQ(START(Zot()), 1);
    ASSERT_EQ(ACC_MAKEVIEW(Zot(), 0), 1);
    ASSERT_NE(State().device, nullptr);
    ASSERT_TRUE(BatchReady(State().drawBuffers));
    m_zot->hWnd = m_hostWindow;
}

tagZOTTEXTURE* RasterTest::MakeTexture(uint32_t argb, int blackTransparent)
{
    auto record = std::make_unique<tagZOTTEXTURE>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof(tagZOTTEXTURE));
    record->inUse = 1;
    record->blackTransparent = blackTransparent;
    IDirect3DTexture9* texture = nullptr;
    // A failed create leaves texture null; the record is still kept, and TearDown skips a null
    // texture.
    EXPECT_EQ(State().device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    if (texture) {
        D3DLOCKED_RECT locked = {};
        if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 2; ++y) {
                uint8_t* row = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch;
                // Writes argb least significant byte first, so each texel's memory is blue, green,
                // red, alpha, the A8R8G8B8 layout.
                for (int x = 0; x < 2; ++x)
                    for (int byte = 0; byte < 4; ++byte) row[4 * x + byte] = static_cast<uint8_t>(argb >> (8 * byte));
            }
            texture->UnlockRect(0);
        }
    }
    record->texture = texture;
    // The vector holds unique_ptrs, so the returned pointer stays valid until TearDown even when
    // more textures are added.
    m_textures.push_back(std::move(record));
    return m_textures.back().get();
}

int RasterTest::Raster(uint32_t flags)
{
    // An empty list is passed as a null pointer with count 0, not whatever data() gives for an
    // empty vector.
    m_zot->cells = m_cells.empty() ? nullptr : m_cells.data();
    m_zot->cellCount = static_cast<int32_t>(m_cells.size());
    // Recording is cleared and switched on only around ACC_RASTER, so the log holds exactly this
    // frame's device calls.
    D3DStandInRecordCalls(true);
    D3DStandInClearCalls();
    const int result = ACC_RASTER(Zot(), 0, flags);
    D3DStandInRecordCalls(false);
    return result;
}

std::vector<D3DStandInCall> RasterTest::Calls()
{
    return D3DStandInCalls();
}

std::vector<std::string> RasterTest::Texts(const char* prefix)
{
    return D3DStandInCallTexts(prefix);
}

std::vector<uint64_t> RasterTest::DrawnTriangleCounts()
{
    std::vector<uint64_t> counts;
    // Argument 5 of DrawIndexedPrimitive is the primitive count, the number of triangles in a
    // triangle list.
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") counts.push_back(call.args.at(5));
    return counts;
}

int64_t RasterTest::StateBeforeDraw(D3DRENDERSTATETYPE state, int draw)
{
    // Keeps the latest value set for `state`; reaching draw `draw` returns it (-1 if never set),
    // and running out of draws returns -2.
    int64_t value = -1;
    int draws = 0;
    for (const D3DStandInCall& call : D3DStandInCalls()) {
        if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") {
            if (draws == draw) return value;
            ++draws;
        } else if (call.method == "IDirect3DDevice9::SetRenderState" &&
                   call.args.at(0) == static_cast<uint64_t>(state)) {
            value = static_cast<int64_t>(call.args.at(1));
        }
    }
    return -2;  // no such draw
}
