// The frame files of a run in its output folder: their names, each written
// whole or not at all, and the frames of an earlier run removed.
#pragma once

#include <win32_standin.h>

#include <set>
#include <string>

// Decimal digits of the largest frame number, at least 3: frame names sort.
int FrameNameWidth(int frames);

// "frame_" + `frame` padded with zeros to `width` digits + ".png".
std::string FrameName(int frame, int width);

// Saves `window` as the PNG file `path` through a temporary file beside it
// that is renamed into place, so `path` is never seen half written; false
// (and no temporary file left) when that fails. A second stop signal removes
// the temporary file too.
bool SaveFrameFile(HWND window, const std::string& path);

// Removes every regular file frame_<digits>.png in `folder` whose name is not
// in `written`, whatever its padding; nothing else is touched. Returns how
// many were removed.
int RemoveEarlierFrames(const std::string& folder, const std::set<std::string>& written);
