/*
 * Builds the host record and the three callbacks the plug-in calls through tagZOT, and reports the
 * profile path. Each callback turns its tagZOT pointer back into the HostRecord, counts the call,
 * and re-enters the plug-in through its entry points. It reports both the callback and the nested
 * call to the event sink, so the trace shows one inside the other. SetProfilePath stores the path
 * in a function-local static, and ZOT_GetProFileName copies it out.
 */
#include "host/zot_host.h"

#include "plugin/zot_import.h"

#include <cstring>

namespace {

constexpr int kBatchTriangles = 1024;

std::string& ProfilePath()
{
    static std::string path;
    return path;
}

HostRecord& HostOf(tagZOT* zot)
{
    // Valid only for a pointer to the zot member of a HostRecord, which sits at offset 0 as the
    // static_assert below checks.
    return *reinterpret_cast<HostRecord*>(zot);
}

// The host's callbacks re-enter the plug-in, as the real host does.
int MakeViewCallback(tagZOT* zot, int view)
{
    HostRecord& host = HostOf(zot);
    ++host.makeViewCalls;
    // The nested call's enter and leave lines come one level deeper than the callback's.
    return ReportedCall(host, "callback", "makeViewProc", {{"view", view}}, [&] {
        return ReportedCall(host, "call", "ACC_MAKEVIEW", {{"view", view}},
                            [&] { return host.entries->makeView(zot, view); });
    });
}

int ReleaseViewCallback(tagZOT* zot, int view)
{
    HostRecord& host = HostOf(zot);
    ++host.releaseViewCalls;
    return ReportedCall(host, "callback", "releaseViewProc", {{"view", view}}, [&] {
        return ReportedCall(host, "call", "ACC_RELEASEVIEW", {{"view", view}},
                            [&] { return host.entries->releaseView(zot, view); });
    });
}

int ReloadTextureCallback(tagZOT* zot, tagZOTTEXTURE* texture)
{
    HostRecord& host = HostOf(zot);
    ++host.reloadTextureCalls;
    // slot is the texture's index in zot->textures. strnlen stops at the array's end when the name
    // has no terminator. Both reported lines get the same arguments.
    const nlohmann::ordered_json args = {
        {"slot", texture - zot->textures},
        {"fileName", std::string(texture->fileName, strnlen(texture->fileName, sizeof(texture->fileName)))}};
    return ReportedCall(host, "callback", "reloadTextureProc", args, [&] {
        return ReportedCall(host, "call", "ACC_LOADTEXTURE", args,
                            [&] { return host.entries->loadTexture(zot, texture); });
    });
}

}  // namespace

static_assert(offsetof(HostRecord, zot) == 0, "the callbacks find the host through tagZOT");

std::unique_ptr<HostRecord> MakeHostRecord(HWND window, int width, int height, const PluginEntries* entries)
{
    // Zeroed as the host allocates it; the record is large, so it lives on the heap.
    auto host = std::make_unique<HostRecord>();
    std::memset(static_cast<void*>(host.get()), 0, sizeof(HostRecord));
    host->entries = entries;

    tagZOT& zot = host->zot;
    zot.hWnd = window;
    tagZOTVIEW& main = zot.views[0];
    main.inUse = 1;
    main.x = 0;
    main.y = 0;
    main.width = width;
    main.height = height;

    // View 1 draws into the top-left quarter of the back buffer and is shown
    // at half that size in the window's top-left corner.
    tagZOTVIEW& inset = zot.views[1];
    inset.inUse = 1;
    inset.x = 0;
    inset.y = 0;
    inset.offsetX = 0;
    inset.offsetY = 0;
    // For 640 x 480, the view is drawn at 320 x 240 and shown at 160 x 120.
    inset.drawWidth = width / 2;
    inset.drawHeight = height / 2;
    inset.width = width / 4;
    inset.height = height / 4;

    zot.batchTriangles = kBatchTriangles;
    zot.fogSwitch = -1.0;
    zot.depthNear = 1.0;
    zot.depthFar = 1000.0;
    zot.makeViewProc = &MakeViewCallback;
    zot.releaseViewProc = &ReleaseViewCallback;
    zot.reloadTextureProc = &ReloadTextureCallback;
    return host;
}

bool SetProfilePath(const std::string& path)
{
    // The 256 bytes include the terminator, so 255 characters is the longest path accepted.
    if (path.size() >= 256) return false;
    ProfilePath() = path;
    return true;
}

extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    const std::string& path = ProfilePath();
    // size + 1 copies the terminator as well.
    std::memcpy(profileName, path.c_str(), path.size() + 1);
    return 1;
}
