// libFuzzer target: CreateTextureFromImageMemory with fuzzed arguments and a
// fuzzed image on the stand-in device under a fuzzed adapter profile. The
// leading bytes choose the profile and the arguments; the rest is the file.
// After every input no Direct3D object may be left alive beyond the device,
// and a failure must leave the texture pointer alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <d3d9.h>
#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter/filter_flags.h"
#include "imagefile/decoded_image.h"
#include "pixel/pixel_format.h"
#include "texture/create_texture.h"

namespace {

// Sizes and level counts: the special values, the edges of 16-bit and 32-bit
// arithmetic, and small sizes.
constexpr uint32_t kSpecialCounts[] = {
    DEFAULT_VALUE,
    DEFAULT_EXACT,
    MATCH_FILE,
    0,
    1,
    2,
    3,
    4,
    5,
    7,
    8,
    16,
    33,
    64,
    255,
    256,
    0x7FFF,
    0x8000,
    0xFFFF,
    0x10000,
    0x10001,
    0x7FFFFFFF,
    0x80000000u,
    0xFFFFFFF0u,
    0xFFFFFFFCu,
};
// Adapter size limits, the largest file and the largest image; kept small so
// that an input runs in milliseconds (storing to a palette format searches
// the palette per texel). The reader target covers large files.
constexpr UINT kMaxSizes[] = {1, 2, 3, 4, 5, 7, 8, 16, 17, 33};
constexpr size_t kMaxFileBytes = size_t{1} << 16;
constexpr uint64_t kMaxImageTexels = 64 * 64;
constexpr DWORD kCapsBits[] = {
    D3DPTEXTURECAPS_POW2,      D3DPTEXTURECAPS_SQUAREONLY,   D3DPTEXTURECAPS_NONPOW2CONDITIONAL,
    D3DPTEXTURECAPS_ALPHA,     D3DPTEXTURECAPS_MIPMAP,       D3DPTEXTURECAPS_CUBEMAP,
    D3DPTEXTURECAPS_VOLUMEMAP, D3DPTEXTURECAPS_ALPHAPALETTE,
};
constexpr DWORD kUsages[] = {0,
                             D3DUSAGE_DYNAMIC,
                             D3DUSAGE_RENDERTARGET,
                             D3DUSAGE_AUTOGENMIPMAP,
                             D3DUSAGE_DEPTHSTENCIL,
                             D3DUSAGE_QUERY_FILTER,
                             DEFAULT_VALUE};

struct Device {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    int baseline = 0;  // live objects with the device alone
};

Device& TheDevice()
{
    static Device* made = [] {
        auto* d = new Device;
        // ASan catches a use after release here; every release frees at once.
        D3DStandInSetReleasedShellLimit(0);
        HWND window = StandInCreateWindow(32, 32);
        d->d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(32, 32);
        if (!d->d3d || d->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &d->device) != D3D_OK) {
            std::fprintf(stderr, "fuzz_create_texture: no stand-in device\n");
            std::abort();
        }
        D3DStandInSetRendering(false);
        d->baseline = D3DStandInLiveObjects().Total();
        return d;
    }();
    return *made;
}

template <class T, size_t N>
T Pick(FuzzedDataProvider& in, const T (&values)[N])
{
    return values[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// A named profile, then changed field by field.
void ChooseProfile(FuzzedDataProvider& in)
{
    static const std::vector<std::string> names = D3DStandInProfileNames();
    D3DStandInProfile profile;
    D3DStandInProfileByName(names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)].c_str(), &profile);
    const uint8_t changes = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < sizeof(kCapsBits) / sizeof(kCapsBits[0]); ++i) {
        if (changes & (1u << i)) profile.textureCaps ^= kCapsBits[i];
    }
    profile.maxTextureWidth = Pick(in, kMaxSizes);
    profile.maxTextureHeight = in.ConsumeBool() ? profile.maxTextureWidth : Pick(in, kMaxSizes);
    profile.maxTextureAspectRatio = in.ConsumeIntegralInRange<UINT>(0, 9);
    if (in.ConsumeBool()) {
        profile.allTextureFormats = false;
        profile.formats.clear();
        const uint64_t mask = in.ConsumeIntegral<uint64_t>();
        for (size_t i = 0; i < kPixelFormatCount && i < 64; ++i) {
            if (mask & (uint64_t{1} << i))
                profile.formats.push_back(static_cast<D3DFORMAT>(PixelFormatTable[i].Format));
        }
    }
    D3DStandInSetProfile(profile);
}

uint32_t ChooseCount(FuzzedDataProvider& in)
{
    return in.ConsumeBool() ? Pick(in, kSpecialCounts) : in.ConsumeIntegralInRange<uint32_t>(0, 300);
}

uint32_t ChooseFilter(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return DEFAULT_VALUE;
    case 1: return in.ConsumeIntegral<uint32_t>();
    default: return in.ConsumeIntegralInRange<uint32_t>(0, 6) | (in.ConsumeIntegral<uint8_t>() << 16);
    }
}

D3DFORMAT ChooseFormat(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return D3DFMT_UNKNOWN;
    case 1: return static_cast<D3DFORMAT>(MATCH_FILE);
    case 2: return static_cast<D3DFORMAT>(in.ConsumeIntegral<uint32_t>());
    default:
        return static_cast<D3DFORMAT>(
            PixelFormatTable[in.ConsumeIntegralInRange<size_t>(0, kPixelFormatCount - 1)].Format);
    }
}

}  // namespace

extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=64:allocator_release_to_os_interval_ms=1000";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Device& d = TheDevice();
    FuzzedDataProvider in(data, size);
    ChooseProfile(in);
    uint32_t width = ChooseCount(in);
    uint32_t height = in.ConsumeBool() ? width : ChooseCount(in);
    const uint32_t levels = ChooseCount(in);
    const DWORD usage = in.ConsumeBool() ? Pick(in, kUsages) : in.ConsumeIntegral<uint32_t>();
    const D3DFORMAT format = ChooseFormat(in);
    const D3DPOOL pool = static_cast<D3DPOOL>(in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 3)
                                                               : in.ConsumeIntegral<uint32_t>());
    // Scratch textures have no size limits: a huge one is only slow (the
    // texture tests refuse the impossible ones), so the fuzzer keeps them small.
    if (pool == D3DPOOL_SCRATCH) {
        for (uint32_t* size : {&width, &height}) {
            if (*size > 64 && *size < MATCH_FILE) *size = 1 + *size % 64;
        }
    }
    const uint32_t filter = ChooseFilter(in);
    const uint32_t mipFilter = ChooseFilter(in);
    const D3DCOLOR colorKey = in.ConsumeBool() ? 0u : in.ConsumeIntegral<uint32_t>();
    const bool wantInfo = in.ConsumeBool();
    const bool wantPalette = in.ConsumeBool();
    std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    if (file.empty() || file.size() > kMaxFileBytes) {
        return 0;
    }

    ImageInfo info{};
    if (SUCCEEDED(ReadImageInfo(file.data(), static_cast<uint32_t>(file.size()), &info)) &&
        uint64_t{info.Width} * info.Height * info.Depth > kMaxImageTexels) {
        return 0;
    }
    info = ImageInfo{};
    PALETTEENTRY palette[256];
    // A failure must leave this alone.
    IDirect3DTexture9* const untouched = reinterpret_cast<IDirect3DTexture9*>(uintptr_t{0x10});
    IDirect3DTexture9* texture = untouched;
    const HRESULT hr = CreateTextureFromImageMemory(
        d.device, file.data(), static_cast<uint32_t>(file.size()), width, height, levels, usage, format, pool, filter,
        mipFilter, colorKey, wantInfo ? &info : nullptr, wantPalette ? palette : nullptr, &texture);
    if (SUCCEEDED(hr)) {
        if (hr != S_OK || texture == nullptr || texture == untouched) {
            std::fprintf(stderr, "success 0x%08X without a texture\n", static_cast<unsigned>(hr));
            std::abort();
        }
        texture->Release();
    } else if (texture != untouched) {
        std::fprintf(stderr, "failure 0x%08X stored a texture\n", static_cast<unsigned>(hr));
        std::abort();
    }
    if (D3DStandInLiveObjects().Total() != d.baseline) {
        std::fprintf(stderr, "live objects after 0x%08X: %s\n", static_cast<unsigned>(hr),
                     D3DStandInDescribeLive().c_str());
        std::abort();
    }
    return 0;
}
