/*
 * Turns scene-file statements, one line at a time, into a Scene. Line clears the error and hands
 * the words to Keyword, which routes corners, cells, frame headers, host calls and scene changes
 * to their handlers; any handler that fails records a message through Fail. Before the first frame
 * line, statements edit the caller's scene directly. Frame then copies that scene as the base
 * state, and every later statement is applied to the working scene to check it and stored as a
 * frame step, either as raw text or as a HostCall. A cell opens a three-corner window that the
 * following lines must fill before any other statement, and Finish hands back the base with its
 * frames, or the scene itself when no frame block was read.
 */
#include "host/scene_parser.h"

#include "host/generated_images.h"

#include <algorithm>
#include <cstring>

namespace {

std::string Quote(const std::string& word)
{
    return QuoteStart(word);
}

}  // namespace

// Accepts decimal or 0x forms from 0 to kViewCount - 1; any other word fails with a message naming
// it.
bool SceneParser::ViewIndex(const std::string& word, int* index)
{
    if (!ToInt(word, 0, kViewCount - 1, index)) return Fail("view index must be 0 to 9, not " + Quote(word));
    return true;
}

// Textures are found by the name given in their texture line, by linear search; the index is the
// slot in declaration order, so the first texture declared is 0.
bool SceneParser::TextureIndex(const std::string& word, int* index)
{
    for (size_t t = 0; t < m_scene.textures.size(); ++t) {
        if (m_scene.textures[t].name == word) {
            *index = static_cast<int>(t);
            return true;
        }
    }
    return Fail("unknown texture " + Quote(word));
}

// Returns the view with this index, creating an empty one first if needed; views stay sorted by
// index, so later loops over them run in ascending view order.
SceneView& SceneParser::ViewAt(int index)
{
    if (SceneView* view = m_scene.FindView(index)) return *view;
    SceneView view;
    view.index = index;
    m_scene.views.push_back(view);
    std::sort(m_scene.views.begin(), m_scene.views.end(),
              [](const SceneView& a, const SceneView& b) { return a.index < b.index; });
    m_cellView = nullptr;  // the vector may have moved
    // The view is looked up again because the sort may have moved the new view away from the back
    // of the vector.
    return *m_scene.FindView(index);
}

// Opens a new cell in the given view: words after the view index set the record's flags,
// translucency and texture, then m_cornersRead drops to 0 so that exactly three corner lines must
// follow.
bool SceneParser::Cell(const Words& words)
{
    int index = 0;
    if (words.size() < 2) return Fail("cell wants a view");
    if (!ViewIndex(words[1], &index)) return false;
    SceneView& view = ViewAt(index);
    if (view.cells.size() >= static_cast<size_t>(kMaxCellsPerView)) return Fail("too many cells in one view");
    SceneCell cell;
    // Starting from an all-zero record lets flags OR in from nothing and leaves every corner,
    // colour and texture coordinate at 0 until a corner line sets it.
    std::memset(&cell.record, 0, sizeof(cell.record));
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        if (word == "translucent") {
            // `translucent` alone is 1; `translucent N` any 32-bit value.
            uint32_t value = 1;
            // If the next word is not a number it stays for the loop, so `translucent add` gives 1
            // and then the add flag.
            if (hasValue && ToWord(words[i + 1], &value)) ++i;
            cell.record.translucent = static_cast<int32_t>(value);
        } else if (word == "flags" && hasValue) {
            uint32_t value = 0;
            if (!ToWord(words[++i], &value)) return Fail("flags wants a 32-bit word, not " + Quote(words[i]));
            // Flags accumulate with every other flag word: `flags 0x10 add` ORs both in, in either
            // order.
            cell.record.flags |= value;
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
        } else if (word == "texture" && hasValue) {
            if (!TextureIndex(words[++i], &cell.texture)) return false;
        } else {
            // A trailing `flags` or `texture` with no word after it also lands here as an unknown
            // word.
            return Fail("unknown cell word " + Quote(word));
        }
    }
    // Pushing may reallocate view.cells, but Corner reaches the cell through back(), so only the
    // view pointer has to be kept.
    view.cells.push_back(cell);
    m_cellView = &view;
    // Kept so that a cell that never gets its corners can be reported with its own line number.
    m_cellLine = m_lineNumber;
    m_cornersRead = 0;
    return true;
}

bool SceneParser::Corner(const Words& words)
{
    // A fourth corner finds m_cornersRead already at 3 and fails as a corner without a cell.
    if (!m_cellView || m_cornersRead >= 3) return Fail("corner without a cell");
    // Nine words are the corner word, X Y Z W and R G B T; eleven add U V, and with nine the cell
    // keeps u and v at 0.
    if (words.size() != 9 && words.size() != 11) return Fail("corner wants X Y Z W R G B T [U V]");
    CellRecord& record = m_cellView->cells.back().record;
    const int k = m_cornersRead;
    // Position and colour are all parsed before the record is written, so a bad number among them
    // leaves the corner untouched.
    double position[4];
    for (int i = 0; i < 4; ++i)
        if (!ToDouble(words[1 + i], &position[i])) return Fail("bad number " + Quote(words[1 + i]));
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
    // Only an accepted corner counts toward the three.
    ++m_cornersRead;
    return true;
}

// Statements allowed only before the first frame block.
bool SceneParser::TopLevel(const Words& words)
{
    const std::string& key = words[0];
    const size_t n = words.size();
    // Each statement matches on key and exact word count; a known key with the wrong count falls
    // through to the unknown-line failure at the end.
    if (key == "size" && n == 3) {
        if (!ToInt(words[1], 1, 4096, &m_scene.width) || !ToInt(words[2], 1, 4096, &m_scene.height))
            return Fail("size wants W H, each 1 to 4096");
        return true;
    }
    if (key == "frames" && n == 2) {
        if (!ToInt(words[1], 1, kMaxSceneFrames, &m_scene.frameCount)) return Fail("frames wants 1 to 100000");
        return true;
    }
    if (key == "ini" && n == 4) {
        // ini settings are kept as three words each, in file order, with repeats kept as well.
        m_scene.ini.push_back(SceneIniSetting{words[1], words[2], words[3]});
        return true;
    }
    // Accepts `texture NAME FILE` or `texture NAME FILE black`; a fourth word other than black
    // does not match.
    if (key == "texture" && (n == 3 || (n == 4 && words[3] == "black"))) {
        if (m_scene.textures.size() >= static_cast<size_t>(kTextureSlotCount)) return Fail("too many textures");
        // Names must be unique because TextureIndex returns the first match.
        for (const SceneTexture& other : m_scene.textures)
            if (other.name == words[1]) return Fail("texture " + Quote(words[1]) + " is already named");
        SceneTexture texture;
        texture.name = words[1];
        // "@NAME": an image zothost generates for the run; resolved when the run starts.
        if (words[2][0] == '@' && !IsGeneratedImage(words[2].substr(1)))
            return Fail("no generated image " + Quote(words[2]) + "; known: " + GeneratedImageNames());
        // A file of `-` leaves texture.file empty, so Start loads nothing for that slot. Paths
        // starting with / or @ are kept as written; others are joined to the base folder, e.g.
        // base `scenes` and `wood.bmp` give `scenes/wood.bmp`.
        if (words[2] != "-")
            texture.file =
                words[2][0] == '/' || words[2][0] == '@' || m_baseDir.empty() ? words[2] : m_baseDir + "/" + words[2];
        // Checked after joining, against the full size of fileName, so the stored name always
        // leaves room for its terminating byte.
        if (texture.file.size() >= sizeof(tagZOTTEXTURE::fileName)) return Fail("texture file name too long");
        texture.blackTransparent = n == 4 ? 1 : 0;
        m_scene.textures.push_back(texture);
        return true;
    }
    return Fail("unknown or malformed line " + Quote(key));
}

// Statements that change the scene: at the top level, or in a frame block.
bool SceneParser::SceneChange(const Words& words)
{
    const std::string& key = words[0];
    const size_t n = words.size();
    // These changes are valid both at top level and inside frame blocks; scene-wide settings come
    // first, then statements naming a view.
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
        // Both fog forms clear rawFogSwitch, which only a `fogswitch` line sets.
        m_scene.fog = false;
        m_scene.rawFogSwitch = false;
        return true;
    }
    if (key == "fog" && n == 3) {
        if (!ToDouble(words[1], &m_scene.fogStart) || !ToDouble(words[2], &m_scene.fogEnd))
            return Fail("fog wants START END or off");
        m_scene.fog = true;
        m_scene.rawFogSwitch = false;
        return true;
    }
    if (key == "fogswitch" && n == 2) {
        if (!ToDouble(words[1], &m_scene.fogSwitchValue)) return Fail("fogswitch wants a number (nan allowed)");
        m_scene.rawFogSwitch = true;
        return true;
    }
    int index = 0;
    // Six words give X Y WIDTH HEIGHT; ten also give offsets and a drawing size. With six, values
    // starts zeroed, so `view 1 0 0 160 120` leaves offsetX, offsetY, drawWidth and drawHeight at
    // 0.
    if (key == "view" && (n == 6 || n == 10)) {
        if (!ViewIndex(words[1], &index)) return false;
        int values[8] = {};
        for (size_t i = 2; i < n; ++i)
            if (!ToInt(words[i], -4096, 4096, &values[i - 2])) return Fail("view placement values are -4096 to 4096");
        // The view is created only after every value is valid, so a bad line adds no view.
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
        // The range keeps the colour to 24 bits; no alpha byte is accepted.
        if (!ToInt(words[2], 0, 0xFFFFFF, &colour)) return Fail("background wants 0xBBGGRR");
        ViewAt(index).background = static_cast<uint32_t>(colour);
        return true;
    }
    if (key == "outline" && (n == 2 || (n == 3 && words[2] == "off"))) {
        if (!ViewIndex(words[1], &index)) return false;
        // `outline V` turns outlineAll on and `outline V off` turns it off.
        ViewAt(index).outlineAll = n == 2;
        return true;
    }
    if (key == "fogoffset" && n == 3) {
        if (!ViewIndex(words[1], &index)) return false;
        if (!ToDouble(words[2], &ViewAt(index).fogOffset)) return Fail("fogoffset wants a number");
        return true;
    }
    if (key == "clear" && n == 2) {
        if (!ViewIndex(words[1], &index)) return false;
        // The view and its placement stay; only its cells go.
        ViewAt(index).cells.clear();
        return true;
    }
    if (key == "move" && n == 6) {
        if (!ViewIndex(words[1], &index)) return false;
        int first = 0, count = 0;
        double dx = 0, dy = 0;
        if (!ToInt(words[2], 0, kMaxCellsPerView, &first) || !ToInt(words[3], 1, kMaxCellsPerView, &count) ||
            !ToDouble(words[4], &dx) || !ToDouble(words[5], &dy))
            return Fail("move wants V FIRST COUNT DX DY");
        std::vector<SceneCell>& cells = ViewAt(index).cells;
        // Summed as size_t so first + count cannot overflow; with 4 cells, `move 0 1 3 0 5` covers
        // cells 1 to 3 and passes (1 + 3 = 4), while FIRST 2 would fail.
        if (static_cast<size_t>(first) + static_cast<size_t>(count) > cells.size())
            return Fail("move: view " + words[1] + " has " + std::to_string(cells.size()) + " cells");
        for (int c = first; c < first + count; ++c) {
            // Only x and y shift; z and w keep their values.
            for (CellCorner& corner : cells[c].record.corner) {
                corner.x += dx;
                corner.y += dy;
            }
        }
        return true;
    }
    // Lines that are not scene changes go to the top-level statements only before frames and
    // outside replay; afterwards those keys get a message saying where they belong.
    if (!m_inFrames && !m_replay) return TopLevel(words);
    if (key == "size" || key == "frames" || key == "ini" || key == "texture")
        return Fail(key + " belongs before the first frame block");
    return Fail("unknown or malformed line " + Quote(key));
}

// Host calls of a frame program.
bool SceneParser::Call(const Words& words)
{
    // Maps each call word to its kind and to how its single argument is read: a view index, a
    // texture name, or 0 or 1.
    struct CallWord {
        const char* word;
        HostCallKind kind;
        char target;  // 'v' view, 't' texture, 'r' 0 or 1
    };
    static const CallWord kCalls[] = {
        {"draw", HostCallKind::Draw, 'v'},
        {"flip", HostCallKind::Flip, 'v'},
        {"refresh", HostCallKind::Refresh, 'v'},
        {"makeview", HostCallKind::MakeView, 'v'},
        {"releaseview", HostCallKind::ReleaseView, 'v'},
        {"loadtexture", HostCallKind::LoadTexture, 't'},
        {"deletetexture", HostCallKind::DeleteTexture, 't'},
        {"restart", HostCallKind::Restart, 'r'},
    };
    const CallWord* found = nullptr;
    for (const CallWord& c : kCalls)
        if (words[0] == c.word) found = &c;
    // Returning false with m_error still empty tells Keyword the line is not a call at all, so it
    // can try the line as a scene change.
    if (!found) return false;
    if (words.size() < 2) return Fail(words[0] + " wants an argument");
    HostCall call;
    call.kind = found->kind;
    if (found->target == 'v' && !ViewIndex(words[1], &call.target)) return false;
    if (found->target == 't' && !TextureIndex(words[1], &call.target)) return false;
    if (found->target == 'r' && !ToInt(words[1], 0, 1, &call.target)) return Fail("restart wants 0 or 1");
    // Only draw takes options, as pairs `flags X` and `count N`, each at most once; other calls
    // must end after their argument. For `draw 2 count 5 flags 0x10` the loop stops with i at 6,
    // the word count.
    size_t i = 2;
    for (; call.kind == HostCallKind::Draw && i + 1 < words.size(); i += 2) {
        if (words[i] == "flags" && !call.hasFlags) {
            if (!ToWord(words[i + 1], &call.flags)) return Fail("draw flags wants a 32-bit word");
            call.hasFlags = true;
        } else if (words[i] == "count" && !call.hasCount) {
            int count = 0;
            // A count may be negative or exceed the view's list by up to kMaxCellCountBeyondList;
            // the player pads any excess with zeroed records.
            if (!ToInt(words[i + 1], INT32_MIN, kMaxCellsPerView + kMaxCellCountBeyondList, &count))
                return Fail("draw count wants -2147483648 to 87381");
            call.count = count;
            call.hasCount = true;
        } else {
            break;
        }
    }
    // A repeated option, an unknown word or a lone option word with no value stops the loop and is
    // reported here.
    if (i != words.size()) return Fail("unexpected " + Quote(words[i]) + " after " + words[0]);
    FrameStep step;
    step.isCall = true;
    step.call = call;
    // Keyword calls this only once a frame block exists, so back() is valid; hasCalls makes the
    // player skip its default draw and flip for this frame.
    m_frames.back().steps.push_back(step);
    m_frames.back().hasCalls = true;
    return true;
}

bool SceneParser::Frame(const Words& words)
{
    int frame = 0;
    // Frame numbers must rise strictly: frame 5 right after frame 5 fails.
    if (words.size() != 2 || !ToInt(words[1], 0, kMaxSceneFrames - 1, &frame))
        return Fail("frame wants a frame number 0 to 99999");
    if (!m_frames.empty() && frame <= m_frames.back().frame)
        return Fail("frame " + std::to_string(frame) + " after frame " + std::to_string(m_frames.back().frame) +
                    ": frame blocks go in ascending order");
    // On the first block, view 0 is made sure of and the scene so far is copied as the base; from
    // then on m_scene is only a working copy that later lines change to check them.
    if (!m_inFrames) {
        ViewAt(0);
        m_base = m_scene;
        m_inFrames = true;
    }
    SceneFrame block;
    block.frame = frame;
    m_frames.push_back(block);
    return true;
}

// Dispatch order matters: corners first, then the rule that a pending cell blocks every other
// line, then frame, cell, host calls and finally scene changes.
bool SceneParser::Keyword(const Words& words, const char* text, size_t length)
{
    const std::string& key = words[0];
    if (key == "corner") {
        if (!Corner(words)) return false;
    } else if (m_cornersRead < 3) {
        return Fail("the cell of line " + std::to_string(m_cellLine) + " has fewer than 3 corners");
    } else if (key == "frame" && !m_replay) {
        return Frame(words);
    } else if (key == "cell") {
        if (!Cell(words)) return false;
    } else if (m_inFrames && Call(words)) {
        return true;
    } else if (!m_error.empty() || !SceneChange(words)) {
        return false;
    }
    // Only corners, cells and scene changes reach here; frame headers and host calls have already
    // returned.
    if (m_inFrames) {
        // A checked scene change of a frame block: kept as text for the player.
        if (static_cast<uint64_t>(m_frameText.size()) + length + 1 > UINT32_MAX) return Fail("too much frame text");
        FrameStep step;
        // The step refers to its line by offset into m_frameText instead of holding a copy; the
        // newline separates consecutive lines.
        step.textOffset = static_cast<uint32_t>(m_frameText.size());
        step.textLength = static_cast<uint32_t>(length);
        m_frameText.append(text, length);
        m_frameText += '\n';
        m_frames.back().steps.push_back(step);
    }
    return true;
}

bool SceneParser::Line(int number, const Words& words, const char* text, size_t length, std::string* error)
{
    // Blank and comment-only lines are accepted without touching the line number or the error.
    if (words.empty()) return true;
    m_lineNumber = number;
    m_error.clear();
    if (Keyword(words, text, length)) return true;
    *error = "line " + std::to_string(number) + ": " + m_error;
    return false;
}

bool SceneParser::Finish(Scene* result, std::string* error)
{
    // A cell still short of corners at the end fails with the line of that cell.
    if (m_cornersRead < 3) {
        *error = "line " + std::to_string(m_cellLine) + ": the cell has fewer than 3 corners";
        return false;
    }
    // Makes sure a view 0 exists even in a scene with no statements; in frames mode this touches
    // only the working copy, since Frame already gave the base a view 0.
    ViewAt(0);
    if (m_inFrames) {
        *result = std::move(m_base);
        result->frames = std::move(m_frames);
        result->frameText = std::move(m_frameText);
    } else if (result != &m_scene) {
        *result = std::move(m_scene);
    }
    return true;
}
