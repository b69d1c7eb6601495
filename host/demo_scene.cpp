/*
 * Turns a parsed Scene into the state the plug-in reads from the host record. The compiled-in demo
 * text is parsed when no path is given. INI settings go to the INI file; views, fog and depth go
 * into tagZOT fields; textures go into the first slots; and each view's cells become CellRecord
 * lists whose texture pointers point into that same tagZOT. ScaleOf gives the factors that
 * SyncSceneFields and ViewCellList apply when the drawing size differs from the scene's size line.
 * Because the cell lists hold pointers into zot->textures, that record must outlive them.
 */
#include "host/demo_scene.h"

#include <windows.h>

#include <cmath>
#include <cstring>

namespace {

constexpr char kDemoScene[] =
#include "demo_scene_text.inc"
    ;

// Rounds to the nearest integer, with halves going away from zero: 5 at scale 1.5 gives 7.5, which
// becomes 8, and -5 becomes -8.
int Scaled(int value, double scale)
{
    return static_cast<int>(std::lround(value * scale));
}

}  // namespace

const char* DemoSceneText()
{
    return kDemoScene;
}

bool LoadHostScene(const std::string& path, Scene* scene, std::string* error, uint64_t maxFileBytes)
{
    // A non-empty path goes to the file with its own messages; only the demo's errors get the
    // prefix, which tells a fault in the compiled-in text apart from one in a user's file.
    if (!path.empty()) return LoadSceneFile(path, scene, error, maxFileBytes);
    if (ParseScene(kDemoScene, "", scene, error, maxFileBytes)) return true;
    *error = "built-in demo: " + *error;
    return false;
}

void WriteSceneIni(const Scene& scene, const std::string& iniPath)
{
    // One write per setting in scene.ini order, so a later duplicate section and key overwrites
    // the earlier value in the file.
    for (const SceneIniSetting& setting : scene.ini)
        WritePrivateProfileStringA(setting.section.c_str(), setting.key.c_str(), setting.value.c_str(),
                                   iniPath.c_str());
}

SceneScale ScaleOf(const Scene& scene, int width, int height)
{
    SceneScale scale;
    // Without a size line (width or height 0), both factors stay 1.0. A 320 x 240 scene drawn at
    // 640 x 480 gives x = 2.0 and y = 2.0.
    if (scene.width > 0 && scene.height > 0) {
        scale.x = static_cast<double>(width) / scene.width;
        scale.y = static_cast<double>(height) / scene.height;
    }
    return scale;
}

void SyncSceneFields(const Scene& scene, int width, int height, tagZOT* zot, SceneScale scale)
{
    for (const SceneView& source : scene.views) {
        // source.index picks the host view slot, so the scene's views may be sparse. Horizontal
        // fields use scale.x and vertical ones use scale.y.
        tagZOTVIEW& view = zot->views[source.index];
        view.x = Scaled(source.x, scale.x);
        view.y = Scaled(source.y, scale.y);
        view.width = Scaled(source.width, scale.x);
        view.height = Scaled(source.height, scale.y);
        view.offsetX = Scaled(source.offsetX, scale.x);
        view.offsetY = Scaled(source.offsetY, scale.y);
        view.drawWidth = Scaled(source.drawWidth, scale.x);
        view.drawHeight = Scaled(source.drawHeight, scale.y);
        // Only a view 0 given no size at all fills the whole back buffer. The test reads the
        // scene's unscaled values, so an explicit size is still scaled.
        if (source.index == 0 && source.width == 0 && source.height == 0) {
            view.width = width;
            view.height = height;
        }
        zot->viewFog[source.index].viewFogOffset = source.fogOffset;
    }
    zot->batchTriangles = scene.batchTriangles;
    zot->fogSwitch = scene.FogSwitch();
    zot->fogStart = scene.fogStart;
    zot->fogEnd = scene.fogEnd;
    zot->depthNear = scene.depthNear;
    zot->depthFar = scene.depthFar;
}

void ApplySceneToHost(const Scene& scene, int width, int height, tagZOT* zot, SceneScale scale)
{
    // Every view is cleared, not just the scene's, so views the scene does not name end up with
    // inUse 0 and all fields zero. Fog offsets live in viewFog and are reset separately.
    for (tagZOTVIEW& view : zot->views) std::memset(&view, 0, sizeof(view));
    for (tagZOTVIEWFOG& fog : zot->viewFog) fog.viewFogOffset = 0.0;
    // inUse is set here because SyncSceneFields never touches it.
    for (const SceneView& source : scene.views) zot->views[source.index].inUse = 1;
    SyncSceneFields(scene, width, height, zot, scale);
}

void FillSceneTextureSlots(const Scene& scene, tagZOT* zot)
{
    // Extra scene textures beyond kTextureSlotCount are ignored, and slots past
    // scene.textures.size() keep their old contents.
    for (size_t i = 0; i < scene.textures.size() && i < static_cast<size_t>(kTextureSlotCount); ++i) {
        const SceneTexture& source = scene.textures[i];
        tagZOTTEXTURE& slot = zot->textures[i];
        // A slot without an image is not in use: RESTART has nothing to reload.
        slot.inUse = source.file.empty() ? 0 : 1;
        // The whole name is zeroed and one byte less than the buffer is copied, so the name is
        // always terminated; a longer file name is cut.
        std::memset(slot.fileName, 0, sizeof(slot.fileName));
        std::strncpy(slot.fileName, source.file.c_str(), sizeof(slot.fileName) - 1);
        slot.blackTransparent = source.blackTransparent;
    }
}

std::vector<CellRecord> ViewCellList(const SceneView& view, tagZOT* zot, SceneScale scale)
{
    std::vector<CellRecord> cells;
    cells.reserve(view.cells.size());
    for (const SceneCell& cell : view.cells) {
        // Scaling and the texture pointer change only this copy, so the Scene keeps its unscaled
        // values for later frames or another size.
        cells.push_back(cell.record);
        CellRecord& record = cells.back();
        // A negative texture index means the cell has no texture: a null record.
        record.textureRecord = cell.texture >= 0 ? &zot->textures[cell.texture] : nullptr;
        for (CellCorner& corner : record.corner) {
            corner.x *= scale.x;
            corner.y *= scale.y;
        }
    }
    return cells;
}

std::vector<std::vector<CellRecord>> SceneCellLists(const Scene& scene, tagZOT* zot, SceneScale scale)
{
    std::vector<std::vector<CellRecord>> lists;
    // One list per scene view, in Scene::views order rather than by view index.
    for (const SceneView& view : scene.views) lists.push_back(ViewCellList(view, zot, scale));
    return lists;
}
