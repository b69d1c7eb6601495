// CHECK, START's configuration, END and the entry points that do nothing.
#include "plugin_fixture.h"

#include "plugin/configuration.h"

#include <cstring>

namespace {

// The 20 plain characters, the 12 escaped bytes and the closing parenthesis make 33 bytes. With
// the terminator that is 34, exactly the size of the description buffer below, so the comparison
// covers every byte CHECK writes, terminator included.
const char kDescriptionBytes[] = "0400DirectX9 3D HAL("
                                 "\x83\x6E\x81\x5B\x83\x68\x83\x45\x83\x46\x83\x41"
                                 ")";

}  // namespace

using LifecycleTest = PluginTest;

TEST_F(LifecycleTest, CheckReportsItsStringsAndValuesWithoutStart)
{
    // Each buffer is one byte longer than the string expected in it: 9 + 1, 33 + 1 and 12 + 1.
    char maker[10];
    char description[34];
    char fileName[13];
    // Filling with 'X' makes any byte CHECK leaves unwritten, including a missing terminator, show
    // up in the memcmp checks below.
    std::memset(maker, 'X', sizeof(maker));
    std::memset(description, 'X', sizeof(description));
    std::memset(fileName, 'X', sizeof(fileName));
    // Starting at 7 shows that CHECK really writes 1 and 0 rather than leaving the values alone.
    DWORD first = 7;
    DWORD second = 7;
    // Any record at all: CHECK reads nothing from it.
    EXPECT_EQ(CHECK(nullptr, maker, description, fileName, &first, &second), 1);
    EXPECT_EQ(std::memcmp(maker, "Microsoft", 10), 0);
    EXPECT_EQ(std::memcmp(description, kDescriptionBytes, 34), 0);
    // A length of 33 shows there is no zero byte among the escaped bytes and the terminator sits
    // in the last byte.
    EXPECT_EQ(std::strlen(description), 33u);
    EXPECT_EQ(std::memcmp(fileName, "morvelan.dll", 13), 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);

    // It touches no state.
    EXPECT_EQ(g_pluginState.d3d, nullptr);
    EXPECT_EQ(g_pluginState.window, nullptr);
    EXPECT_EQ(Zot()->acceleratorReady, 0);
}

// StateBytes snapshots every byte of g_pluginState, padding included. The four entry points get
// null pointers, a negative view and arbitrary numbers, return 1 each time, and leave the snapshot
// unchanged.
TEST_F(LifecycleTest, IgnoredEntryPointsReturnOneForAnyArguments)
{
    const std::vector<uint8_t> before = StateBytes();
    EXPECT_EQ(ACC_CAMERA(nullptr, -1), 1);
    EXPECT_EQ(ACC_FULLSCREEN(Zot(), 1, 2), 1);
    EXPECT_EQ(ACC_GETSCREEN(nullptr, nullptr, 0, 0, 0, nullptr), 1);
    RECT rect = {1, 2, 3, 4};
    EXPECT_EQ(ACC_PUTSCREEN(Zot(), 5, 6, 7, nullptr, &rect), 1);
    EXPECT_TRUE(StateBytes() == before) << "PluginState changed";
}

TEST_F(LifecycleTest, StartSetsReadyTakesWindowAndCreatesDirect3D)
{
    // Recording starts before START so that its Direct3DCreate9 call is logged.
    RecordCalls();
    EXPECT_EQ(START(Zot()), 1);
    EXPECT_EQ(Zot()->acceleratorReady, 1);
    EXPECT_EQ(g_pluginState.window, m_window);
    EXPECT_NE(g_pluginState.d3d, nullptr);
    // START creates only the Direct3D object; the device is made later, when a view is made (see
    // StartWithViewZero), so it stays null and deviceMade stays 0.
    EXPECT_EQ(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.drawEnabled, 1);
    EXPECT_EQ(g_pluginState.presentEnabled, 1);
    EXPECT_EQ(g_pluginState.deviceMade, 0);
    // The fixture gave ZOT_GetProFileName this path, so START has taken its INI path from the
    // host.
    EXPECT_STREQ(g_pluginState.iniPath, m_iniPath.c_str());
    const auto created = CallsOf("Direct3DCreate9");
    ASSERT_EQ(created.size(), 1u);
    ASSERT_FALSE(created[0].args.empty());
    EXPECT_EQ(created[0].args[0], 32u);
    // No device call.
    EXPECT_TRUE(CallsOf("IDirect3DDevice9::").empty());
}

// Non-zero values are planted in several view-block fields so that the zeroes seen after START
// show that START clears them. The texture pointer is only compared, never used.
TEST_F(LifecycleTest, StartClearsTheViewBlock)
{
    g_pluginState.windowOriginX = 5;
    g_pluginState.viewDrawWidth[4] = 9;
    g_pluginState.viewRecords[2].width = 3;
    g_pluginState.currentTexture = reinterpret_cast<IDirect3DTexture9*>(0x10);
    START(Zot());
    EXPECT_EQ(g_pluginState.windowOriginX, 0);
    EXPECT_EQ(g_pluginState.viewDrawWidth[4], 0);
    EXPECT_EQ(g_pluginState.viewRecords[2].width, 0);
    EXPECT_EQ(g_pluginState.currentTexture, nullptr);
}

// With no INI file, START turns both flags off even though they were set beforehand.
TEST_F(LifecycleTest, NoIniFileLeavesWireframeAndClipMaskOff)
{
    g_pluginState.wireframe = 1;
    g_pluginState.clipMaskEnabled = 1;
    START(Zot());
    EXPECT_EQ(g_pluginState.wireframe, 0);
    EXPECT_EQ(g_pluginState.clipMaskEnabled, 0);
}

struct ConfigCase {
    const char* name;
    const char* ini;
    int wireframe;
    int clipMask;
    int corners[8];  // checked when clipMask is 1
};

class ConfigurationTest : public PluginTest, public ::testing::WithParamInterface<ConfigCase> {};

// The INI must be written before START, because START is where it is read.
TEST_P(ConfigurationTest, StartReadsDebugAndClipMask)
{
    const ConfigCase& c = GetParam();
    WriteIni(c.ini);
    START(Zot());
    EXPECT_EQ(g_pluginState.wireframe, c.wireframe);
    EXPECT_EQ(g_pluginState.clipMaskEnabled, c.clipMask);
    if (c.clipMask) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(g_pluginState.clipMaskCorners[i], c.corners[i]) << kClipMaskCornerKeys[i].key;
    }
}

// WIREFRAME counts as on for any non-zero value, and section and key names match whatever their
// case. A Color of 0 or more turns the clip mask on, and corners left out fall back to 0 or 100.
// For example, ColorPositive sets only LeftTopX and RightBottomY, which gives {10, 0, 100, 0, 0,
// 100, 100, 90}. Corners are read only when Color enables the mask. AllCorners shows the corner
// order, LeftTopX through RightBottomY.
const ConfigCase kConfigCases[] = {
    {"Empty", "", 0, 0, {}},
    {"WireframeOn", "[DEBUG]\nWIREFRAME=1\n", 1, 0, {}},
    {"WireframeAnyNonZero", "[debug]\nwireframe=-3\n", 1, 0, {}},
    {"WireframeZero", "[DEBUG]\nWIREFRAME=0\n", 0, 0, {}},
    {"ColorZeroGivesDefaultCorners", "[CLIPMASK]\nColor=0\n", 0, 1, {0, 0, 100, 0, 0, 100, 100, 100}},
    {"ColorPositive", "[CLIPMASK]\nColor=255\nLeftTopX=10\nRightBottomY=90\n", 0, 1, {10, 0, 100, 0, 0, 100, 100, 90}},
    {"ColorNegativeIsOff", "[CLIPMASK]\nColor=-1\nLeftTopX=10\n", 0, 0, {}},
    {"CornersWithoutColorAreIgnored", "[CLIPMASK]\nLeftTopX=10\n", 0, 0, {}},
    {"AllCorners",
     "[CLIPMASK]\nColor=1\nLeftTopX=1\nLeftTopY=2\nRightTopX=3\nRightTopY=4\nLeftBottomX=5\nLeftBottomY=6\n"
     "RightBottomX=7\nRightBottomY=8\n[DEBUG]\nWIREFRAME=2\n",
     1,
     1,
     {1, 2, 3, 4, 5, 6, 7, 8}},
};

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Ini, ConfigurationTest, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.name; });

// The fault makes the next Direct3DCreate9 fail. START still returns 1 and stores a null d3d, and
// END copes with that null and returns 1.
TEST_F(LifecycleTest, NullDirect3DIsStoredAndEndCopes)
{
    D3DStandInInjectFault("Direct3DCreate9", E_FAIL, 1);
    EXPECT_EQ(START(Zot()), 1);
    EXPECT_EQ(g_pluginState.d3d, nullptr);
    EXPECT_EQ(END(Zot()), 1);
}

// After END every draw-buffer field and both COM pointers are zero and nothing is left alive. A
// second END on this cleared state still returns 1.
TEST_F(LifecycleTest, EndReleasesEverythingAndTwiceIsHarmless)
{
    StartWithViewZero(4);
    ASSERT_NE(g_pluginState.device, nullptr);
    EXPECT_EQ(END(Zot()), 1);
    const DrawBuffers& buffers = g_pluginState.drawBuffers;
    EXPECT_EQ(buffers.indexCapacity, 0u);
    EXPECT_EQ(buffers.indexBuffer, nullptr);
    EXPECT_EQ(buffers.vertexCapacity, 0u);
    EXPECT_EQ(buffers.vertexBuffer, nullptr);
    EXPECT_EQ(buffers.fvf, 0u);
    EXPECT_EQ(buffers.stride, 0u);
    EXPECT_EQ(buffers.vertices, nullptr);
    EXPECT_EQ(g_pluginState.device, nullptr);
    EXPECT_EQ(g_pluginState.d3d, nullptr);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_EQ(END(Zot()), 1);
}

// A second START with the device and view 0 still held releases them. Only the Direct3D object it
// has just created remains alive.
TEST_F(LifecycleTest, StartAgainReleasesWhatTheHostLeftHeld)
{
    StartWithViewZero(4);
    START(Zot());  // without END or a release of view 0
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    EXPECT_EQ(live.direct3d, 1);
    EXPECT_EQ(live.devices, 0);
    EXPECT_EQ(live.vertexBuffers, 0);
    EXPECT_EQ(live.indexBuffers, 0);
}
