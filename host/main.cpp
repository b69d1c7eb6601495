// zothost: stands in for the ZOT host. It loads the plug-in by its decorated
// entry points, identifies and starts it, makes the views of its scene (the
// built-in demo or a scene file), and for each frame has the plug-in draw and
// present every view and saves the window as a PNG file; on request it
// simulates a device loss in the middle. At the end it reports the Direct3D
// objects still alive and fails if any is.
#include "host/host_options.h"
#include "host/plugin_module.h"
#include "host/demo_scene.h"
#include "host/zot_host.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstdio>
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

void PrintCheck(const PluginEntries& entries, tagZOT* zot)
{
    char maker[64] = {};
    char description[64] = {};
    char fileName[64] = {};
    DWORD first = 0xFFFFFFFFu;
    DWORD second = 0xFFFFFFFFu;
    const int result = entries.check(zot, maker, description, fileName, &first, &second);
    std::printf("CHECK -> %d: maker \"%s\", description \"%s\" (%zu bytes), file \"%s\", values %u and %u\n", result,
                Printable(maker).c_str(), Printable(description).c_str(), std::char_traits<char>::length(description),
                Printable(fileName).c_str(), static_cast<unsigned>(first), static_cast<unsigned>(second));
}

void SimulateDeviceLoss(HostRecord& host, int frame)
{
    const PluginEntries& entries = *host.entries;
    host.makeViewCalls = host.releaseViewCalls = host.reloadTextureCalls = 0;
    entries.restart(&host.zot, 0);
    std::printf("device loss before frame %d: RESTART 0 made %d releaseViewProc calls; live: %s\n", frame,
                host.releaseViewCalls, D3DStandInDescribeLive().c_str());
    const int released = host.releaseViewCalls;
    entries.restart(&host.zot, 1);
    std::printf("  RESTART 1 made %d makeViewProc and %d reloadTextureProc calls (%d releaseViewProc in all); "
                "acceleratorReady %d; live: %s\n",
                host.makeViewCalls, host.reloadTextureCalls, released, host.zot.acceleratorReady,
                D3DStandInDescribeLive().c_str());
}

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

    std::error_code fsError;
    std::filesystem::create_directories(options.outDir, fsError);
    if (fsError) {
        std::fprintf(stderr, "zothost: cannot create %s: %s\n", options.outDir.c_str(), fsError.message().c_str());
        return 1;
    }
    const std::string iniPath = options.iniPath.empty() ? options.outDir + "/zothost.ini" : options.iniPath;
    if (!SetProfilePath(iniPath)) {
        std::fprintf(stderr, "zothost: the INI path must be shorter than 256 bytes\n");
        return 2;
    }
    if (!D3DStandInUseProfile(options.profile.c_str())) {
        std::fprintf(stderr, "zothost: unknown adapter profile %s; known:", options.profile.c_str());
        for (const std::string& name : D3DStandInProfileNames()) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }

    Scene scene;
    if (!LoadHostScene(options.scenePath, &scene, &error)) {
        std::fprintf(stderr, "zothost: %s\n", error.c_str());
        return 2;
    }
    const int width = scene.width > 0 ? scene.width : options.width;
    const int height = scene.height > 0 ? scene.height : options.height;
    WriteSceneIni(scene, iniPath);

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
        tagZOT* zot = &host->zot;
        ApplySceneToHost(scene, width, height, zot);
        FillSceneTextureSlots(scene, zot);
        std::vector<std::vector<CellRecord>> cellLists = SceneCellLists(scene, zot);

        std::printf("plug-in %s, INI %s, profile %s, scene %s\n", pluginPath.c_str(), iniPath.c_str(),
                    options.profile.c_str(), options.scenePath.empty() ? "(demo)" : options.scenePath.c_str());
        PrintCheck(entries, zot);
        const int started = entries.start(zot);
        std::printf("START -> %d (acceleratorReady %d)\n", started, zot->acceleratorReady);
        for (const SceneView& view : scene.views)
            std::printf("ACC_MAKEVIEW %d -> %d\n", view.index, entries.makeView(zot, view.index));
        for (size_t i = 0; i < scene.textures.size(); ++i) {
            if (scene.textures[i].file.empty()) continue;
            if (!entries.loadTexture(zot, &zot->textures[i]))
                std::fprintf(stderr, "zothost: texture %s (%s) was not loaded; its cells draw without a texture\n",
                             scene.textures[i].name.c_str(), scene.textures[i].file.c_str());
        }

        int drawn = 0;
        for (int frame = 0; frame < options.frames && exitCode == 0; ++frame) {
            if (frame == options.deviceLossFrame) SimulateDeviceLoss(*host, frame);
            // Each view is drawn and presented in turn: they share the back buffer.
            for (size_t v = 0; v < scene.views.size(); ++v) {
                const SceneView& view = scene.views[v];
                std::vector<CellRecord>& cells = cellLists[v];
                zot->cells = cells.empty() ? nullptr : cells.data();
                zot->cellCount = static_cast<int32_t>(cells.size());
                drawn += entries.raster(zot, view.index, view.RasterFlags());
                entries.flip(zot, view.index);
            }
            zot->cells = nullptr;
            zot->cellCount = 0;

            char name[32];
            std::snprintf(name, sizeof(name), "frame_%03d.png", frame);
            const std::string path = options.outDir + "/" + name;
            if (!StandInSaveWindowPng(window, path.c_str())) {
                std::fprintf(stderr, "zothost: cannot write %s\n", path.c_str());
                exitCode = 1;
            }
        }
        if (exitCode == 0)
            std::printf("wrote %d frames to %s/frame_000.png ... (ACC_RASTER drew %d views)\n", options.frames,
                        options.outDir.c_str(), drawn);

        for (size_t i = 0; i < scene.textures.size(); ++i) entries.deleteTexture(zot, &zot->textures[i]);
        for (auto view = scene.views.rbegin(); view != scene.views.rend(); ++view)
            entries.releaseView(zot, view->index);
        entries.end(zot);
    }
    StandInDestroyWindow(window);

    const D3DStandInLiveCounts live = D3DStandInLiveObjects();
    std::printf("live Direct3D objects at exit: %s\n", D3DStandInDescribeLive().c_str());
    if (live.Total() != 0) {
        std::fprintf(stderr, "zothost: %d Direct3D objects were not released\n", live.Total());
        return 1;
    }
    return exitCode;
}
