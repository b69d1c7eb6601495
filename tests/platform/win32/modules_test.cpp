// Modules: in-process registrations, shared objects loaded through their
// export directory, name lookup and reference counts.
#include <gtest/gtest.h>
#include <win32_standin.h>

#include <string>

namespace {

// Only its address matters: the test compares it with what GetProcAddress returns.
int DebugSetMute(int)
{
    return 0;
}

// The table ends with a null pair.
const StandInExport kD3d9Exports[] = {
    {"DebugSetMute", reinterpret_cast<void*>(&DebugSetMute)},
    {nullptr, nullptr},
};

// Function pointers travel through FARPROC; going by way of void (*)() keeps
// the compiler's function-type cast check quiet, as it allows that type.
template <typename Function>
Function ProcAs(FARPROC proc)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

// The reverse of ProcAs, used to compare a real function with a FARPROC result.
template <typename Function>
FARPROC AsProc(Function function)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

class ModulesTest : public ::testing::Test {
protected:
    // Unregistering here keeps d3d9.dll from outliving a test that stops early on a failed
    // assertion.
    void TearDown() override { StandInUnregisterModule("d3d9.dll"); }
};

TEST_F(ModulesTest, RegisteredModuleIsFoundByNameWithoutCase)
{
    EXPECT_EQ(GetModuleHandleA("d3d9.dll"), nullptr);
    const HMODULE d3d9 = StandInRegisterModule("d3d9.dll", kD3d9Exports);
    ASSERT_NE(d3d9, nullptr);
    // Lookup ignores case, and ".dll" may be left off.
    for (const char* name : {"d3d9.dll", "D3D9.DLL", "D3d9.Dll", "d3d9"})
        EXPECT_EQ(GetModuleHandleA(name), d3d9) << name;
    // A longer name that merely starts with the same letters is not a match.
    EXPECT_EQ(GetModuleHandleA("d3d9d.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(d3d9, "DebugSetMute"), AsProc(&DebugSetMute));
    EXPECT_EQ(GetProcAddress(d3d9, "debugsetmute"), nullptr) << "export names keep their case";

    // LoadLibraryA adds a reference; FreeLibrary drops it; registration keeps it alive.
    EXPECT_EQ(LoadLibraryA("D3D9.dll"), d3d9);
    EXPECT_TRUE(FreeLibrary(d3d9));
    // Both frees succeed, yet the next line still finds the module: registration keeps it alive,
    // not the load count.
    EXPECT_TRUE(FreeLibrary(d3d9));
    EXPECT_EQ(GetModuleHandleA("d3d9.dll"), d3d9);
    EXPECT_EQ(StandInRegisterModule("D3D9.DLL", kD3d9Exports), d3d9) << "registering again keeps the handle";

    StandInUnregisterModule("d3d9.dll");
    EXPECT_EQ(GetModuleHandleA("d3d9.dll"), nullptr);
    // After unregistering, the old handle is stale, and FreeLibrary on it fails.
    EXPECT_EQ(GetProcAddress(d3d9, "DebugSetMute"), nullptr) << "a stale handle finds nothing";
    EXPECT_FALSE(FreeLibrary(d3d9));
}

TEST_F(ModulesTest, MainProgramHandle)
{
    const HMODULE main = GetModuleHandleA(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), main);
    // The main program's handle is stable and non-null, but even "main" is not found by name
    // through it.
    EXPECT_EQ(GetProcAddress(main, "main"), nullptr);
}

TEST_F(ModulesTest, LoadsSharedObjectThroughItsExportDirectory)
{
    const std::string path = WIN32_TEST_MODULE_PATH;
    // The base name is the text after the last '/' of the build-provided path.
    const std::string baseName = path.substr(path.find_last_of('/') + 1);
    ASSERT_EQ(GetModuleHandleA(path.c_str()), nullptr);

    const HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr);
    // The helper name is registered only by the loaded module's static constructor, so seeing it
    // proves that code ran during LoadLibraryA.
    EXPECT_NE(GetModuleHandleA("module_helper.dll"), nullptr) << "the module's start-up code ran";
    EXPECT_EQ(GetModuleHandleA(path.c_str()), module) << "found by the exact path";
    EXPECT_EQ(GetModuleHandleA(baseName.c_str()), module) << "found by base name";

    using AddFunction = int (*)(int, int);
    // Exports are found under their decorated names exactly as the module's export directory lists
    // them.
    const auto add = ProcAs<AddFunction>(GetProcAddress(module, "?Add@@YAHHH@Z"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    using CountFunction = int (*)();
    const auto count = ProcAs<CountFunction>(GetProcAddress(module, "_CountCalls@0"));
    ASSERT_NE(count, nullptr);
    const int first = count();
    // The counter keeps state between calls, so only the step from one call to the next is
    // checked.
    EXPECT_EQ(count(), first + 1);

    SetLastError(0);
    // The plain name, a wrong-case name, the directory's own symbol and the empty string all fail
    // with ERROR_PROC_NOT_FOUND, so lookup goes only through the directory's entries.
    for (const char* name : {"Add", "?add@@YAHHH@Z", "StandInExportDirectory", ""}) {
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
    }
    // A pointer value this small asks for an ordinal, which is refused.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(1))), nullptr) << "ordinal";

    // Reference counts: a second load gives the same handle; the module
    // stays until the last FreeLibrary.
    EXPECT_EQ(LoadLibraryA(path.c_str()), module);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA(path.c_str()), module);
    EXPECT_NE(GetProcAddress(module, "?Add@@YAHHH@Z"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The module stays loaded until the second free, matching the two loads.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
    EXPECT_EQ(GetProcAddress(module, "?Add@@YAHHH@Z"), nullptr) << "unloaded";
    // The helper's disappearance shows the module's static destructor ran on unload.
    EXPECT_EQ(GetModuleHandleA("module_helper.dll"), nullptr) << "the module's clean-up code ran";
    EXPECT_FALSE(FreeLibrary(module));

    // Loading again works.
    const HMODULE again = LoadLibraryA(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(GetProcAddress(again, "?Add@@YAHHH@Z"), nullptr);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(ModulesTest, RefusesWhatIsNoModule)
{
    SetLastError(0);
    // This object exports PlainFunction but has no export directory, so it is refused with
    // ERROR_BAD_EXE_FORMAT and left unregistered.
    EXPECT_EQ(LoadLibraryA(WIN32_TEST_PLAIN_OBJECT_PATH), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(GetModuleHandleA(WIN32_TEST_PLAIN_OBJECT_PATH), nullptr);

    EXPECT_EQ(LoadLibraryA("/no/such/library.so"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // TearDown of earlier tests unregistered d3d9.dll, and no file of that name exists.
    EXPECT_EQ(LoadLibraryA("d3d9.dll"), nullptr) << "not registered, no such file";
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

}  // namespace
