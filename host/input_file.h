// Reading the host simulator's input files (scenes, includes, INI files)
// within limits: only regular files, no larger than a limit the user can
// raise, and messages that quote at most the start of a long text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The default limit on the size of one input file: 16 MiB.
inline constexpr uint64_t kDefaultMaxInputBytes = 16u * 1024u * 1024u;

// Reads the regular file `path` of at most `maxBytes` bytes into *text.
// False with a message naming the file in *error for anything else (missing,
// a directory or device, too large, unreadable); nothing beyond `maxBytes` is
// ever read, even from a file that grows meanwhile.
bool ReadInputFile(const std::string& path, uint64_t maxBytes, std::string* text, std::string* error);

// Opens the regular file `path` of at most `maxBytes` bytes for reading, with
// the checks and messages of ReadInputFile; null with a message otherwise.
std::FILE* OpenInputFile(const std::string& path, uint64_t maxBytes, std::string* error);

// The lines of a text or of a file opened with OpenInputFile, one at a time,
// so that a file is read only as far as it is parsed: memory stays within one
// line, and an error on the first line costs nothing of the rest.
class InputLines {
public:
    // Over `text`, which must outlive the reader.
    explicit InputLines(const std::string& text) : m_text(&text) {}
    // Over `file` (closed by the reader), refusing to read past `maxBytes`.
    InputLines(std::FILE* file, uint64_t maxBytes) : m_file(file), m_maxBytes(maxBytes) {}
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // The next line without its '\n' into *line; false at the end or on a
    // read error (Failed()). A line longer than `maxLineBytes` is cut to
    // its first `maxLineBytes` + 1 bytes; the reader stops being useful there.
    bool Next(size_t maxLineBytes, std::string* line);
    // True when the file could not be read or grew beyond the limit.
    bool Failed() const { return m_failed; }
    // True when the line Next gave last had no '\n' after it: the text ended there.
    bool LastLineUnterminated() const { return m_unterminated; }

private:
    bool Fill();

    const std::string* m_text = nullptr;
    size_t m_textAt = 0;
    std::FILE* m_file = nullptr;
    uint64_t m_maxBytes = 0;
    uint64_t m_read = 0;
    bool m_failed = false;
    bool m_unterminated = false;
    std::string m_buffer;
    size_t m_bufferAt = 0;
};

// `text` in double quotes, cut to its first 40 bytes with "..." when longer,
// bytes outside printable ASCII as \xNN.
std::string QuoteStart(const std::string& text);
