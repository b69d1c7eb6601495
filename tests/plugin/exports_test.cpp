// libmorvelan.so as the host loads it: every entry point found by its
// decorated name through the export directory, and no plain name exported.
#include "plugin/host_records.h"

#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

// This program stands in for zot.dll: the plug-in imports this from it.
extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    std::strcpy(profileName, "/nonexistent/zot.ini");
    return 1;
}

namespace {

const char* const kDecoratedNames[] = {
    "?CHECK@@YAHPAUtagZOT@@PAD11PAK2@Z",
    "?START@@YAHPAUtagZOT@@@Z",
    "?END@@YAHPAUtagZOT@@@Z",
    "?RESTART@@YAHPAUtagZOT@@H@Z",
    "?ACC_MAKEVIEW@@YAHPAUtagZOT@@H@Z",
    "?ACC_RELEASEVIEW@@YAHPAUtagZOT@@H@Z",
    "?ACC_RASTER@@YAHPAUtagZOT@@HK@Z",
    "?ACC_FLIP@@YAHPAUtagZOT@@H@Z",
    "?ACC_REFRESH@@YAHPAUtagZOT@@HPAUHDC__@@@Z",
    "?ACC_LOADTEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z",
    "?ACC_DELETETEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z",
    "?ACC_CAMERA@@YAHPAUtagZOT@@H@Z",
    "?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z",
    "?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z",
    "?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z",
};

template <typename Function>
Function Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryA(MORVELAN_PLUGIN_PATH);
        ASSERT_NE(m_module, nullptr) << MORVELAN_PLUGIN_PATH;
    }
    void TearDown() override
    {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE m_module = nullptr;
};

}  // namespace

TEST_F(ExportsTest, EveryEntryPointHasItsDecoratedName)
{
    for (const char* name : kDecoratedNames) EXPECT_NE(GetProcAddress(m_module, name), nullptr) << name;
}

TEST_F(ExportsTest, NoPlainNames)
{
    for (const char* name : {"CHECK", "START", "END", "RESTART", "ACC_MAKEVIEW", "ACC_RASTER", "ACC_FLIP"})
        EXPECT_EQ(GetProcAddress(m_module, name), nullptr) << name;
    // The dynamic symbol table holds the export directory and nothing of the plug-in itself.
    void* object = dlopen(MORVELAN_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dlsym(object, "StandInExportDirectory"), nullptr);
    for (const char* symbol : {"CHECK", "_Z5CHECKP6tagZOTPcS1_S1_PjS2_", "_Z5STARTP6tagZOT", "g_pluginState",
                               "_Z11ReportErroriP6HWND__PKc"})
        EXPECT_EQ(dlsym(object, symbol), nullptr) << symbol;
    dlclose(object);
}

TEST_F(ExportsTest, CheckThroughTheDirectory)
{
    auto check = Entry<int (*)(tagZOT*, char*, char*, char*, DWORD*, DWORD*)>(
        m_module, "?CHECK@@YAHPAUtagZOT@@PAD11PAK2@Z");
    ASSERT_NE(check, nullptr);
    char maker[10];
    char description[34];
    char fileName[13];
    DWORD first = 0;
    DWORD second = 9;
    EXPECT_EQ(check(nullptr, maker, description, fileName, &first, &second), 1);
    EXPECT_STREQ(maker, "Microsoft");
    EXPECT_EQ(std::strlen(description), 33u);
    EXPECT_STREQ(fileName, "morvelan.dll");
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 0u);
}

TEST_F(ExportsTest, StartImportsTheProfileNameFromTheLoader)
{
    auto start = Entry<int (*)(tagZOT*)>(m_module, "?START@@YAHPAUtagZOT@@@Z");
    auto end = Entry<int (*)(tagZOT*)>(m_module, "?END@@YAHPAUtagZOT@@@Z");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    auto zot = std::make_unique<tagZOT>();
    std::memset(static_cast<void*>(zot.get()), 0, sizeof(tagZOT));
    EXPECT_EQ(start(zot.get()), 1);
    EXPECT_EQ(zot->acceleratorReady, 1);
    EXPECT_EQ(end(zot.get()), 1);
}

TEST_F(ExportsTest, IgnoredEntryPointsReturnOne)
{
    EXPECT_EQ(Entry<int (*)(tagZOT*, int)>(m_module, "?ACC_CAMERA@@YAHPAUtagZOT@@H@Z")(nullptr, 3), 1);
    EXPECT_EQ(Entry<int (*)(tagZOT*, int, int)>(m_module, "?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z")(nullptr, 1, 0), 1);
    EXPECT_EQ((Entry<int (*)(tagZOT*, tagZOTCELL*, int, int, int, tagRECT*)>(
                  m_module, "?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z")(nullptr, nullptr, 0, 0,
                                                                                              0, nullptr)),
              1);
    EXPECT_EQ((Entry<int (*)(tagZOT*, int, int, int, tagZOTCELL*, tagRECT*)>(
                  m_module, "?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z")(nullptr, 0, 0, 0,
                                                                                              nullptr, nullptr)),
              1);
}
