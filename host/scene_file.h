// Reading scenes from text and files (the format: host/scenes/README.md;
// the built-in demo is such a file) and replaying frame-block changes.
#pragma once

#include "host/input_file.h"
#include "host/scene.h"

#include <cstdint>
#include <memory>
#include <string>

// Parses scene text. File names are resolved against `baseDir` (may be
// empty); included files must be regular files of at most `maxFileBytes`.
// False with "line N: ..." in *error for anything malformed. The scene holds
// the state before frame 0; the frame blocks are in Scene::frames.
bool ParseScene(const std::string& text, const std::string& baseDir, Scene* scene, std::string* error,
                uint64_t maxFileBytes = kDefaultMaxInputBytes);

// Reads and parses a scene file (a regular file of at most `maxFileBytes`).
bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error,
                   uint64_t maxFileBytes = kDefaultMaxInputBytes);

class SceneParser;

// Replays the scene changes of frame blocks on a running scene, in order.
class SceneEditor {
public:
    explicit SceneEditor(Scene* scene);
    ~SceneEditor();
    SceneEditor(const SceneEditor&) = delete;
    SceneEditor& operator=(const SceneEditor&) = delete;

    // Applies the scene change `step` (not a call) of the scene's frameText.
    // The steps were checked when the scene was read, so this fails only for
    // a step that does not come from this scene.
    bool Apply(const FrameStep& step, std::string* error);

private:
    Scene& m_scene;
    std::unique_ptr<SceneParser> m_parser;
};
