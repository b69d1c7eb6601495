#include "host/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr size_t kQuotedBytes = 40;

}  // namespace

bool ReadInputFile(const std::string& path, uint64_t maxBytes, std::string* text, std::string* error)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = path + " is not a regular file";
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) {
        *error = path + " is " + std::to_string(size) + " bytes, more than the limit of " + std::to_string(maxBytes) +
                 " (--max-input-size raises it)";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than the limit tells a file that grew after stat().
    text->clear();
    text->resize(static_cast<size_t>(size) + 1);
    size_t got = std::fread(&(*text)[0], 1, text->size(), file);
    const bool failed = std::ferror(file) != 0;
    if (!failed && got == text->size() && got <= maxBytes) {
        // The file grew but is still within the limit: read the rest in bounded steps.
        char chunk[65536];
        size_t more;
        while ((more = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && got <= maxBytes) {
            text->append(chunk, more);
            got += more;
        }
    }
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    if (got > maxBytes) {
        *error = path + " is more than the limit of " + std::to_string(maxBytes) + " bytes (--max-input-size raises it)";
        text->clear();
        return false;
    }
    text->resize(got);
    return true;
}

std::string QuoteStart(const std::string& text)
{
    std::string out = "\"";
    const size_t shown = text.size() > kQuotedBytes ? kQuotedBytes : text.size();
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            out += escaped;
        }
    }
    if (shown < text.size()) out += "...";
    return out + "\"";
}
