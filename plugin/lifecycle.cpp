// CHECK, START, END and RESTART, and the entry points that are accepted and ignored.
#include "plugin/configuration.h"
#include "plugin/device_lifetime.h"
#include "plugin/device_textures.h"
#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "plugin/zot_import.h"

#include <d3d9.h>

#include <cstring>

namespace {

constexpr char kMaker[] = "Microsoft";
// "0400DirectX9 3D HAL(" + "hardware" in katakana, code page 932 + ")": 33 bytes.
constexpr char kDescription[] = "0400DirectX9 3D HAL("
                                "\x83\x6E\x81\x5B\x83\x68\x83\x45\x83\x46\x83\x41"
                                ")";
static_assert(sizeof(kDescription) == 34, "description is 33 bytes and a NUL");
constexpr char kFileName[] = "morvelan.dll";

void CopyWithNul(char* destination, const char* source, size_t sizeWithNul)
{
    if (destination) std::memcpy(destination, source, sizeWithNul);
}

// The body shared by the entry points that do nothing.
int AcceptAndIgnore()
{
    return 1;
}

}  // namespace

int CHECK(tagZOT*, char* maker, char* description, char* fileName, DWORD* first, DWORD* second)
{
    CopyWithNul(maker, kMaker, sizeof(kMaker));
    CopyWithNul(description, kDescription, sizeof(kDescription));
    CopyWithNul(fileName, kFileName, sizeof(kFileName));
    if (first) *first = 1;
    if (second) *second = 0;
    return 1;
}

int START(tagZOT* zot)
{
    PluginState& state = g_pluginState;
    zot->acceleratorReady = 1;

    ZOT_GetProFileName(state.iniPath);
    state.iniPath[sizeof(state.iniPath) - 1] = '\0';  // never trust the host to terminate
    ReadConfiguration();

    state.window = zot->hWnd;

    // A host that ends its previous device properly leaves nothing here; if it
    // did not, the objects are released rather than forgotten.
    ReleaseAllDeviceObjects();

    state.deviceMade = 0;
    state.drawEnabled = 0;
    state.presentEnabled = 0;
    state.windowOriginX = 0;
    state.windowOriginY = 0;
    std::memset(state.viewX, 0, sizeof(state.viewX));
    std::memset(state.viewY, 0, sizeof(state.viewY));
    std::memset(state.viewWidth, 0, sizeof(state.viewWidth));
    std::memset(state.viewHeight, 0, sizeof(state.viewHeight));
    std::memset(state.viewOffsetX, 0, sizeof(state.viewOffsetX));
    std::memset(state.viewOffsetY, 0, sizeof(state.viewOffsetY));
    std::memset(state.viewDrawWidth, 0, sizeof(state.viewDrawWidth));
    std::memset(state.viewDrawHeight, 0, sizeof(state.viewDrawHeight));
    std::memset(state.viewRecords, 0, sizeof(state.viewRecords));
    state.currentTexture = nullptr;

    state.drawEnabled = 1;
    state.presentEnabled = 1;
    state.d3d = Direct3DCreate9(D3D_SDK_VERSION);  // may be null: every later step checks
    return 1;
}

int END(tagZOT*)
{
    ReleaseAllDeviceObjects();
    return 1;
}

int RESTART(tagZOT* zot, int phase)
{
    if (phase == 0) {
        // The host releases its views, 9 down to 0, in use or not.
        for (int view = kViewCount - 1; view >= 0; --view)
            if (zot->releaseViewProc) zot->releaseViewProc(zot, view);
        // Whatever the host's callbacks did, nothing of the lost device stays held.
        ReleaseAllDeviceObjects();
        return 1;
    }

    START(zot);
    for (int view = 0; view < kViewCount; ++view)
        if (zot->views[view].inUse != 0 && zot->makeViewProc) zot->makeViewProc(zot, view);
    RebuildDeviceTextures(zot);
    zot->acceleratorReady = 1;
    return 1;
}

int ACC_CAMERA(tagZOT*, int)
{
    return AcceptAndIgnore();
}

int ACC_FULLSCREEN(tagZOT*, int, int)
{
    return AcceptAndIgnore();
}

int ACC_GETSCREEN(tagZOT*, tagZOTCELL*, int, int, int, tagRECT*)
{
    return AcceptAndIgnore();
}

int ACC_PUTSCREEN(tagZOT*, int, int, int, tagZOTCELL*, tagRECT*)
{
    return AcceptAndIgnore();
}
