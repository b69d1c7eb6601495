// Byte counts as users write them on the command line: a whole number with an
// optional unit, K, M, G (then T, P, E) counting in 1024s, in any case, with
// or without a B ("256M", "64kb", "3 GiB"). CLI11's size reading underneath.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

// The count `text` stands for into *bytes; false with the reason in *error
// (may be null) for an empty text, a fraction or exponent, an unknown unit, or
// a product beyond 64 bits. The number is read as strtoull reads it (0x hex,
// a leading 0 octal, a bare unit counts one of it).
bool ParseByteSize(const std::string& text, uint64_t* bytes, std::string* error);

// Adds option `name` that reads a byte count as ParseByteSize does into *value
// (which keeps its value as the default). Its value in the help is "SIZE".
CLI::Option* AddByteSizeOption(CLI::App* app, const std::string& name, uint64_t* value, const std::string& help);
