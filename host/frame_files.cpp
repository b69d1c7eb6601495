/*
 * Names, writes and prunes a run's PNG frame files. Zero-padded names make a folder listing sort
 * frames in order. SaveFrameFile writes each frame to a .part file registered as pending with the
 * run-interrupt code, and renames it into place only after a full write. RemoveEarlierFrames
 * deletes frame files the current run did not write, matching them by pattern rather than by
 * width.
 */
#include "host/frame_files.h"

#include "host/run_interrupt.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace {

// Accepts frame_ plus one or more decimal digits plus .png, such as frame_7.png or frame_0012.png.
// frame_.png fails the length test and frame_1a.png fails the digit loop.
bool IsFrameName(const std::string& name)
{
    const std::string prefix = "frame_";
    const std::string suffix = ".png";
    if (name.size() <= prefix.size() + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

int FrameNameWidth(int frames)
{
    int width = 1;
    // Counts the digits of the last frame number, frames - 1: 1000 frames end at 999 and give 3,
    // while 1001 end at 1000 and give 4. Smaller counts get the minimum of 3.
    for (int last = frames - 1; last >= 10; last /= 10) ++width;
    return width < 3 ? 3 : width;
}

std::string FrameName(int frame, int width)
{
    std::string number = std::to_string(frame);
    // Numbers already at least width digits long are not padded, so frame 1234 at width 3 stays
    // frame_1234.png.
    if (number.size() < static_cast<size_t>(width)) number.insert(0, static_cast<size_t>(width) - number.size(), '0');
    return "frame_" + number + ".png";
}

bool SaveFrameFile(HWND window, const std::string& path)
{
    const std::string temporary = path + ".part";
    // While the file is pending, the interrupt handling knows the temporary path and can remove it
    // if a stop arrives during the save.
    SetPendingFile(temporary.c_str());
    bool saved = StandInSaveWindowPng(window, temporary.c_str());
    if (saved) saved = std::rename(temporary.c_str(), path.c_str()) == 0;
    // Removes the partial file whether the save or the rename failed.
    if (!saved) unlink(temporary.c_str());
    ClearPendingFile();
    return saved;
}

int RemoveEarlierFrames(const std::string& folder, const std::set<std::string>& written)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return 0;
    // Paths are collected first and removed after the loop, so the folder does not change while it
    // is being iterated.
    std::vector<std::filesystem::path> stale;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsFrameName(name) || written.count(name) != 0) continue;
        std::error_code typeError;
        // Symlinks and other non-regular entries are skipped; an error from the type check counts
        // as not regular.
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError)) stale.push_back(entry.path());
    }
    int removed = 0;
    for (const std::filesystem::path& path : stale) {
        std::error_code removeError;
        // A failed removal is not reported; it is simply not counted.
        if (std::filesystem::remove(path, removeError)) ++removed;
    }
    return removed;
}
