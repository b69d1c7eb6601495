// INI files: GetPrivateProfileIntA / GetPrivateProfileStringA /
// WritePrivateProfileStringA over real files, with Windows' rules:
// - section and key names compare case-insensitively, ignoring the blanks
//   around them; the first matching section and key win;
// - a missing file, section or key gives the caller's default;
// - lines starting with ';' are comments; lines without '=' hold no key;
// - a write keeps every other line of the file as it was, creates the file or
//   the section when missing, and ends lines as the file already does (CR LF
//   for a new file).
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "call_faults.h"
#include "event_observer.h"
#include "text_util.h"

#include <win32_standin.h>

namespace {

using win32standin::EqualNoCase;
using win32standin::IsBlank;
using win32standin::TrimBlanks;

// One process-wide lock, so that concurrent writers inside the process never
// interleave their read-modify-write cycles.
std::mutex& IniLock()
{
    static std::mutex* lock = new std::mutex;  // outlives every static destructor that may still call in
    return *lock;
}

enum class LoadResult : uint8_t { kLoaded = 0, kMissing = 1, kFailed = 2 };

struct IniText {
    std::vector<std::string> lines;  // without their line ends
    std::string lineEnd = "\r\n";
};

LoadResult LoadIni(const char* path, IniText* ini)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return errno == ENOENT ? LoadResult::kMissing : LoadResult::kFailed;
    std::string bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return LoadResult::kFailed;

    const size_t firstNewline = bytes.find('\n');
    if (firstNewline != std::string::npos)
        ini->lineEnd = (firstNewline > 0 && bytes[firstNewline - 1] == '\r') ? "\r\n" : "\n";
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r') --stop;
        ini->lines.push_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    return LoadResult::kLoaded;
}

bool StoreIni(const char* path, const IniText& ini)
{
    std::string bytes;
    for (const std::string& line : ini.lines) {
        bytes += line;
        bytes += ini.lineEnd;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

// True when `line` is a section header; its name goes to `name`.
bool ParseSection(const std::string& line, std::string* name)
{
    size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin])) ++begin;
    if (begin >= line.size() || line[begin] != '[') return false;
    size_t end = line.find(']', begin + 1);
    if (end == std::string::npos) end = line.size();
    *name = TrimBlanks(line.substr(begin + 1, end - begin - 1));
    return true;
}

// True when `line` holds a key; its name and value (blanks trimmed) go out.
bool ParseKey(const std::string& line, std::string* key, std::string* value)
{
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return false;
    *key = TrimBlanks(trimmed.substr(0, equals));
    *value = TrimBlanks(trimmed.substr(equals + 1));
    return true;
}

// The line range [begin, end) of the body of the first section named
// `section`; false when there is none. `header` gets the header's line index.
bool FindSection(const IniText& ini, const std::string& section, size_t* header, size_t* end)
{
    std::string name;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (!ParseSection(ini.lines[i], &name) || !EqualNoCase(name, section)) continue;
        size_t j = i + 1;
        while (j < ini.lines.size() && !ParseSection(ini.lines[j], &name)) ++j;
        *header = i;
        *end = j;
        return true;
    }
    return false;
}

// Index of the first line of [begin, end) that holds `key`, or `end`.
size_t FindKey(const IniText& ini, size_t begin, size_t end, const std::string& key, std::string* value)
{
    std::string name;
    std::string text;
    for (size_t i = begin; i < end; ++i) {
        if (ParseKey(ini.lines[i], &name, &text) && EqualNoCase(name, key)) {
            if (value) *value = text;
            return i;
        }
    }
    return end;
}

// Windows drops one pair of matching quotes around a value it returns.
std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

// Looks a value up; false when the file, section or key is missing.
bool LookUp(const char* section, const char* key, const char* path, std::string* value)
{
    if (!section || !key || !path) return false;
    IniText ini;
    if (LoadIni(path, &ini) != LoadResult::kLoaded) return false;
    size_t header, end;
    if (!FindSection(ini, TrimBlanks(section), &header, &end)) return false;
    return FindKey(ini, header + 1, end, TrimBlanks(key), value) != end;
}

// Copies a list of NUL-terminated names, ending with an extra NUL, truncated
// as Windows truncates it: the result then ends with two NULs and the count is
// nSize - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD nSize)
{
    std::string joined;
    for (const std::string& name : names) {
        joined += name;
        joined += '\0';
    }
    if (joined.size() + 1 <= nSize) {
        std::memcpy(out, joined.data(), joined.size());
        out[joined.size()] = '\0';
        if (joined.empty() && nSize >= 2) out[1] = '\0';
        return static_cast<DWORD>(joined.size());
    }
    if (nSize < 2) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, joined.data(), nSize - 2);
    out[nSize - 2] = '\0';
    out[nSize - 1] = '\0';
    return nSize - 2;
}

// Copies one string, truncated to nSize - 1 characters.
DWORD CopyString(const std::string& text, LPSTR out, DWORD nSize)
{
    const size_t count = text.size() < nSize - 1 ? text.size() : nSize - 1;
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<DWORD>(count);
}

bool HasLineBreak(const char* text)
{
    return text && (std::strchr(text, '\n') || std::strchr(text, '\r'));
}

}  // namespace

extern "C" {

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    if (CallFails("GetPrivateProfileIntA")) return static_cast<UINT>(nDefault);
    std::string value;
    {
        std::lock_guard<std::mutex> guard(IniLock());
        if (!LookUp(lpAppName, lpKeyName, lpFileName, &value)) return static_cast<UINT>(nDefault);
    }
    // Leading decimal digits with an optional sign; anything else (an empty
    // value, "abc", the "x" of "0x10") ends the number. Arithmetic wraps as
    // the 32-bit result does.
    size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    UINT result = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        result = result * 10u + static_cast<UINT>(value[i] - '0');
    return negative ? 0u - result : result;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName)
{
    NoteCall("GetPrivateProfileStringA");
    if (!lpReturnedString || nSize == 0) return 0;
    std::lock_guard<std::mutex> guard(IniLock());
    IniText ini;
    const bool loaded = lpFileName && LoadIni(lpFileName, &ini) == LoadResult::kLoaded;

    if (!lpAppName || !lpKeyName) {
        // Enumeration: section names, or the key names of one section.
        std::vector<std::string> names;
        std::string name, value;
        if (loaded && !lpAppName) {
            for (const std::string& line : ini.lines)
                if (ParseSection(line, &name)) names.push_back(name);
        } else if (loaded) {
            size_t header, end;
            if (FindSection(ini, TrimBlanks(lpAppName), &header, &end))
                for (size_t i = header + 1; i < end; ++i)
                    if (ParseKey(ini.lines[i], &name, &value)) names.push_back(name);
        }
        return CopyList(names, lpReturnedString, nSize);
    }

    std::string value;
    size_t header, end;
    if (loaded && FindSection(ini, TrimBlanks(lpAppName), &header, &end) &&
        FindKey(ini, header + 1, end, TrimBlanks(lpKeyName), &value) != end)
        return CopyString(Unquote(value), lpReturnedString, nSize);
    // The default loses its trailing blanks, as on Windows.
    std::string fallback = lpDefault ? lpDefault : "";
    while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
    return CopyString(fallback, lpReturnedString, nSize);
}

namespace {

BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    // All three null only flushes a cache on Windows; there is none here.
    if (!lpAppName && !lpKeyName && !lpString) return TRUE;
    if (!lpAppName || !lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string section = TrimBlanks(lpAppName);
    const std::string key = lpKeyName ? TrimBlanks(lpKeyName) : std::string();
    // A line break, or a ']' in a section name or '=' in a key name, would
    // write a line that reads back as something else; refuse it.
    if (HasLineBreak(lpAppName) || HasLineBreak(lpKeyName) || HasLineBreak(lpString) ||
        section.find(']') != std::string::npos || key.find('=') != std::string::npos || (lpKeyName && key.empty())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    std::lock_guard<std::mutex> guard(IniLock());
    IniText ini;
    const LoadResult loaded = LoadIni(lpFileName, &ini);
    if (loaded == LoadResult::kFailed) {
        // Never overwrite a file that could not be read: its lines would be lost.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }

    size_t header, end;
    const bool haveSection = FindSection(ini, section, &header, &end);
    if (!lpKeyName) {
        // Delete every section of that name with all its lines.
        if (!haveSection) return TRUE;
        size_t h = header, e = end;
        do {
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(h),
                            ini.lines.begin() + static_cast<std::ptrdiff_t>(e));
        } while (FindSection(ini, section, &h, &e));
    } else if (!lpString) {
        // Delete the key (every line of it in that section).
        if (!haveSection) return TRUE;
        size_t line = FindKey(ini, header + 1, end, key, nullptr);
        if (line == end) return TRUE;
        while (line < end) {
            ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(line));
            --end;
            line = FindKey(ini, line, end, key, nullptr);
        }
    } else {
        const std::string entry = key + "=" + lpString;
        if (!haveSection) {
            ini.lines.push_back("[" + section + "]");
            ini.lines.push_back(entry);
        } else {
            const size_t line = FindKey(ini, header + 1, end, key, nullptr);
            if (line != end) {
                ini.lines[line] = entry;
            } else {
                // New key: after the section's last non-blank line.
                size_t at = end;
                while (at > header + 1 && TrimBlanks(ini.lines[at - 1]).empty()) --at;
                ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
            }
        }
    }
    if (!StoreIni(lpFileName, ini)) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    const BOOL result = CallFails("WritePrivateProfileStringA")
                            ? FALSE
                            : WriteProfileString(lpAppName, lpKeyName, lpString, lpFileName);
    StandInEvent event;
    event.kind = StandInEvent::Kind::IniWrite;
    event.file = lpFileName ? lpFileName : "";
    event.section = lpAppName ? lpAppName : "";
    event.hasKey = lpKeyName != nullptr;
    event.key = lpKeyName ? lpKeyName : "";
    event.hasValue = lpString != nullptr;
    event.value = lpString ? lpString : "";
    event.result = result;
    NotifyStandInEvent(event);
    return result;
}

}  // extern "C"
