// zothost: stands in for the ZOT host. It loads the plug-in by its decorated
// entry points, identifies and starts it, makes the views of its scene (the
// built-in demo or a scene file), plays the scene's frames into the plug-in
// and saves the window after each frame as a PNG file; on request it
// simulates a device loss and writes a trace of every call. At the end it
// reports the Direct3D objects still alive and fails if any is.
#include "host/host_options.h"
#include "host/input_file.h"
#include "host/plugin_module.h"
#include "host/demo_scene.h"
#include "host/scene_player.h"
#include "host/trace_writer.h"
#include "host/zot_host.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// Printable form of CHECK's strings: bytes outside ASCII as \xNN.
std::string Printable(const char* text)
{
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p >= 0x20 && *p < 0x7F) {
            out += static_cast<char>(*p);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", *p);
            out += escaped;
        }
    }
    return out;
}

std::string DefaultPluginPath()
{
#ifdef MORVELAN_PLUGIN_PATH
    if (std::filesystem::exists(MORVELAN_PLUGIN_PATH)) return MORVELAN_PLUGIN_PATH;
#endif
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return (self.parent_path() / "libmorvelan.so").string();
    return "./libmorvelan.so";
}

void PrintCheck(HostRecord& host)
{
    char maker[64] = {};
    char description[64] = {};
    char fileName[64] = {};
    DWORD first = 0xFFFFFFFFu;
    DWORD second = 0xFFFFFFFFu;
    const int result = ReportedCall(host, "call", "CHECK", nlohmann::ordered_json::object(), [&] {
        return host.entries->check(&host.zot, maker, description, fileName, &first, &second);
    });
    std::printf("CHECK -> %d: maker \"%s\", description \"%s\" (%zu bytes), file \"%s\", values %u and %u\n", result,
                Printable(maker).c_str(), Printable(description).c_str(), std::char_traits<char>::length(description),
                Printable(fileName).c_str(), static_cast<unsigned>(first), static_cast<unsigned>(second));
}

// Decimal digits of the largest frame number, at least 3: frame names sort.
int FrameNameWidth(int frames)
{
    int width = 1;
    for (int last = frames - 1; last >= 10; last /= 10) ++width;
    return width < 3 ? 3 : width;
}

std::string FrameName(int frame, int width)
{
    std::string number = std::to_string(frame);
    if (number.size() < static_cast<size_t>(width)) number.insert(0, static_cast<size_t>(width) - number.size(), '0');
    return "frame_" + number + ".png";
}

// The run's own INI: a copy of the user's --ini file (or empty) with the
// scene's settings written into it; the user's file is never written. The
// copy is made in bounded steps, never more than the size limit.
bool PrepareRunIni(const HostOptions& options, const Scene& scene, const std::string& runIni, std::string* error)
{
    std::FILE* source = nullptr;
    if (!options.iniPath.empty()) {
        std::error_code same;
        if (std::filesystem::equivalent(options.iniPath, runIni, same)) {
            *error = "--ini " + options.iniPath + " is the run's own INI file; name a file outside " + options.outDir;
            return false;
        }
        source = OpenInputFile(options.iniPath, options.maxInputBytes, error);
        if (!source) return false;
    }
    std::FILE* copy = std::fopen(runIni.c_str(), "wb");
    bool copied = copy != nullptr;
    uint64_t total = 0;
    char chunk[65536];
    size_t got;
    while (copied && source && (got = std::fread(chunk, 1, sizeof(chunk), source)) > 0) {
        total += got;
        copied = total <= options.maxInputBytes && std::fwrite(chunk, 1, got, copy) == got;
    }
    if (source) {
        copied = copied && !std::ferror(source);
        std::fclose(source);
    }
    if (copy && std::fclose(copy) != 0) copied = false;
    if (!copied) {
        *error = "cannot copy " + options.iniPath + " to " + runIni;
        return false;
    }
    WriteSceneIni(scene, runIni);
    return true;
}

// A folder of its own for the run's generated files, removed at the end.
class RunFolder {
public:
    RunFolder()
    {
        char pattern[] = "/tmp/zothost_XXXXXX";
        if (mkdtemp(pattern)) m_path = pattern;
    }
    ~RunFolder()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zothost: %s\n%s", error.c_str(), HostUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(HostUsage(), stdout);
        return 0;
    }
    if (!options.traceSummaryPath.empty()) {
        if (PrintTraceSummary(options.traceSummaryPath, options.summaryFrame, stdout, &error, options.maxInputBytes))
            return 0;
        std::fprintf(stderr, "zothost: %s\n", error.c_str());
        return 1;
    }

    // Everything that can be refused is checked before the output folder exists.
    Scene scene;
    if (!LoadHostScene(options.scenePath, &scene, &error, options.maxInputBytes)) {
        std::fprintf(stderr, "zothost: %s\n", error.c_str());
        return 2;
    }
    // The command line wins over the scene; a scene with a size is scaled to --size.
    const int width = options.sizeGiven || scene.width == 0 ? options.width : scene.width;
    const int height = options.sizeGiven || scene.height == 0 ? options.height : scene.height;
    const int frames = options.framesGiven || scene.frameCount == 0 ? options.frames : scene.frameCount;
    if (options.deviceLossFrame >= frames) {
        std::fprintf(stderr, "zothost: --device-loss %d is beyond the last frame (%d frames: 0 to %d)\n",
                     options.deviceLossFrame, frames, frames - 1);
        return 2;
    }
    if (!scene.frames.empty() && scene.frames.back().frame >= frames)
        std::printf("note: the scene's frame %d and later are not played (%d frames)\n", scene.frames.back().frame,
                    frames);
    if (!D3DStandInUseProfile(options.profile.c_str())) {
        std::fprintf(stderr, "zothost: unknown adapter profile %s; known:", options.profile.c_str());
        for (const std::string& name : D3DStandInProfileNames()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (!options.iniPath.empty()) {
        std::FILE* probe = OpenInputFile(options.iniPath, options.maxInputBytes, &error);
        if (!probe) {
            std::fprintf(stderr, "zothost: --ini: %s\n", error.c_str());
            return 2;
        }
        std::fclose(probe);
    }

    const std::string iniPath = options.outDir + "/zothost.ini";
    if (!SetProfilePath(iniPath)) {
        std::fprintf(stderr, "zothost: the INI path %s must be shorter than 256 bytes\n", iniPath.c_str());
        return 2;
    }
    std::error_code fsError;
    std::filesystem::create_directories(options.outDir, fsError);
    if (fsError) {
        std::fprintf(stderr, "zothost: cannot create %s: %s\n", options.outDir.c_str(), fsError.message().c_str());
        return 1;
    }
    TraceWriter trace;
    if (!options.tracePath.empty() && !trace.Open(options.tracePath, &error)) {
        std::fprintf(stderr, "zothost: %s\n", error.c_str());
        return 1;
    }
    if (!PrepareRunIni(options, scene, iniPath, &error)) {
        std::fprintf(stderr, "zothost: %s\n", error.c_str());
        return 2;
    }
    RunFolder runFolder;
    if (runFolder.Path().empty()) {
        std::fprintf(stderr, "zothost: cannot create a temporary folder\n");
        return 1;
    }

    const std::string pluginPath = options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath;
    HWND window = StandInCreateWindow(width, height);
    int exitCode = 0;
    {
        PluginModule plugin;
        if (!plugin.Load(pluginPath, &error)) {
            std::fprintf(stderr, "zothost: %s\n", error.c_str());
            StandInDestroyWindow(window);
            return 1;
        }
        const PluginEntries& entries = plugin.Entries();
        std::unique_ptr<HostRecord> host = MakeHostRecord(window, width, height, &entries);
        if (!options.tracePath.empty()) host->events = &trace;
        ScenePlayerOptions playerOptions;
        playerOptions.width = width;
        playerOptions.height = height;
        playerOptions.log = stdout;
        ScenePlayer player(scene, host.get(), playerOptions);

        std::printf("plug-in %s, INI %s, profile %s, scene %s, %dx%d, %d frames\n", pluginPath.c_str(), iniPath.c_str(),
                    options.profile.c_str(), options.scenePath.empty() ? "(demo)" : options.scenePath.c_str(), width,
                    height, frames);
        if (!player.ResolveGeneratedTextures(runFolder.Path(), &error)) {
            std::fprintf(stderr, "zothost: %s\n", error.c_str());
            exitCode = 1;
        }
        if (exitCode == 0) {
            PrintCheck(*host);
            if (!player.Start(&error)) {
                std::fprintf(stderr, "zothost: %s\n", error.c_str());
                exitCode = 1;
            }
        }

        const int nameWidth = FrameNameWidth(frames);
        for (int frame = 0; frame < frames && exitCode == 0; ++frame) {
            trace.FrameBegin(frame);
            if (frame == options.deviceLossFrame) {
                trace.Note({{"event", "deviceLoss"}, {"frame", frame}});
                player.SimulateDeviceLoss(frame);
            }
            if (!player.PlayFrame(frame, &error)) {
                std::fprintf(stderr, "zothost: %s\n", error.c_str());
                exitCode = 1;
                break;
            }
            const std::string path = options.outDir + "/" + FrameName(frame, nameWidth);
            if (!StandInSaveWindowPng(window, path.c_str())) {
                std::fprintf(stderr, "zothost: cannot write %s\n", path.c_str());
                exitCode = 1;
            }
            trace.FrameEnd(frame, path);
        }
        if (exitCode == 0)
            std::printf("wrote %d frames to %s/%s ... (ACC_RASTER drew %d views)\n", frames, options.outDir.c_str(),
                        FrameName(0, nameWidth).c_str(), player.Drawn());
        player.Finish();
    }
    StandInDestroyWindow(window);
    if (!trace.Close()) {
        std::fprintf(stderr, "zothost: writing the trace %s failed\n", options.tracePath.c_str());
        exitCode = 1;
    }

    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    std::printf("live Direct3D objects at exit: %s\n", D3DStandInDescribeLive().c_str());
    if (live.Total() != 0) {
        std::fprintf(stderr, "zothost: %d Direct3D objects were not released\n", live.Total());
        return 1;
    }
    return exitCode;
}
