/*
 * Provides the shared fixture for the plug-in tests. SetUp resets the plug-in state and the
 * recording Direct3D and window libraries, creates a temporary folder whose zot.ini path is
 * reported through ZOT_GetProFileName, and builds a zeroed tagZOT whose three callbacks point at
 * static methods. Those methods reach the running fixture through s_current, log each call and,
 * unless m_callbacksReenter is cleared, call back into the plug-in's entry points. TearDown
 * deletes the host's textures, calls END and then expects no Direct3D object left alive. The other
 * helpers write INI and data files, start view 0, and filter the recorded Direct3D calls by
 * method-name prefix.
 */
#include "plugin_fixture.h"

#include "plugin/zot_import.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A function-local static, built on first use, so the path exists whenever ZOT_GetProFileName is
// called.
std::string& ProfilePath()
{
    static std::string path;
    return path;
}

}  // namespace

// The raw copy includes padding, so two equal snapshots mean no byte of the state changed.
std::vector<uint8_t> StateBytes()
{
    std::vector<uint8_t> bytes(sizeof(PluginState));
    std::memcpy(bytes.data(), &g_pluginState, sizeof(PluginState));
    return bytes;
}

void SetTestProfilePath(const std::string& path)
{
    ProfilePath() = path;
}

// The plug-in calls this host import to learn its INI path. It writes at most 255 characters plus
// a terminator into the caller's buffer and always returns 1.
extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    std::snprintf(profileName, 256, "%s", ProfilePath().c_str());
    return 1;
}

// The host callbacks are plain function pointers in tagZOT, so the static methods find the running
// fixture through this pointer.
PluginTest* PluginTest::s_current = nullptr;

// The state is reset first. The profile path is set before any test calls START, so START finds
// this test's own INI file.
void PluginTest::SetUp()
{
    ResetPluginStateForTesting();
    D3DStandInReset();
    StandInClearMessageBoxes();

    m_folder = std::make_unique<TempFolder>("plugin_test_");
    ASSERT_FALSE(m_folder->Path().empty());
    m_dir = m_folder->Path();
    m_iniPath = m_folder->File("zot.ini");
    SetTestProfilePath(m_iniPath);

    m_window = StandInCreateWindow(kWidth, kHeight);
    m_zot = std::make_unique<tagZOT>();
    // Zeroing the record leaves every view and texture slot not in use until a test sets it.
    std::memset(static_cast<void*>(m_zot.get()), 0, sizeof(tagZOT));
    m_zot->hWnd = m_window;
    m_zot->makeViewProc = &MakeViewProc;
    m_zot->releaseViewProc = &ReleaseViewProc;
    m_zot->reloadTextureProc = &ReloadTextureProc;
    s_current = this;
}

void PluginTest::TearDown()
{
    // The host deletes its textures before it ends the plug-in.
    for (tagZOTTEXTURE& slot : m_zot->textures) ACC_DELETETEXTURE(Zot(), &slot);
    END(Zot());
    ResetPluginStateForTesting();
    s_current = nullptr;
    StandInDestroyWindow(m_window);
    m_folder.reset();
    // Every test leaves no Direct3D object behind.
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    D3DStandInReset();
    StandInClearFaults();
    StandInClearMessageBoxes();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before START
// reads it.
void PluginTest::WriteIni(const std::string& text)
{
    std::ofstream(m_iniPath) << text;
}

std::string PluginTest::ReadIni(const char* section, const char* key)
{
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof(value), m_iniPath.c_str());
    return value;
}

std::string PluginTest::WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void PluginTest::SetFileName(tagZOTTEXTURE& record, const std::string& path)
{
    std::snprintf(record.fileName, sizeof(record.fileName), "%s", path.c_str());
}

// The view fields and batchTriangles are set before START and ACC_MAKEVIEW, which read them.
void PluginTest::StartWithViewZero(int batchTriangles, int x0, int y0)
{
    tagZOTVIEW& view = m_zot->views[0];
    view.inUse = 1;
    view.x = x0;
    view.y = y0;
    view.width = kWidth;
    view.height = kHeight;
    m_zot->batchTriangles = batchTriangles;
    START(Zot());
    ACC_MAKEVIEW(Zot(), 0);
}

void PluginTest::RecordCalls()
{
    D3DStandInClearCalls();
    D3DStandInRecordCalls(true);
}

std::vector<D3DStandInCall> PluginTest::CallsOf(const char* prefix)
{
    std::vector<D3DStandInCall> selected;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method.rfind(prefix, 0) == 0) selected.push_back(call);
    return selected;
}

std::vector<std::string> PluginTest::MethodNames(const char* interfaceName)
{
    std::vector<std::string> names;
    const std::string prefix = std::string(interfaceName) + "::";
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method.rfind(prefix, 0) == 0) names.push_back(call.method.substr(prefix.size()));
    return names;
}

int PluginTest::MakeViewProc(tagZOT* zot, int view)
{
    s_current->m_callbackLog.push_back("make " + std::to_string(view));
    // When re-entry is off, the callback only logs and reports success, like a host that releases
    // or makes nothing.
    return s_current->m_callbacksReenter ? ACC_MAKEVIEW(zot, view) : 1;
}

int PluginTest::ReleaseViewProc(tagZOT* zot, int view)
{
    s_current->m_callbackLog.push_back("release " + std::to_string(view));
    return s_current->m_callbacksReenter ? ACC_RELEASEVIEW(zot, view) : 1;
}

int PluginTest::ReloadTextureProc(tagZOT* zot, tagZOTTEXTURE* texture)
{
    // The slot number is the record's offset in the texture array; for example, &textures[499]
    // gives 499.
    const long slot = static_cast<long>(texture - zot->textures);
    s_current->m_callbackLog.push_back("reload " + std::to_string(slot));
    return s_current->m_callbacksReenter ? ACC_LOADTEXTURE(zot, texture) : 1;
}
