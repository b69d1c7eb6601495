#include "host/demo_scene.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr char kDemoScene[] =
#include "demo_scene_text.inc"
    ;

constexpr double kFogOff = -1.0;

}  // namespace

const char* DemoSceneText()
{
    return kDemoScene;
}

bool LoadHostScene(const std::string& path, Scene* scene, std::string* error)
{
    if (!path.empty()) return LoadSceneFile(path, scene, error);
    if (ParseScene(kDemoScene, "", scene, error)) return true;
    *error = "built-in demo: " + *error;
    return false;
}

void WriteSceneIni(const Scene& scene, const std::string& iniPath)
{
    for (const SceneIniSetting& setting : scene.ini)
        WritePrivateProfileStringA(setting.section.c_str(), setting.key.c_str(), setting.value.c_str(),
                                   iniPath.c_str());
}

void ApplySceneToHost(const Scene& scene, int width, int height, tagZOT* zot)
{
    for (tagZOTVIEW& view : zot->views) std::memset(&view, 0, sizeof(view));
    for (tagZOTVIEWFOG& fog : zot->viewFog) fog.viewFogOffset = 0.0;
    for (const SceneView& source : scene.views) {
        tagZOTVIEW& view = zot->views[source.index];
        view.inUse = 1;
        view.x = source.x;
        view.y = source.y;
        view.width = source.width;
        view.height = source.height;
        view.offsetX = source.offsetX;
        view.offsetY = source.offsetY;
        view.drawWidth = source.drawWidth;
        view.drawHeight = source.drawHeight;
        if (source.index == 0 && view.width == 0 && view.height == 0) {
            view.width = width;
            view.height = height;
        }
        zot->viewFog[source.index].viewFogOffset = source.fogOffset;
    }
    zot->batchTriangles = scene.batchTriangles;
    zot->fogSwitch = scene.fog ? 0.0 : kFogOff;
    zot->fogStart = scene.fogStart;
    zot->fogEnd = scene.fogEnd;
    zot->depthNear = scene.depthNear;
    zot->depthFar = scene.depthFar;
}

void FillSceneTextureSlots(const Scene& scene, tagZOT* zot)
{
    for (size_t i = 0; i < scene.textures.size() && i < static_cast<size_t>(kTextureSlotCount); ++i) {
        const SceneTexture& source = scene.textures[i];
        tagZOTTEXTURE& slot = zot->textures[i];
        // A slot without an image is not in use: RESTART has nothing to reload.
        slot.inUse = source.file.empty() ? 0 : 1;
        std::memset(slot.fileName, 0, sizeof(slot.fileName));
        std::strncpy(slot.fileName, source.file.c_str(), sizeof(slot.fileName) - 1);
        slot.blackTransparent = source.blackTransparent;
    }
}

std::vector<std::vector<CellRecord>> SceneCellLists(const Scene& scene, tagZOT* zot)
{
    std::vector<std::vector<CellRecord>> lists;
    for (const SceneView& view : scene.views) {
        std::vector<CellRecord> cells;
        cells.reserve(view.cells.size());
        for (const SceneCell& cell : view.cells) {
            cells.push_back(cell.record);
            cells.back().textureRecord = cell.texture >= 0 ? &zot->textures[cell.texture] : nullptr;
        }
        lists.push_back(std::move(cells));
    }
    return lists;
}
