// A fresh directory under /tmp for one test, removed with everything in it
// when the test ends.
#pragma once

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Copying is deleted because the destructor removes the tree: two copies would remove it twice.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/win32_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        // If creation fails, the path stays empty and RemoveTree skips it.
        m_path = made ? made : "";
    }
    ~TempDir() { RemoveTree(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    // The tree is removed depth first because rmdir only removes empty directories.
    static void RemoveTree(const std::string& path)
    {
        if (path.empty()) return;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                // Skipping "." and ".." keeps the walk from recursing into itself or the parent.
                if (name == "." || name == "..") continue;
                const std::string child = path + "/" + name;
                struct stat info;
                // lstat does not follow symbolic links, so a link to a directory is unlinked, not
                // walked.
                if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                    RemoveTree(child);
                else
                    unlink(child.c_str());
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    }

    std::string m_path;
};

// Whole-file helpers for fixtures.
#include <fstream>
#include <sstream>

inline void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the text without line-end translation, so CRLF and LF stay as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path)
{
    // Binary mode returns the file's bytes exactly, so tests can compare line ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
