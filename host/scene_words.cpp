/*
 * Splits scene-file lines into words and reads numbers from them; each reader needs the whole word
 * to be a number and the value to lie in range.
 */
#include "host/scene_words.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Stops at the first '#' even inside a word, so `a#b` gives just `a`. Strings already in *words
// are reused: the vector only grows while splitting and is trimmed to count at the end.
void SplitWords(const char* begin, const char* end, Words* words)
{
    size_t count = 0;
    const char* p = begin;
    while (p < end && *p != '#') {
        while (p < end && IsBlank(*p)) ++p;
        const char* start = p;
        while (p < end && *p != '#' && !IsBlank(*p)) ++p;
        if (p == start) continue;
        if (count == words->size()) words->emplace_back();
        (*words)[count++].assign(start, p);
    }
    words->resize(count);
}

Words SplitWords(const char* begin, const char* end)
{
    Words words;
    SplitWords(begin, end, &words);
    return words;
}

bool ToLong(const std::string& text, long long minimum, long long maximum, long long* value)
{
    errno = 0;
    char* end = nullptr;
    // Base 0 also reads a leading 0 as octal, so `010` is 8.
    const long long parsed = std::strtoll(text.c_str(), &end, 0);  // decimal or 0x hex
    if (end == text.c_str() || *end != '\0' || errno != 0 || parsed < minimum || parsed > maximum) return false;
    *value = parsed;
    return true;
}

bool ToInt(const std::string& text, long long minimum, long long maximum, int* value)
{
    long long parsed = 0;
    if (!ToLong(text, minimum, maximum, &parsed)) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ToWord(const std::string& text, uint32_t* value)
{
    long long parsed = 0;
    // Negative values wrap to their two's-complement word: -1 becomes 0xFFFFFFFF.
    if (!ToLong(text, INT32_MIN, UINT32_MAX, &parsed)) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

bool ToDouble(const std::string& text, double* value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // Overflow is rejected through ERANGE, and trailing text is rejected, so `1.5x` fails.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
    *value = parsed;
    return true;
}
