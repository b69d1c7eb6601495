// soak: plays zothost's built-in demo scene through the plug-in for many
// frames (the scene's frames over and over), losing and restoring the device
// and deleting and reloading textures in between, and checks that nothing
// grows: resident memory within a small margin, the same live Direct3D
// objects and global memory blocks after the warm-up and at the end, and
// nothing alive once the plug-in has ended.
//
//   soak [--frames N] [--warmup N] [--loss-every N] [--texture-every N] [--margin-kb N]
#include "host/demo_scene.h"
#include "host/plugin_module.h"
#include "host/scene_player.h"
#include "host/zot_host.h"
#include "temp_folder.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The warm-up must release more objects than the stand-in keeps as released
// shells (it keeps the last 4096 to catch a use after release): until then
// its memory grows with every release, the product's or not.
struct SoakOptions {
    int frames = 30000;
    int warmup = 8000;     // frames before the first measurement
    int lossEvery = 23;    // a device loss before every such frame
    int textureEvery = 7;  // one texture deleted and reloaded before every such frame
    long marginKb = 1024;  // resident growth allowed between the two measurements
};

// VmRSS and VmHWM of this process, in KiB.
struct Memory {
    long residentKb = 0;
    long peakKb = 0;
};

Memory ReadMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) memory.residentKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.peakKb = std::atol(line.c_str() + 6);
    }
    return memory;
}

struct Snapshot {
    Memory memory;
    D3DStandInLiveCounts live;
    int globalBlocks = 0;
};

Snapshot Take()
{
    return Snapshot{ReadMemory(), D3DStandInLiveObjects(), StandInLiveGlobalBlockCount()};
}

void Print(const char* when, int frame, const Snapshot& s)
{
    std::printf("%s (frame %d): resident %ld KiB, peak resident %ld KiB, live objects: %s, global blocks %d\n", when,
                frame, s.memory.residentKb, s.memory.peakKb, D3DStandInDescribeLive().c_str(), s.globalBlocks);
}

bool ParseOptions(int argc, char** argv, SoakOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc) return false;
        const long value = std::atol(argv[++i]);
        if (value < 1) return false;
        if (name == "--frames")
            options->frames = static_cast<int>(value);
        else if (name == "--warmup")
            options->warmup = static_cast<int>(value);
        else if (name == "--loss-every")
            options->lossEvery = static_cast<int>(value);
        else if (name == "--texture-every")
            options->textureEvery = static_cast<int>(value);
        else if (name == "--margin-kb")
            options->marginKb = value;
        else
            return false;
    }
    return options->warmup < options->frames;
}

// Deletes and reloads one of the scene's textures that name a file, in turn.
void ReloadOneTexture(HostRecord& host, const Scene& scene, int round)
{
    int withFile = 0;
    for (const SceneTexture& texture : scene.textures) withFile += texture.file.empty() ? 0 : 1;
    if (withFile == 0) return;
    int wanted = round % withFile;
    for (size_t slot = 0; slot < scene.textures.size(); ++slot) {
        if (scene.textures[slot].file.empty() || wanted-- != 0) continue;
        tagZOTTEXTURE& record = host.zot.textures[slot];
        host.entries->deleteTexture(&host.zot, &record);
        record.inUse = 1;
        host.entries->loadTexture(&host.zot, &record);
        return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    SoakOptions options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: soak [--frames N] [--warmup N] [--loss-every N] [--texture-every N] [--margin-kb N]\n");
        return 2;
    }
    std::string error;
    Scene scene;
    if (!LoadHostScene("", &scene, &error)) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        return 1;
    }
    TempFolder folder("soak_");
    if (folder.Path().empty()) {
        std::fprintf(stderr, "soak: cannot create a temporary folder\n");
        return 1;
    }
    const std::string iniPath = folder.File("zot.ini");
    SetProfilePath(iniPath);
    WriteSceneIni(scene, iniPath);
    D3DStandInSetRendering(true);

    const int width = scene.width > 0 ? scene.width : 320;
    const int height = scene.height > 0 ? scene.height : 240;
    const int sceneFrames = scene.frameCount > 0 ? scene.frameCount : 1;
    HWND window = StandInCreateWindow(width, height);
    int failures = 0;
    {
        PluginModule plugin;
        if (!plugin.Load(MORVELAN_PLUGIN_PATH, &error)) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return 1;
        }
        std::unique_ptr<HostRecord> host = MakeHostRecord(window, width, height, &plugin.Entries());
        ScenePlayerOptions playerOptions;
        playerOptions.width = width;
        playerOptions.height = height;
        ScenePlayer player(scene, host.get(), playerOptions);
        if (!player.ResolveGeneratedTextures(folder.Path(), &error) || !player.Start(&error)) {
            std::fprintf(stderr, "soak: %s\n", error.c_str());
            return 1;
        }
        std::printf("soak: %d frames of the demo (%d per round), a device loss every %d, a texture reload every %d\n",
                    options.frames, sceneFrames, options.lossEvery, options.textureEvery);
        Snapshot start;
        int losses = 0;
        int reloads = 0;
        for (int frame = 0; frame < options.frames; ++frame) {
            if (frame == options.warmup) {
                start = Take();
                Print("start", frame, start);
            }
            if (frame % options.lossEvery == options.lossEvery - 1) {
                player.SimulateDeviceLoss(frame);
                ++losses;
            }
            if (frame % options.textureEvery == options.textureEvery - 1) ReloadOneTexture(*host, scene, reloads++);
            // The stand-in's record of DebugSetMute calls is test bookkeeping
            // that grows with every call: emptied so that it is not measured.
            D3DStandInResetDebugSetMute();
            if (!player.PlayFrame(frame % sceneFrames, &error)) {
                std::fprintf(stderr, "soak: %s\n", error.c_str());
                ++failures;
                break;
            }
        }
        const Snapshot end = Take();
        Print("end", options.frames, end);
        std::printf("soak: %d device losses, %d texture reloads, %d draws\n", losses, reloads, player.Drawn());
        const long growth = end.memory.residentKb - start.memory.residentKb;
        if (growth > options.marginKb) {
            std::fprintf(stderr, "soak: resident memory grew by %ld KiB (margin %ld KiB)\n", growth, options.marginKb);
            ++failures;
        }
        if (end.live.Total() != start.live.Total() || end.globalBlocks != start.globalBlocks) {
            std::fprintf(stderr, "soak: live objects or global blocks changed\n");
            ++failures;
        }
        const size_t boxes = StandInMessageBoxes().size();
        if (boxes != 0) {
            std::fprintf(stderr, "soak: %zu message boxes\n", boxes);
            ++failures;
        }
        player.Finish();
    }
    StandInDestroyWindow(window);
    if (D3DStandInLiveObjects().Total() != 0) {
        std::fprintf(stderr, "soak: alive after END: %s\n", D3DStandInDescribeLive().c_str());
        ++failures;
    }
    std::printf("soak: %s\n", failures == 0 ? "memory and objects flat" : "FAILED");
    return failures == 0 ? 0 : 1;
}
