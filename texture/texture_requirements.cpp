/*
 * Fits a texture description to a device. ResolveTextureRequirements fills in defaults, then picks
 * a format through FindBestFormat. FindBestFormat probes each PixelFormatTable row with
 * CheckDeviceFormat and ranks substitutes by FormatDistance. Next, ResolveTextureRequirements
 * clamps and rounds the sizes using the device caps and derives the level count. The helpers in
 * the anonymous namespace are arithmetic or null-tolerant pointer access. The only state they
 * change is the debug-mute setting, which is switched on and off around the format probing.
 */
#include "texture/texture_requirements.h"

#include <algorithm>

#include "com/com_holder.h"
#include "device/debug_mute.h"
#include "pixel/pixel_format.h"

namespace {

constexpr uint32_t kDefault = 0xFFFFFFFFu;
// This value is both FormatDistance's rejection and the starting bestCost, so a rejected row can
// never replace the initial best.
constexpr uint32_t kNoCandidate = 0xFFFFFFFFu;
// Usage bits no texture may carry.
constexpr uint32_t kInvalidUsageBits = 0xFFE039ECu;

// Capability bits that matter per resource type.
// Columns: resource type, power-of-two bit, mip-map bit.
struct ResourceCaps {
    D3DRESOURCETYPE type;
    uint32_t pow2Bit;
    uint32_t mipBit;
};
// Each row holds a resource type, its power-of-two cap bit and its mip-map cap bit.
constexpr ResourceCaps kResourceCaps[] = {
    {D3DRTYPE_TEXTURE, D3DPTEXTURECAPS_POW2, D3DPTEXTURECAPS_MIPMAP},
    {D3DRTYPE_VOLUMETEXTURE, D3DPTEXTURECAPS_VOLUMEMAP_POW2, D3DPTEXTURECAPS_MIPVOLUMEMAP},
    {D3DRTYPE_CUBETEXTURE, D3DPTEXTURECAPS_CUBEMAP_POW2, D3DPTEXTURECAPS_MIPCUBEMAP},
};

// Types not listed fall back to the 2D texture row.
ResourceCaps CapsOf(D3DRESOURCETYPE type)
{
    for (const ResourceCaps& caps : kResourceCaps) {
        if (caps.type == type) return caps;
    }
    return kResourceCaps[0];
}

bool IsPowerOfTwo(uint32_t value)
{
    // value - 1 clears the lowest set bit, so only single-bit values give 0. Examples: 8 & 7 = 0,
    // while 12 & 11 = 8.
    return value != 0 && (value & (value - 1)) == 0;
}

// The smallest power of two not below `value` (at most 2^31).
uint32_t NextPowerOfTwo(uint32_t value)
{
    // The loop stops at 2^31 instead of overflowing to 0. 0 and 1 give 1, and 300 gives 512.
    uint32_t power = 1;
    while (power < value && power < 0x80000000u) power <<= 1;
    return power;
}

// Number of significant bits: floor(log2) + 1.
uint32_t SignificantBits(uint32_t value)
{
    // Examples: 256 gives 9, 300 gives 9 and 0 gives 0.
    uint32_t bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

uint32_t ReadOr(const uint32_t* address, uint32_t fallback)
{
    return address ? *address : fallback;
}

void WriteIf(uint32_t* address, uint32_t value)
{
    if (address) *address = value;
}

// Width and height limits: the device maximums, then the aspect ratio.
void ClampToDevice(const D3DCAPS9& caps, D3DRESOURCETYPE type, uint32_t& width, uint32_t& height, uint32_t& depth)
{
    // Volume textures clamp all three sizes to MaxVolumeExtent and have no aspect limit.
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        width = std::min<uint32_t>(width, caps.MaxVolumeExtent);
        height = std::min<uint32_t>(height, caps.MaxVolumeExtent);
        depth = std::min<uint32_t>(depth, caps.MaxVolumeExtent);
        return;
    }
    width = std::min<uint32_t>(width, caps.MaxTextureWidth);
    height = std::min<uint32_t>(height, caps.MaxTextureHeight);
    // Cube textures get only the maximum sizes.
    if (type != D3DRTYPE_TEXTURE) return;
    // Square-only devices use a ratio of 1, so the two mins make width and height equal. The
    // 64-bit product cannot overflow. Example: ratio 8 and 4096x16 give width 128, height 16.
    const uint64_t ratio = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : caps.MaxTextureAspectRatio;
    // A ratio of 0 leaves the aspect unconstrained.
    if (ratio == 0) return;
    width = static_cast<uint32_t>(std::min<uint64_t>(width, ratio * height));
    height = static_cast<uint32_t>(std::min<uint64_t>(height, ratio * width));
}

}  // namespace

uint32_t FormatDistance(const PixelFormatInfo& request, const PixelFormatInfo& candidate)
{
    if (!IsClassCompatible(request.Class, candidate.Class)) return kNoCandidate;
    const uint32_t wanted[] = {request.ExtraBits, request.AlphaBits, request.RedBits, request.GreenBits,
                               request.BlueBits};
    const uint32_t offered[] = {candidate.ExtraBits, candidate.AlphaBits, candidate.RedBits, candidate.GreenBits,
                                candidate.BlueBits};
    uint32_t cost = 0;
    uint32_t requestedChannels = 0;
    // Example: a request of R8G8B8 without alpha. A candidate that adds 8 alpha bits costs 0x100.
    // R5G6B5 costs (3 + 2 + 3) * 0x10000 = 0x80000. A candidate with no red costs 0x1000000.
    for (int i = 0; i < 5; ++i) {
        const uint32_t a = wanted[i];
        const uint32_t b = offered[i];
        if (a != 0) ++requestedChannels;
        if (a < b) {
            cost += a == 0 ? 0x100u : b - a;  // an unwanted channel, or surplus bits
        } else if (a > b) {
            cost += b == 0 ? 0x1000000u : (a - b) * 0x10000u;  // a missing channel, or lost bits
        }
    }
    // Every requested channel missing: nothing of the request survives.
    if (requestedChannels == (cost >> 24)) return kNoCandidate;
    return cost;
}

D3DFORMAT FindBestFormat(IDirect3DDevice9* device, uint32_t usage, D3DRESOURCETYPE resourceType,
                         const PixelFormatInfo& request)
{
    SetDebugMute(1);
    ComHolder<IDirect3D9> direct3d;
    D3DCAPS9 caps{};
    D3DDISPLAYMODE mode{};
    uint32_t probeUsage = usage;
    if (device) {
        device->GetDirect3D(direct3d.Receive());
        // The results of these three queries are not checked: zeroed answers
        // only make CheckDeviceFormat refuse more.
        device->GetDeviceCaps(&caps);
        device->GetDisplayMode(0, &mode);
        D3DDEVICE_CREATION_PARAMETERS creation{};
        device->GetCreationParameters(&creation);
        // Only the probe usage gains D3DUSAGE_SOFTWAREPROCESSING; `usage` itself is unchanged.
        if ((usage & D3DUSAGE_QUERY_VERTEXTEXTURE) && (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
            probeUsage |= D3DUSAGE_SOFTWAREPROCESSING;
    }
    const PixelFormatInfo* best = &DefaultFormatInfo;
    uint32_t bestCost = kNoCandidate;
    for (const PixelFormatInfo& row : PixelFormatTable) {
        // Rows whose format is 0 are never candidates.
        if (row.Format == 0) continue;
        if (device) {
            // Without the Direct3D object nothing can be confirmed as supported.
            if (!direct3d) break;
            if (FAILED(direct3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, mode.Format, probeUsage,
                                                   resourceType, static_cast<D3DFORMAT>(row.Format))))
                continue;
        }
        // A supported exact match ends the search, whatever substitutes were seen before it.
        if (row.Format == request.Format) {
            best = &row;
            break;
        }
        if (row.CanSubstitute != 1) continue;
        const uint32_t cost = FormatDistance(request, row);
        if (cost == kNoCandidate) continue;
        // Strict comparisons keep the earlier row when cost and bits per pixel are both equal.
        if (cost < bestCost || (cost == bestCost && row.BitsPerPixel < best->BitsPerPixel)) {
            best = &row;
            bestCost = cost;
        }
    }
    direct3d.Reset();
    // The loop leaves only by break or continue, so this unmute always follows the mute. Direct3d
    // is released before it.
    SetDebugMute(0);
    return static_cast<D3DFORMAT>(best->Format);
}

HRESULT ResolveTextureRequirements(IDirect3DDevice9* device, uint32_t* width, uint32_t* height, uint32_t* depth,
                                   uint32_t* mipLevels, uint32_t usage, uint32_t* format, uint32_t pool,
                                   D3DRESOURCETYPE resourceType)
{
    if (!device) return D3DERR_INVALIDCALL;
    // A usage of kDefault means no usage bits, and is cleared before the bit check.
    if (usage == kDefault) usage = 0;
    if (usage & kInvalidUsageBits) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const bool scratch = pool == D3DPOOL_SCRATCH;

    // A null format address reads as format 0. Scratch textures take the format unprobed and turn
    // only 0 into A8R8G8B8.
    uint32_t chosenFormat = ReadOr(format, 0);
    if (scratch) {
        if (chosenFormat == 0) chosenFormat = D3DFMT_A8R8G8B8;
    } else {
        chosenFormat = FindBestFormat(device, usage, resourceType, FindPixelFormatInfo(chosenFormat));
        // Nothing has been written back yet; every write happens after the last check.
        if (chosenFormat == 0) return D3DERR_NOTAVAILABLE;
    }

    uint32_t w = ReadOr(width, kDefault);
    uint32_t h = ReadOr(height, kDefault);
    uint32_t d = ReadOr(depth, kDefault);
    const uint32_t requestedLevels = ReadOr(mipLevels, kDefault);
    // Examples: with both sizes default the result is 256x256. Width default with height 64 gives
    // 64x64.
    if (w == kDefault && h == kDefault) {
        w = 256;
        h = 256;
    } else if (w == kDefault) {
        w = h;
    } else if (h == kDefault) {
        h = w;
    }
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // A cube texture becomes square at its larger side.
    if (resourceType == D3DRTYPE_CUBETEXTURE) w = h = std::max(w, h);
    if (d == kDefault || d == 0) d = 1;

    const ResourceCaps typeCaps = CapsOf(resourceType);
    D3DCAPS9 caps{};
    // In the scratch pool the device caps are skipped, so caps stays zeroed for the checks below.
    if (!scratch) {
        device->GetDeviceCaps(&caps);
        ClampToDevice(caps, resourceType, w, h, d);
        // Example: on a device with the conditional cap, 300x200 with one level stays 300x200.
        // With a full chain requested it becomes 512x256.
        const bool conditional = requestedLevels == 1 && (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
                                 !IsDxtFormat(chosenFormat);
        if ((caps.TextureCaps & typeCaps.pow2Bit) && !conditional) {
            w = NextPowerOfTwo(w);
            h = NextPowerOfTwo(h);
            d = NextPowerOfTwo(d);
        }
    }
    // Example: 10 becomes 12 and 0xFFFFFFFE becomes 0xFFFFFFFC.
    if (IsDxtFormat(chosenFormat)) {
        // Whole 4x4 blocks (stays below 2^32: the largest multiple of 4).
        w = w > 0xFFFFFFFCu ? 0xFFFFFFFCu : (w + 3) & ~3u;
        h = h > 0xFFFFFFFCu ? 0xFFFFFFFCu : (h + 3) & ~3u;
    }

    uint32_t levels = 1;
    const bool allPowersOfTwo = IsPowerOfTwo(w) && IsPowerOfTwo(h) && IsPowerOfTwo(d);
    // Scratch always allows a chain. Otherwise it needs the mip cap bit, and either no conditional
    // non-power-of-two support or power-of-two sizes.
    const bool chainAllowed = scratch || ((caps.TextureCaps & typeCaps.mipBit) &&
                                          (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || allPowersOfTwo));
    if (chainAllowed) {
        uint32_t largest = std::max(w, h);
        if (resourceType == D3DRTYPE_VOLUMETEXTURE) largest = std::max(largest, d);
        // Example: 256x64 gives 9 levels (256 down to 1). A request of 0 or 12 yields 9, and a
        // request of 4 stays 4.
        const uint32_t fullChain = SignificantBits(largest);
        levels = (requestedLevels == 0 || requestedLevels > fullChain) ? fullChain : requestedLevels;
    }
    // Any chain longer than one level with autogeneration becomes 0.
    if (levels != 1 && (usage & D3DUSAGE_AUTOGENMIPMAP)) levels = 0;

    // Each null address is skipped.
    WriteIf(width, w);
    WriteIf(height, h);
    WriteIf(depth, d);
    WriteIf(mipLevels, levels);
    WriteIf(format, chosenFormat);
    return S_OK;
}
