// The scene the host simulator plays: the state it hands the plug-in before
// frame 0 (views, cells, textures, INI settings, fog and depth) and the frame blocks.
#pragma once

#include "records/host_records.h"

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

// One call of a frame program into the plug-in.
enum class HostCallKind : uint8_t {
    Draw = 0,           // ACC_RASTER
    Flip = 1,           // ACC_FLIP
    Refresh = 2,        // ACC_REFRESH
    MakeView = 3,       // ACC_MAKEVIEW (the host marks the view in use first)
    ReleaseView = 4,    // ACC_RELEASEVIEW (the host marks the view unused after)
    LoadTexture = 5,    // ACC_LOADTEXTURE
    DeleteTexture = 6,  // ACC_DELETETEXTURE
    Restart = 7,        // RESTART
};

struct HostCall {
    HostCallKind kind = HostCallKind::Draw;
    int target = 0;  // the view; the texture (index into Scene::textures); RESTART's argument
    bool hasFlags = false;
    uint32_t flags = 0;  // Draw: the flag word; without it the view's RasterFlags()
    bool hasCount = false;
    int32_t count = 0;  // Draw: cellCount; without it the length of the view's list
};

// One statement of a frame block: a host call, or a scene change replayed on
// the running scene (its text is Scene::frameText[textOffset, +textLength)).
struct FrameStep {
    bool isCall = false;
    HostCall call;
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
};

// The statements of `frame N`, run before frame N is drawn. Without any host
// call the frame is drawn as every frame is by default: each view drawn and
// flipped in ascending order.
struct SceneFrame {
    int frame = 0;
    bool hasCalls = false;
    std::vector<FrameStep> steps;
};

// The most cells one view's list may hold, and the most a draw may claim
// beyond its list (those are passed as zeroed records).
inline constexpr int kMaxCellsPerView = 21845;
inline constexpr int kMaxCellCountBeyondList = 65536;
inline constexpr int kMaxSceneFrames = 100000;

struct Scene {
    int width = 0;  // window and view 0; 0: as the command line says
    int height = 0;
    int frameCount = 0;  // `frames N`; 0: as the command line says
    int batchTriangles = 1024;
    bool fog = false;
    bool rawFogSwitch = false;  // `fogswitch X`: fogSwitch is fogSwitchValue whatever `fog` says
    double fogSwitchValue = -1.0;
    double fogStart = 0.0;
    double fogEnd = 0.0;
    double depthNear = 1.0;
    double depthFar = 1000.0;
    std::vector<SceneIniSetting> ini;
    std::vector<SceneTexture> textures;
    std::vector<SceneView> views;    // ascending by index; view 0 always present
    std::vector<SceneFrame> frames;  // ascending by frame
    std::string frameText;           // the scene changes of the frame blocks

    // The view with `index`, or null.
    SceneView* FindView(int index);
    // The fogSwitch field the host passes: the raw value, else 0 with fog, else -1.
    double FogSwitch() const;
    // The block of `frame`, or null.
    const SceneFrame* FindFrame(int frame) const;
};
