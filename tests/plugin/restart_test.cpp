// RESTART around a device loss, the rebuild of texture slots, ACC_DELETETEXTURE,
// and a thousand restart cycles that leave nothing behind.
#include "plugin_fixture.h"

#include "test_bitmap.h"

#include "com/com_holder.h"
#include "plugin/device_textures.h"

using RestartTest = PluginTest;

// Phase 0 calls the release callback for all ten views from 9 down to 0 and drops the device and
// the Direct3D object. acceleratorReady, cleared beforehand, stays 0.
TEST_F(RestartTest, PhaseZeroReleasesAllTenViewsFromNineDown)
{
    StartWithViewZero(4);
    m_zot->acceleratorReady = 0;
    EXPECT_EQ(RESTART(Zot(), 0), 1);
    const std::vector<std::string> want = {"release 9", "release 8", "release 7", "release 6", "release 5",
                                           "release 4", "release 3", "release 2", "release 1", "release 0"};
    EXPECT_EQ(m_callbackLog, want);
    EXPECT_EQ(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.d3d, nullptr);
    EXPECT_EQ(m_zot->acceleratorReady, 0);
}

// The ten release callbacks come even when no view is in use.
TEST_F(RestartTest, PhaseZeroCallsBackEvenWithNoViewInUse)
{
    START(Zot());
    RESTART(Zot(), 0);
    EXPECT_EQ(m_callbackLog.size(), 10u);
}

// With re-entry off the host releases nothing, yet phase 0 still leaves no Direct3D object alive,
// the batch not ready and the device marked not made.
TEST_F(RestartTest, PhaseZeroReleasesEverythingWhateverTheCallbacksDid)
{
    StartWithViewZero(4);
    m_callbacksReenter = false;  // a host that releases nothing
    RESTART(Zot(), 0);
    EXPECT_EQ(m_callbackLog.size(), 10u);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_FALSE(BatchReady(g_pluginState.drawBuffers));
    EXPECT_EQ(g_pluginState.drawBuffers.vertices, nullptr);
    EXPECT_EQ(g_pluginState.deviceMade, 0);
}

// inUse 5 counts as in use, so phase 1 remakes views 0, 1 and 7 in ascending order and sets
// acceleratorReady. The INI is rewritten between the phases and is read again in phase 1. View 1's
// record width of 10 comes from its drawWidth, because its width was never set.
TEST_F(RestartTest, RebuildRemakesExactlyTheViewsInUse)
{
    m_zot->views[1].inUse = 1;
    m_zot->views[1].drawWidth = 10;
    m_zot->views[1].drawHeight = 10;
    m_zot->views[7].inUse = 5;
    StartWithViewZero(4);
    RESTART(Zot(), 0);
    m_callbackLog.clear();
    m_zot->acceleratorReady = 0;
    WriteIni("[DEBUG]\nWIREFRAME=1\n");

    EXPECT_EQ(RESTART(Zot(), 1), 1);
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0", "make 1", "make 7"}));
    EXPECT_EQ(m_zot->acceleratorReady, 1);
    EXPECT_NE(g_pluginState.d3d, nullptr);
    EXPECT_NE(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.deviceMade, 1);
    EXPECT_TRUE(BatchReady(g_pluginState.drawBuffers));
    EXPECT_EQ(g_pluginState.wireframe, 1);  // the INI is read again
    EXPECT_EQ(g_pluginState.viewRecords[1].width, 10);
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.direct3d, 1);
    EXPECT_EQ(live.devices, 1);
}

// A phase of -7 rebuilds like phase 1.
TEST_F(RestartTest, AnyNonZeroPhaseRebuilds)
{
    StartWithViewZero(4);
    RESTART(Zot(), 0);
    m_callbackLog.clear();
    RESTART(Zot(), -7);
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0"}));
    EXPECT_NE(g_pluginState.device, nullptr);
}

// Slots in use with no texture get a reload callback after all the view callbacks, in slot order.
// Slot 11 is not in use and gets none.
TEST_F(RestartTest, TextureSlotsWithoutTextureGoBackToTheHostAfterTheViews)
{
    m_zot->textures[2].inUse = 1;
    m_zot->textures[10].inUse = 1;
    m_zot->textures[11].inUse = 0;  // not in use: never touched
    m_zot->textures[499].inUse = 1;
    StartWithViewZero(4);
    RESTART(Zot(), 0);
    m_callbackLog.clear();
    RESTART(Zot(), 1);
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0", "reload 2", "reload 10", "reload 499"}));
}

// The 8 x 4 bitmap loads with one level. Phase 1 rebuilds it from the kept image on the new device
// with a full chain, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, which is 4 levels. It needs no reload
// callback, and the old texture is gone with the lost device.
TEST_F(RestartTest, LoadedTextureIsRebuiltWithoutCallbackAndTheLostOneReleased)
{
    StartWithViewZero(4);
    tagZOTTEXTURE& slot = m_zot->textures[6];
    slot.inUse = 1;
    SetFileName(slot, WriteTestFile("bricks.bmp", EncodeBitmap24(8, 4, [](int x, int) {
                                        return Bgr{static_cast<uint8_t>(x * 30), 0, 0};
                                    })));
    ASSERT_EQ(ACC_LOADTEXTURE(Zot(), &slot), 1);
    IDirect3DTexture9* lost = slot.texture;
    ASSERT_EQ(lost->GetLevelCount(), 1u);
    RESTART(Zot(), 0);
    m_callbackLog.clear();
    RESTART(Zot(), 1);
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0"}));
    // Rebuilt from the kept image on the new device, with a full chain (8 x 4 down to 1 x 1).
    ASSERT_NE(slot.texture, nullptr);
    EXPECT_NE(slot.texture, lost);
    EXPECT_EQ(slot.texture->GetLevelCount(), 4u);
    ComHolder<IDirect3DDevice9> owner;
    ASSERT_EQ(slot.texture->GetDevice(owner.Receive()), S_OK);
    EXPECT_EQ(owner.Get(), g_pluginState.device);
    owner.Reset();
    // The lost device is gone with its texture: one device and the rebuilt texture.
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.devices, 1) << D3DStandInDescribeLive();
    EXPECT_EQ(live.textures, 1) << D3DStandInDescribeLive();
    ACC_DELETETEXTURE(Zot(), &slot);
}

TEST_F(RestartTest, DeleteTextureWithNullRecordDoesNothing)
{
    EXPECT_EQ(ACC_DELETETEXTURE(Zot(), nullptr), 1);
}

// The texture is created straight on the device and the kept image allocated by hand. The delete
// releases both and zeroes the fields but leaves inUse set, so phase 1 asks the host to reload
// slot 4.
TEST_F(RestartTest, DeleteTextureReleasesTextureAndKeptImage)
{
    StartWithViewZero(4);
    tagZOTTEXTURE& slot = m_zot->textures[4];
    slot.inUse = 1;
    ASSERT_EQ(g_pluginState.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &slot.texture, nullptr),
              S_OK);
    slot.imageData = AllocateKeptImage(160);
    slot.imageSize = 160;
    ASSERT_NE(slot.imageData, nullptr);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 1);

    EXPECT_EQ(ACC_DELETETEXTURE(Zot(), &slot), 1);
    EXPECT_EQ(slot.texture, nullptr);
    EXPECT_EQ(slot.imageData, nullptr);
    EXPECT_EQ(slot.imageSize, 0);
    EXPECT_EQ(D3DStandInLiveObjects().textures, 0);

    // A slot still in use after the delete is one for the host to reload.
    RESTART(Zot(), 0);
    m_callbackLog.clear();
    RESTART(Zot(), 1);
    EXPECT_EQ(m_callbackLog, (std::vector<std::string>{"make 0", "reload 4"}));
}

// Without START or any texture, the delete still frees the kept image.
TEST_F(RestartTest, DeleteTextureWithoutTextureStillClearsTheImage)
{
    tagZOTTEXTURE& slot = m_zot->textures[0];
    slot.imageData = AllocateKeptImage(16);
    slot.imageSize = 16;
    EXPECT_EQ(ACC_DELETETEXTURE(Zot(), &slot), 1);
    EXPECT_EQ(slot.imageData, nullptr);
    EXPECT_EQ(slot.texture, nullptr);
}

// errorCount survives phase 0 and phase 1, so only the first Present failure shows a box.
TEST_F(RestartTest, ErrorCountSurvivesRestart)
{
    StartWithViewZero(4);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_DEVICELOST, 1);
    ACC_FLIP(Zot(), 0);
    RESTART(Zot(), 0);
    RESTART(Zot(), 1);
    D3DStandInInjectFault("IDirect3DDevice9::Present", D3DERR_INVALIDCALL, 1);
    ACC_FLIP(Zot(), 0);
    EXPECT_EQ(StandInMessageBoxes().size(), 1u);
    EXPECT_EQ(g_pluginState.errorCount, 2);
}

// A thousand device losses, each with views 0 and 1 in use and a frame
// presented in between: nothing is left alive after END. Slow (a few
// seconds): every cycle reads and writes the INI file on disk.
TEST_F(RestartTest, ThousandRestartCyclesLeakNothing)
{
    m_zot->views[1].inUse = 1;
    m_zot->views[1].drawWidth = 16;
    m_zot->views[1].drawHeight = 16;
    m_zot->views[1].width = 16;
    m_zot->views[1].height = 16;
    StartWithViewZero(64);
    ACC_MAKEVIEW(Zot(), 1);
    int releases = 0;
    int makes = 0;
    // Each cycle makes ten release callbacks and two make callbacks, for views 0 and 1: 1000
    // cycles give 10000 and 2000.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        m_callbackLog.clear();
        RESTART(Zot(), 0);
        releases += static_cast<int>(m_callbackLog.size());
        ASSERT_EQ(D3DStandInLiveObjects().Total(), 0)
            << "after RESTART 0 of cycle " << cycle << ": " << D3DStandInDescribeLive();
        m_callbackLog.clear();
        RESTART(Zot(), 1);
        makes += static_cast<int>(m_callbackLog.size());
        // The live count must be the same four objects after every rebuild, so nothing builds up
        // from cycle to cycle.
        ASSERT_EQ(D3DStandInLiveObjects().Total(), 4)
            << "after RESTART 1 of cycle " << cycle << ": " << D3DStandInDescribeLive();
        ASSERT_EQ(ACC_FLIP(Zot(), 1), 1);
    }
    EXPECT_EQ(releases, 10000);
    EXPECT_EQ(makes, 2000);
    // The views are released before END so that END finds nothing held by the host.
    ACC_RELEASEVIEW(Zot(), 1);
    ACC_RELEASEVIEW(Zot(), 0);
    END(Zot());
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_EQ(g_pluginState.errorCount, 0);
}
