#include "plugin/configuration.h"

#include "plugin/plugin_state.h"

#include <windows.h>

// key, default percentage of view 0's width (X) or height (Y).
const ClipMaskCornerKey kClipMaskCornerKeys[8] = {
    {"LeftTopX", 0},    {"LeftTopY", 0},      {"RightTopX", 100},    {"RightTopY", 0},
    {"LeftBottomX", 0}, {"LeftBottomY", 100}, {"RightBottomX", 100}, {"RightBottomY", 100},
};

void ReadConfiguration()
{
    PluginState& state = g_pluginState;
    const char* ini = state.iniPath;
    state.wireframe = GetPrivateProfileIntA("DEBUG", "WIREFRAME", 0, ini) != 0 ? 1 : 0;

    // "Color" only switches the mask: negative (the default) is off.
    const int color = static_cast<int>(GetPrivateProfileIntA("CLIPMASK", "Color", -1, ini));
    if (color < 0) {
        state.clipMaskEnabled = 0;
        return;
    }
    for (int i = 0; i < kClipMaskCornerCount; ++i) {
        state.clipMaskCorners[i] = static_cast<int>(
            GetPrivateProfileIntA("CLIPMASK", kClipMaskCornerKeys[i].key, kClipMaskCornerKeys[i].defaultPercent, ini));
    }
    state.clipMaskEnabled = 1;
}
