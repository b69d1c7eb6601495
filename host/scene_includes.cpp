/*
 * Feeds a scene's lines to the parser one by one, counting line numbers per file. Include lines
 * are followed recursively, and the parser's base folder is switched to the included file's folder
 * while that file's lines are fed. `depth` counts the nesting, so runaway includes are refused. A
 * read failure is told apart from a normal end of input only after the loop.
 */
#include "host/scene_includes.h"

namespace {

// Longer lines are refused before they are split into words.
constexpr size_t kMaxLineBytes = 4096;
// The top file has depth 0; an include is refused once depth reaches 4, so at most four files
// nest.
constexpr int kMaxIncludeDepth = 4;

}  // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // For example, "scenes/a/b.scn" gives "scenes/a", while "/b.scn" gives "" because the slash is
    // at position 0.
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool FeedSceneLines(SceneParser& parser, InputLines& lines, const std::string& baseDir, int depth,
                    const std::string& source, std::string* error)
{
    int number = 0;
    std::string text;
    Words words;
    while (lines.Next(kMaxLineBytes, &text)) {
        ++number;
        // A line longer than the limit is refused as a whole, with only its start quoted.
        if (text.size() > kMaxLineBytes) {
            *error = "line " + std::to_string(number) + ": longer than " + std::to_string(kMaxLineBytes) +
                     " bytes: " + QuoteStart(text);
            return false;
        }
        const char* line = text.data();
        const size_t length = text.size();
        SplitWords(line, line + length, &words);
        if (!words.empty() && words[0] == "include") {
            if (words.size() != 2 || depth >= kMaxIncludeDepth) {
                *error = "line " + std::to_string(number) + ": include wants one file, at most 4 deep";
                return false;
            }
            // An absolute name, or any name when there is no base folder, is used as written;
            // otherwise base "scenes" and "fog.scn" give "scenes/fog.scn".
            const std::string path = words[1][0] == '/' || baseDir.empty() ? words[1] : baseDir + "/" + words[1];
            std::FILE* file = OpenInputFile(path, parser.MaxFileBytes(), error);
            if (!file) {
                *error = "line " + std::to_string(number) + ": " + *error;
                return false;
            }
            InputLines included(file, parser.MaxFileBytes());
            const std::string outer = parser.BaseDir();
            // The outer base folder is restored after the included lines, so later relative names
            // resolve against the including file again.
            parser.SetBaseDir(FolderOf(path));
            if (!FeedSceneLines(parser, included, FolderOf(path), depth + 1, path, error)) {
                *error = path + ": " + *error;
                return false;
            }
            parser.SetBaseDir(outer);
            continue;
        }
        // The statement without its comment, for frame blocks.
        size_t used = 0;
        while (used < length && line[used] != '#') ++used;
        // The words come from the whole line, but the text passed along stops at the first '#', so
        // frame blocks store their statements without comments.
        if (!parser.Line(number, words, line, used, error)) return false;
    }
    // Next returns false both at the end of the input and on failure; Failed tells the two apart.
    if (lines.Failed()) {
        *error = "cannot read " + source + " (a read error, or it grew beyond the size limit)";
        return false;
    }
    return true;
}
