// Files: reading a whole file the way the product does, writing, and the
// failures with their GetLastError codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

HANDLE OpenForReading(const std::string& path)
{
    // Opens with inheritable security attributes and FILE_ATTRIBUTE_NORMAL, as the product's
    // whole-file read does.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST(FilesTest, ReadsAWholeFile)
{
    TempFolder dir;
    const std::string path = dir.File("texture.bmp");
    // 70000 bytes exceed 65535, and i * 7 runs through every byte value, zero included, so a
    // truncated size or a read stopping at a zero would show.
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    WriteText(path, content);

    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // high starts at 99, so the call must write 0 into it for this small file.
    DWORD high = 99;
    const DWORD size = GetFileSize(file, &high);
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(high, 0u);
    std::vector<char> buffer(size + 1);
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer.data(), size, &got, nullptr));
    EXPECT_EQ(got, size);
    EXPECT_EQ(std::string(buffer.data(), got), content);
    // At the end a read succeeds with zero bytes.
    ASSERT_TRUE(ReadFile(file, buffer.data(), 10, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FilesTest, OpenFailures)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::string path;
        DWORD wantError;
    } cases[] = {
        {"missing file", dir.File("missing.bmp"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)},
        {"missing directory", dir.File("none/x.bmp"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)},
        {"a directory", dir.Path(), static_cast<DWORD>(ERROR_ACCESS_DENIED)},
        {"empty name", "", static_cast<DWORD>(ERROR_PATH_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        // Zeroing the last error each time ties each expected code to its own failed open.
        SetLastError(0);
        EXPECT_EQ(OpenForReading(c.path), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(GetLastError(), c.wantError) << c.name;
    }
}

TEST(FilesTest, WriteCreateDispositionsAndReadBack)
{
    TempFolder dir;
    const std::string path = dir.File("out.bin");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, "hello", 5, &put, nullptr));
    EXPECT_EQ(put, 5u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadText(path), "hello");

    // CREATE_NEW on the file just written fails with ERROR_FILE_EXISTS.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u) << "CREATE_ALWAYS truncates";
    EXPECT_TRUE(CloseHandle(file));

    file = CreateFileA(dir.File("always.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "OPEN_ALWAYS creates";
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FilesTest, BadHandles)
{
    TempFolder dir;
    WriteText(dir.File("a"), "abc");
    HANDLE file = OpenForReading(dir.File("a"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Once closed, this handle serves below as the closed-handle case.
    EXPECT_TRUE(CloseHandle(file));

    char buffer[4];
    // got starts at 77, so each failed read must reset it to zero.
    DWORD got = 77;
    // A closed handle, INVALID_HANDLE_VALUE and null all fail cleanly.
    for (HANDLE bad : {file, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr)}) {
        EXPECT_FALSE(ReadFile(bad, buffer, 3, &got, nullptr));
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(CloseHandle(bad));
    }
    // Writing through a read-only handle fails.
    file = OpenForReading(dir.File("a"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(file, "x", 1, &put, nullptr));
    EXPECT_EQ(put, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // The file still holds its three bytes after the refused write.
    EXPECT_EQ(ReadText(dir.File("a")), "abc");
}

}  // namespace
