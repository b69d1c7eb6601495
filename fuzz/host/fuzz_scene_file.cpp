// libFuzzer target: any text through ParseScene. An accepted scene has every
// frame block's scene changes replayed by a SceneEditor (they were checked
// when read, so none may fail) and is handed to a zeroed host record as the
// host does before START. Files named by `include` and `texture` resolve in
// an empty folder; included files are limited to 64 KiB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "host/demo_scene.h"
#include "host/scene_file.h"

namespace {

const std::string& EmptyFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_scene_XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        return std::string(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Scene scene;
    std::string error;
    if (!ParseScene(text, EmptyFolder(), &scene, &error, 64 * 1024)) {
        if (error.empty()) {
            std::fprintf(stderr, "a refused scene without a message\n");
            std::abort();
        }
        return 0;
    }
    Scene running = scene;
    SceneEditor editor(&running);
    for (const SceneFrame& frame : scene.frames) {
        for (const FrameStep& step : frame.steps) {
            if (!step.isCall && !editor.Apply(step, &error)) {
                std::fprintf(stderr, "frame %d: a checked scene change failed: %s\n", frame.frame, error.c_str());
                std::abort();
            }
        }
    }
    static tagZOT* zot = new tagZOT;
    std::memset(static_cast<void*>(zot), 0, sizeof(tagZOT));
    const int width = running.width > 0 ? running.width : 320;
    const int height = running.height > 0 ? running.height : 240;
    ApplySceneToHost(running, width, height, zot, ScaleOf(running, 320, 240));
    FillSceneTextureSlots(running, zot);
    return 0;
}
