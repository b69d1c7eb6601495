// Fault-injection sweep over a whole session through the entry points, as the
// host drives it: START, view 0, two textures, a frame of textured, coloured
// and translucent cells, a device loss (RESTART 0 then 1), a second frame,
// the textures deleted, the view released and END. The session runs once with
// the call logs on to list the Direct3D and Win32 call sites it reaches, then once per
// (call site, occurrence, failure code) with exactly that call failing. Each
// run must end without a crash, with no Direct3D object or global block left,
// at most one Direct3D error box, texture records that agree with what the
// loads returned, and a frame drawn after the fault whenever the device lives;
// a clean session afterwards draws the reference frame again.
#include "fault_sweep.h"
#include "swept_session.h"
#include "plugin_fixture.h"
#include "test_bitmap.h"

#include "device/debug_mute.h"

#include <cstdio>
#include <cstring>

namespace {

// What one session left behind.
struct Session : SweptSession {
    std::vector<int> loads;  // ACC_LOADTEXTURE results
};

class PluginFaultSweep : public PluginTest {
protected:
    // Two cells covering view 0 textured with `textured`, a coloured cell and
    // a translucent cell textured with `translucent`.
    static std::vector<CellRecord> Cells(tagZOTTEXTURE* textured, tagZOTTEXTURE* translucent)
    {
        const double xs[4][3] = {{0, kWidth, 0}, {kWidth, kWidth, 0}, {4, 30, 4}, {10, 60, 40}};
        const double ys[4][3] = {{0, 0, kHeight}, {0, kHeight, kHeight}, {4, 4, 30}, {10, 12, 44}};
        std::vector<CellRecord> cells(4);
        for (int c = 0; c < 4; ++c) {
            CellRecord& cell = cells[c];
            std::memset(static_cast<void*>(&cell), 0, sizeof(cell));
            cell.textureRecord = c < 2 ? textured : c == 3 ? translucent : nullptr;
            cell.translucent = c == 3;
            for (int k = 0; k < 3; ++k) {
                cell.corner[k] = CellCorner{xs[c][k], ys[c][k], c == 2 ? 5.0 : 10.0, 1.0};
                cell.red[k] = 255;
                cell.green[k] = c == 2 ? 40 * k : 255;
                cell.blue[k] = 255;
                cell.transparency[k] = c == 3 ? 100 : 0;
                cell.u[k] = xs[c][k] / kWidth;
                cell.v[k] = ys[c][k] / kHeight;
            }
        }
        return cells;
    }

    // A record in use is either without a texture or holds one and its kept image.
    bool RecordsConsistent()
    {
        for (int slot = 0; slot < 2; ++slot) {
            const tagZOTTEXTURE& record = m_zot->textures[slot];
            if (record.texture != nullptr && record.imageData == nullptr) return false;
        }
        return true;
    }

    Session RunSession()
    {
        Session s;
        StandInClearMessageBoxes();
        StartWithViewZero(4);
        m_zot->fogSwitch = -1.0;
        m_zot->depthNear = 0.0;
        m_zot->depthFar = 99.0;
        tagZOTTEXTURE& textured = m_zot->textures[0];
        textured.inUse = 1;
        SetFileName(textured, m_texturedPath);
        tagZOTTEXTURE& keyed = m_zot->textures[1];
        keyed.inUse = 1;
        keyed.blackTransparent = 1;
        SetFileName(keyed, m_keyedPath);
        s.loads.push_back(ACC_LOADTEXTURE(Zot(), &textured));
        s.loads.push_back(ACC_LOADTEXTURE(Zot(), &keyed));
        for (size_t i = 0; i < s.loads.size(); ++i) {
            if ((s.loads[i] == 1) != (m_zot->textures[i].texture != nullptr)) s.recordsConsistent = false;
        }

        std::vector<CellRecord> cells = Cells(&textured, &keyed);
        m_zot->cells = cells.data();
        m_zot->cellCount = static_cast<int32_t>(cells.size());
        ACC_RASTER(Zot(), 0, 0);
        ACC_FLIP(Zot(), 0);
        RESTART(Zot(), 0);
        RESTART(Zot(), 1);
        s.recordsConsistent = s.recordsConsistent && RecordsConsistent();
        s.deviceAlive = g_pluginState.device != nullptr;
        s.lastFrameDrawn = ACC_RASTER(Zot(), 0, 0) == 1;
        s.frame = D3DStandInBackBufferPixels(g_pluginState.device);
        ACC_FLIP(Zot(), 0);
        m_zot->cells = nullptr;
        m_zot->cellCount = 0;

        ACC_DELETETEXTURE(Zot(), &textured);
        ACC_DELETETEXTURE(Zot(), &keyed);
        s.recordsConsistent = s.recordsConsistent && textured.texture == nullptr && keyed.texture == nullptr;
        ACC_RELEASEVIEW(Zot(), 0);
        END(Zot());
        s.CountErrorBoxes();
        return s;
    }

    // Back to a fresh plug-in state and a fresh host record between sessions.
    void Restart()
    {
        TearDown();
        SetUp();
        WriteFiles();
    }

    void WriteFiles()
    {
        m_texturedPath = WriteTestFile("textured.bmp", EncodeBitmap24(16, 8, [](int x, int y) {
                                           return Bgr{uint8_t(x * 16), uint8_t(y * 32), 200};
                                       }));
        m_keyedPath = WriteTestFile("keyed.bmp", EncodeBitmap({{{0, 0, 0}, {0, 255, 0}}, {{255, 0, 0}, {0, 0, 0}}}, 8));
    }

    std::string m_texturedPath;
    std::string m_keyedPath;
};

TEST_F(PluginFaultSweep, EveryCallSiteOfASessionFailsCleanly)
{
    WriteFiles();
    const int blocks = StandInLiveGlobalBlockCount();
    Session session;
    ResetDebugMuteForTesting();
    const RecordedCalls reference = ::RecordCalls([&] { session = RunSession(); });
    const Session clean = session;
    ASSERT_EQ(clean.loads, (std::vector<int>{1, 1}));
    ASSERT_TRUE(clean.lastFrameDrawn);
    ASSERT_EQ(clean.errorBoxes, 0);
    ASSERT_GT(clean.frame.width, 0);

    SweepWorkload workload;
    workload.prepare = [&] {
        Restart();
        // The debug switch is looked up once per process; forgetting it lets
        // every session reach those Win32 calls.
        ResetDebugMuteForTesting();
    };
    workload.run = [&] { session = RunSession(); };
    workload.checkFaulted = [&](const std::string&) {
        ExpectCleanAfterFault(session, blocks);

        Restart();
        const Session again = RunSession();
        EXPECT_EQ(again.loads, clean.loads);
        EXPECT_EQ(again.errorBoxes, 0);
        EXPECT_TRUE(again.frame.values == clean.frame.values) << "the next session draws as before";
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    };
    SweepReport report;
    SweepCallSites(reference, workload, &report);

    report.Print("plug-in fault sweep");
    for (const char* expected : {"IDirect3D9::CreateDevice", "IDirect3DDevice9::Present",
                                 "IDirect3DDevice9::CreateTexture", "IDirect3DVertexBuffer9::Lock", "win32 CreateFileA",
                                 "win32 ReadFile", "win32 GlobalAlloc", "win32 GetProcAddress"}) {
        EXPECT_TRUE(report.Injectable(expected)) << expected;
    }
}

}  // namespace
