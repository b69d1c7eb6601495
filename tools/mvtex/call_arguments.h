// The arguments of CreateTextureFromImageMemory as the command line names
// them, and the parsers that turn option words into them.
#pragma once

#include <cstdint>
#include <string>

#include <d3d9.h>

struct TextureCallArguments {
    uint32_t width;
    uint32_t height;
    uint32_t mipLevels;
    uint32_t usage;
    uint32_t format;  // a D3DFORMAT, D3DFMT_UNKNOWN or MATCH_FILE (outside the enumeration's range)
    uint32_t pool;    // a D3DPOOL
    uint32_t filter;
    uint32_t mipFilter;
    D3DCOLOR colorKey;
};

// The short form's choices: default sizes and full chain, the file's format,
// managed pool, the library's default filters, no colour key.
TextureCallArguments DefaultCallArguments();

// Each parser returns "" and sets *value, or returns what was wrong with `text`.
// A size or level count: a number, "default", "exact" or "match".
std::string ParseSizeWord(const std::string& text, uint32_t* value);
// Usage bits: "0", a number, or names joined by '|' or ',' ("dynamic|autogenmipmap").
std::string ParseUsageWord(const std::string& text, uint32_t* value);
// A format name ("A8R8G8B8", "D3DFMT_DXT5"), "unknown" (the file's) or "match".
std::string ParseFormatWord(const std::string& text, uint32_t* value);
// "default", "managed", "systemmem", "scratch" (or D3DPOOL_ names), or a number.
std::string ParsePoolWord(const std::string& text, uint32_t* value);
// A filter word: "default", a number, or a filter name (none, point, linear,
// triangle, box) followed by flag words joined by '|', ',' or '+' (mirror-u,
// mirror-v, mirror-w, mirror, dither, diffusion, srgb-in, srgb-out, srgb).
std::string ParseFilterWord(const std::string& text, uint32_t* value);
// 0xAARRGGBB (or decimal); 0 disables colour keying.
std::string ParseColorKeyWord(const std::string& text, D3DCOLOR* value);

// The words above for the help text and reports: "default", "exact", "match" or
// the number; filters as "triangle|dither".
std::string SizeWord(uint32_t value);
std::string FilterWord(uint32_t value);
