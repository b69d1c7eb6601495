// Registry: a process-wide store of typed values, keyed by root key, subkey
// path and value name, all compared case-insensitively. Tests and the host
// simulator fill it through win32_standin.h; the product reads it through
// RegOpenKeyExA / RegQueryValueExA / RegCloseKey.
#include <win32_standin.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "call_faults.h"
#include "text_util.h"

namespace {

using win32standin::FoldCase;

struct RegValue {
    DWORD type;
    std::vector<BYTE> data;
};

// (root, folded subkey path with single backslashes and no outer ones)
using KeyId = std::pair<uintptr_t, std::string>;

// An open key handle points at one of these.
struct OpenKey {
    KeyId id;
};

struct RegistryStore {
    std::mutex lock;
    std::map<KeyId, std::map<std::string, RegValue>> keys;  // value names folded
    std::set<OpenKey*> openKeys;
};

RegistryStore& Store()
{
    static RegistryStore* store = new RegistryStore;  // outlives every static destructor that may still call in
    return *store;
}

bool IsPredefinedRoot(HKEY key)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(key);
    return value >= 0x80000000u && value <= 0x80000006u;
}

// Appends the components of `subKey` to `path`, dropping empty components so
// that "A\\B", "\\A\\B\\" and "a\\\\b" all name the same key.
std::string JoinPath(const std::string& path, const char* subKey)
{
    std::string joined = path;
    std::string component;
    auto flush = [&]() {
        if (component.empty()) return;
        if (!joined.empty()) joined += '\\';
        joined += FoldCase(component);
        component.clear();
    };
    for (const char* p = subKey ? subKey : ""; *p; ++p) {
        if (*p == '\\')
            flush();
        else
            component += *p;
    }
    flush();
    return joined;
}

// Resolves a handle to its key; false for an unknown handle. Caller holds the lock.
bool ResolveKey(RegistryStore& store, HKEY key, KeyId* id)
{
    if (IsPredefinedRoot(key)) {
        *id = KeyId(reinterpret_cast<uintptr_t>(key), std::string());
        return true;
    }
    OpenKey* open = reinterpret_cast<OpenKey*>(key);
    if (store.openKeys.count(open) == 0) return false;
    *id = open->id;
    return true;
}

// A key exists when a value is stored in it or in any key below it. Keys
// without values are never kept in the map.
bool KeyExists(const RegistryStore& store, const KeyId& id)
{
    if (id.second.empty()) return true;  // the roots always exist
    if (store.keys.count(id)) return true;
    const std::string prefix = id.second + '\\';
    auto below = store.keys.lower_bound(KeyId(id.first, prefix));
    return below != store.keys.end() && below->first.first == id.first &&
           below->first.second.compare(0, prefix.size(), prefix) == 0;
}

void SetValue(HKEY root, const char* subKey, const char* valueName, DWORD type, const void* data, size_t size)
{
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    const KeyId id(reinterpret_cast<uintptr_t>(root), JoinPath(std::string(), subKey));
    RegValue& value = store.keys[id][FoldCase(valueName ? valueName : "")];
    value.type = type;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    value.data.assign(bytes, bytes + size);
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    DWORD fault = 0;
    if (CallFails("RegOpenKeyExA", &fault)) {
        if (phkResult) *phkResult = nullptr;
        return static_cast<LSTATUS>(fault);
    }
    (void)ulOptions;
    (void)samDesired;
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    KeyId base;
    if (!ResolveKey(store, hKey, &base)) return ERROR_INVALID_HANDLE;
    const KeyId id(base.first, JoinPath(base.second, lpSubKey));
    if (!KeyExists(store, id)) return ERROR_FILE_NOT_FOUND;
    OpenKey* open = new OpenKey{id};
    store.openKeys.insert(open);
    *phkResult = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData)
{
    DWORD fault = 0;
    if (CallFails("RegQueryValueExA", &fault)) return static_cast<LSTATUS>(fault);
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    KeyId id;
    if (!ResolveKey(store, hKey, &id)) return ERROR_INVALID_HANDLE;
    auto key = store.keys.find(id);
    if (key == store.keys.end()) return ERROR_FILE_NOT_FOUND;
    auto found = key->second.find(FoldCase(lpValueName ? lpValueName : ""));
    if (found == key->second.end()) return ERROR_FILE_NOT_FOUND;
    const RegValue& value = found->second;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (lpType) *lpType = value.type;
    if (!lpData) {
        // Size query: report the size the data needs.
        if (lpcbData) *lpcbData = size;
        return ERROR_SUCCESS;
    }
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(lpData, value.data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    NoteCall("RegCloseKey");
    if (IsPredefinedRoot(hKey)) return ERROR_SUCCESS;
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    OpenKey* open = reinterpret_cast<OpenKey*>(hKey);
    if (store.openKeys.erase(open) == 0) return ERROR_INVALID_HANDLE;
    delete open;
    return ERROR_SUCCESS;
}

}  // extern "C"

void StandInRegSetDword(HKEY root, const char* subKey, const char* valueName, DWORD value)
{
    // REG_DWORD data is the value's four bytes, little-endian.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    SetValue(root, subKey, valueName, REG_DWORD, bytes, sizeof bytes);
}

void StandInRegSetString(HKEY root, const char* subKey, const char* valueName, const char* value)
{
    const char* text = value ? value : "";
    SetValue(root, subKey, valueName, REG_SZ, text, std::strlen(text) + 1);  // with its NUL
}

void StandInRegDeleteValue(HKEY root, const char* subKey, const char* valueName)
{
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    const KeyId id(reinterpret_cast<uintptr_t>(root), JoinPath(std::string(), subKey));
    auto key = store.keys.find(id);
    if (key == store.keys.end()) return;
    key->second.erase(FoldCase(valueName ? valueName : ""));
    if (key->second.empty()) store.keys.erase(key);
}

void StandInRegClear()
{
    // Open handles stay valid; they simply find nothing any more.
    RegistryStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    store.keys.clear();
}
