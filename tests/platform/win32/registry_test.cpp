// Registry: opening keys, typed values and the size rules of RegQueryValueExA.
#include <gtest/gtest.h>
#include <win32_standin.h>

#include <cstring>

namespace {

const char kKey[] = "Software\\Microsoft\\Direct3D";

class RegistryTest : public ::testing::Test {
protected:
    // Each test starts from a cleared store holding two values under kKey in HKEY_LOCAL_MACHINE,
    // with m_key open on that key.
    void SetUp() override
    {
        StandInRegClear();
        StandInRegSetDword(HKEY_LOCAL_MACHINE, kKey, "DisableMMX", 1);
        StandInRegSetString(HKEY_LOCAL_MACHINE, kKey, "Name", "abc");
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &m_key), ERROR_SUCCESS);
        ASSERT_NE(m_key, nullptr);
    }
    void TearDown() override
    {
        // m_key stays null when SetUp stopped before the open succeeded.
        if (m_key) {
            EXPECT_EQ(RegCloseKey(m_key), ERROR_SUCCESS);
        }
        StandInRegClear();
    }
    HKEY m_key = nullptr;
};

TEST_F(RegistryTest, OpenKeyFindsPathsCaseInsensitively)
{
    // A trailing backslash is accepted. "Software\\Microsoft" opens because it lies on the path to
    // a key with values, while the prefix "Direct3" and the deeper "Drivers" do not.
    // HKEY_CURRENT_USER has its own keys.
    struct Case {
        HKEY root;
        const char* path;
        LSTATUS want;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "software\\microsoft\\direct3d", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Direct3D\\", ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft", ERROR_SUCCESS},  // holds a key with values
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Direct3", ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Direct3D\\Drivers", ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, kKey, ERROR_FILE_NOT_FOUND},  // roots are separate
    };
    for (const Case& c : cases) {
        // The non-null start value shows that a failed open writes null.
        HKEY key = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyExA(c.root, c.path, 0, KEY_READ, &key), c.want) << c.path;
        if (c.want == ERROR_SUCCESS) {
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS) << c.path;
        } else {
            EXPECT_EQ(key, nullptr) << c.path;
        }
    }
}

TEST_F(RegistryTest, OpenKeyRelativeToAnOpenKey)
{
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    HKEY child = nullptr;
    // A path relative to an open key is matched without case, like one from a root.
    ASSERT_EQ(RegOpenKeyExA(parent, "microsoft\\DIRECT3D", 0, KEY_READ, &child), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(child, "DisableMMX", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    // A handle closed once is invalid afterwards.
    EXPECT_EQ(RegCloseKey(parent), ERROR_INVALID_HANDLE) << "closed twice";
}

TEST_F(RegistryTest, NeverCreatedStoreHasNoKeys)
{
    StandInRegClear();
    HKEY key = nullptr;
    // After clearing, the key can no longer be opened.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The open handle survives and finds nothing.
    DWORD size = 4;
    // The open m_key still works as a handle (TearDown closes it), but finds no values.
    EXPECT_EQ(RegQueryValueExA(m_key, "DisableMMX", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, QueryDwordAndString)
{
    DWORD type = 0, value = 0, size = sizeof value;
    // The value name is matched without case.
    ASSERT_EQ(RegQueryValueExA(m_key, "disablemmx", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, 1u);

    char text[16];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(m_key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // "abc" takes 3 bytes plus its NUL, giving 4.
    EXPECT_EQ(size, 4u) << "string size counts its NUL";
    EXPECT_STREQ(text, "abc");
}

TEST_F(RegistryTest, SizeQueryAndShortBuffer)
{
    DWORD type = 0, size = 0;
    // With null data, the call only reports type and needed size.
    ASSERT_EQ(RegQueryValueExA(m_key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);

    char text[3] = {'x', 'x', 'x'};
    size = sizeof text;
    // A 3-byte buffer is short of the 4 needed. The call returns ERROR_MORE_DATA and sets size to
    // 4.
    EXPECT_EQ(RegQueryValueExA(m_key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(text[0], 'x') << "nothing copied into a short buffer";

    BYTE data[4];
    // Data without a size pointer is rejected.
    EXPECT_EQ(RegQueryValueExA(m_key, "Name", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
    // Existence check with neither data nor size.
    EXPECT_EQ(RegQueryValueExA(m_key, "Name", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingDeletedAndRetypedValues)
{
    // 77 is a marker to show that a missing value leaves the type unwritten.
    DWORD value = 0, size = sizeof value, type = 77;
    EXPECT_EQ(RegQueryValueExA(m_key, "DisablePSGP", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 77u) << "type untouched when the value is missing";

    // Deleting matches the name without case.
    StandInRegDeleteValue(HKEY_LOCAL_MACHINE, kKey, "DISABLEMMX");
    EXPECT_EQ(RegQueryValueExA(m_key, "DisableMMX", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    StandInRegSetString(HKEY_LOCAL_MACHINE, kKey, "TexLibDoNotMute", "1");
    // Setting a DWORD under a name that held a string replaces both its type and its data.
    StandInRegSetDword(HKEY_LOCAL_MACHINE, kKey, "Name", 0xA1B2C3D4u);
    BYTE bytes[8] = {};
    size = sizeof bytes;
    ASSERT_EQ(RegQueryValueExA(m_key, "Name", nullptr, &type, bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    ASSERT_EQ(size, 4u);
    // 0xA1B2C3D4 is stored as the bytes D4 C3 B2 A1.
    EXPECT_EQ(bytes[0], 0xD4);  // little-endian
    EXPECT_EQ(bytes[3], 0xA1);
    ASSERT_EQ(RegQueryValueExA(m_key, "TexLibDoNotMute", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(RegistryTest, BadHandlesAndArguments)
{
    DWORD size = 4, reserved = 0;
    // The address of a local was never returned by an open, so it is no valid key handle.
    HKEY bogus = reinterpret_cast<HKEY>(&size);
    EXPECT_EQ(RegQueryValueExA(bogus, "Name", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    // The reserved argument must be null.
    EXPECT_EQ(RegQueryValueExA(m_key, "Name", &reserved, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    // Closing a root key returns ERROR_SUCCESS.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

}  // namespace
