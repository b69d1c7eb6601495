// Fault injection and the call log of the Win32 stand-in: every function with
// a failure convention fails as the real one does when a fault is injected,
// after the calls it is told to let through, as often as it is told; the
// others take no fault; the log lists every call in order.
#include <gtest/gtest.h>
#include <win32_standin.h>

#include <functional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

// The module's only export. The GetProcAddress case looks it up by the name Export.
int Exported()
{
    return 1;
}
// The export table ends with a null entry.
const StandInExport kExports[] = {{"Export", reinterpret_cast<void*>(&Exported)}, {nullptr, nullptr}};

// The cases that fault a later call open data.bin through this first; only the named function
// takes the fault, so this open still succeeds.
HANDLE OpenForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

class CallFaultsTest : public ::testing::Test {
protected:
    // Gives every case something to succeed on when unfaulted: a 100-byte data.bin, zot.ini with
    // Depth 24, the registry value 7 and the faulted.dll module.
    void SetUp() override
    {
        m_path = m_dir.File("data.bin");
        WriteText(m_path, std::string(100, 'x'));
        WriteText(m_dir.File("zot.ini"), "[Zot]\nDepth=24\n");
        StandInRegSetDword(HKEY_LOCAL_MACHINE, "Hardware\\Test", "Value", 7);
        StandInRegisterModule("faulted.dll", kExports);
    }
    void TearDown() override
    {
        // Faults injected with a count of -1 last until cleared, so clearing them here keeps them
        // from reaching the next test.
        StandInClearFaults();
        StandInRecordCalls(false);
        StandInClearCalls();
        StandInRegClear();
        StandInClearMessageBoxes();
        StandInUnregisterModule("faulted.dll");
    }

    TempFolder m_dir;
    std::string m_path;
};

// One function with a failure convention: a call that reports whether it
// failed, leaving nothing behind either way.
struct FaultCase {
    const char* function;
    // Returns true only when the call failed in that function's own way, such as a null handle, a
    // returned default or an untouched output.
    std::function<bool(const std::string& folder)> callFails;  // the folder holds data.bin and zot.ini
};

TEST_F(CallFaultsTest, EachFunctionFailsItsOwnWay)
{
    const std::string folder = m_dir.Path();
    const FaultCase cases[] = {
        {"CreateFileA",
         [](const std::string& dir) {
             HANDLE file = OpenForReading(dir + "/data.bin");
             if (file == INVALID_HANDLE_VALUE) return true;
             CloseHandle(file);
             return false;
         }},
        {"GetFileSize",
         [](const std::string& dir) {
             HANDLE file = OpenForReading(dir + "/data.bin");
             const bool failed = GetFileSize(file, nullptr) == INVALID_FILE_SIZE;
             CloseHandle(file);
             return failed;
         }},
        {"ReadFile",
         [](const std::string& dir) {
             HANDLE file = OpenForReading(dir + "/data.bin");
             char buffer[100];
             DWORD got = 55;
             // got starts at 55, so a failed read must also reset the count to zero.
             const bool failed = !ReadFile(file, buffer, 100, &got, nullptr) && got == 0;
             CloseHandle(file);
             return failed;
         }},
        {"GlobalAlloc",
         [](const std::string&) {
             HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
             if (block == nullptr) return true;
             GlobalFree(block);
             return false;
         }},
        {"GetPrivateProfileIntA",
         [](const std::string& dir) {
             // A failed read returns the default, -3, instead of the 24 stored in zot.ini.
             return GetPrivateProfileIntA("Zot", "Depth", -3, (dir + "/zot.ini").c_str()) == static_cast<UINT>(-3);
         }},
        {"WritePrivateProfileStringA",
         [](const std::string& dir) {
             // A new key per call, so that a failed write shows as a missing key.
             static int written = 0;
             const std::string ini = dir + "/zot.ini";
             // The static counter makes each call write a key no earlier call has written.
             const std::string key = "Key" + std::to_string(written++);
             const bool failed = !WritePrivateProfileStringA("Zot", key.c_str(), "16", ini.c_str());
             return failed && GetPrivateProfileIntA("Zot", key.c_str(), -1, ini.c_str()) == static_cast<UINT>(-1);
         }},
        {"RegOpenKeyExA",
         [](const std::string&) {
             // key starts non-null, so a failed open must also set it to null.
             HKEY key = reinterpret_cast<HKEY>(1);
             const LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\Test", 0, KEY_READ, &key);
             if (status == ERROR_SUCCESS) RegCloseKey(key);
             return status == ERROR_ACCESS_DENIED && key == nullptr;
         }},
        {"RegQueryValueExA",
         [](const std::string&) {
             HKEY key = nullptr;
             RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Hardware\\Test", 0, KEY_READ, &key);
             // value starts at 99 and must be left untouched by a failed query.
             DWORD value = 99;
             DWORD bytes = sizeof value;
             const LSTATUS status =
                 RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &bytes);
             RegCloseKey(key);
             return status == ERROR_ACCESS_DENIED && value == 99;
         }},
        {"MessageBoxA",
         [](const std::string&) {
             const size_t shown = StandInMessageBoxes().size();
             // A failed box returns 0 and adds nothing to StandInMessageBoxes.
             return MessageBoxA(nullptr, "text", "caption", MB_OK) == 0 && StandInMessageBoxes().size() == shown;
         }},
        {"LoadLibraryA",
         [](const std::string&) {
             HMODULE module = LoadLibraryA("faulted.dll");
             if (module == nullptr) return true;
             FreeLibrary(module);
             return false;
         }},
        {"GetModuleHandleA", [](const std::string&) { return GetModuleHandleA("faulted.dll") == nullptr; }},
        {"GetProcAddress",
         [](const std::string&) { return GetProcAddress(GetModuleHandleA("faulted.dll"), "Export") == nullptr; }},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.function);
        // This lets 1 call through and fails the next 2 with ERROR_ACCESS_DENIED, so the four
        // calls below go success, fail, fail, success.
        StandInInjectFault(c.function, ERROR_ACCESS_DENIED, 2, 1);
        EXPECT_FALSE(c.callFails(folder)) << "the first call is let through";
        // The last error is zeroed first, so the check below shows that the failing call set the
        // code itself.
        SetLastError(0);
        EXPECT_TRUE(c.callFails(folder));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(c.callFails(folder));
        EXPECT_FALSE(c.callFails(folder)) << "two failures, then the fault is spent";
        // Drops the boxes recorded by the MessageBoxA case's successful calls.
        StandInClearMessageBoxes();
    }
    // Each case releases what it allocates, so no global block may stay live after the loop.
    EXPECT_EQ(StandInLiveGlobalBlockCount(), 0);
}

TEST_F(CallFaultsTest, AShortReadMovesHalfTheBytesAndSucceeds)
{
    HANDLE file = OpenForReading(m_path);
    // With ERROR_HANDLE_EOF and the default count, one ReadFile becomes a short read: it moves 50
    // of the 100 bytes and succeeds, and the next read gets the other 50.
    StandInInjectFault("ReadFile", ERROR_HANDLE_EOF);
    char buffer[100];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 100, &got, nullptr));
    EXPECT_EQ(got, 50u);
    ASSERT_TRUE(ReadFile(file, buffer, 100, &got, nullptr));
    EXPECT_EQ(got, 50u) << "the rest of the file";
    CloseHandle(file);
}

TEST_F(CallFaultsTest, FaultsForEveryCallLastUntilCleared)
{
    // A count of -1 fails every call until StandInClearFaults.
    StandInInjectFault("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY, -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    StandInClearFaults();
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
}

TEST_F(CallFaultsTest, TheLogListsEveryCallAndReleasingCallsTakeNoFault)
{
    for (const char* function : {"GlobalFree", "CloseHandle", "SetRect", "IsProcessorFeaturePresent"}) {
        // These functions are faulted for every call, yet the calls below succeed.
        // IsProcessorFeaturePresent is never called, so it is absent from the log.
        StandInInjectFault(function, ERROR_ACCESS_DENIED, -1);
    }
    StandInRecordCalls(true);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_EQ(GlobalFree(block), nullptr);
    HANDLE file = OpenForReading(m_path);
    EXPECT_TRUE(CloseHandle(file));
    RECT rect;
    EXPECT_TRUE(SetRect(&rect, 1, 2, 3, 4));
    // With the default count, only this one call fails.
    StandInInjectFault("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    StandInRecordCalls(false);

    std::vector<std::string> names;
    // Only calls made while recording is on are listed, in call order. StandInInjectFault does not
    // appear.
    for (const StandInCall& call : StandInCalls()) names.push_back(call.function);
    EXPECT_EQ(names, (std::vector<std::string>{"GlobalAlloc", "GlobalFree", "CreateFileA", "CloseHandle", "SetRect",
                                               "GlobalAlloc"}));
    const std::vector<StandInCall> calls = StandInCalls();
    // Every call except the last GlobalAlloc is logged as successful.
    for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_FALSE(calls[i].failed) << calls[i].function;
    EXPECT_TRUE(calls.back().failed);
    EXPECT_EQ(calls.back().error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    StandInClearCalls();
    EXPECT_TRUE(StandInCalls().empty());
}

}  // namespace
