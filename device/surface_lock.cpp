/*
 * Locks a rectangle of a surface or a box of a volume and describes it as a SurfaceRegion for the
 * pixel code. SurfaceLock keeps whatever must be undone: the locked surface or volume and, when a
 * surface is reached through a temporary copy, the copy, its texture and its device. Each lock
 * call first runs UnlockRegion, so one SurfaceLock holds at most one lock. UnlockRegion unlocks,
 * writes a modified copy back and releases the references. Partial locks are widened to whole DXT
 * blocks or pixel pairs, and the region's box gives the requested area relative to the lock's
 * origin.
 */
#include "device/surface_lock.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "com/com_holder.h"
#include "device/debug_mute.h"
#include "pixel/pixel_format.h"

namespace {

// Edges of a lock in unsigned coordinates; right and bottom exclusive.
struct LockEdges {
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;

    bool operator==(const LockEdges& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    // An empty edge set is never passed to LockRect or LockBox; callers lock the whole surface
    // instead.
    bool Empty() const { return left == right || top == bottom; }
};

uint32_t RoundUpTo(uint32_t value, uint32_t step, uint32_t limit)
{
    // The sum is done in 64 bits, so a value near the 32-bit limit cannot wrap. For example, value
    // 5 with step 4 gives 8, which clamps to 6 on a surface 6 wide.
    const uint64_t rounded = (uint64_t(value) + step - 1) / step * step;
    return static_cast<uint32_t>(std::min<uint64_t>(rounded, limit));
}

// Widens a lock to whole 4x4 blocks (DXT) or whole pixel pairs (packed 4:2:2),
// never past the surface.
LockEdges AlignLock(uint32_t format, LockEdges edges, uint32_t width, uint32_t height)
{
    if (IsDxtFormat(format)) {
        // Left and top round down to a multiple of 4 and right and bottom round up, clamped at the
        // edge, so a partial edge block is kept whole. For example, (5,1)-(6,3) on a 6x6 DXT
        // surface becomes (4,0)-(6,4).
        edges.left &= ~3u;
        edges.top &= ~3u;
        edges.right = RoundUpTo(edges.right, 4, width);
        edges.bottom = RoundUpTo(edges.bottom, 4, height);
    } else if (IsPairFormat(format)) {
        // Pairs run horizontally only, so the rows stay as requested.
        edges.left &= ~1u;
        edges.right = RoundUpTo(edges.right, 2, width);
    }
    return edges;
}

// Runs one Direct3D call with the debug runtime's output muted.
template <typename Call>
HRESULT Muted(Call call)
{
    // The earlier mute value is restored rather than 0, so a call made inside an already muted
    // section leaves it muted.
    const int previous = SetDebugMute(1);
    const HRESULT hr = call();
    SetDebugMute(previous);
    return hr;
}

// Whether a whole-surface write of a dynamic resource may discard the old
// contents: the caller says so, or the container has one level only.
template <typename Container, typename Resource>
bool MayDiscard(Resource* resource, REFIID containerId, uint32_t flags)
{
    // A failing GetContainer, for example on a surface that is not a texture level, means no
    // discard.
    if (flags & kSurfaceLockOverwriteAll) return true;
    ComHolder<Container> container;
    const HRESULT hr =
        Muted([&] { return resource->GetContainer(containerId, reinterpret_cast<void**>(container.Receive())); });
    return SUCCEEDED(hr) && container && container->GetLevelCount() == 1;
}

// Copies a default-pool surface that cannot be locked into `copy` through a
// lockable render target.
HRESULT CopyThroughRenderTarget(IDirect3DDevice9* device, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                                IDirect3DSurface9* copy)
{
    ComHolder<IDirect3DSurface9> target;
    // The render target has the same size and format and is created lockable. StretchRect with
    // null rectangles copies the surface whole, and the target is then read back by locking it.
    HRESULT hr = device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, TRUE,
                                            target.Receive(), nullptr);
    if (FAILED(hr)) return hr;
    hr = device->StretchRect(surface, nullptr, target.Get(), nullptr, D3DTEXF_NONE);
    if (FAILED(hr)) return hr;
    return CopySurfaceByLock(target.Get(), copy);
}

// The objects behind a temporary copy of a surface.
struct TemporaryCopy {
    ComHolder<IDirect3DDevice9> device;
    ComHolder<IDirect3DTexture9> texture;
    ComHolder<IDirect3DSurface9> surface;
};

// Makes a lockable copy of `surface` in system memory (scratch memory for a
// scratch surface). DXT surfaces that are not whole blocks become a lower
// level of a texture 2^n times larger, since a DXT texture's top level must
// be whole blocks. The old contents are copied unless they will be
// overwritten.
HRESULT MakeTemporaryCopy(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, bool keepContents,
                          TemporaryCopy& copy)
{
    // A scratch surface is copied into scratch memory; every other pool is copied into system
    // memory.
    const D3DPOOL pool = desc.Pool == D3DPOOL_SCRATCH ? D3DPOOL_SCRATCH : D3DPOOL_SYSTEMMEM;
    uint32_t level = 0;
    // This finds the smallest n for which both width << n and height << n are multiples of 4. For
    // example, a 6x5 surface gives n = 2: a 24x20 texture whose level 2 is 6x5.
    if (IsDxtFormat(desc.Format) && ((desc.Width | desc.Height) & 3u) != 0) {
        level = 1;
        while ((((desc.Width | desc.Height) << level) & 3u) != 0) ++level;
    }
    // This refuses sizes whose scaled top level would not fit in 32 bits.
    if (desc.Width > (UINT_MAX >> level) || desc.Height > (UINT_MAX >> level)) return D3DERR_INVALIDCALL;
    HRESULT hr = surface->GetDevice(copy.device.Receive());
    if (FAILED(hr)) return hr;
    // With level + 1 levels, the texture's last level has exactly the surface's size.
    hr = copy.device->CreateTexture(desc.Width << level, desc.Height << level, level + 1, 0, desc.Format, pool,
                                    copy.texture.Receive(), nullptr);
    if (FAILED(hr)) return hr;
    hr = copy.texture->GetSurfaceLevel(level, copy.surface.Receive());
    if (FAILED(hr)) return hr;
    // The copy is handed out without its old contents only when the caller writes every pixel.
    if (!keepContents) return S_OK;
    hr = CopySurfaceByLock(surface, copy.surface.Get());
    // The render-target route is tried only for a top-level copy.
    if (FAILED(hr) && level == 0) hr = CopyThroughRenderTarget(copy.device.Get(), surface, desc, copy.surface.Get());
    return hr;
}

void FillRegion(SurfaceRegion* region, void* bits, uint32_t format, uint32_t rowPitch, uint32_t slicePitch,
                const RegionBox& extent, const RegionBox& box, const PALETTEENTRY* palette, uint32_t colorKey)
{
    // Every field is zeroed first, so any field not set below reads 0.
    std::memset(region, 0, sizeof(*region));
    region->Bits = bits;
    region->Format = format;
    region->RowPitch = rowPitch;
    region->SlicePitch = slicePitch;
    region->Extent = extent;
    region->Box = box;
    region->ColorKey = colorKey;
    region->Palette = palette;
}

}  // namespace

HRESULT SurfaceLock::LockSurfaceRegion(SurfaceRegion* region, IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                                       const RECT* rect, uint32_t colorKey, uint32_t flags)
{
    // Any earlier lock is released first, even when the arguments are then rejected.
    UnlockRegion();
    if (!region || !surface) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    RECT requested{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (rect) {
        // Negative, inverted or out-of-surface rectangles are refused; an empty one (left ==
        // right) is accepted.
        if (rect->left < 0 || rect->top < 0 || rect->left > rect->right || rect->top > rect->bottom ||
            static_cast<uint32_t>(rect->right) > desc.Width || static_cast<uint32_t>(rect->bottom) > desc.Height)
            return D3DERR_INVALIDCALL;
        requested = *rect;
    }
    const bool copyMode = (flags & kSurfaceLockThroughCopy) != 0;
    // A failure in forced copy mode is returned without a second try.
    hr = LockSurfaceOnce(region, surface, desc, requested, flags, copyMode);
    // A surface that cannot be locked directly (default pool, not dynamic) is
    // reached through a temporary copy.
    if (FAILED(hr) && !copyMode) hr = LockSurfaceOnce(region, surface, desc, requested, flags, true);
    if (FAILED(hr)) return hr;
    // These are set here because LockSurfaceOnce fills the region with a null palette and a zero
    // colour key.
    region->Palette = palette;
    region->ColorKey = colorKey;
    return S_OK;
}

HRESULT SurfaceLock::LockSurfaceOnce(SurfaceRegion* region, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                                     const RECT& requested, uint32_t flags, bool copyMode)
{
    const bool readOnly = (flags & kSurfaceLockReadOnly) != 0;
    const LockEdges whole{0, 0, desc.Width, desc.Height};
    const LockEdges wanted{static_cast<uint32_t>(requested.left), static_cast<uint32_t>(requested.top),
                           static_cast<uint32_t>(requested.right), static_cast<uint32_t>(requested.bottom)};
    // Only a lock of the whole surface is not partial; a read-only whole lock still does not count
    // as overwriteAll.
    const bool partial = !(wanted == whole);
    const bool overwriteAll = !readOnly && !partial;

    TemporaryCopy copy;
    IDirect3DSurface9* target = surface;
    if (copyMode) {
        // The old contents are copied in unless every pixel will be written, meaning a writable
        // lock of the whole surface.
        const HRESULT hr = MakeTemporaryCopy(surface, desc, !overwriteAll, copy);
        if (FAILED(hr)) return hr;
        target = copy.surface.Get();
    }

    DWORD lockFlags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
    // Discard is requested only on the real surface of a dynamic resource, never on a temporary
    // copy.
    if (!copyMode && overwriteAll && (desc.Usage & D3DUSAGE_DYNAMIC) &&
        MayDiscard<IDirect3DTexture9>(surface, IID_IDirect3DTexture9, flags))
        lockFlags |= D3DLOCK_DISCARD;

    // An empty rectangle cannot be locked by itself: lock the whole surface
    // and hand out the empty box.
    LockEdges lockEdges = whole;
    if (partial) {
        const LockEdges aligned = AlignLock(desc.Format, wanted, desc.Width, desc.Height);
        // When widening still leaves it empty, lockEdges stays whole, and the empty box is
        // described relative to the whole surface.
        if (!aligned.Empty()) lockEdges = aligned;
    }
    const bool lockPartial = !(lockEdges == whole);
    const RECT lockRect{static_cast<LONG>(lockEdges.left), static_cast<LONG>(lockEdges.top),
                        static_cast<LONG>(lockEdges.right), static_cast<LONG>(lockEdges.bottom)};
    D3DLOCKED_RECT locked{};
    // A whole-surface lock passes no rectangle.
    const auto lock = [&] { return target->LockRect(&locked, lockPartial ? &lockRect : nullptr, lockFlags); };
    // Only the direct lock runs muted, since that is the one allowed to fail and be retried
    // through a copy.
    const HRESULT hr = copyMode ? lock() : Muted(lock);
    if (FAILED(hr)) return hr;

    // The region starts at the locked area's origin and covers only it, so
    // nothing outside the lock can be addressed through it.
    const RegionBox extent{0, 0, lockEdges.right - lockEdges.left, lockEdges.bottom - lockEdges.top, 0, 1};
    // For example, a request of (5,1)-(6,3) locked as (4,0)-(6,4) gives an extent of 2x4 and a box
    // of (1,1)-(2,3).
    const RegionBox box{wanted.left - lockEdges.left,
                        wanted.top - lockEdges.top,
                        wanted.right - lockEdges.left,
                        wanted.bottom - lockEdges.top,
                        0,
                        1};
    // A surface has one slice, so its slice pitch is 0 and its depth range is 0 to 1.
    FillRegion(region, locked.pBits, desc.Format, static_cast<uint32_t>(locked.Pitch), 0, extent, box, nullptr, 0);

    // The surface gains a reference, and the copy objects are detached from their holders so they
    // outlive this call. Without Detach, the holders' destructors would release them here, and
    // UnlockRegion releases them later instead.
    m_flags = flags;
    surface->AddRef();
    m_surface = surface;
    m_copySurface = copy.surface.Detach();
    m_copyTexture = copy.texture.Detach();
    m_device = copy.device.Detach();
    return S_OK;
}

HRESULT SurfaceLock::LockVolumeRegion(SurfaceRegion* region, IDirect3DVolume9* volume, const PALETTEENTRY* palette,
                                      const D3DBOX* box, uint32_t colorKey, uint32_t flags)
{
    UnlockRegion();
    if (!region || !volume) return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC desc{};
    HRESULT hr = volume->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    D3DBOX requested{0, 0, desc.Width, desc.Height, 0, desc.Depth};
    if (box) {
        if (box->Left > box->Right || box->Right > desc.Width || box->Top > box->Bottom || box->Bottom > desc.Height ||
            box->Front > box->Back || box->Back > desc.Depth)
            return D3DERR_INVALIDCALL;
        requested = *box;
    }
    // Volumes have no copy fallback, so a default-pool volume that is not dynamic is refused
    // before any lock is tried.
    if (desc.Pool == D3DPOOL_DEFAULT && !(desc.Usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;

    const bool readOnly = (flags & kSurfaceLockReadOnly) != 0;
    const LockEdges whole{0, 0, desc.Width, desc.Height};
    const LockEdges wanted{requested.Left, requested.Top, requested.Right, requested.Bottom};
    // A volume lock also counts as partial when it does not cover every slice.
    const bool allSlices = requested.Front == 0 && requested.Back == desc.Depth;
    const bool partial = !(wanted == whole) || !allSlices;
    const bool overwriteAll = !readOnly && !partial;

    DWORD lockFlags = D3DLOCK_NOSYSLOCK | (readOnly ? D3DLOCK_READONLY : 0);
    if (overwriteAll && (desc.Usage & D3DUSAGE_DYNAMIC) &&
        MayDiscard<IDirect3DVolumeTexture9>(volume, IID_IDirect3DVolumeTexture9, flags))
        lockFlags |= D3DLOCK_DISCARD;

    LockEdges lockEdges = whole;
    uint32_t front = 0;
    uint32_t back = desc.Depth;
    if (partial) {
        const LockEdges aligned = AlignLock(desc.Format, wanted, desc.Width, desc.Height);
        // A partial lock also needs a nonempty slice range; otherwise the whole volume is locked
        // and the empty box is handed out relative to it.
        if (!aligned.Empty() && requested.Front != requested.Back) {
            lockEdges = aligned;
            front = requested.Front;
            back = requested.Back;
        }
    }
    const bool lockPartial = !(lockEdges == whole) || front != 0 || back != desc.Depth;
    const D3DBOX lockBox{lockEdges.left, lockEdges.top, lockEdges.right, lockEdges.bottom, front, back};
    D3DLOCKED_BOX locked{};
    hr = Muted([&] { return volume->LockBox(&locked, lockPartial ? &lockBox : nullptr, lockFlags); });
    if (FAILED(hr)) return hr;

    const RegionBox extent{
        0, 0, lockBox.Right - lockBox.Left, lockBox.Bottom - lockBox.Top, 0, lockBox.Back - lockBox.Front};
    // For example, a request of slices 2 to 5 locked as slices 2 to 5 gives a relative front of 0
    // and a back of 3.
    const RegionBox relative{requested.Left - lockBox.Left,   requested.Top - lockBox.Top,
                             requested.Right - lockBox.Left,  requested.Bottom - lockBox.Top,
                             requested.Front - lockBox.Front, requested.Back - lockBox.Front};
    // Unlike a surface region, a volume region takes the palette and colour key here directly.
    FillRegion(region, locked.pBits, desc.Format, static_cast<uint32_t>(locked.RowPitch),
               static_cast<uint32_t>(locked.SlicePitch), extent, relative, palette, colorKey);
    m_flags = flags;
    volume->AddRef();
    m_volume = volume;
    return S_OK;
}

HRESULT SurfaceLock::UnlockRegion()
{
    if (m_volume) {
        m_volume->UnlockBox();
        m_volume->Release();
        m_volume = nullptr;
    }
    if (m_surface) {
        // With a copy, the copy is the surface that LockRect locked.
        IDirect3DSurface9* locked = m_copySurface ? m_copySurface : m_surface;
        locked->UnlockRect();
        // A written copy goes back to the original, first through UpdateSurface and, if that
        // fails, by locking both surfaces.
        if (m_copySurface && !(m_flags & kSurfaceLockReadOnly)) {
            // The outcome of the fallback is not reported: the caller's work is done.
            if (FAILED(m_device->UpdateSurface(m_copySurface, nullptr, m_surface, nullptr)))
                CopySurfaceByLock(m_copySurface, m_surface);
        }
    }
    // Each pointer is released once and then cleared, so a second UnlockRegion does nothing; the
    // result is always S_OK.
    if (m_copySurface) m_copySurface->Release();
    if (m_copyTexture) m_copyTexture->Release();
    if (m_device) m_device->Release();
    if (m_surface) m_surface->Release();
    m_copySurface = nullptr;
    m_copyTexture = nullptr;
    m_device = nullptr;
    m_surface = nullptr;
    m_flags = 0;
    return S_OK;
}

HRESULT CopySurfaceByLock(IDirect3DSurface9* source, IDirect3DSurface9* destination)
{
    if (!source || !destination) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC sourceDesc{};
    D3DSURFACE_DESC destinationDesc{};
    HRESULT hr = source->GetDesc(&sourceDesc);
    if (FAILED(hr)) return hr;
    hr = destination->GetDesc(&destinationDesc);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT from{};
    hr = source->LockRect(&from, nullptr, 0);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT to{};
    hr = destination->LockRect(&to, nullptr, 0);
    if (FAILED(hr)) {
        source->UnlockRect();
        return hr;
    }
    // Never more rows than either surface holds.
    const uint32_t height = std::min(sourceDesc.Height, destinationDesc.Height);
    // DXT rows are block rows of 4 pixel rows each, so a height of 5 gives 2 rows.
    const uint32_t rows = IsDxtFormat(sourceDesc.Format) ? (height + 3) / 4 : height;
    // Each row copies the smaller of the two pitches, so every memcpy stays within both rows.
    const size_t rowBytes = static_cast<size_t>(std::min(from.Pitch, to.Pitch));
    for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(static_cast<uint8_t*>(to.pBits) + size_t(y) * size_t(to.Pitch),
                    static_cast<const uint8_t*>(from.pBits) + size_t(y) * size_t(from.Pitch), rowBytes);
    }
    // Both surfaces are unlocked only after the whole copy.
    destination->UnlockRect();
    source->UnlockRect();
    return S_OK;
}
