// The scene format's frame programs, raw values and scene changes as the
// reader turns them into a Scene, and the reader's limits.
#include "host/scene_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// This is the smallest valid cell: view 0 with three corners. The text is 76 bytes (7 for "cell
// 0\n" and 23 for each corner line), which the limit test relies on.
const char kOneCell[] = "cell 0\ncorner 0 0 5 5 0 0 0 0\ncorner 9 0 5 5 0 0 0 0\ncorner 0 9 5 5 0 0 0 0\n";

// A failed parse records a test failure but still returns what was read, so a caller's checks run
// and add detail.
Scene Parse(const std::string& text)
{
    Scene scene;
    std::string error;
    EXPECT_TRUE(ParseScene(text, "", &scene, &error)) << error;
    return scene;
}

TEST(SceneFormatTest, FrameBlocksHoldCallsAndChangesInOrder)
{
    // "frames 6" sets frameCount. The two frame blocks are the only entries in frames, so frames
    // without a block have none.
    const Scene scene = Parse(std::string("frames 6\ntexture t -\n") + kOneCell +
                              "frame 2\nmove 0 0 1 3 4\ndraw 0 flags 0xFFFFFFFF count -1\nflip 1\n"
                              "frame 4\nfog 1 2\n");
    EXPECT_EQ(scene.frameCount, 6);
    ASSERT_EQ(scene.frames.size(), 2u);
    EXPECT_EQ(scene.FindFrame(3), nullptr);
    const SceneFrame* two = scene.FindFrame(2);
    ASSERT_NE(two, nullptr);
    // hasCalls is true because the block holds draw and flip. The move before them is a change,
    // not a call.
    EXPECT_TRUE(two->hasCalls);
    ASSERT_EQ(two->steps.size(), 3u);
    // Steps keep file order, so step 0 is the move, step 1 the draw and step 2 the flip.
    EXPECT_FALSE(two->steps[0].isCall);
    const HostCall& draw = two->steps[1].call;
    EXPECT_EQ(draw.kind, HostCallKind::Draw);
    EXPECT_TRUE(draw.hasFlags && draw.hasCount);
    // Flags of 0xFFFFFFFF and a count of -1 are kept as written for the plug-in to receive.
    EXPECT_EQ(draw.flags, 0xFFFFFFFFu);
    EXPECT_EQ(draw.count, -1);
    EXPECT_EQ(two->steps[2].call.kind, HostCallKind::Flip);
    EXPECT_EQ(two->steps[2].call.target, 1);
    EXPECT_FALSE(scene.FindFrame(4)->hasCalls) << "a block of changes only is drawn as usual";
    // The scene itself is the state before frame 0: the move and the fog wait for their frames.
    EXPECT_EQ(scene.views[0].cells[0].record.corner[1].x, 9.0);
    EXPECT_FALSE(scene.fog);
}

TEST(SceneFormatTest, EditorReplaysTheChangesOnTheRunningScene)
{
    // Two cells go into view 0, then frame 1 moves, clears, adds a new cell, outlines view 1 and
    // sets a NaN fog switch.
    Scene scene = Parse(std::string(kOneCell) + kOneCell +
                        "frame 1\nmove 0 1 1 10 -2\nclear 0\ncell 0 translucent 7 flags 0x80000040\n"
                        "corner 1 1 1 1 1 1 1 1\ncorner 2 2 2 2 2 2 2 2\ncorner 3 3 3 3 3 3 3 3\n"
                        "outline 1\nfogswitch nan\n");
    // The editor changes the scene it is given in place, so the checks below read the same scene
    // object.
    SceneEditor editor(&scene);
    std::string error;
    // Steps are applied in file order. The clear comes before the new cell, so view 0 goes from 2
    // cells to 0 and then to 1.
    for (const FrameStep& step : scene.FindFrame(1)->steps) ASSERT_TRUE(editor.Apply(step, &error)) << error;
    ASSERT_EQ(scene.views[0].cells.size(), 1u);
    const CellRecord& record = scene.views[0].cells[0].record;
    EXPECT_EQ(record.translucent, 7);
    EXPECT_EQ(record.flags, 0x80000040u);
    // corner[2].x is the first number of the third corner line of the new cell, 3.
    EXPECT_EQ(record.corner[2].x, 3.0);
    ASSERT_NE(scene.FindView(1), nullptr);
    EXPECT_TRUE(scene.FindView(1)->outlineAll);
    // The NaN from fogswitch is stored unchanged.
    EXPECT_TRUE(std::isnan(scene.FogSwitch()));
}

TEST(SceneFormatTest, FogSwitchIsPassedRaw)
{
    struct Case {
        const char* text;
        double want;  // NAN: want NaN
    };
    // No statement gives -1. A fog statement gives 0. "fog off" after "fogswitch 3" gives -1,
    // because the later statement wins.
    const Case cases[] = {
        {"", -1.0},
        {"fog 1 2\n", 0.0},
        {"fogswitch -1\n", -1.0},
        {"fogswitch -1.0000000000000002\n", std::nextafter(-1.0, -2.0)},
        {"fogswitch nan\n", NAN},
        {"fogswitch 3\nfog off\n", -1.0},
    };
    for (const Case& c : cases) {
        const double have = Parse(c.text).FogSwitch();
        // NaN never compares equal to itself, so NaN cases are checked with isnan instead of
        // EXPECT_EQ.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(have)) << c.text;
        } else {
            EXPECT_EQ(have, c.want) << c.text;
        }
    }
}

struct BadCase {
    const char* text;
    const char* wantError;  // the start of the message
};

TEST(SceneFormatTest, MalformedProgramsNameTheLine)
{
    const std::string cell = kOneCell;
    // Frame numbers must ascend, so a repeated frame 1 fails. Setup statements such as size and
    // texture are refused once a frame block has begun. A 33-bit flags value and a move in an
    // empty view also fail.
    const BadCase cases[] = {
        {"draw 0\n", "line 1: unknown or malformed line \"draw\""},
        {"frame 1\nframe 1\n", "line 2: frame 1 after frame 1"},
        {"frame 100000\n", "line 1: frame wants a frame number"},
        {"frame 0\nsize 9 9\n", "line 2: size belongs before the first frame block"},
        {"frame 0\ntexture t -\n", "line 2: texture belongs before the first frame block"},
        {"frame 0\ndraw 10\n", "line 2: view index must be 0 to 9"},
        {"frame 0\ndraw 0 count 87382\n", "line 2: draw count wants"},
        {"frame 0\ndraw 0 flags 0x100000000\n", "line 2: draw flags wants a 32-bit word"},
        {"frame 0\ndraw 0 shiny\n", "line 2: unexpected \"shiny\" after draw"},
        {"frame 0\nrestart 2\n", "line 2: restart wants 0 or 1"},
        {"frame 0\nloadtexture t\n", "line 2: unknown texture \"t\""},
        {"frame 0\nflip\n", "line 2: flip wants an argument"},
        {"frame 0\nmove 0 0 1 1 1\n", "line 2: move: view 0 has 0 cells"},
        {"frame 0\ncell 0\nflip 0\n", "line 3: the cell of line 2 has fewer than 3 corners"},
        {"cell 0 flags x\n", "line 1: flags wants a 32-bit word"},
        {"texture a -\ntexture a -\n", "line 2: texture \"a\" is already named"},
        {"texture a @nothing\n", "line 1: no generated image \"@nothing\""},
        {"frames 0\n", "line 1: frames wants 1 to 100000"},
    };
    for (const BadCase& c : cases) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(ParseScene(c.text, "", &scene, &error)) << c.text;
        // The check passes only when the message starts with wantError.
        EXPECT_EQ(error.rfind(c.wantError, 0), 0u) << "have \"" << error << "\", want \"" << c.wantError << "...\"";
    }
}

// The long line is 1 MiB. The message must stay under 160 characters and show, with ...", that its
// quote was cut.
TEST(SceneFormatTest, MessagesQuoteOnlyTheStartOfALongLineOrWord)
{
    const std::string longWord(2000, 'x');
    const std::string longLine = "cell 0 " + std::string(1 << 20, 'y') + "\n";
    for (const std::string& text : {"frobnicate" + longWord + "\n", "cell 0 " + longWord + "\n", longLine}) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(ParseScene(text, "", &scene, &error));
        EXPECT_LT(error.size(), 160u) << error.substr(0, 300);
        EXPECT_NE(error.find("...\""), std::string::npos) << error.substr(0, 300);
    }
}

class SceneFileLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_folder.Path();
        ASSERT_FALSE(m_dir.empty());
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir + "/" + name;
        // Binary mode writes the text byte for byte, so the file sizes the limit test relies on
        // are exact.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    TempFolder m_folder{"scene_limit_"};
    std::string m_dir;  // m_folder's path
};

TEST_F(SceneFileLimitTest, OnlyRegularFilesWithinTheLimitAreRead)
{
    const std::string small = Write("small.scene", kOneCell);
    // The big file adds a 202-byte comment line, '#' plus 200 spaces plus a newline, to the 76
    // bytes of kOneCell. That makes 278 bytes: over 100 but under 1000.
    const std::string big = Write("big.scene", std::string(kOneCell) + "#" + std::string(200, ' ') + "\n");
    const std::string includesDevice = Write("device.scene", "include /dev/zero\n");
    const std::string includesFolder = Write("folder.scene", "include .\n");
    const std::string includesBig = Write("incbig.scene", "include big.scene\n");
    struct Case {
        std::string path;
        uint64_t limit;
        const char* wantError;  // null: reads
    };
    // /dev/zero is a device and m_dir is a folder. The reader refuses both as not regular files,
    // whether named directly or through include; "include ." names the folder itself.
    const Case cases[] = {
        {small, 1000, nullptr},
        {big, 100, "bytes, more than the limit of 100"},
        {big, 1000, nullptr},
        {"/dev/zero", 1000, "/dev/zero is not a regular file"},
        {m_dir, 1000, "is not a regular file"},
        {m_dir + "/missing.scene", 1000, "cannot read"},
        {includesDevice, 1000, "line 1: /dev/zero is not a regular file"},
        {includesFolder, 1000, "line 1: "},
        {includesBig, 100, "line 1: "},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::string error;
        // The fourth argument is the size limit in bytes.
        const bool read = LoadSceneFile(c.path, &scene, &error, c.limit);
        if (!c.wantError) {
            EXPECT_TRUE(read) << c.path << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.path;
        EXPECT_NE(error.find(c.wantError), std::string::npos)
            << "have \"" << error << "\", want \"" << c.wantError << "\"";
    }
}

}  // namespace
