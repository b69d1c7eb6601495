// Scene files: a small line-based text format that describes what the
// simulated host hands the plug-in (views, INI settings, fog and depth
// fields, textures and cells with their corners). The format is documented
// in host/scenes/README.md; the built-in demo is such a file.
#pragma once

#include "plugin/host_records.h"

#include <cstdint>
#include <string>
#include <vector>

struct SceneIniSetting {
    std::string section;
    std::string key;
    std::string value;
};

struct SceneTexture {
    std::string name;
    std::string file;  // BMP path, resolved against the scene file's folder; empty: no image
    int blackTransparent = 0;
};

// A cell as the host record holds it; textureRecord stays null here and
// `texture` names the scene texture (index into Scene::textures, or -1).
struct SceneCell {
    CellRecord record;
    int texture = -1;
};

struct SceneView {
    int index = 0;  // 0 to 9
    int x = 0, y = 0, width = 0, height = 0;
    int offsetX = 0, offsetY = 0, drawWidth = 0, drawHeight = 0;
    double fogOffset = 0.0;
    uint32_t background = 0;  // 0x00BBGGRR, the colour argument of ACC_RASTER
    bool outlineAll = false;  // RASTER_OUTLINE_ALL
    std::vector<SceneCell> cells;

    // The flag argument of ACC_RASTER for this view.
    uint32_t RasterFlags() const;
};

struct Scene {
    int width = 0;  // window and view 0; 0: as the command line says
    int height = 0;
    int batchTriangles = 1024;
    bool fog = false;
    double fogStart = 0.0;
    double fogEnd = 0.0;
    double depthNear = 1.0;
    double depthFar = 1000.0;
    std::vector<SceneIniSetting> ini;
    std::vector<SceneTexture> textures;
    std::vector<SceneView> views;  // ascending by index; view 0 always present

    // The view with `index`, or null.
    SceneView* FindView(int index);
};

// Parses scene text. File names are resolved against `baseDir` (may be
// empty). False with "line N: ..." in *error for anything malformed.
bool ParseScene(const std::string& text, const std::string& baseDir, Scene* scene, std::string* error);

// Reads and parses a scene file.
bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error);
