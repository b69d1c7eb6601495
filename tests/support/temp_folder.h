// TempFolder: a fresh folder under the system's temporary folder for one
// test, removed with everything in it when the holder goes out of scope.
#pragma once

#include <string>

class TempFolder {
public:
    // Makes "<tmp>/<prefix>XXXXXX"; Path() is empty when that fails.
    explicit TempFolder(const std::string& prefix = "morvelan_test_");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of `name` inside the folder (not created).
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Leaves the folder in place at the end when the running test has failed
    // by then, so that its output can be looked at.
    void KeepIfTestFails() { m_keepIfFailed = true; }

private:
    std::string m_path;
    bool m_keepIfFailed = false;
};

// Whole-file helpers for fixtures: `text` written as is; the file's bytes, or
// "" when it cannot be read.
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
