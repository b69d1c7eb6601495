/*
 * Copies one text-header line, found by searching at most 256 bytes for a line feed, into a fixed
 * NUL-terminated buffer; MatchesAt compares literal text within bounds.
 */
#include "imagefile/header_line.h"

#include <cstring>

bool ReadHeaderLine(const uint8_t* data, uint32_t size, uint32_t pos, char (&line)[kHeaderLineCapacity], uint32_t* next)
{
    if (pos >= size) {
        return false;
    }
    uint32_t limit = size - pos;
    if (limit > kHeaderLineCapacity) {
        limit = kHeaderLineCapacity;
    }
    const void* found = std::memchr(data + pos, '\n', limit);
    if (found == nullptr) {
        return false;
    }
    auto length = static_cast<uint32_t>(static_cast<const uint8_t*>(found) - (data + pos));
    if (length == 0) {
        return false;
    }
    // At most 255 characters precede a line feed found within 256 bytes.
    std::memcpy(line, data + pos, length);
    line[length] = '\0';
    *next = pos + length + 1;
    return true;
}

bool MatchesAt(const uint8_t* data, uint32_t size, uint32_t pos, const char* text, uint32_t length)
{
    // Comparing length with size - pos, once pos <= size holds, cannot overflow the way pos +
    // length could.
    return pos <= size && length <= size - pos && std::memcmp(data + pos, text, length) == 0;
}
