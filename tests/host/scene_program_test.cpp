// Frame programs played into the real plug-in (libmorvelan.so, loaded as
// zothost loads it), checked against the Direct3D stand-in's call log.
#include "host/plugin_module.h"
#include "host/scene_file.h"
#include "host/scene_player.h"
#include "host/zot_host.h"
#include "temp_folder.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// kSize matches the scene's "size 32 32" and the window made in SetUp.
constexpr int kSize = 32;

// Two views with one cell each: view 0 the window, view 1 an inset.
const char kTwoViews[] =
    "size 32 32\n"
    "fog 10 100\n"
    "texture blank -\n"
    "view 1 0 0 16 16 0 16 16 16\n"
    "cell 0 texture blank\ncorner 0 0 50 50 255 0 0 0\ncorner 30 0 50 50 255 0 0 0\ncorner 0 30 50 50 255 0 0 0\n"
    "cell 0 texture blank\ncorner 30 0 50 50 0 255 0 0\ncorner 30 30 50 50 0 255 0 0\ncorner 0 30 50 50 0 255 0 0\n"
    "cell 1\ncorner 0 16 5 5 0 0 255 0\ncorner 15 16 5 5 0 0 255 0\ncorner 0 31 5 5 0 0 255 0\n";

struct Counts {
    int presents = 0;
    int triangles = 0;  // primCount of DrawIndexedPrimitive, summed
    int draws = 0;
    // -1 means no FOGENABLE render state was set in the recorded calls. Otherwise it holds the
    // last value set.
    int lastFogEnable = -1;
    std::vector<std::vector<uint64_t>> presentArgs;
};

Counts Count(const std::vector<D3DStandInCall>& calls)
{
    Counts counts;
    for (const D3DStandInCall& call : calls) {
        if (call.method == "IDirect3DDevice9::Present") {
            ++counts.presents;
            counts.presentArgs.push_back(call.args);
        } else if (call.method == "IDirect3DDevice9::DrawIndexedPrimitive") {
            ++counts.draws;
            // primCount is the sixth argument of DrawIndexedPrimitive, so args[5] adds the number
            // of triangles drawn.
            counts.triangles += static_cast<int>(call.args.at(5));
        } else if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.at(0) == D3DRS_FOGENABLE) {
            counts.lastFogEnable = static_cast<int>(call.args.at(1));
        }
    }
    return counts;
}

class SceneProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        D3DStandInReset();
        StandInClearMessageBoxes();
        m_dir = m_folder.Path();
        ASSERT_FALSE(m_dir.empty());
        // The profile file is placed in the test's own folder, so anything written to it stays
        // there.
        ASSERT_TRUE(SetProfilePath(m_dir + "/zothost.ini"));
        std::string error;
        ASSERT_TRUE(m_plugin.Load(MORVELAN_PLUGIN_PATH, &error)) << error;
        m_window = StandInCreateWindow(kSize, kSize);
        // The host record is given the loaded plug-in's entries, so the player calls into the real
        // plug-in.
        m_host = MakeHostRecord(m_window, kSize, kSize, &m_plugin.Entries());
    }
    void TearDown() override
    {
        // The player is finished before the window is destroyed. Then every Direct3D object the
        // plug-in made must already be released.
        if (m_player) m_player->Finish();
        m_player.reset();
        StandInDestroyWindow(m_window);
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
        D3DStandInReset();
    }

    // Parses `text`, starts the plug-in and plays frame `frame` with the call log on.
    Counts Play(const std::string& text, int frame = 0)
    {
        std::string error;
        EXPECT_TRUE(ParseScene(text, "", &m_scene, &error)) << error;
        ScenePlayerOptions options;
        options.width = options.height = kSize;
        m_player = std::make_unique<ScenePlayer>(m_scene, m_host.get(), options);
        EXPECT_TRUE(m_player->Start(&error)) << error;
        // Earlier frames are played with the log off. Their changes take effect, but only the
        // requested frame's calls are counted.
        for (int f = 0; f < frame; ++f) EXPECT_TRUE(m_player->PlayFrame(f, &error)) << error;
        D3DStandInRecordCalls(true);
        EXPECT_TRUE(m_player->PlayFrame(frame, &error)) << error;
        D3DStandInRecordCalls(false);
        return Count(D3DStandInCalls());
    }

    TempFolder m_folder{"scene_program_"};
    std::string m_dir;  // m_folder's path
    PluginModule m_plugin;
    HWND m_window = nullptr;
    std::unique_ptr<HostRecord> m_host;
    Scene m_scene;
    std::unique_ptr<ScenePlayer> m_player;
};

struct ProgramCase {
    const char* name;
    const char* program;  // appended to kTwoViews
    int presents;
    int triangles;
};

class SceneProgramTableTest : public SceneProgramTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(SceneProgramTableTest, CallLogFollowsTheProgram)
{
    const ProgramCase& c = GetParam();
    const Counts counts = Play(std::string(kTwoViews) + c.program);
    EXPECT_EQ(counts.presents, c.presents);
    EXPECT_EQ(counts.triangles, c.triangles);
}

// kTwoViews gives view 0 two cells and view 1 one cell. So the default frame draws 3 triangles and
// presents each view once. "draw 0" alone draws 2. Count 4 passes 4 triangles although the list
// holds 2. "clear 0" leaves only view 1's one triangle.
const ProgramCase kPrograms[] = {
    {"DefaultDrawsAndFlipsEveryView", "", 2, 3},
    {"ChangesOnlyKeepTheDefault", "frame 0\nfog off\n", 2, 3},
    {"DrawWithoutFlip", "frame 0\ndraw 0\n", 0, 2},
    {"FlipWithoutDraw", "frame 0\nflip 0\n", 1, 0},
    {"TwoDrawsOneFlip", "frame 0\ndraw 0\ndraw 1\nflip 1\n", 1, 3},
    {"FlipOnlyOneView", "frame 0\ndraw 0\ndraw 1\nflip 0\n", 1, 3},
    {"CountMinusOneIsEmpty", "frame 0\ndraw 0 count -1\nflip 0\n", 1, 0},
    {"CountZeroIsEmpty", "frame 0\ndraw 0 count 0\n", 0, 0},
    {"CountBelowTheList", "frame 0\ndraw 0 count 1\n", 0, 1},
    {"CountBeyondTheListPassesZeroedCells", "frame 0\ndraw 0 count 4\n", 0, 4},
    {"RefreshPresentsWithoutDrawing", "frame 0\ndraw 0\nrefresh 0\n", 1, 2},
    {"ClearEmptiesTheList", "frame 0\nclear 0\n", 2, 1},
    {"RestartBetweenCalls", "frame 0\nrestart 0\nrestart 1\ndraw 0\nflip 0\n", 1, 2},
    {"ReleaseAndMakeAgain", "frame 0\nreleaseview 1\nmakeview 1\ndraw 1\nflip 1\n", 1, 1},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Programs, SceneProgramTableTest, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

TEST_F(SceneProgramTest, FlipOfOneViewPresentsOnlyItsArea)
{
    const Counts counts = Play(std::string(kTwoViews) + "frame 0\ndraw 1\nflip 1\n");
    ASSERT_EQ(counts.presents, 1);
    // Present's source rectangle (flag, left, top, right, bottom) is view 1's drawing area.
    const std::vector<uint64_t>& args = counts.presentArgs[0];
    ASSERT_GE(args.size(), 5u);
    // The first argument, 1, marks that a source rectangle follows. View 1's area starts at row 16
    // and is 16 tall, so its bottom is 32.
    EXPECT_EQ(args[0], 1u);
    EXPECT_EQ(args[2], 16u) << "top of view 1's area";
    EXPECT_EQ(args[4], 32u) << "bottom of view 1's area";
}

struct FogCase {
    const char* name;
    const char* statement;
    int fogEnable;
};

class FogSwitchTest : public SceneProgramTest, public ::testing::WithParamInterface<FogCase> {};

// As the cases show, only exactly -1 disables fog. The next double below -1, and NaN, leave it on.
TEST_P(FogSwitchTest, OnlyExactlyMinusOneTurnsFogOff)
{
    const Counts counts = Play(std::string(kTwoViews) + "frame 0\n" + GetParam().statement + "\ndraw 0\n");
    EXPECT_EQ(counts.lastFogEnable, GetParam().fogEnable);
}

const FogCase kFogCases[] = {
    {"FogOn", "fog 10 100", 1},
    {"MinusOne", "fogswitch -1", 0},
    {"SlightlyBelowMinusOne", "fogswitch -1.0000000000000002", 1},
    {"NaN", "fogswitch nan", 1},
    {"FogOff", "fog off", 0},
};

INSTANTIATE_TEST_SUITE_P(FogSwitch, FogSwitchTest, ::testing::ValuesIn(kFogCases),
                         [](const ::testing::TestParamInfo<FogCase>& info) { return info.param.name; });

TEST_F(SceneProgramTest, MovedCellsStayMovedInLaterFrames)
{
    // Frames 0 and 1 are played before frame 2. The first corner's x starts at 0 in kTwoViews and
    // must still read 5 after frame 1's move.
    Play(std::string(kTwoViews) + "frame 1\nmove 0 0 2 5 0\n", 2);
    const SceneView* view = const_cast<Scene&>(m_player->LiveScene()).FindView(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cells[0].record.corner[0].x, 5.0);
}

TEST_F(SceneProgramTest, RawCellFieldsReachThePlugIn)
{
    // translucent 7 puts the cell into the translucent pass: blending is switched on for it.
    const std::string text = std::string(kTwoViews) +
                             "cell 0 translucent 7 flags 0x10\ncorner 0 0 5 5 9 9 9 0\ncorner 9 0 5 5 9 9 9 0\n"
                             "corner 0 9 5 5 9 9 9 0\n";
    // The log is cleared first so that only calls from this Play are searched below.
    D3DStandInClearCalls();
    const Counts counts = Play(text + "frame 0\ndraw 0\n");
    // The extra cell brings view 0 to three cells, so the draw covers 3 triangles.
    EXPECT_EQ(counts.triangles, 3);
    bool blending = false;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.at(0) == D3DRS_ALPHABLENDENABLE &&
            call.args.at(1) == 1)
            blending = true;
    EXPECT_TRUE(blending);
}

}  // namespace
