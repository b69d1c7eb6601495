/*
 * Converts command-line words into the arguments of CreateTextureFromImageMemory, and back again.
 * Each Parse...Word tries names from a small table and/or number parsing. It returns an empty
 * string with *value set, or a message quoting the bad text with *value untouched. SizeWord and
 * FilterWord turn values back into the same words for help and reports, reading the same tables. A
 * word added to kSizeWords, kFilterNames or kFilterFlagNames is therefore both accepted and
 * printed.
 */
#include "tools/mvtex/call_arguments.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "filter/filter_flags.h"
#include "texture/create_texture.h"
#include "tools/mvtex/format_names.h"

namespace {

struct NamedValue {
    const char* name;
    uint32_t value;
};

constexpr NamedValue kSizeWords[] = {
    {"default", DEFAULT_VALUE},
    {"exact", DEFAULT_EXACT},
    {"match", MATCH_FILE},
};

// The low byte of a filter word.
constexpr NamedValue kFilterNames[] = {
    {"none", FilterNone},         {"point", FilterPoint}, {"linear", FilterLinear},
    {"triangle", FilterTriangle}, {"box", FilterBox},
};

// Option bits of a filter word.
constexpr NamedValue kFilterFlagNames[] = {
    {"mirror-u", FilterMirrorU},
    {"mirror-v", FilterMirrorV},
    {"mirror-w", FilterMirrorW},
    {"mirror", FilterMirrorU | FilterMirrorV | FilterMirrorW},
    {"dither", FilterDither},
    {"diffusion", FilterDitherDiffusion},
    {"srgb-in", FilterSrgbIn},
    {"srgb-out", FilterSrgbOut},
    {"srgb", FilterSrgbIn | FilterSrgbOut},
};

// The search is a linear, case-sensitive exact match, and the first entry found wins.
template <size_t N>
const NamedValue* FindWord(const NamedValue (&table)[N], const std::string& word)
{
    for (const NamedValue& entry : table) {
        if (word == entry.name) return &entry;
    }
    return nullptr;
}

// Decimal or 0x-prefixed hexadecimal, the whole text, within 32 bits.
bool ParseNumber(const std::string& text, uint32_t* value)
{
    // A sign is rejected here because strtoull would accept and negate a leading minus. Base 0
    // reads "0x10" as 16 and a leading 0 as octal ("010" is 8).
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // The whole text must be consumed and fit 32 bits. "12abc" and 4294967296 both fail.
    if (errno != 0 || end == nullptr || *end != '\0' || parsed > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

// Empty pieces are kept: "a||b" gives {"a", "", "b"} and "" gives {""}. The result is therefore
// never empty, and words[0] below always exists.
std::vector<std::string> SplitWords(const std::string& text, const char* separators)
{
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        if (std::string(separators).find(c) != std::string::npos) {
            words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    words.push_back(current);
    return words;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

}  // namespace

TextureCallArguments DefaultCallArguments()
{
    // The values follow the field order: three sizes DEFAULT_VALUE, usage 0, D3DFMT_UNKNOWN, the
    // managed pool, both filters DEFAULT_VALUE and colour key 0.
    return TextureCallArguments{DEFAULT_VALUE,   DEFAULT_VALUE, DEFAULT_VALUE, 0, D3DFMT_UNKNOWN,
                                D3DPOOL_MANAGED, DEFAULT_VALUE, DEFAULT_VALUE, 0};
}

std::string ParseSizeWord(const std::string& text, uint32_t* value)
{
    // Size words are tried before numbers.
    if (const NamedValue* word = FindWord(kSizeWords, text)) {
        *value = word->value;
        return "";
    }
    if (ParseNumber(text, value)) return "";
    return Quoted(text) + " is not a number, default, exact or match";
}

std::string ParseUsageWord(const std::string& text, uint32_t* value)
{
    // A plain number wins. Otherwise every piece must be a usage name, and the bits are ORed
    // together.
    if (ParseNumber(text, value)) return "";
    uint32_t usage = 0;
    for (const std::string& word : SplitWords(text, "|,")) {
        uint32_t bit = 0;
        if (!UsageFromName(word, &bit)) {
            return Quoted(word) + " is not a usage (dynamic, rendertarget, autogenmipmap, dmap or a number)";
        }
        usage |= bit;
    }
    *value = usage;
    return "";
}

std::string ParseFormatWord(const std::string& text, uint32_t* value)
{
    uint32_t code = 0;
    if (text == "unknown" || text == "D3DFMT_UNKNOWN") {
        code = D3DFMT_UNKNOWN;
    } else if (text == "match") {
        code = MATCH_FILE;
    } else if (!FormatFromName(text, &code)) {
        return Quoted(text) + " is not a format name, unknown or match";
    }
    *value = code;
    return "";
}

std::string ParsePoolWord(const std::string& text, uint32_t* value)
{
    uint32_t code = 0;
    // A pool name is tried before a number.
    if (!PoolFromName(text, &code) && !ParseNumber(text, &code)) {
        return Quoted(text) + " is not a pool (default, managed, systemmem, scratch or a number)";
    }
    *value = code;
    return "";
}

std::string ParseFilterWord(const std::string& text, uint32_t* value)
{
    if (text == "default") {
        *value = DEFAULT_VALUE;
        return "";
    }
    if (ParseNumber(text, value)) return "";
    // The first piece must be a filter name and the rest must be flag names. Example:
    // "box+mirror,dither" gives FilterBox with all three mirror bits and FilterDither.
    std::vector<std::string> words = SplitWords(text, "|,+");
    const NamedValue* filter = FindWord(kFilterNames, words[0]);
    if (filter == nullptr) {
        return Quoted(words[0]) + " is not a filter (none, point, linear, triangle, box, default or a number)";
    }
    uint32_t flags = filter->value;
    for (size_t i = 1; i < words.size(); ++i) {
        const NamedValue* flag = FindWord(kFilterFlagNames, words[i]);
        if (flag == nullptr) {
            return Quoted(words[i]) +
                   " is not a filter flag (mirror-u, mirror-v, mirror-w, mirror, dither, diffusion, srgb-in, "
                   "srgb-out, srgb)";
        }
        flags |= flag->value;
    }
    *value = flags;
    return "";
}

std::string ParseColorKeyWord(const std::string& text, D3DCOLOR* value)
{
    uint32_t key = 0;
    // Any 32-bit number is accepted as a key.
    if (!ParseNumber(text, &key)) return Quoted(text) + " is not a colour 0xAARRGGBB";
    *value = key;
    return "";
}

std::string SizeWord(uint32_t value)
{
    // Example: DEFAULT_VALUE prints as "default" rather than 4294967295.
    for (const NamedValue& entry : kSizeWords) {
        if (entry.value == value) return entry.name;
    }
    return std::to_string(value);
}

std::string FilterWord(uint32_t value)
{
    if (value == DEFAULT_VALUE) return "default";
    std::string text;
    for (const NamedValue& entry : kFilterNames) {
        // The filter-type part of the value picks the name from kFilterNames. If nothing matches,
        // the whole value is printed as a number.
        if (entry.value == FilterType(value)) text = entry.name;
    }
    if (text.empty()) return std::to_string(value);
    // Only the bits above the low byte are left to be named as flags.
    uint32_t rest = value & ~0xFFu;
    for (const NamedValue& entry : kFilterFlagNames) {
        // Single bits only; the combined words are input shorthands.
        if ((entry.value & (entry.value - 1)) == 0 && (rest & entry.value) != 0) {
            text += "|" + std::string(entry.name);
            rest &= ~entry.value;
        }
    }
    // If a bit has no single-bit flag name, the whole value prints as a number, so the output
    // never drops bits.
    if (rest != 0) return std::to_string(value);
    return text;
}
