// Names of the codes mvtex prints: pixel formats, resource types, HRESULTs.
#pragma once

#include <cstdint>
#include <string>

// "D3DFMT_A8R8G8B8", "AL16" for the library's own codes, or the number in hex.
std::string FormatName(uint32_t format);

// "D3DRTYPE_TEXTURE" and its siblings, or the number.
std::string ResourceTypeName(uint32_t type);

// "E_FAIL", "ERR_UNRECOGNIZED_IMAGE", ... followed by the code in hex.
std::string HresultName(int32_t hr);
