// zothost's scenes on screen: the built-in demo (host/scenes/demo.scene
// compiled in) and the steps that hand a scene to the plug-in as the host
// does: INI settings, host record fields, texture slots and cell lists.
#pragma once

#include "host/scene_file.h"
#include "records/host_records.h"

#include <string>
#include <vector>

// The demo's scene text.
const char* DemoSceneText();

// Reads the scene file `path`, or the built-in demo when `path` is empty.
bool LoadHostScene(const std::string& path, Scene* scene, std::string* error,
                   uint64_t maxFileBytes = kDefaultMaxInputBytes);

// Writes the scene's INI settings into the host's INI file (before START).
void WriteSceneIni(const Scene& scene, const std::string& iniPath);

// How scene positions map to back-buffer pixels: a scene with a `size` line
// drawn at another size (--size) is scaled to it.
struct SceneScale {
    double x = 1.0;
    double y = 1.0;
};
SceneScale ScaleOf(const Scene& scene, int width, int height);

// Fills the views (only the scene's are in use; a view 0 without a size
// takes width x height), batchTriangles, fog and depth fields of `zot`.
void ApplySceneToHost(const Scene& scene, int width, int height, tagZOT* zot, SceneScale scale = {});

// As ApplySceneToHost, but leaves every view's inUse as it is: the host's
// record of which views it made.
void SyncSceneFields(const Scene& scene, int width, int height, tagZOT* zot, SceneScale scale = {});

// Puts the scene's textures into texture slots 0, 1, ... (file name and
// blackTransparent; in use when they name a file, which the caller loads).
void FillSceneTextureSlots(const Scene& scene, tagZOT* zot);

// The cell list of one view with its texture records pointing into `zot`'s slots.
std::vector<CellRecord> ViewCellList(const SceneView& view, tagZOT* zot, SceneScale scale = {});

// The cell lists of the scene's views, in Scene::views order.
std::vector<std::vector<CellRecord>> SceneCellLists(const Scene& scene, tagZOT* zot, SceneScale scale = {});
