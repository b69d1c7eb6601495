// The words of a scene-file line and the numbers they hold: a line splits
// at blanks up to any '#'; numbers are read whole and within their range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Words = std::vector<std::string>;

// The words of [begin, end) before any '#', into *words (its storage is reused line after line).
void SplitWords(const char* begin, const char* end, Words* words);
Words SplitWords(const char* begin, const char* end);

// Decimal or 0x hexadecimal, the whole text, within [minimum, maximum].
bool ToLong(const std::string& text, long long minimum, long long maximum, long long* value);
bool ToInt(const std::string& text, long long minimum, long long maximum, int* value);
// Any 32-bit word: -2147483648 to 0xFFFFFFFF.
bool ToWord(const std::string& text, uint32_t* value);
// Any double strtod reads, "nan" and "inf" included.
bool ToDouble(const std::string& text, double* value);
