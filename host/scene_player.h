// Plays a scene into the plug-in as the host would: starts it, makes the
// scene's views and loads its textures, runs each frame's program of host
// calls (by default every view drawn and flipped in ascending order) with the
// scene changes of the frame blocks, simulates device losses, and shuts the
// plug-in down.
#pragma once

#include "host/demo_scene.h"
#include "host/scene_file.h"
#include "host/zot_host.h"

#include <cstdio>
#include <string>
#include <vector>

struct ScenePlayerOptions {
    int width = 320;  // window and back buffer
    int height = 240;
    std::FILE* log = nullptr;  // one line per start-up call; null: quiet
};

class ScenePlayer {
public:
    // `scene` is copied: frame blocks change the copy. `host` holds the
    // plug-in's entry points and outlives the player.
    ScenePlayer(const Scene& scene, HostRecord* host, const ScenePlayerOptions& options);

    // Gives every "@NAME" texture the path of its generated image in `folder`
    // (written there); false with a message when one cannot be written.
    bool ResolveGeneratedTextures(const std::string& folder, std::string* error);
    // START, ACC_MAKEVIEW for each scene view, ACC_LOADTEXTURE for each
    // texture with a file. False with a message for a texture that did not load.
    bool Start(std::string* error);
    // The scene changes and host calls of `frame`. False with a message when
    // a program's texture load fails.
    bool PlayFrame(int frame, std::string* error);
    // RESTART 0 then RESTART 1, as a lost and recovered device.
    void SimulateDeviceLoss(int frame);
    // ACC_DELETETEXTURE for every slot, ACC_RELEASEVIEW for every view in use
    // (9 down to 0) and END.
    void Finish();

    // Sum of ACC_RASTER's results so far.
    int Drawn() const { return m_drawn; }
    const Scene& LiveScene() const { return m_scene; }

private:
    bool Call(const HostCall& call, std::string* error);
    bool LoadTexture(int index, std::string* error);
    void Log(const char* format, ...);

    Scene m_scene;
    SceneEditor m_editor;
    HostRecord& m_host;
    ScenePlayerOptions m_options;
    SceneScale m_scale;
    int m_drawn = 0;
};
