// Short format names for test messages and test names ("A8R8G8B8", "AL16",
// "R16"), derived from the stand-in's one table; "Format<code>" for others.
#pragma once

#include <cstdint>
#include <string>

#include <d3d9_standin.h>

inline std::string FormatName(uint32_t format)
{
    const char* name = D3DStandInFormatName(static_cast<D3DFORMAT>(format));
    if (name == nullptr) return "Format" + std::to_string(format);
    std::string text = name;
    const std::string prefix = "D3DFMT_";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    // A FourCC may start with spaces (" R16"); a test name may not.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}
