// Names of the codes mvtex prints and takes: pixel formats (the library's,
// named by the stand-in's table of format names), pools, usage bits,
// resource types, HRESULTs. One table per kind of code.
#pragma once

#include <cstdint>
#include <string>

// "D3DFMT_A8R8G8B8", "AL16" for the library's own codes, or the number in hex.
std::string FormatName(uint32_t format);

// "D3DRTYPE_TEXTURE" and its siblings, or the number.
std::string ResourceTypeName(uint32_t type);

// "E_FAIL", "ERR_UNRECOGNIZED_IMAGE", ... followed by the code in hex.
std::string HresultName(int32_t hr);

// The name alone ("E_FAIL"), or the code in hex when it has none.
std::string HresultShortName(int32_t hr);

// "D3DPOOL_MANAGED" and its siblings, or the number.
std::string PoolName(uint32_t pool);

// "D3DUSAGE_DYNAMIC|D3DUSAGE_AUTOGENMIPMAP"; "0" for none; unknown bits in hex.
std::string UsageName(uint32_t usage);

// Name to code, in any case, with or without the prefix ("dxt1", "D3DFMT_DXT1",
// "managed", "dynamic"). False for an unknown name.
bool FormatFromName(const std::string& name, uint32_t* format);
bool PoolFromName(const std::string& name, uint32_t* pool);
bool UsageFromName(const std::string& name, uint32_t* usage);
