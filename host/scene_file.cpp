/*
 * Reads scene text into a Scene by feeding its lines to a SceneParser through FeedSceneLines, and
 * replays frame-block scene changes with SceneEditor. SceneEditor keeps one parser in replay mode
 * that works directly on the running scene, so its changes build on each other in the order Apply
 * is called.
 */
#include "host/scene_file.h"

#include "host/scene_includes.h"
#include "host/scene_parser.h"
#include "host/scene_words.h"

// The parser has an empty base folder and edits `scene` itself; replay mode is set once, before
// any Apply.
SceneEditor::SceneEditor(Scene* scene) : m_scene(*scene), m_parser(std::make_unique<SceneParser>("", scene))
{
    m_parser->ReplayOnly();
}

SceneEditor::~SceneEditor() = default;

bool SceneEditor::Apply(const FrameStep& step, std::string* error)
{
    // The sum is taken in size_t, so a large offset plus length cannot wrap around in 32 bits and
    // pass the bounds check.
    if (step.isCall || static_cast<size_t>(step.textOffset) + step.textLength > m_scene.frameText.size()) {
        *error = "not a scene change of this scene";
        return false;
    }
    const char* text = m_scene.frameText.data() + step.textOffset;
    const Words words = SplitWords(text, text + step.textLength);
    // Line number 0 is passed because replayed text has no line of its own.
    return m_parser->Line(0, words, text, step.textLength, error);
}

namespace {

bool ParseLines(InputLines& lines, const std::string& baseDir, const std::string& source, Scene* scene,
                std::string* error, uint64_t maxFileBytes)
{
    // Lines are parsed into a local Scene; *scene is reached only through Finish, after every line
    // was fed without error.
    Scene working;
    SceneParser parser(baseDir, &working);
    parser.SetMaxFileBytes(maxFileBytes);
    return FeedSceneLines(parser, lines, baseDir, 0, source, error) && parser.Finish(scene, error);
}

}  // namespace

bool ParseScene(const std::string& text, const std::string& baseDir, Scene* scene, std::string* error,
                uint64_t maxFileBytes)
{
    InputLines lines(text);
    return ParseLines(lines, baseDir, "the scene text", scene, error, maxFileBytes);
}

bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error, uint64_t maxFileBytes)
{
    std::FILE* file = OpenInputFile(path, maxFileBytes, error);
    if (!file) return false;
    InputLines lines(file, maxFileBytes);
    // Relative file names are resolved against the scene file's folder, and errors are prefixed
    // with its path.
    if (!ParseLines(lines, FolderOf(path), path, scene, error, maxFileBytes)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
