// Scene statements: one line's words applied to a scene, checked, and kept
// for the player when they belong to a frame block.
#pragma once

#include "host/input_file.h"
#include "host/scene.h"
#include "host/scene_words.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Applies one statement at a time to a scene. Top-level statements build the
// state before frame 0; from the first `frame` line on, statements belong to
// frame blocks: they are checked by applying them to a working copy of the
// scene and kept (as text, or as a host call) for the player.
class SceneParser {
public:
    SceneParser(const std::string& baseDir, Scene* scene) : m_baseDir(baseDir), m_scene(*scene) {}

    // For a SceneEditor: every statement is a scene change of a frame block.
    void ReplayOnly() { m_replay = true; }

    // Applies the statement `words` of line `number`; `text` (`length` bytes,
    // without its comment) is what a frame block keeps. False with
    // "line N: ..." in *error.
    bool Line(int number, const Words& words, const char* text, size_t length, std::string* error);
    // Texture files are resolved against this folder (the file being read).
    void SetBaseDir(const std::string& baseDir) { m_baseDir = baseDir; }
    const std::string& BaseDir() const { return m_baseDir; }
    void SetMaxFileBytes(uint64_t bytes) { m_maxFileBytes = bytes; }
    uint64_t MaxFileBytes() const { return m_maxFileBytes; }
    // The parsed scene: the state before frame 0 with the frame blocks.
    bool Finish(Scene* result, std::string* error);

private:
    bool Fail(const std::string& message)
    {
        m_error = message;
        return false;
    }
    bool Keyword(const Words& words, const char* text, size_t length);
    bool TopLevel(const Words& words);
    bool SceneChange(const Words& words);
    bool Call(const Words& words);
    bool Frame(const Words& words);
    bool ViewIndex(const std::string& word, int* index);
    bool TextureIndex(const std::string& word, int* index);
    SceneView& ViewAt(int index);
    bool Cell(const Words& words);
    bool Corner(const Words& words);

    std::string m_baseDir;
    uint64_t m_maxFileBytes = kDefaultMaxInputBytes;
    Scene& m_scene;
    std::string m_error;
    bool m_replay = false;
    bool m_inFrames = false;  // a `frame` line has been read
    Scene m_base;             // the state before frame 0, once m_inFrames
    std::vector<SceneFrame> m_frames;
    std::string m_frameText;
    SceneView* m_cellView = nullptr;  // the view of the cell whose corners are being read
    int m_cornersRead = 3;
    int m_cellLine = 0;    // line of the cell whose corners are being read
    int m_lineNumber = 0;  // line being read
};
