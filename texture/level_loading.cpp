/*
 * Moves pixels into texture levels. LoadLevelFromPixels wraps raw source memory in a SurfaceRegion
 * and passes it, together with the locked destination region, to FilterRegion. CopyLevelToLevel
 * locks a source surface and feeds its bits to LoadLevelFromPixels. GenerateMipLevels walks a
 * texture's levels and calls CopyLevelToLevel for each one. Each lock is held by a SurfaceLock and
 * released only after the filtering that reads or writes it has returned.
 */
#include "texture/level_loading.h"

#include <utility>

#include "com/com_holder.h"
#include "device/surface_lock.h"
#include "filter/filter_flags.h"
#include "filter/filter_region.h"

namespace {

constexpr uint32_t kDefaultFilter = FilterTriangle | FilterDither;

}  // namespace

HRESULT LoadLevelFromPixels(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                            const RECT* destinationRect, const void* sourcePixels, uint32_t sourceFormat,
                            uint32_t sourceRowPitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                            uint32_t filter, D3DCOLOR colorKey)
{
    if (!destination || !sourcePixels || !sourceRect) return D3DERR_INVALIDCALL;
    // These checks come before the unsigned casts below, so a negative edge can never turn into a
    // huge coordinate. An empty rectangle, with equal edges, passes.
    if (sourceRect->left < 0 || sourceRect->top < 0 || sourceRect->left > sourceRect->right ||
        sourceRect->top > sourceRect->bottom)
        return D3DERR_INVALIDCALL;
    // 0xFFFFFFFF is swapped for kDefaultFilter here, so FilterRegion never sees it.
    if (filter == 0xFFFFFFFFu) filter = kDefaultFilter;

    SurfaceLock lock;
    SurfaceRegion target{};
    // Flags of 0 take a writable lock. The returned region describes destinationRect of the
    // destination surface.
    HRESULT hr = lock.LockSurfaceRegion(&target, destination, destinationPalette, destinationRect, 0, 0);
    if (FAILED(hr)) return hr;

    const RegionBox box{static_cast<uint32_t>(sourceRect->left),
                        static_cast<uint32_t>(sourceRect->top),
                        static_cast<uint32_t>(sourceRect->right),
                        static_cast<uint32_t>(sourceRect->bottom),
                        0,
                        1};
    SurfaceRegion source{};
    source.Bits = const_cast<void*>(sourcePixels);  // read only: the source region is never stored to
    source.Format = sourceFormat;
    source.RowPitch = sourceRowPitch;
    // A slice pitch of 0 marks the source as a single 2D image.
    source.SlicePitch = 0;
    source.Extent = box;
    source.Box = box;
    source.ColorKey = colorKey;
    source.Palette = sourcePalette;

    hr = FilterRegion(target, source, filter);
    // The unlock runs whether or not the filter failed, and its own result is ignored.
    lock.UnlockRegion();
    // Any success code from FilterRegion is reported as plain S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CopyLevelToLevel(IDirect3DSurface9* destination, const PALETTEENTRY* destinationPalette,
                         const RECT* destinationRect, IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette,
                         const RECT* sourceRect, uint32_t filter, D3DCOLOR colorKey)
{
    if (!destination || !source) return D3DERR_INVALIDCALL;
    // Reading and writing one surface needs the source in a copy of its own.
    const uint32_t flags =
        destination == source ? kSurfaceLockReadOnly | kSurfaceLockThroughCopy : kSurfaceLockReadOnly;
    SurfaceLock lock;
    SurfaceRegion region{};
    // region.Bits points into the locked source, and region.Box gives the locked rectangle.
    HRESULT hr = lock.LockSurfaceRegion(&region, source, sourcePalette, sourceRect, 0, flags);
    if (FAILED(hr)) return hr;
    // The locked box goes back in as sourceRect, measured from region.Bits.
    const RECT box{static_cast<LONG>(region.Box.Left), static_cast<LONG>(region.Box.Top),
                   static_cast<LONG>(region.Box.Right), static_cast<LONG>(region.Box.Bottom)};
    hr = LoadLevelFromPixels(destination, destinationPalette, destinationRect, region.Bits, region.Format,
                             region.RowPitch, sourcePalette, &box, filter, colorKey);
    // The unlock comes only after the copy, because region.Bits is valid only while the source is
    // locked.
    lock.UnlockRegion();
    return hr;
}

HRESULT GenerateMipLevels(IDirect3DTexture9* texture, const PALETTEENTRY* palette, uint32_t sourceLevel,
                          uint32_t filter)
{
    if (!texture) return D3DERR_INVALIDCALL;
    // Example: SrgbOut alone becomes SrgbIn|SrgbOut, and SrgbIn alone becomes neither.
    if (filter & FilterSrgbOut) {
        filter |= FilterSrgbIn;
    } else {
        filter &= ~static_cast<uint32_t>(FilterSrgbIn | FilterSrgbOut);
    }
    const uint32_t levelCount = texture->GetLevelCount();
    if (sourceLevel == 0xFFFFFFFFu) sourceLevel = 0;
    // For a 9-level texture, sourceLevel 8 is accepted, the loop runs zero times and the result is
    // S_OK. sourceLevel 9 is refused.
    if (sourceLevel >= levelCount) return D3DERR_INVALIDCALL;
    // With a 256-pixel level 0, chain mode builds level 3 (32) from level 2 (64). Other filters
    // build it from level 0 (256).
    const bool chain = FilterType(filter) == FilterPoint || FilterType(filter) == FilterBox;

    ComHolder<IDirect3DSurface9> source;
    HRESULT hr = texture->GetSurfaceLevel(sourceLevel, source.Receive());
    if (FAILED(hr)) return hr;
    for (uint32_t level = sourceLevel + 1; level < levelCount; ++level) {
        ComHolder<IDirect3DSurface9> target;
        hr = texture->GetSurfaceLevel(level, target.Receive());
        if (FAILED(hr)) return hr;
        // The same palette serves both sides. A colour key of 0 turns keying off, and the null
        // rectangles cover whole levels.
        hr = CopyLevelToLevel(target.Get(), palette, nullptr, source.Get(), palette, nullptr, filter, 0);
        if (FAILED(hr)) return hr;
        // In chain mode each level is the source of the next.
        if (chain) source = std::move(target);
    }
    return S_OK;
}
