// Shared set-up of the plug-in tests: the plug-in's state and both stand-ins
// back at their start, a stand-in window, a host record with callbacks that
// re-enter the plug-in, and a private INI file that ZOT_GetProFileName reports.
#pragma once

#include "plugin/entry_points.h"
#include "plugin/plugin_state.h"
#include "records/host_records.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"

// The bytes of g_pluginState, padding included, to compare before and after.
std::vector<uint8_t> StateBytes();

// The path that this test program's ZOT_GetProFileName reports.
void SetTestProfilePath(const std::string& path);

class PluginTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    tagZOT* Zot() { return m_zot.get(); }
    // Writes `text` as the INI file.
    void WriteIni(const std::string& text);
    // Reads a key of the INI file as a string ("" when missing).
    std::string ReadIni(const char* section, const char* key);
    // START, then view 0 (kWidth x kHeight at (x0, y0)) with `batchTriangles`.
    void StartWithViewZero(int batchTriangles = 4, int x0 = 0, int y0 = 0);
    // Writes `bytes` as file `name` of the test's folder (removed by TearDown); returns its path.
    std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // Puts `path` into the record's fileName.
    static void SetFileName(tagZOTTEXTURE& record, const std::string& path);
    // Starts recording device calls with an empty log.
    static void RecordCalls();
    // The recorded calls whose method starts with `prefix`.
    static std::vector<D3DStandInCall> CallsOf(const char* prefix);
    // The short names ("SetViewport", "Clear", ...) of every recorded call on `interfaceName`.
    static std::vector<std::string> MethodNames(const char* interfaceName);

    HWND m_window = nullptr;
    std::unique_ptr<TempFolder> m_folder;  // the test's files, removed at its end
    std::string m_dir;                     // m_folder's path
    std::string m_iniPath;
    std::unique_ptr<tagZOT> m_zot;

    // What the host callbacks saw, in order.
    std::vector<std::string> m_callbackLog;
    // The callbacks make, release and load again through the entry points, as the host does.
    bool m_callbacksReenter = true;

private:
    static int MakeViewProc(tagZOT* zot, int view);
    static int ReleaseViewProc(tagZOT* zot, int view);
    static int ReloadTextureProc(tagZOT* zot, tagZOTTEXTURE* texture);
    static PluginTest* s_current;
};
