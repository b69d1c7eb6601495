// Reading the host simulator's input files (scenes, includes, INI files)
// within limits: only regular files, no larger than a limit the user can
// raise, and messages that quote at most the start of a long text.
#pragma once

#include <cstdint>
#include <string>

// The default limit on the size of one input file: 16 MiB.
inline constexpr uint64_t kDefaultMaxInputBytes = 16u * 1024u * 1024u;

// Reads the regular file `path` of at most `maxBytes` bytes into *text.
// False with a message naming the file in *error for anything else (missing,
// a directory or device, too large, unreadable); nothing beyond `maxBytes` is
// ever read, even from a file that grows meanwhile.
bool ReadInputFile(const std::string& path, uint64_t maxBytes, std::string* text, std::string* error);

// `text` in double quotes, cut to its first 40 bytes with "..." when longer,
// bytes outside printable ASCII as \xNN.
std::string QuoteStart(const std::string& text);
