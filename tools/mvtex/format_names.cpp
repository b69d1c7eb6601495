/*
 * Turns the codes mvtex prints into names, and names the user types back into codes, using small
 * tables of code/name pairs. The pixel format table is built once, on first use, from
 * PixelFormatTable, keeping only the rows that D3DStandInFormatName names; the pool, usage,
 * resource type and HRESULT tables are fixed arrays. Lookup scans a table for a code and
 * LookupName scans it for a name, ignoring case and prefix. A code with no name falls back to hex
 * or decimal text, so printing never fails.
 */
#include "tools/mvtex/format_names.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include <d3d9_standin.h>

#include "imagefile/image_info.h"
#include "pixel/pixel_format.h"

namespace {

// Column legend: code, name.
struct NamedCode {
    uint32_t code;
    const char* name;
};

// The formats mvtex names and takes: the rows of the library's pixel format
// table, named by the stand-in's one table of format names.
const std::vector<NamedCode>& FormatRows()
{
    // A function-local static is initialised once, on first call, so the scan runs once per
    // process. Rows with no name are dropped: FormatName then prints their code in hex and
    // FormatFromName refuses them.
    static const std::vector<NamedCode> rows = [] {
        std::vector<NamedCode> named;
        for (const PixelFormatInfo& info : PixelFormatTable) {
            const char* name = D3DStandInFormatName(static_cast<D3DFORMAT>(info.Format));
            if (name != nullptr) named.push_back(NamedCode{info.Format, name});
        }
        return named;
    }();
    return rows;
}

// Read by both PoolName and PoolFromName; a pool code missing here prints as a decimal number.
constexpr NamedCode kPoolNames[] = {
    {D3DPOOL_DEFAULT, "D3DPOOL_DEFAULT"},
    {D3DPOOL_MANAGED, "D3DPOOL_MANAGED"},
    {D3DPOOL_SYSTEMMEM, "D3DPOOL_SYSTEMMEM"},
    {D3DPOOL_SCRATCH, "D3DPOOL_SCRATCH"},
};

// Usage bits that a texture may be created with.
constexpr NamedCode kUsageNames[] = {
    {D3DUSAGE_RENDERTARGET, "D3DUSAGE_RENDERTARGET"},
    {D3DUSAGE_DYNAMIC, "D3DUSAGE_DYNAMIC"},
    {D3DUSAGE_AUTOGENMIPMAP, "D3DUSAGE_AUTOGENMIPMAP"},
    {D3DUSAGE_DMAP, "D3DUSAGE_DMAP"},
};

// Only read from code to name; an unlisted type prints in decimal.
constexpr NamedCode kResourceTypeNames[] = {
    {D3DRTYPE_SURFACE, "D3DRTYPE_SURFACE"},         {D3DRTYPE_VOLUME, "D3DRTYPE_VOLUME"},
    {D3DRTYPE_TEXTURE, "D3DRTYPE_TEXTURE"},         {D3DRTYPE_VOLUMETEXTURE, "D3DRTYPE_VOLUMETEXTURE"},
    {D3DRTYPE_CUBETEXTURE, "D3DRTYPE_CUBETEXTURE"},
};

// Each HRESULT is cast to uint32_t so it compares bit for bit with the key HresultName passes;
// failure codes are negative as int32_t and become large unsigned values.
constexpr NamedCode kHresultNames[] = {
    {static_cast<uint32_t>(S_OK), "S_OK"},
    {static_cast<uint32_t>(E_FAIL), "E_FAIL"},
    {static_cast<uint32_t>(E_OUTOFMEMORY), "E_OUTOFMEMORY"},
    {static_cast<uint32_t>(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL"},
    {static_cast<uint32_t>(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE"},
    {static_cast<uint32_t>(ERR_UNRECOGNIZED_IMAGE), "ERR_UNRECOGNIZED_IMAGE"},
    {static_cast<uint32_t>(E_NOTIMPL), "E_NOTIMPL"},
    {static_cast<uint32_t>(E_INVALIDARG), "E_INVALIDARG"},
    {static_cast<uint32_t>(D3DERR_WRONGTEXTUREFORMAT), "D3DERR_WRONGTEXTUREFORMAT"},
    {static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY"},
    {static_cast<uint32_t>(D3DERR_DRIVERINTERNALERROR), "D3DERR_DRIVERINTERNALERROR"},
    {static_cast<uint32_t>(D3DERR_DEVICELOST), "D3DERR_DEVICELOST"},
};

// toupper gets an unsigned char value, since a negative char would be undefined for it.
std::string Upper(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Linear scan in table order, so with duplicate codes the first entry wins. nullptr means no name,
// and each caller picks its own fallback.
template <typename Table>
const char* Lookup(const Table& table, uint32_t code)
{
    for (const NamedCode& entry : table) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return nullptr;
}

// The name without its "D3DFMT_"-style prefix matches too, in any case.
template <typename Table>
bool LookupName(const Table& table, const char* prefix, const std::string& name, uint32_t* code)
{
    // Input is upper-cased, then compared with the stored name and with the name minus its prefix.
    // For example, "dxt1" becomes "DXT1", misses "D3DFMT_DXT1" but equals its bare part, and so
    // yields that code. "d3dfmt_dxt1" becomes "D3DFMT_DXT1" and equals the full name.
    std::string wanted = Upper(name);
    std::string prefixText = prefix;
    for (const NamedCode& entry : table) {
        std::string full = entry.name;
        // A name without the prefix is kept whole as its own bare form.
        std::string bare = full.compare(0, prefixText.size(), prefixText) == 0 ? full.substr(prefixText.size()) : full;
        if (wanted == full || wanted == Upper(bare) ||
            (bare.size() > 0 && bare[0] == ' ' && wanted == bare.substr(1))) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

// "0x%08X" always gives ten characters, so 16 bytes hold it with the terminator; 21 prints as
// "0x00000015".
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

std::string FormatName(uint32_t format)
{
    // Formats with no name, such as the dropped rows, print in hex.
    const char* name = Lookup(FormatRows(), format);
    return name != nullptr ? name : Hex(format);
}

std::string ResourceTypeName(uint32_t type)
{
    const char* name = Lookup(kResourceTypeNames, type);
    return name != nullptr ? name : std::to_string(type);
}

std::string HresultName(int32_t hr)
{
    const char* name = Lookup(kHresultNames, static_cast<uint32_t>(hr));
    // A named code prints as the name followed by its hex in parentheses; an unnamed code prints
    // as the hex alone.
    std::string hex = Hex(static_cast<uint32_t>(hr));
    return name != nullptr ? std::string(name) + " (" + hex + ")" : hex;
}

std::string PoolName(uint32_t pool)
{
    const char* name = Lookup(kPoolNames, pool);
    return name != nullptr ? name : std::to_string(pool);
}

std::string UsageName(uint32_t usage)
{
    // Without this, zero would produce an empty string, since no bit matches.
    if (usage == 0) return "0";
    std::string text;
    uint32_t rest = usage;
    // Each listed bit that is set is appended in table order, joined by "|", and cleared from
    // rest. Bits no entry covers are appended as a single hex number, for example
    // D3DUSAGE_DYNAMIC|0x00100000.
    for (const NamedCode& entry : kUsageNames) {
        if ((usage & entry.code) != 0) {
            text += (text.empty() ? "" : "|") + std::string(entry.name);
            rest &= ~entry.code;
        }
    }
    if (rest != 0) text += (text.empty() ? "" : "|") + Hex(rest);
    return text;
}

bool FormatFromName(const std::string& name, uint32_t* format)
{
    return LookupName(FormatRows(), "D3DFMT_", name, format);
}

bool PoolFromName(const std::string& name, uint32_t* pool)
{
    return LookupName(kPoolNames, "D3DPOOL_", name, pool);
}

bool UsageFromName(const std::string& name, uint32_t* usage)
{
    // Takes a single usage name; text joined by "|" is not split here.
    return LookupName(kUsageNames, "D3DUSAGE_", name, usage);
}

std::string HresultShortName(int32_t hr)
{
    // Same lookup as HresultName, but without the hex in parentheses after a name.
    const char* name = Lookup(kHresultNames, static_cast<uint32_t>(hr));
    return name != nullptr ? name : Hex(static_cast<uint32_t>(hr));
}
