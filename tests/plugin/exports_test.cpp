// libmorvelan.so as the host loads it: every entry point found by its
// decorated name through the export directory, and no plain name exported.
#include "records/host_records.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// This program stands in for zot.dll: the plug-in imports this from it.
extern "C" int WINAPI ZOT_GetProFileName(char* profileName)
{
    // Copies a 20-character path plus its terminator, 21 bytes, into the caller's buffer and
    // reports success; the buffer must hold at least that much, and the path names no existing
    // file.
    std::strcpy(profileName, "/nonexistent/zot.ini");
    return 1;
}

namespace {

// Fifteen entry points; each test looks names up here or spells them out, and a name that differs
// by one character fails to resolve.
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

// The looked-up address passes through a plain function-pointer type so the final cast is between
// function pointer types; nothing checks that `Function` matches the entry point's real
// parameters, so each caller must spell the signature to match the name.
template <typename Function>
Function Entry(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Each test gets its own load of the plug-in, and TearDown frees it only if the load succeeded.
class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryA(MORVELAN_PLUGIN_PATH);
        // A failed load aborts the test and prints the path that was tried.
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
    // Every name must resolve; the nested loops then compare each pair once (j < i), 15 × 14 / 2 =
    // 105 comparisons, so no two names share one address.
    for (const char* name : kDecoratedNames) EXPECT_NE(GetProcAddress(m_module, name), nullptr) << name;
    // Fifteen different entry points.
    for (size_t i = 0; i < std::size(kDecoratedNames); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(GetProcAddress(m_module, kDecoratedNames[i]), GetProcAddress(m_module, kDecoratedNames[j]))
                << kDecoratedNames[i] << " and " << kDecoratedNames[j];
}

namespace {

// A host session on a stand-in window, calling the plug-in only through its
// decorated names, so that each name can be checked for the entry point's
// own effect: two entry points swapped in the directory fail here.
class EntryPointTest : public ExportsTest {
protected:
    // The base SetUp runs first because everything after it uses `m_module`.
    void SetUp() override
    {
        ExportsTest::SetUp();
        D3DStandInReset();
        StandInClearMessageBoxes();
        // The counter is static, so it is zeroed here or it would carry callbacks over from
        // earlier tests.
        s_releaseViewCalls = 0;
        m_window = StandInCreateWindow(16, 16);
        m_zot = std::make_unique<tagZOT>();
        // Zeroing the whole record first means every field not set below starts at 0.
        std::memset(static_cast<void*>(m_zot.get()), 0, sizeof(tagZOT));
        m_zot->hWnd = m_window;
        m_zot->views[0].inUse = 1;
        // View 0 is given the same 16 × 16 size as the window created above.
        m_zot->views[0].width = 16;
        m_zot->views[0].height = 16;
        m_zot->batchTriangles = 4;
        m_zot->fogSwitch = -1.0;
        // RESTART and RELEASEVIEW are told apart by this callback: one calls it, the other must
        // not.
        m_zot->releaseViewProc = &CountReleaseView;
    }
    void TearDown() override
    {
        // Recording stops first so the release calls below do not add to the call log.
        D3DStandInRecordCalls(false);
        if (m_module) {
            // Runs whether or not the test already released view 0 or ended the session, so a
            // second release and END must also be accepted.
            Entry<int (*)(tagZOT*, int)>(m_module, "?ACC_RELEASEVIEW@@YAHPAUtagZOT@@H@Z")(m_zot.get(), 0);
            Entry<int (*)(tagZOT*)>(m_module, "?END@@YAHPAUtagZOT@@@Z")(m_zot.get());
        }
        // Whatever the test did, RELEASEVIEW and END together must leave no Direct3D object alive.
        EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
        StandInDestroyWindow(m_window);
        D3DStandInReset();
        StandInClearMessageBoxes();
        ExportsTest::TearDown();
    }

    template <typename Function>
    Function Get(const char* name)
    {
        Function function = Entry<Function>(m_module, name);
        // Unlike Entry, Get records a failure naming any entry point that does not resolve.
        EXPECT_NE(function, nullptr) << name;
        return function;
    }
    // START and view 0 through the directory, then a clean call log.
    void StartWithViewZero()
    {
        ASSERT_EQ(Get<int (*)(tagZOT*)>("?START@@YAHPAUtagZOT@@@Z")(Zot()), 1);
        ASSERT_EQ(Get<int (*)(tagZOT*, int)>("?ACC_MAKEVIEW@@YAHPAUtagZOT@@H@Z")(Zot(), 0), 1);
        ASSERT_EQ(D3DStandInLiveObjects().devices, 1);
        D3DStandInRecordCalls(true);
        // The log is cleared after START and MAKEVIEW so a test counts only the calls its own
        // entry point made.
        D3DStandInClearCalls();
    }
    // The entry points that are accepted and ignored: 1, no device call, no
    // change to the host record, no callback.
    void ExpectNoEffect(const std::function<int()>& call)
    {
        StartWithViewZero();
        // A nonzero mark makes a write of 0, as RELEASEVIEW does, show up in the byte comparison
        // below.
        m_zot->views[0].releaseMark = 7;
        const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(Zot()),
                                          reinterpret_cast<const uint8_t*>(Zot()) + sizeof(tagZOT));
        EXPECT_EQ(call(), 1);
        // gtest evaluates the streamed message only on failure, so `front()` is reached only when
        // the log is not empty.
        EXPECT_TRUE(D3DStandInCalls().empty()) << D3DStandInCalls().front().text;
        // Compares every byte of the record, so any field written by the call, even with an
        // unchanged value pattern elsewhere, is caught.
        EXPECT_TRUE(std::memcmp(before.data(), Zot(), sizeof(tagZOT)) == 0) << "host record changed";
        EXPECT_EQ(s_releaseViewCalls, 0);
        EXPECT_EQ(D3DStandInLiveObjects().devices, 1);
    }
    tagZOT* Zot() { return m_zot.get(); }

    // Matches the type of `releaseViewProc`; it only counts and reports success.
    static int CountReleaseView(tagZOT*, int)
    {
        ++s_releaseViewCalls;
        return 1;
    }
    static int s_releaseViewCalls;

    HWND m_window = nullptr;
    std::unique_ptr<tagZOT> m_zot;
};

int EntryPointTest::s_releaseViewCalls = 0;

size_t CountCalls(const char* method)
{
    size_t count = 0;
    for (const D3DStandInCall& call : D3DStandInCalls())
        if (call.method == method) ++count;
    return count;
}

}  // namespace

// START alone creates the Direct3D object; MakeViewCreatesTheDevice shows it creates no device
// yet.
TEST_F(EntryPointTest, StartSetsAcceleratorReadyAndCreatesDirect3D)
{
    EXPECT_EQ(Get<int (*)(tagZOT*)>("?START@@YAHPAUtagZOT@@@Z")(Zot()), 1);
    EXPECT_EQ(m_zot->acceleratorReady, 1);
    EXPECT_EQ(D3DStandInLiveObjects().direct3d, 1);
}

TEST_F(EntryPointTest, EndReleasesEverythingAndLeavesTheRecord)
{
    StartWithViewZero();
    // Cleared after START set it to 1, so the check below shows END does not write this field.
    m_zot->acceleratorReady = 0;
    EXPECT_EQ(Get<int (*)(tagZOT*)>("?END@@YAHPAUtagZOT@@@Z")(Zot()), 1);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    EXPECT_EQ(m_zot->acceleratorReady, 0);
}

TEST_F(EntryPointTest, RestartPhaseZeroReleasesTheTenViews)
{
    StartWithViewZero();
    EXPECT_EQ(Get<int (*)(tagZOT*, int)>("?RESTART@@YAHPAUtagZOT@@H@Z")(Zot(), 0), 1);
    // Ten callbacks even though only view 0 is marked in use.
    EXPECT_EQ(s_releaseViewCalls, 10);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
}

TEST_F(EntryPointTest, MakeViewCreatesTheDevice)
{
    ASSERT_EQ(Get<int (*)(tagZOT*)>("?START@@YAHPAUtagZOT@@@Z")(Zot()), 1);
    EXPECT_EQ(D3DStandInLiveObjects().devices, 0);
    // The device appears only with MAKEVIEW: 0 before, 1 after.
    EXPECT_EQ(Get<int (*)(tagZOT*, int)>("?ACC_MAKEVIEW@@YAHPAUtagZOT@@H@Z")(Zot(), 0), 1);
    EXPECT_EQ(D3DStandInLiveObjects().devices, 1);
}

TEST_F(EntryPointTest, ReleaseViewReleasesTheDeviceAndWritesTheMark)
{
    StartWithViewZero();
    m_zot->views[0].releaseMark = 7;
    // RELEASEVIEW writes 0 over the mark of 7 and, unlike RESTART, makes no host callback.
    EXPECT_EQ(Get<int (*)(tagZOT*, int)>("?ACC_RELEASEVIEW@@YAHPAUtagZOT@@H@Z")(Zot(), 0), 1);
    EXPECT_EQ(m_zot->views[0].releaseMark, 0);
    EXPECT_EQ(D3DStandInLiveObjects().devices, 0);
    EXPECT_EQ(s_releaseViewCalls, 0);
}

TEST_F(EntryPointTest, RasterDrawsAScene)
{
    StartWithViewZero();
    // One scene is begun and ended but nothing is presented; presenting is left to FLIP and
    // REFRESH.
    EXPECT_EQ(Get<int (*)(tagZOT*, int, DWORD)>("?ACC_RASTER@@YAHPAUtagZOT@@HK@Z")(Zot(), 0, 0), 1);
    EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 1u);
    EXPECT_EQ(CountCalls("IDirect3DDevice9::EndScene"), 1u);
    EXPECT_EQ(CountCalls("IDirect3DDevice9::Present"), 0u);
}

TEST_F(EntryPointTest, FlipPresentsAndAdvancesTheParity)
{
    StartWithViewZero();
    EXPECT_EQ(Get<int (*)(tagZOT*, int)>("?ACC_FLIP@@YAHPAUtagZOT@@H@Z")(Zot(), 0), 1);
    EXPECT_EQ(CountCalls("IDirect3DDevice9::Present"), 1u);
    // FLIP moves the parity from 0 to 1, while REFRESH below presents once and leaves it at 0.
    EXPECT_EQ(m_zot->views[0].flipParity, 1);
}

TEST_F(EntryPointTest, RefreshPresentsAndLeavesTheParity)
{
    StartWithViewZero();
    EXPECT_EQ(Get<int (*)(tagZOT*, int, HDC)>("?ACC_REFRESH@@YAHPAUtagZOT@@HPAUHDC__@@@Z")(Zot(), 0, nullptr), 1);
    EXPECT_EQ(CountCalls("IDirect3DDevice9::Present"), 1u);
    EXPECT_EQ(m_zot->views[0].flipParity, 0);
}

TEST_F(EntryPointTest, LoadTextureOfAMissingFileFails)
{
    StartWithViewZero();
    tagZOTTEXTURE& slot = m_zot->textures[0];
    slot.inUse = 1;
    // The slot is in use but names a file that does not exist, so the load returns 0 and sets no
    // texture.
    std::strcpy(slot.fileName, "/nonexistent/missing.bmp");
    EXPECT_EQ(
        Get<int (*)(tagZOT*, tagZOTTEXTURE*)>("?ACC_LOADTEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z")(Zot(), &slot), 0);
    EXPECT_EQ(slot.texture, nullptr);
}

TEST_F(EntryPointTest, DeleteTextureForgetsTheKeptImage)
{
    StartWithViewZero();
    tagZOTTEXTURE& slot = m_zot->textures[0];
    slot.inUse = 1;
    // A nonzero size with no image data; DELETETEXTURE must reset it to 0.
    slot.imageSize = 5;
    EXPECT_EQ(
        Get<int (*)(tagZOT*, tagZOTTEXTURE*)>("?ACC_DELETETEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z")(Zot(), &slot),
        1);
    EXPECT_EQ(slot.imageSize, 0);
}

// All four checks share one fixture, so each later ExpectNoEffect calls START and MAKEVIEW again
// on a running session and still expects exactly one device.
TEST_F(EntryPointTest, IgnoredEntryPointsHaveNoEffect)
{
    auto camera = Get<int (*)(tagZOT*, int)>("?ACC_CAMERA@@YAHPAUtagZOT@@H@Z");
    auto fullScreen = Get<int (*)(tagZOT*, int, int)>("?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z");
    auto getScreen = Get<int (*)(tagZOT*, tagZOTCELL*, int, int, int, tagRECT*)>(
        "?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z");
    auto putScreen = Get<int (*)(tagZOT*, int, int, int, tagZOTCELL*, tagRECT*)>(
        "?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z");
    {
        // Tags any failure inside ExpectNoEffect with the entry point being checked.
        SCOPED_TRACE("ACC_CAMERA");
        ExpectNoEffect([&] { return camera(Zot(), 0); });
    }
    {
        SCOPED_TRACE("ACC_FULLSCREEN");
        ExpectNoEffect([&] { return fullScreen(Zot(), 0, 0); });
    }
    {
        SCOPED_TRACE("ACC_GETSCREEN");
        ExpectNoEffect([&] { return getScreen(Zot(), nullptr, 0, 0, 0, nullptr); });
    }
    {
        SCOPED_TRACE("ACC_PUTSCREEN");
        ExpectNoEffect([&] { return putScreen(Zot(), 0, 0, 0, nullptr, nullptr); });
    }
}

TEST_F(ExportsTest, NoPlainNames)
{
    // Undecorated names must not resolve through the export directory.
    for (const char* name : {"CHECK", "START", "END", "RESTART", "ACC_MAKEVIEW", "ACC_RASTER", "ACC_FLIP"})
        EXPECT_EQ(GetProcAddress(m_module, name), nullptr) << name;
    // The dynamic symbol table holds the export directory and nothing of the plug-in itself.
    void* object = dlopen(MORVELAN_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(object, nullptr);
    // The export directory symbol itself must be visible to dlsym.
    EXPECT_NE(dlsym(object, "StandInExportDirectory"), nullptr);
    // Neither C-linkage nor C++-mangled plug-in functions, nor the plug-in's global state, may
    // appear in the dynamic symbol table.
    for (const char* symbol :
         {"CHECK", "_Z5CHECKP6tagZOTPcS1_S1_PjS2_", "_Z5STARTP6tagZOT", "g_pluginState", "_Z11ReportErroriP6HWND__PKc"})
        EXPECT_EQ(dlsym(object, symbol), nullptr) << symbol;
    // Releases the reference that the successful dlopen added.
    dlclose(object);
}

TEST_F(ExportsTest, CheckThroughTheDirectory)
{
    auto check =
        Entry<int (*)(tagZOT*, char*, char*, char*, DWORD*, DWORD*)>(m_module, "?CHECK@@YAHPAUtagZOT@@PAD11PAK2@Z");
    ASSERT_NE(check, nullptr);
    // Each buffer is exactly the expected string plus its terminator: 9 + 1, 33 + 1 and 12 + 1
    // bytes.
    char maker[10];
    char description[34];
    char fileName[13];
    DWORD first = 0;
    // Starting values of 0 and 9 make the writes of 1 and 0 visible.
    DWORD second = 9;
    // A null record is passed, so CHECK must not need one.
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
    // A zeroed record with no window or view: START still succeeds, taking its profile path from
    // `ZOT_GetProFileName` above.
    auto zot = std::make_unique<tagZOT>();
    std::memset(static_cast<void*>(zot.get()), 0, sizeof(tagZOT));
    EXPECT_EQ(start(zot.get()), 1);
    EXPECT_EQ(zot->acceleratorReady, 1);
    // END runs so the Direct3D object created by START does not outlive the test.
    EXPECT_EQ(end(zot.get()), 1);
}

TEST_F(ExportsTest, IgnoredEntryPointsReturnOne)
{
    // Each ignored entry point returns 1 when given a null record and arbitrary arguments.
    EXPECT_EQ(Entry<int (*)(tagZOT*, int)>(m_module, "?ACC_CAMERA@@YAHPAUtagZOT@@H@Z")(nullptr, 3), 1);
    EXPECT_EQ(Entry<int (*)(tagZOT*, int, int)>(m_module, "?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z")(nullptr, 1, 0), 1);
    EXPECT_EQ((Entry<int (*)(tagZOT*, tagZOTCELL*, int, int, int, tagRECT*)>(
                  m_module, "?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z")(nullptr, nullptr, 0, 0, 0,
                                                                                              nullptr)),
              1);
    EXPECT_EQ((Entry<int (*)(tagZOT*, int, int, int, tagZOTCELL*, tagRECT*)>(
                  m_module, "?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z")(nullptr, 0, 0, 0, nullptr,
                                                                                              nullptr)),
              1);
}
