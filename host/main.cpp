// zothost: stands in for the ZOT host. It loads the plug-in by its decorated
// entry points, identifies and starts it, makes the views of its scene (the
// built-in demo or a scene file), plays the scene's frames into the plug-in
// and saves the window after each frame as a PNG file; on request it
// simulates a device loss and writes a trace of every call. At the end it
// reports the Direct3D objects still alive and fails if any is.
#include "host/frame_files.h"
#include "host/host_options.h"
#include "host/input_file.h"
#include "host/demo_scene.h"
#include "host/plugin_module.h"
#include "host/run_interrupt.h"
#include "host/scene_player.h"
#include "host/trace_writer.h"
#include "host/zot_host.h"

#include "cmdline/exit_status.h"
#include "cmdline/program_messages.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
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

// Prints "zothost: message" on standard error; returns `status` for the
// caller to return. Every error of a run is reported this way.
int Report(int status, const std::string& message)
{
    PrintProgramError("zothost", message);
    return status;
}

// --trace-summary: prints the trace (or one frame of it) and ends the run.
int SummariseTrace(const HostOptions& options)
{
    std::string error;
    std::string warning;
    const bool printed = PrintTraceSummary(options.traceSummaryPath, options.summaryFrame, stdout, &error,
                                           options.maxInputBytes, &warning);
    std::fflush(stdout);
    if (!warning.empty()) PrintProgramError("zothost", "warning: " + warning);
    return printed ? kExitOk : Report(kExitFailed, error);
}

// What a run plays once the command line and the scene agree.
struct RunPlan {
    Scene scene;
    int width = 0;
    int height = 0;
    int frames = 0;
    std::string iniPath;  // the run's own INI, in the output folder
};

// Everything that can be refused is checked before the output folder exists;
// false with the message of a usage error in *error.
bool PlanRun(const HostOptions& options, RunPlan* plan, std::string* error)
{
    Scene& scene = plan->scene;
    if (!LoadHostScene(options.scenePath, &scene, error, options.maxInputBytes)) return false;
    // The command line wins over the scene; a scene with a size is scaled to --size.
    plan->width = options.sizeGiven || scene.width == 0 ? options.width : scene.width;
    plan->height = options.sizeGiven || scene.height == 0 ? options.height : scene.height;
    plan->frames = options.framesGiven || scene.frameCount == 0 ? options.frames : scene.frameCount;
    const int frames = plan->frames;
    if (options.deviceLossFrame >= frames) {
        *error = "--device-loss " + std::to_string(options.deviceLossFrame) + " is beyond the last frame (" +
                 std::to_string(frames) + " frames: 0 to " + std::to_string(frames - 1) + ")";
        return false;
    }
    if (!scene.frames.empty() && scene.frames.back().frame >= frames)
        std::printf("note: the scene's frame %d and later are not played (%d frames)\n", scene.frames.back().frame,
                    frames);
    if (!D3DStandInUseProfile(options.profile.c_str())) {
        *error = "unknown adapter profile " + options.profile + "; known:";
        for (const std::string& name : D3DStandInProfileNames()) *error += " " + name;
        return false;
    }
    if (!options.iniPath.empty()) {
        std::FILE* probe = OpenInputFile(options.iniPath, options.maxInputBytes, error);
        if (!probe) {
            *error = "--ini: " + *error;
            return false;
        }
        std::fclose(probe);
    }
    plan->iniPath = options.outDir + "/zothost.ini";
    if (!SetProfilePath(plan->iniPath)) {
        *error = "the INI path " + plan->iniPath + " must be shorter than 256 bytes";
        return false;
    }
    return true;
}

// The output folder, the trace and the run's INI; kExitOk, or the reported status.
int PrepareOutput(const HostOptions& options, const RunPlan& plan, TraceWriter* trace)
{
    std::error_code fsError;
    std::filesystem::create_directories(options.outDir, fsError);
    if (fsError) return Report(kExitFailed, "cannot create " + options.outDir + ": " + fsError.message());
    std::string error;
    if (!options.tracePath.empty() && !trace->Open(options.tracePath, &error)) return Report(kExitFailed, error);
    if (!PrepareRunIni(options, plan.scene, plan.iniPath, &error)) return Report(kExitUsage, error);
    return kExitOk;
}

// Plays frame `frame` and saves the window as `path`; false after reporting a failure.
bool PlayFrame(ScenePlayer& player, TraceWriter& trace, HWND window, int frame, int deviceLossFrame,
               const std::string& path)
{
    trace.FrameBegin(frame);
    if (frame == deviceLossFrame) {
        trace.Note({{"event", "deviceLoss"}, {"frame", frame}});
        player.SimulateDeviceLoss(frame);
    }
    std::string error;
    if (!player.PlayFrame(frame, &error)) {
        Report(kExitFailed, error);
        return false;
    }
    const bool saved = SaveFrameFile(window, path);
    if (!saved) Report(kExitFailed, "cannot write " + path);
    trace.FrameEnd(frame, path);
    // Progress on standard error, so that the frames' output on stdout stays as it is.
    if (saved) std::fprintf(stderr, "frame %d written\n", frame);
    return saved;
}

// Starts the loaded plug-in on the plan's scene and plays every frame into
// `window`, one PNG file each; kExitOk, or kExitFailed after reporting why.
int PlayScene(const HostOptions& options, const RunPlan& plan, const PluginEntries& entries, HWND window,
              const std::string& pluginPath, const std::string& tempFolder, TraceWriter& trace)
{
    std::unique_ptr<HostRecord> host = MakeHostRecord(window, plan.width, plan.height, &entries);
    if (!options.tracePath.empty()) host->events = &trace;
    ScenePlayerOptions playerOptions;
    playerOptions.width = plan.width;
    playerOptions.height = plan.height;
    playerOptions.log = stdout;
    ScenePlayer player(plan.scene, host.get(), playerOptions);

    std::printf("plug-in %s, INI %s, profile %s, scene %s, %dx%d, %d frames\n", pluginPath.c_str(),
                plan.iniPath.c_str(), options.profile.c_str(),
                options.scenePath.empty() ? "(demo)" : options.scenePath.c_str(), plan.width, plan.height, plan.frames);
    std::string error;
    int status = kExitOk;
    if (!player.ResolveGeneratedTextures(tempFolder, &error)) status = Report(kExitFailed, error);
    if (status == kExitOk) {
        PrintCheck(*host);
        if (!player.Start(&error)) status = Report(kExitFailed, error);
    }
    const int nameWidth = FrameNameWidth(plan.frames);
    std::set<std::string> written;
    int played = 0;
    // A stop signal ends the run after the frame being drawn, through the plug-in's normal END.
    for (; played < plan.frames && status == kExitOk && RunInterruptSignal() == 0; ++played) {
        const std::string name = FrameName(played, nameWidth);
        if (PlayFrame(player, trace, window, played, options.deviceLossFrame, options.outDir + "/" + name))
            written.insert(name);
        else
            status = kExitFailed;
    }
    const int removed = RemoveEarlierFrames(options.outDir, written);
    if (removed > 0) std::printf("removed %d frame%s of an earlier run\n", removed, removed == 1 ? "" : "s");
    if (RunInterruptSignal() != 0)
        std::fprintf(stderr, "zothost: stopped by signal %d after %d of %d frames\n", RunInterruptSignal(), played,
                     plan.frames);
    else if (status == kExitOk)
        std::printf("wrote %d frames to %s/%s ... (ACC_RASTER drew %d views)\n", plan.frames, options.outDir.c_str(),
                    FrameName(0, nameWidth).c_str(), player.Drawn());
    player.Finish();
    return status;
}

// Closes the trace and checks that every Direct3D object was released.
int FinishRun(const HostOptions& options, TraceWriter& trace, int status)
{
    if (!trace.Close()) status = Report(kExitFailed, "writing the trace " + options.tracePath + " failed");
    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    std::printf("live Direct3D objects at exit: %s\n", D3DStandInDescribeLive().c_str());
    if (live.Total() != 0)
        return Report(kExitFailed, std::to_string(live.Total()) + " Direct3D objects were not released");
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, &options, &error)) {
        Report(kExitUsage, error);
        std::fputs(HostUsage(), stderr);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(HostUsage(), stdout);
        return kExitOk;
    }
    if (!options.traceSummaryPath.empty()) return SummariseTrace(options);

    RunPlan plan;
    if (!PlanRun(options, &plan, &error)) return Report(kExitUsage, error);
    TraceWriter trace;
    const int prepared = PrepareOutput(options, plan, &trace);
    if (prepared != kExitOk) return prepared;
    RunFolder runFolder;
    if (runFolder.Path().empty()) return Report(kExitFailed, "cannot create a temporary folder");

    const std::string pluginPath = options.pluginPath.empty() ? DefaultPluginPath() : options.pluginPath;
    HWND window = StandInCreateWindow(plan.width, plan.height);
    int status = kExitOk;
    InstallRunInterrupt();
    {
        PluginModule plugin;
        if (!plugin.Load(pluginPath, &error)) {
            status = Report(kExitFailed, error);
            StandInDestroyWindow(window);
            return status;
        }
        status = PlayScene(options, plan, plugin.Entries(), window, pluginPath, runFolder.Path(), trace);
    }
    StandInDestroyWindow(window);
    status = FinishRun(options, trace, status);
    // Stopped by a signal: the run ended normally, its status tells how it was stopped.
    return RunInterruptSignal() != 0 ? 128 + RunInterruptSignal() : status;
}
