#include "host/scene_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int kMaxCellsPerView = 21845;  // what a batch of 16-bit indices can hold

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line.substr(0, line.find('#')));
    std::string word;
    while (stream >> word) words.push_back(word);
    return words;
}

bool ToInt(const std::string& text, long minimum, long maximum, int* value)
{
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 0);  // decimal or 0x hex
    if (end == text.c_str() || *end != '\0' || errno != 0 || parsed < minimum || parsed > maximum) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ToDouble(const std::string& text, double* value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    *value = parsed;
    return true;
}

class SceneParser {
public:
    SceneParser(const std::string& baseDir, Scene* scene) : m_baseDir(baseDir), m_scene(*scene) {}

    bool Line(int number, const std::vector<std::string>& words, std::string* error);
    // Texture files are resolved against this folder (the file being read).
    void SetBaseDir(const std::string& baseDir) { m_baseDir = baseDir; }
    const std::string& BaseDir() const { return m_baseDir; }
    bool Finish(std::string* error);

private:
    bool Fail(const std::string& message)
    {
        m_error = message;
        return false;
    }
    bool Keyword(const std::vector<std::string>& words);
    bool ViewIndex(const std::string& word, int* index);
    SceneView& ViewAt(int index);
    bool Cell(const std::vector<std::string>& words);
    bool Corner(const std::vector<std::string>& words);

    std::string m_baseDir;
    Scene& m_scene;
    std::string m_error;
    SceneView* m_cellView = nullptr;  // the view of the cell whose corners are being read
    int m_cornersRead = 3;
    int m_cellLine = 0;    // line of the cell whose corners are being read
    int m_lineNumber = 0;  // line being read
};

bool SceneParser::ViewIndex(const std::string& word, int* index)
{
    if (!ToInt(word, 0, kViewCount - 1, index)) return Fail("view index must be 0 to 9, not \"" + word + "\"");
    return true;
}

SceneView& SceneParser::ViewAt(int index)
{
    if (SceneView* view = m_scene.FindView(index)) return *view;
    SceneView view;
    view.index = index;
    m_scene.views.push_back(view);
    std::sort(m_scene.views.begin(), m_scene.views.end(),
              [](const SceneView& a, const SceneView& b) { return a.index < b.index; });
    m_cellView = nullptr;  // the vector may have moved
    return *m_scene.FindView(index);
}

bool SceneParser::Cell(const std::vector<std::string>& words)
{
    int index = 0;
    if (words.size() < 2 || !ViewIndex(words[1], &index)) return m_error.empty() ? Fail("cell wants a view") : false;
    SceneView& view = ViewAt(index);
    if (view.cells.size() >= static_cast<size_t>(kMaxCellsPerView)) return Fail("too many cells in one view");
    SceneCell cell;
    std::memset(&cell.record, 0, sizeof(cell.record));
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "translucent") {
            cell.record.translucent = 1;
        } else if (word == "add") {
            cell.record.flags |= CELL_BLEND_ADD;
        } else if (word == "sub") {
            cell.record.flags |= CELL_BLEND_SUB;
        } else if (word == "nofog") {
            cell.record.flags |= CELL_NO_FOG;
        } else if (word == "outline") {
            cell.record.flags |= CELL_OUTLINE;
        } else if (word == "keeporder") {
            cell.record.flags |= CELL_KEEP_ORDER;
        } else if (word == "texture" && i + 1 < words.size()) {
            const std::string& name = words[++i];
            for (size_t t = 0; t < m_scene.textures.size(); ++t)
                if (m_scene.textures[t].name == name) cell.texture = static_cast<int>(t);
            if (cell.texture < 0) return Fail("unknown texture \"" + name + "\"");
        } else {
            return Fail("unknown cell word \"" + word + "\"");
        }
    }
    view.cells.push_back(cell);
    m_cellView = &view;
    m_cellLine = m_lineNumber;
    m_cornersRead = 0;
    return true;
}

bool SceneParser::Corner(const std::vector<std::string>& words)
{
    if (!m_cellView || m_cornersRead >= 3) return Fail("corner without a cell");
    if (words.size() != 9 && words.size() != 11) return Fail("corner wants X Y Z W R G B T [U V]");
    CellRecord& record = m_cellView->cells.back().record;
    const int k = m_cornersRead;
    double position[4];
    for (int i = 0; i < 4; ++i)
        if (!ToDouble(words[1 + i], &position[i])) return Fail("bad number \"" + words[1 + i] + "\"");
    int colour[4];
    for (int i = 0; i < 4; ++i)
        if (!ToInt(words[5 + i], 0, 255, &colour[i])) return Fail("colours and transparency are 0 to 255");
    record.corner[k] = CellCorner{position[0], position[1], position[2], position[3]};
    record.red[k] = colour[0];
    record.green[k] = colour[1];
    record.blue[k] = colour[2];
    record.transparency[k] = colour[3];
    if (words.size() == 11) {
        if (!ToDouble(words[9], &record.u[k]) || !ToDouble(words[10], &record.v[k]))
            return Fail("bad texture coordinate");
    }
    ++m_cornersRead;
    return true;
}

bool SceneParser::Keyword(const std::vector<std::string>& words)
{
    const std::string& key = words[0];
    const size_t n = words.size();
    if (key == "corner") return Corner(words);
    if (m_cornersRead < 3) return Fail("the cell of line " + std::to_string(m_cellLine) + " has fewer than 3 corners");
    if (key == "cell") return Cell(words);
    if (key == "size" && n == 3) {
        if (!ToInt(words[1], 1, 4096, &m_scene.width) || !ToInt(words[2], 1, 4096, &m_scene.height))
            return Fail("size wants W H, each 1 to 4096");
        return true;
    }
    if (key == "batch" && n == 2) {
        if (!ToInt(words[1], 1, kMaxCellsPerView, &m_scene.batchTriangles)) return Fail("batch wants 1 to 21845");
        return true;
    }
    if (key == "depth" && n == 3) {
        if (!ToDouble(words[1], &m_scene.depthNear) || !ToDouble(words[2], &m_scene.depthFar))
            return Fail("depth wants NEAR FAR");
        return true;
    }
    if (key == "fog" && n == 2 && words[1] == "off") {
        m_scene.fog = false;
        return true;
    }
    if (key == "fog" && n == 3) {
        if (!ToDouble(words[1], &m_scene.fogStart) || !ToDouble(words[2], &m_scene.fogEnd))
            return Fail("fog wants START END or off");
        m_scene.fog = true;
        return true;
    }
    if (key == "ini" && n == 4) {
        m_scene.ini.push_back(SceneIniSetting{words[1], words[2], words[3]});
        return true;
    }
    if (key == "texture" && (n == 3 || (n == 4 && words[3] == "black"))) {
        if (m_scene.textures.size() >= static_cast<size_t>(kTextureSlotCount)) return Fail("too many textures");
        SceneTexture texture;
        texture.name = words[1];
        if (words[2] != "-")
            texture.file = words[2][0] == '/' || m_baseDir.empty() ? words[2] : m_baseDir + "/" + words[2];
        if (texture.file.size() >= sizeof(tagZOTTEXTURE::fileName)) return Fail("texture file name too long");
        texture.blackTransparent = n == 4 ? 1 : 0;
        m_scene.textures.push_back(texture);
        return true;
    }
    int index = 0;
    if (key == "view" && (n == 6 || n == 10)) {
        if (!ViewIndex(words[1], &index)) return false;
        int values[8] = {};
        for (size_t i = 2; i < n; ++i)
            if (!ToInt(words[i], -4096, 4096, &values[i - 2])) return Fail("view placement values are -4096 to 4096");
        SceneView& view = ViewAt(index);
        view.x = values[0];
        view.y = values[1];
        view.width = values[2];
        view.height = values[3];
        view.offsetX = values[4];
        view.offsetY = values[5];
        view.drawWidth = values[6];
        view.drawHeight = values[7];
        return true;
    }
    if (key == "background" && n == 3) {
        if (!ViewIndex(words[1], &index)) return false;
        int colour = 0;
        if (!ToInt(words[2], 0, 0xFFFFFF, &colour)) return Fail("background wants 0xBBGGRR");
        ViewAt(index).background = static_cast<uint32_t>(colour);
        return true;
    }
    if (key == "outline" && n == 2) {
        if (!ViewIndex(words[1], &index)) return false;
        ViewAt(index).outlineAll = true;
        return true;
    }
    if (key == "fogoffset" && n == 3) {
        if (!ViewIndex(words[1], &index)) return false;
        if (!ToDouble(words[2], &ViewAt(index).fogOffset)) return Fail("fogoffset wants a number");
        return true;
    }
    return Fail("unknown or malformed line \"" + key + "\"");
}

bool SceneParser::Line(int number, const std::vector<std::string>& words, std::string* error)
{
    if (words.empty()) return true;
    m_lineNumber = number;
    if (Keyword(words)) return true;
    *error = "line " + std::to_string(number) + ": " + m_error;
    return false;
}

bool SceneParser::Finish(std::string* error)
{
    if (m_cornersRead < 3) {
        *error = "line " + std::to_string(m_cellLine) + ": the cell has fewer than 3 corners";
        return false;
    }
    ViewAt(0);
    return true;
}

}  // namespace

uint32_t SceneView::RasterFlags() const
{
    return (background & 0x00FFFFFFu) | (outlineAll ? RASTER_OUTLINE_ALL : 0u);
}

SceneView* Scene::FindView(int index)
{
    for (SceneView& view : views)
        if (view.index == index) return &view;
    return nullptr;
}

namespace {

constexpr int kMaxIncludeDepth = 4;

bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    *text = contents.str();
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Feeds every line of `text` to the parser; "include FILE" feeds that file's
// lines in its place.
bool Feed(SceneParser& parser, const std::string& text, const std::string& baseDir, int depth, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::vector<std::string> words = SplitWords(line);
        if (!words.empty() && words[0] == "include") {
            if (words.size() != 2 || depth >= kMaxIncludeDepth) {
                *error = "line " + std::to_string(number) + ": include wants one file, at most 4 deep";
                return false;
            }
            const std::string path = words[1][0] == '/' || baseDir.empty() ? words[1] : baseDir + "/" + words[1];
            std::string included;
            if (!ReadText(path, &included)) {
                *error = "line " + std::to_string(number) + ": cannot read " + path;
                return false;
            }
            const std::string outer = parser.BaseDir();
            parser.SetBaseDir(FolderOf(path));
            if (!Feed(parser, included, FolderOf(path), depth + 1, error)) {
                *error = path + ": " + *error;
                return false;
            }
            parser.SetBaseDir(outer);
            continue;
        }
        if (!parser.Line(number, words, error)) return false;
    }
    return true;
}

}  // namespace

bool ParseScene(const std::string& text, const std::string& baseDir, Scene* scene, std::string* error)
{
    *scene = Scene();
    SceneParser parser(baseDir, scene);
    return Feed(parser, text, baseDir, 0, error) && parser.Finish(error);
}

bool LoadSceneFile(const std::string& path, Scene* scene, std::string* error)
{
    std::string text;
    if (!ReadText(path, &text)) {
        *error = "cannot read " + path;
        return false;
    }
    if (!ParseScene(text, FolderOf(path), scene, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
