/*
 * Turns an image file in memory into a 2D texture. The file is decoded, the special width, height,
 * level and format arguments are resolved against it, and ResolveTextureRequirements fits them to
 * the device. The texture is then created and filled level by level. A file palette becomes a
 * working palette with any colour key already applied, and a palette equal to one in
 * kKnownPalettes lets the indices be read as that direct format. Missing levels are generated or
 * copied from the smallest file level, and a non-dynamic default-pool texture is filled through a
 * system-memory twin that is uploaded last.
 */
#include "texture/create_texture.h"

#include <cstring>

#include "filter/filter_flags.h"
#include "imagefile/decoded_image.h"
#include "com/com_holder.h"
#include "pixel/pixel_format.h"
#include "texture/level_loading.h"
#include "texture/texture_requirements.h"

namespace {

constexpr uint32_t kPaletteSize = 256;
// Usage bits that only ask questions of CheckDeviceFormat; CreateTexture refuses them.
constexpr uint32_t kQueryUsageBits = 0x001F8000u;
constexpr uint32_t kDefaultFilter = FilterTriangle | FilterDither;
constexpr uint32_t kDefaultMipFilter = FilterBox;

// The size a special width or height argument stands for.
uint32_t ResolveSize(uint32_t argument, uint32_t fileSize)
{
    // DEFAULT_EXACT and MATCH_FILE take the file's size, and other non-zero values stand. 0 and
    // DEFAULT_VALUE round the file size up to a power of two: 12 gives 16, 16 stays 16, and a file
    // size of 0 gives 1.
    if (argument == DEFAULT_EXACT || argument == MATCH_FILE) return fileSize;
    if (argument != 0 && argument != DEFAULT_VALUE) return argument;
    // The loop stops at 0x80000000 so the shift cannot overflow.
    uint32_t power = 1;
    while (power < fileSize && power < 0x80000000u) power <<= 1;
    return power;
}

PALETTEENTRY OpaqueEntry(uint8_t red, uint8_t green, uint8_t blue)
{
    return PALETTEENTRY{red, green, blue, 255};
}

PALETTEENTRY GreyRampEntry(uint32_t i)
{
    const uint8_t v = static_cast<uint8_t>(i);
    return OpaqueEntry(v, v, v);
}

PALETTEENTRY R3G3B2Entry(uint32_t i)
{
    static constexpr uint8_t kThreeBits[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static constexpr uint8_t kTwoBits[4] = {0, 85, 170, 255};
    // The index bits are read as the format reads them: the top three pick red, the next three
    // green and the low two blue.
    return OpaqueEntry(kThreeBits[i >> 5], kThreeBits[(i >> 2) & 7], kTwoBits[i & 3]);
}

// Fixed palettes whose indices read exactly as a direct format does.
// Columns: the format the indices are then read as, entry i of the palette.
struct KnownPalette {
    D3DFORMAT format;
    PALETTEENTRY (*entry)(uint32_t index);
};
constexpr KnownPalette kKnownPalettes[] = {
    {D3DFMT_L8, &GreyRampEntry},
    {D3DFMT_R3G3B2, &R3G3B2Entry},
};

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

// D3DFMT_P8 unless the palette is one of the known ones.
uint32_t RecognisePalette(const PALETTEENTRY* palette)
{
    for (const KnownPalette& known : kKnownPalettes) {
        uint32_t i = 0;
        while (i < kPaletteSize && SameEntry(palette[i], known.entry(i))) ++i;
        if (i == kPaletteSize) return known.format;
    }
    return D3DFMT_P8;
}

bool AnyTranslucentEntry(const PALETTEENTRY* palette)
{
    for (uint32_t i = 0; i < kPaletteSize; ++i) {
        // Any alpha other than 255 counts. The all-0xFF palette used when the file has none has no
        // translucent entry.
        if (palette[i].peFlags != 255) return true;
    }
    return false;
}

// The file's format, given an alpha channel when a colour key needs one.
uint32_t FormatFromFile(uint32_t fileFormat, D3DCOLOR colorKey, D3DPOOL pool)
{
    uint32_t chosen = fileFormat;
    const PixelFormatInfo& info = FindPixelFormatInfo(fileFormat);
    // Only RGB, palette and luminance formats can take the extra alpha bit; other classes keep the
    // file format.
    const bool keyable =
        info.Class == FormatClass::Rgb || info.Class == FormatClass::Palette || info.Class == FormatClass::Luminance;
    if (colorKey != 0 && keyable && info.AlphaBits == 0) {
        PixelFormatInfo request = info;
        request.Format = 0;
        request.AlphaBits = 1;
        // No device is passed, so the choice rests on format distance alone; R5G6B5 with one alpha
        // bit becomes A8R8G8B8, and a result of 0 keeps the file format.
        const D3DFORMAT withAlpha = FindBestFormat(nullptr, 0, D3DRTYPE_TEXTURE, request);
        if (withAlpha != 0) chosen = withAlpha;
    }
    chosen = ToReportedFormat(chosen);
    // 24-bit textures exist only as plain memory.
    if (pool != D3DPOOL_SCRATCH && chosen == D3DFMT_R8G8B8) chosen = D3DFMT_X8R8G8B8;
    return chosen;
}

// Loads one file level into texture level `level` of `target`.
HRESULT LoadFileLevel(IDirect3DTexture9* target, uint32_t level, const DecodedImage& node, uint32_t nodeFormat,
                      PALETTEENTRY* palette, const PALETTEENTRY* workingPalette, uint32_t filter, D3DCOLOR colorKey)
{
    // RECT edges are signed.
    if (node.width > 0x7FFFFFFFu || node.height > 0x7FFFFFFFu) return D3DERR_INVALIDCALL;
    ComHolder<IDirect3DSurface9> surface;
    HRESULT hr = target->GetSurfaceLevel(level, surface.Receive());
    if (FAILED(hr)) return hr;
    const RECT whole{0, 0, static_cast<LONG>(node.width), static_cast<LONG>(node.height)};
    return LoadLevelFromPixels(surface.Get(), palette, nullptr, node.pixels, nodeFormat, node.rowPitch, workingPalette,
                               &whole, filter, colorKey);
}

}  // namespace

HRESULT CreateTextureFromImageMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                       uint32_t height, uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                       D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                       ImageInfo* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture,
                                       const TextureOptions* options)
{
    if (!device || !data || !texture || size == 0) return D3DERR_INVALIDCALL;
    // Options are checked before the file is decoded or anything is created; null options pass.
    if (FAILED(ValidateTextureOptions(options))) return D3DERR_INVALIDCALL;
    // MATCH_FILE is recorded before width, height and levels are overwritten, so the fit check can
    // still tell which values must come back exactly.
    const bool matchWidth = width == MATCH_FILE;
    const bool matchHeight = height == MATCH_FILE;
    const bool matchLevels = mipLevels == MATCH_FILE;
    const bool matchFormat = static_cast<uint32_t>(format) == MATCH_FILE;
    // The default usage is none, for the texture as for its requirements.
    if (usage == DEFAULT_VALUE) usage = 0;

    DecodedImage root;
    HRESULT hr = root.ReadFile(data, size, srcInfo);
    if (FAILED(hr)) return hr;

    // Only the first face is used: its levels are the nextLevel chain.
    const uint32_t fileLevels = root.LevelCount();
    const DecodedImage* smallestLevel = &root;
    while (smallestLevel->nextLevel) smallestLevel = smallestLevel->nextLevel;
    if (matchLevels) mipLevels = fileLevels;
    width = ResolveSize(width, root.width);
    height = ResolveSize(height, root.height);
    if (filter == DEFAULT_VALUE) filter = kDefaultFilter;
    if (mipFilter == DEFAULT_VALUE) mipFilter = kDefaultMipFilter;
    // Missing levels are generated when filtering is off or the mip filter is point or box, as
    // with the default box mip filter. Otherwise the smallest file level is repeated.
    const bool chainMips =
        FilterType(filter) == FilterNone || FilterType(mipFilter) == FilterPoint || FilterType(mipFilter) == FilterBox;

    // The palette the file's indices are read through; a colour key is
    // applied to it once instead of to every texel.
    PALETTEENTRY workingPalette[kPaletteSize];
    uint32_t rootFormat = root.format;
    if (root.palette) {
        // colorKey is 0xAARRGGBB, and an entry matches only if its alpha is equal too. So
        // 0xFF00FF00 hits the opaque green entry {0, 255, 0, 255}, which becomes fully transparent
        // black.
        const PALETTEENTRY key{static_cast<BYTE>(colorKey >> 16), static_cast<BYTE>(colorKey >> 8),
                               static_cast<BYTE>(colorKey), static_cast<BYTE>(colorKey >> 24)};
        for (uint32_t i = 0; i < kPaletteSize; ++i) {
            workingPalette[i] =
                colorKey != 0 && SameEntry(root.palette[i], key) ? PALETTEENTRY{0, 0, 0, 0} : root.palette[i];
        }
        // The key now lives in the working palette, so it is cleared to stop format choice and
        // level loading from applying it again. As a result, a palettised file never takes
        // FormatFromFile's colour-key alpha path.
        colorKey = 0;
        // Recognition runs only when the caller did not ask for P8, and it works on the palette
        // after keying.
        if (format != D3DFMT_P8 && rootFormat == D3DFMT_P8) rootFormat = RecognisePalette(workingPalette);
    } else {
        // Without a file palette, every entry is 255 in all four bytes.
        std::memset(workingPalette, 0xFF, sizeof(workingPalette));
    }

    uint32_t chosenFormat = format;
    if (format == D3DFMT_UNKNOWN || matchFormat) chosenFormat = FormatFromFile(rootFormat, colorKey, pool);

    if (palette) std::memcpy(palette, workingPalette, sizeof(workingPalette));
    const bool staysPalettised = palette != nullptr && root.palette != nullptr;
    // Palette formats survive only if the caller takes the palette and the file has one. Otherwise
    // a MATCH_FILE format fails, and any other request becomes A8R8G8B8 when it is A8P8 or an
    // entry is translucent, else X8R8G8B8.
    if (!staysPalettised && (chosenFormat == D3DFMT_P8 || chosenFormat == D3DFMT_A8P8)) {
        if (matchFormat) return D3DERR_INVALIDCALL;
        chosenFormat =
            chosenFormat == D3DFMT_A8P8 || AnyTranslucentEntry(workingPalette) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }

    // A default-pool texture cannot be locked unless dynamic: fill a
    // system-memory twin and upload it in one call.
    const bool staging = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);

    uint32_t fitWidth = width;
    uint32_t fitHeight = height;
    uint32_t fitDepth = 1;
    uint32_t fitLevels = mipLevels;
    uint32_t fitFormat = chosenFormat;
    hr = ResolveTextureRequirements(device, &fitWidth, &fitHeight, &fitDepth, &fitLevels, usage, &fitFormat, pool,
                                    D3DRTYPE_TEXTURE);
    if (FAILED(hr)) return hr;
    // MATCH_FILE values must survive the fit unchanged. A 100-wide file with MATCH_FILE width, on
    // a device that rounds 100 to 128, fails here with D3DERR_NOTAVAILABLE.
    if ((matchWidth && fitWidth != width) || (matchHeight && fitHeight != height) ||
        (matchLevels && fitLevels != mipLevels) || (matchFormat && fitFormat != chosenFormat))
        return D3DERR_NOTAVAILABLE;

    ComHolder<IDirect3DTexture9> created;
    // Query-only usage bits may pass the requirements check, but they are removed before
    // CreateTexture.
    hr = device->CreateTexture(fitWidth, fitHeight, fitLevels, usage & ~kQueryUsageBits,
                               static_cast<D3DFORMAT>(fitFormat), pool, created.Receive(), nullptr);
    if (FAILED(hr)) return hr;
    ComHolder<IDirect3DTexture9> stagingTexture;
    if (staging) {
        // The twin uses the fitted size, levels and format so that UpdateTexture can copy it level
        // for level.
        hr = device->CreateTexture(fitWidth, fitHeight, fitLevels, 0, static_cast<D3DFORMAT>(fitFormat),
                                   D3DPOOL_SYSTEMMEM, stagingTexture.Receive(), nullptr);
        if (FAILED(hr)) return hr;
    }
    IDirect3DTexture9* target = staging ? stagingTexture.Get() : created.Get();

    const uint32_t textureLevels = target->GetLevelCount();
    uint32_t level = 0;
    // File levels fill texture levels in order until either runs out, and extra file levels are
    // ignored. Only the root uses rootFormat, which may be the recognised palette's direct format.
    for (const DecodedImage* node = &root; node && level < textureLevels; node = node->nextLevel, ++level) {
        const uint32_t nodeFormat = node == &root ? rootFormat : node->format;
        hr = LoadFileLevel(target, level, *node, nodeFormat, palette, workingPalette, filter, colorKey);
        if (FAILED(hr)) return hr;
    }
    if (level < textureLevels) {
        if (chainMips) {
            // Reaching here means the file chain ended, so fileLevels - 1 is the last level
            // filled.
            hr = GenerateMipLevels(target, workingPalette, fileLevels - 1, mipFilter);
            if (FAILED(hr)) return hr;
        } else {
            const uint32_t smallestFormat = smallestLevel == &root ? rootFormat : smallestLevel->format;
            for (; level < textureLevels; ++level) {
                // Each remaining level loads the smallest file level again through filter.
                hr = LoadFileLevel(target, level, *smallestLevel, smallestFormat, palette, workingPalette, filter,
                                   colorKey);
                if (FAILED(hr)) return hr;
            }
        }
    }
    // The upload is the last step that can fail. *texture is written only after it, so any failure
    // leaves *texture untouched.
    if (staging) {
        hr = device->UpdateTexture(stagingTexture.Get(), created.Get());
        if (FAILED(hr)) return hr;
    }
    *texture = created.Detach();
    return S_OK;
}

HRESULT CreateTextureFromImageMemory(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                     uint32_t height, uint32_t mipLevels, uint32_t usage, D3DFORMAT format,
                                     D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                     ImageInfo* srcInfo, PALETTEENTRY* palette, IDirect3DTexture9** texture)
{
    // Null options, which must give the same texture as default options.
    return CreateTextureFromImageMemoryEx(device, data, size, width, height, mipLevels, usage, format, pool, filter,
                                          mipFilter, colorKey, srcInfo, palette, texture, nullptr);
}

HRESULT CreateTextureFromImageMemory(IDirect3DDevice9* device, const void* data, uint32_t size,
                                     IDirect3DTexture9** texture)
{
    // Uses defaults throughout: power-of-two sizes and the format both come from the file, with a
    // full chain, the managed pool and no colour key.
    return CreateTextureFromImageMemory(device, data, size, DEFAULT_VALUE, DEFAULT_VALUE, DEFAULT_VALUE, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, DEFAULT_VALUE, DEFAULT_VALUE, 0, nullptr,
                                        nullptr, texture);
}
