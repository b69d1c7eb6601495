// Fault-injection sweep over zothost's demo scene played through the plug-in's
// entry points (linked in, as the plug-in tests link them): START, both views,
// the generated textures, the eight frames with their refresh and device loss,
// and the end. The session runs once with the call logs on to list the
// Direct3D and Win32 call sites it reaches, then once per (call site, occurrence,
// failure code) with exactly that call failing, drawn small and without
// pixels to keep the sweep fast. Every run must end with nothing alive, at
// most one Direct3D error box, texture records that agree with their kept
// images, and the last frame drawn when a device exists; the next clean
// session draws the reference frame again.
#include "fault_sweep.h"
#include "swept_session.h"
#include "device/debug_mute.h"
#include "temp_folder.h"
#include "host/demo_scene.h"
#include "host/scene_player.h"
#include "host/zot_host.h"
#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr int kWidth = 80;  // the demo's 320 x 240 scaled down
constexpr int kHeight = 60;

const PluginEntries& LinkedEntries()
{
    static PluginEntries entries = [] {
        PluginEntries e;
        e.check = &CHECK;
        e.start = &START;
        e.end = &END;
        e.restart = &RESTART;
        e.makeView = &ACC_MAKEVIEW;
        e.releaseView = &ACC_RELEASEVIEW;
        e.raster = &ACC_RASTER;
        e.flip = &ACC_FLIP;
        e.refresh = &ACC_REFRESH;
        e.loadTexture = &ACC_LOADTEXTURE;
        e.deleteTexture = &ACC_DELETETEXTURE;
        e.camera = &ACC_CAMERA;
        e.fullScreen = &ACC_FULLSCREEN;
        e.getScreen = &ACC_GETSCREEN;
        e.putScreen = &ACC_PUTSCREEN;
        return e;
    }();
    return entries;
}

struct Session : SweptSession {
    bool started = false;
};

class DemoFaultSweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        std::string error;
        ASSERT_TRUE(LoadHostScene("", &m_scene, &error)) << error;
        ASSERT_TRUE(SetProfilePath(m_folder.File("zot.ini")));
        WriteSceneIni(m_scene, m_folder.File("zot.ini"));
        m_window = StandInCreateWindow(kWidth, kHeight);
        // The generated images are written once; the scene then names them.
        std::unique_ptr<HostRecord> host = MakeHostRecord(m_window, kWidth, kHeight, &LinkedEntries());
        ScenePlayer resolver(m_scene, host.get(), ScenePlayerOptions{});
        ASSERT_TRUE(resolver.ResolveGeneratedTextures(m_folder.Path(), &error)) << error;
        m_scene = resolver.LiveScene();
    }
    void TearDown() override
    {
        StandInDestroyWindow(m_window);
        D3DStandInReset();
        StandInClearMessageBoxes();
        ResetPluginStateForTesting();
    }

    // One whole session, and one frame more whose back buffer is kept.
    Session RunSession()
    {
        Session s;
        ResetPluginStateForTesting();
        StandInClearMessageBoxes();
        std::unique_ptr<HostRecord> host = MakeHostRecord(m_window, kWidth, kHeight, &LinkedEntries());
        ScenePlayerOptions options;
        options.width = kWidth;
        options.height = kHeight;
        ScenePlayer player(m_scene, host.get(), options);
        std::string error;
        s.started = player.Start(&error);
        const int frames = m_scene.frameCount > 0 ? m_scene.frameCount : 4;
        for (int frame = 0; frame < frames; ++frame) player.PlayFrame(frame, &error);
        for (size_t slot = 0; slot < m_scene.textures.size(); ++slot) {
            const tagZOTTEXTURE& record = host->zot.textures[slot];
            if (record.texture != nullptr && record.imageData == nullptr) s.recordsConsistent = false;
        }
        // One more frame after everything: drawn whenever the device lives.
        s.deviceAlive = g_pluginState.device != nullptr;
        const int drawnBefore = player.Drawn();
        player.PlayFrame(frames, &error);
        s.lastFrameDrawn = player.Drawn() > drawnBefore;
        s.frame = D3DStandInBackBufferPixels(g_pluginState.device);
        player.Finish();
        for (size_t slot = 0; slot < m_scene.textures.size(); ++slot) {
            if (host->zot.textures[slot].texture != nullptr) s.recordsConsistent = false;
        }
        s.CountErrorBoxes();
        return s;
    }

    TempFolder m_folder{"demo_sweep_"};  // the run's INI and generated images
    Scene m_scene;
    HWND m_window = nullptr;
};

TEST_F(DemoFaultSweep, EveryCallSiteOfTheDemoFailsCleanly)
{
    const int blocks = StandInLiveGlobalBlockCount();
    Session session;
    ResetDebugMuteForTesting();
    const RecordedCalls reference = RecordCalls([&] { session = RunSession(); });
    const Session clean = session;
    ASSERT_TRUE(clean.started);
    ASSERT_TRUE(clean.lastFrameDrawn);
    ASSERT_EQ(clean.errorBoxes, 0);
    ASSERT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();

    SweepWorkload workload;
    // The debug switch is looked up once per process; forgetting it lets
    // every session reach those Win32 calls.
    workload.prepare = [] { ResetDebugMuteForTesting(); };
    workload.run = [&] {
        D3DStandInSetRendering(false);
        session = RunSession();
        D3DStandInSetRendering(true);
    };
    workload.checkFaulted = [&](const std::string&) { ExpectCleanAfterFault(session, blocks); };
    // Once per call site: the next clean session draws as before.
    workload.afterSite = [&](const std::string& site) {
        const Session again = RunSession();
        EXPECT_EQ(again.errorBoxes, 0) << site;
        EXPECT_TRUE(again.frame.values == clean.frame.values) << "the session after faults of " << site;
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    };
    SweepReport report;
    SweepCallSites(reference, workload, &report);
    report.Print("demo fault sweep");
}

}  // namespace
