// The scene-file reader: what each statement puts into the scene, and the
// errors (with their line) for malformed files.
#include "host/demo_scene.h"
#include "host/scene_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace {

// One statement of each kind goes in, and each check reads back the field that statement fills.
TEST(SceneFileTest, StatementsFillTheScene)
{
    const char* text = "# comment\n"
                       "size 64 48   # trailing comment\n"
                       "batch 12\n"
                       "depth 2 300\n"
                       "fog 10 110\n"
                       "ini DEBUG WIREFRAME 1\n"
                       "texture wood wood.bmp black\n"
                       "texture blank -\n"
                       "view 1 1 2 30 20 3 4 16 12\n"
                       "background 1 0x00FF80\n"
                       "outline 1\n"
                       "fogoffset 1 2.5\n"
                       "cell 1 translucent add sub nofog outline keeporder texture wood\n"
                       "corner 1 2 3 4 10 20 30 40 0.5 0.25\n"
                       "corner 5 6 7 8 50 60 70 80\n"
                       "corner 9 10 11 12 90 100 110 120 1 1\n";
    Scene scene;
    std::string error;
    // The base folder "/scenes" is joined to relative texture names, so wood.bmp becomes
    // /scenes/wood.bmp. The word "-" leaves the file empty.
    ASSERT_TRUE(ParseScene(text, "/scenes", &scene, &error)) << error;
    EXPECT_EQ(scene.width, 64);
    EXPECT_EQ(scene.height, 48);
    EXPECT_EQ(scene.batchTriangles, 12);
    EXPECT_EQ(scene.depthNear, 2.0);
    EXPECT_EQ(scene.depthFar, 300.0);
    EXPECT_TRUE(scene.fog);
    EXPECT_EQ(scene.fogStart, 10.0);
    EXPECT_EQ(scene.fogEnd, 110.0);
    ASSERT_EQ(scene.ini.size(), 1u);
    EXPECT_EQ(scene.ini[0].section, "DEBUG");
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0].file, "/scenes/wood.bmp");
    // The trailing word black on the texture line sets blackTransparent to 1.
    EXPECT_EQ(scene.textures[0].blackTransparent, 1);
    EXPECT_EQ(scene.textures[1].file, "");

    ASSERT_EQ(scene.views.size(), 2u) << "view 0 is always there, views ascending";
    EXPECT_EQ(scene.views[0].index, 0);
    const SceneView& view = scene.views[1];
    EXPECT_EQ(view.index, 1);
    // Only the sum offsetX + x is checked, so how the reader splits that position between the two
    // fields is left free.
    EXPECT_EQ(view.offsetX + view.x, 4);
    EXPECT_EQ(view.drawHeight, 12);
    // The low 24 bits are the background value 0x00FF80 as written. The remaining 0x20000000 comes
    // from the view's other settings.
    EXPECT_EQ(view.RasterFlags(), 0x2000FF80u);
    EXPECT_EQ(view.fogOffset, 2.5);
    ASSERT_EQ(view.cells.size(), 1u);
    const SceneCell& cell = view.cells[0];
    // The texture index is 0 because wood is the first texture statement.
    EXPECT_EQ(cell.texture, 0);
    EXPECT_EQ(cell.record.translucent, 1);
    // Each cell word sets its own bit, so the five words OR into five flags.
    EXPECT_EQ(cell.record.flags, CELL_BLEND_ADD | CELL_BLEND_SUB | CELL_NO_FOG | CELL_OUTLINE | CELL_KEEP_ORDER);
    // corner[2] is the third corner line, and w is its fourth number, 12.
    EXPECT_EQ(cell.record.corner[2].w, 12.0);
    // transparency[1] is the eighth number of the second corner line, 80.
    EXPECT_EQ(cell.record.transparency[1], 80);
    EXPECT_EQ(cell.record.u[0], 0.5);
    // U and V are optional. The second corner omits them, so v[1] reads 0 while the first corner's
    // 0.25 lands in v[0].
    EXPECT_EQ(cell.record.v[1], 0.0);
    // Parsing leaves the texture pointer null. It is bound only later, against a host record, by
    // SceneCellLists.
    EXPECT_EQ(cell.record.textureRecord, nullptr);
}

struct BadCase {
    const char* text;
    const char* wantError;
};

TEST(SceneFileTest, MalformedFilesNameTheLine)
{
    const BadCase cases[] = {
        {"size 0 10\n", "line 1: size wants W H"},
        {"\nview 10 0 0 1 1\n", "line 2: view index must be 0 to 9"},
        {"cell 0\ncorner 0 0 0 0 0 0 0 0\ncell 0\n", "line 3: the cell of line 1 has fewer than 3 corners"},
        {"cell 0\ncorner 0 0 0 0 0 0 0 0\n", "line 1: the cell has fewer than 3 corners"},
        {"corner 0 0 0 0 0 0 0 0\n", "line 1: corner without a cell"},
        {"cell 0\ncorner 0 0 0 0 256 0 0 0\n", "line 2: colours and transparency are 0 to 255"},
        {"cell 0\ncorner 0 0 0 x 0 0 0 0\n", "line 2: bad number \"x\""},
        {"cell 0\ncorner 0 0 0 0 0 0 0\n", "line 2: corner wants X Y Z W R G B T [U V]"},
        {"cell 0 texture none\n", "line 1: unknown texture \"none\""},
        {"cell 0 shiny\n", "line 1: unknown cell word \"shiny\""},
        {"frobnicate 1\n", "line 1: unknown or malformed line \"frobnicate\""},
        {"batch 21846\n", "line 1: batch wants 1 to 21845"},
        {"background 0 0x1000000\n", "line 1: background wants 0xBBGGRR"},
        {"include /nonexistent/x.scene\n", "line 1: cannot read /nonexistent/x.scene"},
    };
    for (const BadCase& c : cases) {
        Scene scene;
        std::string error;
        EXPECT_FALSE(ParseScene(c.text, "", &scene, &error)) << c.text;
        // rfind(want, 0) == 0 holds only when error starts with want, so each case need give only
        // a prefix of the message.
        EXPECT_EQ(error.rfind(c.wantError, 0), 0u) << "have \"" << error << "\", want \"" << c.wantError << "...\"";
    }
}

// A relative include is resolved from the folder of the file that contains it, not from the
// working folder.
TEST(SceneFileTest, IncludeReadsRelativeToTheIncludingFile)
{
    TempFolder folder("scene_file_");
    const std::string& dir = folder.Path();
    ASSERT_FALSE(dir.empty());
    // Each std::ofstream is a temporary that flushes and closes at the end of its statement, so
    // every file is complete before LoadSceneFile reads it.
    std::ofstream(dir + "/base.scene") << "texture t t.bmp\ncell 0 texture t\ncorner 0 0 0 0 0 0 0 0\n"
                                          "corner 1 0 0 0 0 0 0 0\ncorner 0 1 0 0 0 0 0 0\n";
    std::ofstream(dir + "/top.scene") << "include base.scene\nini DEBUG WIREFRAME 1\n";
    std::ofstream(dir + "/loop.scene") << "include loop.scene\n";
    Scene scene;
    std::string error;
    ASSERT_TRUE(LoadSceneFile(dir + "/top.scene", &scene, &error)) << error;
    ASSERT_EQ(scene.views.at(0).cells.size(), 1u);
    // t.bmp is named inside base.scene, so it resolves against base.scene's folder, dir.
    EXPECT_EQ(scene.textures.at(0).file, dir + "/t.bmp");
    EXPECT_EQ(scene.ini.size(), 1u);
    // loop.scene includes itself. The reader stops at its nesting limit and reports it instead of
    // recursing without end.
    EXPECT_FALSE(LoadSceneFile(dir + "/loop.scene", &scene, &error));
    EXPECT_NE(error.find("at most 4 deep"), std::string::npos) << error;
}

TEST(SceneFileTest, BuiltInDemoParsesAndShowsEveryFeature)
{
    Scene scene;
    std::string error;
    // An empty path loads the built-in demo scene rather than a file.
    ASSERT_TRUE(LoadHostScene("", &scene, &error)) << error;
    EXPECT_TRUE(scene.fog);
    ASSERT_GE(scene.views.size(), 2u);
    bool outlineView = false;
    uint32_t flags = 0;
    int translucent = 0;
    // Flags are ORed across all views and cells, so each feature needs to appear only once
    // anywhere in the demo.
    for (const SceneView& view : scene.views) {
        outlineView = outlineView || view.outlineAll;
        for (const SceneCell& cell : view.cells) {
            flags |= cell.record.flags;
            translucent += cell.record.translucent;
        }
    }
    EXPECT_TRUE(outlineView);
    EXPECT_NE(flags & CELL_BLEND_ADD, 0u);
    EXPECT_NE(flags & CELL_BLEND_SUB, 0u);
    EXPECT_NE(flags & CELL_OUTLINE, 0u);
    // The translucent values are summed, so one cell with a value of 3 or more also satisfies this
    // check.
    EXPECT_GE(translucent, 3);
}

TEST(SceneFileTest, HostRecordTakesTheScene)
{
    Scene scene;
    std::string error;
    ASSERT_TRUE(ParseScene("texture t -\nview 2 1 1 8 8 0 0 8 8\nfogoffset 2 3\ncell 2 texture t\n"
                           "corner 0 0 0 0 0 0 0 0\ncorner 1 0 0 0 0 0 0 0\ncorner 0 1 0 0 0 0 0 0\n",
                           "", &scene, &error))
        << error;
    // The record is zeroed as raw memory before use. views[5] is then marked in use to show that
    // ApplySceneToHost clears views the scene does not name.
    auto zot = std::make_unique<tagZOT>();
    std::memset(static_cast<void*>(zot.get()), 0, sizeof(tagZOT));
    zot->views[5].inUse = 1;
    // The window is 40 by 30. View 0 has no view line here, so it takes the window's width of 40.
    ApplySceneToHost(scene, 40, 30, zot.get());
    FillSceneTextureSlots(scene, zot.get());
    EXPECT_EQ(zot->views[0].width, 40) << "view 0 without a size fills the window";
    EXPECT_EQ(zot->views[0].inUse, 1);
    EXPECT_EQ(zot->views[2].inUse, 1);
    EXPECT_EQ(zot->views[5].inUse, 0) << "only the scene's views are in use";
    EXPECT_EQ(zot->viewFog[2].viewFogOffset, 3.0);
    // No fog statement leaves the switch at -1, the same value FogSwitch returns for an empty
    // scene.
    EXPECT_EQ(zot->fogSwitch, -1.0);
    EXPECT_EQ(zot->textures[0].inUse, 0) << "a slot without an image is not in use";
    // The lists follow the scene's views in order, not by view index. Views 0 and 2 give two
    // lists, and view 2's single cell sits in lists[1].
    const std::vector<std::vector<CellRecord>> lists = SceneCellLists(scene, zot.get());
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[1].size(), 1u);
    // The cell's texture 0 now points at slot 0 of the host record's texture array.
    EXPECT_EQ(lists[1][0].textureRecord, &zot->textures[0]);
}

}  // namespace
