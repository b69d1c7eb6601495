/*
 * Drives a plug-in through its lifetime from a parsed scene. Start fills the host record from the
 * scene, calls START, makes the views and loads the textures; PlayFrame runs a frame block's
 * steps, applying scene changes through the SceneEditor to the private copy and host calls through
 * Call, and otherwise draws and flips every view. SimulateDeviceLoss runs both restart phases and
 * Finish deletes textures, releases views and calls END. Every plug-in entry goes through
 * ReportedCall with its name and a JSON list of its arguments, and Call resynchronises the host
 * record from the live scene before each call.
 */
#include "host/scene_player.h"

#include "host/generated_images.h"
#include "host/trace_names.h"

#include <win32_standin.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Eight upper-case hex digits, e.g. 16 becomes 0x00000010.
std::string HexWord(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// Looks on disk for the cause of a failed load: the error of stat or fopen, a path that is not a
// regular file, or a file whose first two bytes are not BM. Empty means the file looks like a
// bitmap.
std::string FileProblem(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    char magic[2] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::strerror(errno);
    const size_t got = std::fread(magic, 1, sizeof(magic), file);
    std::fclose(file);
    if (got < 2 || magic[0] != 'B' || magic[1] != 'M') return "not a BMP file (it does not start with \"BM\")";
    return "";
}

}  // namespace

// m_scene is declared before m_editor, so the editor is bound to the already copied scene; the
// scale comes from the scene and the window size.
ScenePlayer::ScenePlayer(const Scene& scene, HostRecord* host, const ScenePlayerOptions& options)
    : m_scene(scene), m_editor(&m_scene), m_host(*host), m_options(options),
      m_scale(ScaleOf(scene, options.width, options.height))
{}

void ScenePlayer::Log(const char* format, ...)
{
    if (!m_options.log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m_options.log, format, args);
    va_end(args);
}

bool ScenePlayer::ResolveGeneratedTextures(const std::string& folder, std::string* error)
{
    for (SceneTexture& texture : m_scene.textures) {
        // Only files starting with @ are generated; the slot then gets the written path, so Start
        // loads it like any other file.
        if (texture.file.empty() || texture.file[0] != '@') continue;
        const std::string path = WriteGeneratedImage(texture.file.substr(1), folder);
        // An empty path means the write failed; a path too long for fileName could not be handed
        // to the plug-in.
        if (path.empty() || path.size() >= sizeof(tagZOTTEXTURE::fileName)) {
            *error = "cannot write the generated image " + texture.file + " into " + folder;
            return false;
        }
        texture.file = path;
    }
    return true;
}

bool ScenePlayer::LoadTexture(int index, std::string* error)
{
    tagZOT* zot = &m_host.zot;
    const SceneTexture& texture = m_scene.textures[index];
    // Message boxes are counted before the call so that only boxes shown during this load are
    // quoted.
    const size_t boxesBefore = StandInMessageBoxes().size();
    const nlohmann::ordered_json args = {{"slot", index}, {"fileName", texture.file}};
    const int loaded = ReportedCall(m_host, "call", "ACC_LOADTEXTURE", args,
                                    [&] { return m_host.entries->loadTexture(zot, &zot->textures[index]); });
    if (loaded) return true;
    // The reason: what is wrong with the file, else what the plug-in said, else its result.
    std::string reason = FileProblem(texture.file);
    const std::vector<StandInMessageBox> boxes = StandInMessageBoxes();
    // The first box shown during the load is used, and only when the file itself shows no problem.
    for (size_t i = boxesBefore; reason.empty() && i < boxes.size(); ++i)
        reason = "the plug-in said \"" + boxes[i].text + "\"";
    if (reason.empty()) reason = "ACC_LOADTEXTURE returned 0";
    *error = "texture " + texture.name + " (" + texture.file + ") was not loaded: " + reason;
    return false;
}

bool ScenePlayer::Start(std::string* error)
{
    tagZOT* zot = &m_host.zot;
    // The host record is filled from the scene before START is called.
    ApplySceneToHost(m_scene, m_options.width, m_options.height, zot, m_scale);
    FillSceneTextureSlots(m_scene, zot);
    const int started = ReportedCall(m_host, "call", "START", nlohmann::ordered_json::object(),
                                     [&] { return m_host.entries->start(zot); });
    Log("START -> %d (acceleratorReady %d)\n", started, zot->acceleratorReady);
    // ACC_MAKEVIEW results are only logged; a view that fails does not stop the start.
    for (const SceneView& view : m_scene.views) {
        const int made = ReportedCall(m_host, "call", "ACC_MAKEVIEW", {{"view", view.index}},
                                      [&] { return m_host.entries->makeView(zot, view.index); });
        Log("ACC_MAKEVIEW %d -> %d\n", view.index, made);
    }
    // Slots without a file are skipped; the first texture that fails ends Start with its message.
    for (size_t i = 0; i < m_scene.textures.size(); ++i)
        if (!m_scene.textures[i].file.empty() && !LoadTexture(static_cast<int>(i), error)) return false;
    return true;
}

bool ScenePlayer::Call(const HostCall& call, std::string* error)
{
    tagZOT* zot = &m_host.zot;
    const PluginEntries& entries = *m_host.entries;
    const int v = call.target;
    // Runs before every call, so scene changes made by earlier steps of the frame reach the host
    // record.
    SyncSceneFields(m_scene, m_options.width, m_options.height, zot, m_scale);
    switch (call.kind) {
    case HostCallKind::Draw: {
        const SceneView* view = m_scene.FindView(v);
        // A view that is not in the scene draws an empty list.
        std::vector<CellRecord> cells = view ? ViewCellList(*view, zot, m_scale) : std::vector<CellRecord>();
        const int32_t count = call.hasCount ? call.count : static_cast<int32_t>(cells.size());
        // A count beyond the list gets zeroed records, so the plug-in never reads outside memory.
        if (count > 0 && static_cast<size_t>(count) > cells.size()) {
            // With 2 cells and count 5 the list grows to 5, the last 3 all zeros; a zero or
            // negative count is passed as is, with the list unchanged.
            CellRecord zero;
            std::memset(&zero, 0, sizeof(zero));
            cells.resize(static_cast<size_t>(count), zero);
        }
        const uint32_t flags = call.hasFlags ? call.flags : (view ? view->RasterFlags() : 0u);
        // The plug-in gets a pointer into this local vector, so both fields are cleared after
        // ACC_RASTER, before the vector is destroyed.
        zot->cells = cells.empty() ? nullptr : cells.data();
        zot->cellCount = count;
        const nlohmann::ordered_json args = {{"view", v},
                                             {"flags", HexWord(flags)},
                                             {"cellCount", count},
                                             {"cells", cells.empty() ? 0 : cells.size()},
                                             {"fogSwitch", JsonDouble(zot->fogSwitch)}};
        // Raster results add up into Drawn.
        m_drawn += ReportedCall(m_host, "call", "ACC_RASTER", args, [&] { return entries.raster(zot, v, flags); });
        zot->cells = nullptr;
        zot->cellCount = 0;
        return true;
    }
    case HostCallKind::Flip:
        ReportedCall(m_host, "call", "ACC_FLIP", {{"view", v}}, [&] { return entries.flip(zot, v); });
        return true;
    case HostCallKind::Refresh:
        ReportedCall(m_host, "call", "ACC_REFRESH", {{"view", v}, {"hdc", nullptr}},
                     [&] { return entries.refresh(zot, v, nullptr); });
        return true;
    case HostCallKind::MakeView:
        // inUse is set before ACC_MAKEVIEW and cleared after ACC_RELEASEVIEW; Finish releases only
        // views still marked.
        zot->views[v].inUse = 1;
        ReportedCall(m_host, "call", "ACC_MAKEVIEW", {{"view", v}}, [&] { return entries.makeView(zot, v); });
        return true;
    case HostCallKind::ReleaseView:
        ReportedCall(m_host, "call", "ACC_RELEASEVIEW", {{"view", v}}, [&] { return entries.releaseView(zot, v); });
        zot->views[v].inUse = 0;
        return true;
    case HostCallKind::LoadTexture:
        // inUse follows whether the scene's texture has a file.
        zot->textures[v].inUse = m_scene.textures[v].file.empty() ? 0 : 1;
        return LoadTexture(v, error);
    case HostCallKind::DeleteTexture:
        ReportedCall(m_host, "call", "ACC_DELETETEXTURE", {{"slot", v}},
                     [&] { return entries.deleteTexture(zot, &zot->textures[v]); });
        return true;
    case HostCallKind::Restart:
        ReportedCall(m_host, "call", "RESTART", {{"phase", v}}, [&] { return entries.restart(zot, v); });
        return true;
    }
    return true;
}

bool ScenePlayer::PlayFrame(int frame, std::string* error)
{
    const SceneFrame* block = m_scene.FindFrame(frame);
    if (block) {
        for (const FrameStep& step : block->steps) {
            // Steps run in file order; the first failure stops the frame and its message gets the
            // frame number in front.
            if (step.isCall ? !Call(step.call, error) : !m_editor.Apply(step, error)) {
                *error = "frame " + std::to_string(frame) + ": " + *error;
                return false;
            }
        }
        // A block with any host call is the whole program of its frame; the default drawing runs
        // otherwise, including frames with no block.
        if (block->hasCalls) return true;
    }
    // Each view is drawn and presented in turn: they share the back buffer.
    for (const SceneView& view : m_scene.views) {
        HostCall draw;
        draw.target = view.index;
        HostCall flip;
        flip.kind = HostCallKind::Flip;
        flip.target = view.index;
        // Each view is flipped before the next is drawn; the first failing call ends the frame.
        if (!Call(draw, error) || !Call(flip, error)) return false;
    }
    return true;
}

void ScenePlayer::SimulateDeviceLoss(int frame)
{
    tagZOT* zot = &m_host.zot;
    // The counters are zeroed so the log shows only calls made during these two restarts.
    m_host.makeViewCalls = m_host.releaseViewCalls = m_host.reloadTextureCalls = 0;
    ReportedCall(m_host, "call", "RESTART", {{"phase", 0}}, [&] { return m_host.entries->restart(zot, 0); });
    Log("device loss before frame %d: RESTART 0 made %d releaseViewProc calls\n", frame, m_host.releaseViewCalls);
    // The release count is taken between the two phases.
    const int released = m_host.releaseViewCalls;
    ReportedCall(m_host, "call", "RESTART", {{"phase", 1}}, [&] { return m_host.entries->restart(zot, 1); });
    Log("  RESTART 1 made %d makeViewProc and %d reloadTextureProc calls (%d releaseViewProc in all); "
        "acceleratorReady %d\n",
        m_host.makeViewCalls, m_host.reloadTextureCalls, released, zot->acceleratorReady);
}

void ScenePlayer::Finish()
{
    tagZOT* zot = &m_host.zot;
    const PluginEntries& entries = *m_host.entries;
    // Every slot the scene declares is deleted, whether or not it was loaded.
    for (size_t i = 0; i < m_scene.textures.size(); ++i)
        ReportedCall(m_host, "call", "ACC_DELETETEXTURE", {{"slot", i}},
                     [&] { return entries.deleteTexture(zot, &zot->textures[i]); });
    // Views go from the highest index down, skipping those not in use, and END comes last.
    for (int v = kViewCount - 1; v >= 0; --v) {
        if (!zot->views[v].inUse) continue;
        ReportedCall(m_host, "call", "ACC_RELEASEVIEW", {{"view", v}}, [&] { return entries.releaseView(zot, v); });
        zot->views[v].inUse = 0;
    }
    ReportedCall(m_host, "call", "END", nlohmann::ordered_json::object(), [&] { return entries.end(zot); });
}
