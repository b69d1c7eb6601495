/*
 * Reads input files within a byte limit. OpenInputFile uses stat to check that the path is a
 * regular file no larger than the limit before opening it. ReadInputFile then reads the whole file
 * in 64 KiB chunks and checks the limit again, because the file may change after stat. InputLines
 * gives lines one at a time, from either a string or an opened file, and refills its buffer only
 * when a line needs more bytes. QuoteStart makes a short, escaped quote of a text for messages.
 */
#include "host/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The number of bytes QuoteStart shows before it adds "...".
constexpr size_t kQuotedBytes = 40;

}  // namespace

std::FILE* OpenInputFile(const std::string& path, uint64_t maxBytes, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Directories, devices and pipes are refused before they are opened.
    if (!S_ISREG(info.st_mode)) {
        *error = path + " is not a regular file";
        return nullptr;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // A file exactly at the limit is allowed.
    if (size > maxBytes) {
        *error = path + " is " + std::to_string(size) + " bytes, more than the limit of " + std::to_string(maxBytes) +
                 " (--max-input-size raises it)";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) *error = "cannot read " + path + ": " + std::strerror(errno);
    return file;
}

bool ReadInputFile(const std::string& path, uint64_t maxBytes, std::string* text, std::string* error)
{
    std::FILE* file = OpenInputFile(path, maxBytes, error);
    if (!file) return false;
    // Read in bounded steps: a file that grew after stat() is caught at the limit.
    text->clear();
    char chunk[65536];
    size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        // The check comes before appending, so text never holds more than maxBytes. With a limit
        // of 100000, a second 65536-byte chunk would reach 131072 and end the read.
        if (text->size() + got > maxBytes) {
            tooLarge = true;
            break;
        }
        text->append(chunk, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge) {
        *error = failed ? "cannot read " + path
                        : path + " is more than the limit of " + std::to_string(maxBytes) +
                              " bytes (--max-input-size raises it)";
        // On failure the caller gets no partial text.
        text->clear();
        return false;
    }
    return true;
}

InputLines::~InputLines()
{
    if (m_file) std::fclose(m_file);
}

bool InputLines::Fill()
{
    if (!m_file || m_failed) return false;
    // Drops the bytes already returned as lines, so the buffer holds only the unread tail plus one
    // new chunk.
    m_buffer.erase(0, m_bufferAt);
    m_bufferAt = 0;
    char chunk[65536];
    const size_t got = std::fread(chunk, 1, sizeof(chunk), m_file);
    if (got == 0) {
        // Zero bytes with no error is a plain end of file and leaves m_failed false.
        if (std::ferror(m_file)) m_failed = true;
        return false;
    }
    m_read += got;
    // m_read counts every byte read from the file; once it passes the limit, the chunk is dropped
    // and the reader is marked failed.
    if (m_read > m_maxBytes) {
        m_failed = true;
        return false;
    }
    m_buffer.append(chunk, got);
    return true;
}

bool InputLines::Next(size_t maxLineBytes, std::string* line)
{
    line->clear();
    m_unterminated = false;
    if (m_text) {
        // A text ending in '\n' yields no empty last line, because m_textAt then equals the size.
        if (m_textAt >= m_text->size()) return false;
        size_t end = m_text->find('\n', m_textAt);
        m_unterminated = end == std::string::npos;
        if (m_unterminated) end = m_text->size();
        // Keeps at most maxLineBytes + 1 bytes, one more than allowed, so the caller can tell the
        // line was too long.
        line->assign(*m_text, m_textAt, std::min(end - m_textAt, maxLineBytes + 1));
        // For an unterminated last line, end equals the size, so m_textAt becomes size + 1 and the
        // next call returns false.
        m_textAt = end + 1;
        return true;
    }
    bool any = false;
    for (;;) {
        // At the end of the data, a partial line read so far is returned as unterminated; after a
        // read error the result is false.
        if (m_bufferAt >= m_buffer.size() && !Fill()) {
            m_unterminated = any;
            return any && !m_failed;
        }
        any = true;
        const size_t end = m_buffer.find('\n', m_bufferAt);
        const size_t stop = end == std::string::npos ? m_buffer.size() : end;
        // Appending stops once the line holds maxLineBytes + 1 bytes; later bytes up to the
        // newline are skipped.
        if (line->size() <= maxLineBytes)
            line->append(m_buffer, m_bufferAt, std::min(stop - m_bufferAt, maxLineBytes + 1 - line->size()));
        m_bufferAt = stop;
        if (end != std::string::npos) {
            // Steps past the '\n' so the next call starts on the following line.
            ++m_bufferAt;
            return true;
        }
        // A line longer than allowed is reported without reading the rest of it.
        if (line->size() > maxLineBytes) return true;
    }
}

std::string QuoteStart(const std::string& text)
{
    std::string out = "\"";
    const size_t shown = text.size() > kQuotedBytes ? kQuotedBytes : text.size();
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Quote and backslash are escaped along with control bytes, so the quoted text never looks
        // like its own delimiters; a tab becomes \x09.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            out += escaped;
        }
    }
    // A text of exactly 40 bytes gets no "...".
    if (shown < text.size()) out += "...";
    return out + "\"";
}
