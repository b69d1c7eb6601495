// "-" names standard input where a program reads a file and standard output
// where it writes one.
#pragma once

#include <string>

// The name that stands for standard input or standard output.
constexpr char kStdStream[] = "-";

// True when `name` is "-", not a file name.
inline bool IsStdStream(const std::string& name)
{
    return name == kStdStream;
}
