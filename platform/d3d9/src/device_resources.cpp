// Resource creation and the copies between resources: CreateTexture,
// CreateVolumeTexture, CreateVertexBuffer, CreateIndexBuffer, CreateRenderTarget, UpdateSurface,
// UpdateTexture and StretchRect.
#include "device.h"

#include "buffers.h"
#include "call_log.h"
#include "platform/d3d9/pipeline/format_sizes.h"
#include "profiles.h"
#include "texture.h"
#include "volume_texture.h"

#include <cstring>

namespace d3d9standin {

namespace {

// These are the usages a texture may carry; any other bit makes CreateTexture fail.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_SOFTWAREPROCESSING |
                                 D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP;
// These are the usages a vertex or index buffer may carry; ValidBufferPoolAndUsage rejects any
// other bit.
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DYNAMIC |
                                0x20 /* DONOTCLIP */ | 0x40 /* POINTS */ | 0x80 /* RTPATCHES */ | 0x100 /* NPATCHES */;
// This is 256 MiB, 268435456 bytes. Longer buffers fail with D3DERR_OUTOFVIDEOMEMORY rather than
// D3DERR_INVALIDCALL.
constexpr UINT kMaxBufferLength = 256u << 20;

// The pool and usage rules both buffer kinds share: the default, managed or
// system-memory pool, only buffer usages, no dynamic buffers in the managed pool.
bool ValidBufferPoolAndUsage(D3DPOOL pool, DWORD usage)
{
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return false;
    // For example, D3DUSAGE_DYNAMIC passes in the default or system-memory pool but fails in the
    // managed pool.
    return !(usage & ~kBufferUsages) && !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
}

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, while 48 & 47 is
// 32. Zero is excluded by the first test.
bool IsPowerOfTwo(UINT value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Bytes of one row of `width` pixels (DXT: of a row of blocks).
size_t RowBytes(D3DFORMAT format, UINT width)
{
    // Width 10 makes 3 blocks in a 4x4 block format and 5 pixel pairs in a packed 4:2:2 format,
    // each costing size.bytes. An unknown format gives 0.
    const FormatSize size = GetFormatSize(format);
    switch (size.layout) {
    case FormatLayout::Linear: return static_cast<size_t>(width) * size.bytes;
    case FormatLayout::Block4x4: return static_cast<size_t>((width + 3) / 4) * size.bytes;
    case FormatLayout::Packed422: return static_cast<size_t>((width + 1) / 2) * size.bytes;
    case FormatLayout::Unknown: break;
    }
    return 0;
}

// Copies `rect` of `from` to (x, y) of `to`; both of one format, rectangles
// already checked against their surfaces.
void CopyRect(const LevelStorage& from, const RECT& rect, LevelStorage& to, UINT x, UINT y)
{
    // Both storages share one format, so one row length from the source serves both sides. Row
    // count and start offsets come from SurfaceRows and SurfaceOffset, which take the format into
    // account.
    const UINT width = static_cast<UINT>(rect.right - rect.left);
    const UINT height = static_cast<UINT>(rect.bottom - rect.top);
    const size_t rowBytes = RowBytes(from.format, width);
    const UINT rows = SurfaceRows(from.format, height);
    const size_t fromOffset =
        SurfaceOffset(from.format, from.pitch, static_cast<UINT>(rect.left), static_cast<UINT>(rect.top));
    const size_t toOffset = SurfaceOffset(to.format, to.pitch, x, y);
    // Rows advance by each storage's own pitch, which may differ between source and destination.
    for (UINT row = 0; row < rows; ++row) {
        std::memcpy(to.Bytes() + toOffset + static_cast<size_t>(row) * to.pitch,
                    from.Bytes() + fromOffset + static_cast<size_t>(row) * from.pitch, rowBytes);
    }
}

// Null stays null, and an interface that is not a SurfaceImpl also yields null through
// dynamic_cast. A recognised surface goes through CheckAlive with the method name.
SurfaceImpl* AsSurface(IDirect3DSurface9* surface, const char* method)
{
    if (!surface) return nullptr;
    SurfaceImpl* impl = dynamic_cast<SurfaceImpl*>(surface);
    if (impl) impl->Core().CheckAlive(method);
    return impl;
}

// This works like AsSurface for textures: any object that is not a TextureImpl comes back null.
TextureImpl* AsTexture(IDirect3DBaseTexture9* texture, const char* method)
{
    if (!texture) return nullptr;
    TextureImpl* impl = dynamic_cast<TextureImpl*>(texture);
    if (impl) impl->Core().CheckAlive(method);
    return impl;
}

// StretchRect accepts this pair in either order as an exception to its same-format rule.
bool ThirtyTwoBitPair(D3DFORMAT a, D3DFORMAT b)
{
    return (a == D3DFMT_X8R8G8B8 || a == D3DFMT_A8R8G8B8) && (b == D3DFMT_X8R8G8B8 || b == D3DFMT_A8R8G8B8);
}

}  // namespace

HRESULT WINAPI DeviceImpl::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle)
{
    CallScope call(&m_core, "IDirect3DDevice9::CreateTexture");
    call.Int(Width).Int(Height).Int(Levels).Int(Usage).Int(Format).Int(Pool).Ptr(ppTexture).Ptr(pSharedHandle);
    // The output is cleared first, so every later failure leaves null behind.
    if (ppTexture) *ppTexture = nullptr;
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!ppTexture || pSharedHandle) return call.Finish(D3DERR_INVALIDCALL);
    // Pool values beyond D3DPOOL_SCRATCH name no pool.
    if (Width == 0 || Height == 0 || Pool > D3DPOOL_SCRATCH) return call.Finish(D3DERR_INVALIDCALL);
    if (Usage & ~kTextureUsages) return call.Finish(D3DERR_INVALIDCALL);
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return call.Finish(D3DERR_INVALIDCALL);
    if ((Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && Pool != D3DPOOL_DEFAULT)
        return call.Finish(D3DERR_INVALIDCALL);
    const FormatSize size = GetFormatSize(Format);
    if (size.layout == FormatLayout::Unknown) return call.Finish(D3DERR_INVALIDCALL);
    const bool block = size.layout == FormatLayout::Block4x4;
    // The top level of a block-compressed texture is made of whole blocks.
    if (block && (Width % 4 != 0 || Height % 4 != 0)) return call.Finish(D3DERR_INVALIDCALL);

    const UINT fullChain = FullChainLength(Width, Height);
    // Levels 0 asks for the whole chain FullChainLength gives, and asking for more levels than
    // that fails.
    UINT levels = Levels == 0 ? fullChain : Levels;
    if (levels > fullChain) return call.Finish(D3DERR_INVALIDCALL);
    if (Usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (Levels > 1) return call.Finish(D3DERR_INVALIDCALL);
        levels = 1;
    }
    // Scratch textures are plain memory: no device format or size rules.
    if (Pool != D3DPOOL_SCRATCH) {
        const D3DStandInProfile& profile = CurrentProfile();
        if (CheckFormatAgainstProfile(Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL), D3DRTYPE_TEXTURE,
                                      Format) != D3D_OK)
            return call.Finish(D3DERR_INVALIDCALL);
        if (Width > profile.maxTextureWidth || Height > profile.maxTextureHeight)
            return call.Finish(D3DERR_INVALIDCALL);
        const DWORD caps = profile.textureCaps;
        if ((caps & D3DPTEXTURECAPS_SQUAREONLY) && Width != Height) return call.Finish(D3DERR_INVALIDCALL);
        const UINT ratio = profile.maxTextureAspectRatio;
        // The comparison is done in 64 bits so ratio * Height cannot overflow. With ratio 8,
        // 256x16 fails (256 > 128) while 128x16 passes. A ratio of 0 sets no limit.
        if (ratio != 0 && (static_cast<uint64_t>(Width) > static_cast<uint64_t>(ratio) * Height ||
                           static_cast<uint64_t>(Height) > static_cast<uint64_t>(ratio) * Width))
            return call.Finish(D3DERR_INVALIDCALL);
        // Without mipmap support, Levels 0 collapses to one level and an explicit count above 1
        // fails.
        if (!(caps & D3DPTEXTURECAPS_MIPMAP)) {
            if (Levels > 1) return call.Finish(D3DERR_INVALIDCALL);
            levels = 1;
        }
        // levels may already have been forced to 1 above, so a request with Levels 0 can still
        // qualify for conditional non-power-of-two support.
        if ((caps & D3DPTEXTURECAPS_POW2) && !(IsPowerOfTwo(Width) && IsPowerOfTwo(Height))) {
            // Conditional support: one level, and not for block formats.
            const bool conditional = (caps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && levels == 1 && !block;
            if (!conditional) return call.Finish(D3DERR_INVALIDCALL);
        }
    }
    // If the texture's storage could not be made, the texture is destroyed. The error names video
    // memory only for the default pool.
    TextureImpl* texture = new TextureImpl(this, Width, Height, levels, Usage, Format, Pool);
    if (!texture->Valid()) {
        texture->Destroy();
        return call.Finish(Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY);
    }
    *ppTexture = texture;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool,
                                               IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle)
{
    CallScope call(&m_core, "IDirect3DDevice9::CreateVolumeTexture");
    call.Int(Width)
        .Int(Height)
        .Int(Depth)
        .Int(Levels)
        .Int(Usage)
        .Int(Format)
        .Int(Pool)
        .Ptr(ppVolumeTexture)
        .Ptr(pSharedHandle);
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!ppVolumeTexture || pSharedHandle) return call.Finish(D3DERR_INVALIDCALL);
    if (Width == 0 || Height == 0 || Depth == 0 || Pool > D3DPOOL_SCRATCH) return call.Finish(D3DERR_INVALIDCALL);
    // Volumes are neither render targets nor depth buffers.
    if (Usage & ~static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING))
        return call.Finish(D3DERR_INVALIDCALL);
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) return call.Finish(D3DERR_INVALIDCALL);
    const FormatSize size = GetFormatSize(Format);
    // Unknown formats and depth formats cannot be volumes. Block formats, as for 2D textures, need
    // widths and heights in multiples of 4.
    if (size.layout == FormatLayout::Unknown || size.depth) return call.Finish(D3DERR_INVALIDCALL);
    if (size.layout == FormatLayout::Block4x4 && (Width % 4 != 0 || Height % 4 != 0))
        return call.Finish(D3DERR_INVALIDCALL);
    const UINT larger = Width > Height ? Width : Height;
    // The chain length is taken from the larger of width and height together with the depth.
    const UINT fullChain = FullChainLength(larger, Depth);
    UINT levels = Levels == 0 ? fullChain : Levels;
    if (levels > fullChain) return call.Finish(D3DERR_INVALIDCALL);
    if (Pool != D3DPOOL_SCRATCH) {
        const D3DStandInProfile& profile = CurrentProfile();
        const DWORD caps = profile.textureCaps;
        // A missing volume capability gives D3DERR_NOTAVAILABLE, unlike the D3DERR_INVALIDCALL of
        // the other checks.
        if (!(caps & D3DPTEXTURECAPS_VOLUMEMAP)) return call.Finish(D3DERR_NOTAVAILABLE);
        if (CheckFormatAgainstProfile(0, D3DRTYPE_VOLUMETEXTURE, Format) != D3D_OK)
            return call.Finish(D3DERR_INVALIDCALL);
        if (Width > profile.maxVolumeExtent || Height > profile.maxVolumeExtent || Depth > profile.maxVolumeExtent)
            return call.Finish(D3DERR_INVALIDCALL);
        if (!(caps & D3DPTEXTURECAPS_MIPVOLUMEMAP)) {
            if (Levels > 1) return call.Finish(D3DERR_INVALIDCALL);
            levels = 1;
        }
        // When the profile asks for it, all three extents must be powers of two; volumes get no
        // conditional exception.
        if ((caps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) &&
            !(IsPowerOfTwo(Width) && IsPowerOfTwo(Height) && IsPowerOfTwo(Depth)))
            return call.Finish(D3DERR_INVALIDCALL);
    }
    VolumeTextureImpl* texture = new VolumeTextureImpl(this, Width, Height, Depth, levels, Usage, Format, Pool);
    if (!texture->Valid()) {
        texture->Destroy();
        return call.Finish(Pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY);
    }
    *ppVolumeTexture = texture;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                              IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    CallScope call(&m_core, "IDirect3DDevice9::CreateVertexBuffer");
    call.Int(Length).Int(Usage).Int(FVF).Int(Pool).Ptr(ppVertexBuffer).Ptr(pSharedHandle);
    if (ppVertexBuffer) *ppVertexBuffer = nullptr;
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!ppVertexBuffer || pSharedHandle || Length == 0) return call.Finish(D3DERR_INVALIDCALL);
    if (!ValidBufferPoolAndUsage(Pool, Usage)) return call.Finish(D3DERR_INVALIDCALL);
    // A buffer in the pretransformed vertex format must hold at least one 32-byte vertex. Other
    // FVFs get no length check beyond being nonzero.
    if (FVF == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1) && Length < 32)
        return call.Finish(D3DERR_INVALIDCALL);
    // The length cap is tested only after every argument check has passed.
    if (Length > kMaxBufferLength) return call.Finish(D3DERR_OUTOFVIDEOMEMORY);
    *ppVertexBuffer = new VertexBufferImpl(this, Length, Usage, FVF, Pool);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle)
{
    CallScope call(&m_core, "IDirect3DDevice9::CreateIndexBuffer");
    call.Int(Length).Int(Usage).Int(Format).Int(Pool).Ptr(ppIndexBuffer).Ptr(pSharedHandle);
    if (ppIndexBuffer) *ppIndexBuffer = nullptr;
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!ppIndexBuffer || pSharedHandle || Length == 0) return call.Finish(D3DERR_INVALIDCALL);
    // Only the 16-bit and 32-bit index formats are accepted.
    if (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) return call.Finish(D3DERR_INVALIDCALL);
    if (!ValidBufferPoolAndUsage(Pool, Usage)) return call.Finish(D3DERR_INVALIDCALL);
    if (Length > kMaxBufferLength) return call.Finish(D3DERR_OUTOFVIDEOMEMORY);
    *ppIndexBuffer = new IndexBufferImpl(this, Length, Usage, Format, Pool);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    CallScope call(&m_core, "IDirect3DDevice9::CreateRenderTarget");
    call.Int(Width)
        .Int(Height)
        .Int(Format)
        .Int(MultiSample)
        .Int(MultisampleQuality)
        .Int(static_cast<UINT>(Lockable))
        .Ptr(ppSurface)
        .Ptr(pSharedHandle);
    if (ppSurface) *ppSurface = nullptr;
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!ppSurface || pSharedHandle || Width == 0 || Height == 0) return call.Finish(D3DERR_INVALIDCALL);
    // Multisampled targets are refused.
    if (MultiSample != D3DMULTISAMPLE_NONE) return call.Finish(D3DERR_INVALIDCALL);
    // Any colour format the device stores can be a render target here, so that
    // surfaces of every format can be copied out through one.
    const FormatSize size = GetFormatSize(Format);
    if (size.layout == FormatLayout::Unknown || size.depth) return call.Finish(D3DERR_INVALIDCALL);
    if (size.layout == FormatLayout::Block4x4 && (Width % 4 != 0 || Height % 4 != 0))
        return call.Finish(D3DERR_INVALIDCALL);
    // The surface is built first and its pixels allocated after. If allocation fails, the new
    // surface is released again and the call reports D3DERR_OUTOFVIDEOMEMORY.
    SurfaceImpl* surface = new SurfaceImpl(this, SurfaceRole::RenderTarget, nullptr, nullptr, Format, Width, Height,
                                           D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, Lockable != FALSE);
    if (!AllocateStorage(surface->Storage(), Format, Width, Height)) {
        surface->ReleaseInternal();
        return call.Finish(D3DERR_OUTOFVIDEOMEMORY);
    }
    *ppSurface = surface;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                         IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint)
{
    CallScope call(&m_core, "IDirect3DDevice9::UpdateSurface");
    call.Ptr(pSourceSurface).Rect(pSourceRect).Ptr(pDestinationSurface).Point(pDestPoint);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    SurfaceImpl* source = AsSurface(pSourceSurface, "UpdateSurface");
    SurfaceImpl* dest = AsSurface(pDestinationSurface, "UpdateSurface");
    if (!source || !dest || source->Device() != this || dest->Device() != this) return call.Finish(D3DERR_INVALIDCALL);
    // Copies run only from system memory into the default pool, between surfaces of one format,
    // and never into a depth buffer.
    if (source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT) return call.Finish(D3DERR_INVALIDCALL);
    if (source->Format() != dest->Format() || dest->Role() == SurfaceRole::DepthBuffer)
        return call.Finish(D3DERR_INVALIDCALL);
    if (source->Locked() || dest->Locked()) return call.Finish(D3DERR_INVALIDCALL);
    // A null source rectangle means the whole source surface.
    const RECT rect = pSourceRect ? *pSourceRect
                                  : RECT{0, 0, static_cast<LONG>(source->Width()), static_cast<LONG>(source->Height())};
    if (!ValidSubRect(source->Storage(), rect)) return call.Finish(D3DERR_INVALIDCALL);
    const POINT point = pDestPoint ? *pDestPoint : POINT{0, 0};
    // The far edges are summed in 64 bits so a point near the LONG limit cannot wrap. For example,
    // a 20-pixel-wide rectangle placed at x 100 ends at 120, which must not exceed the destination
    // width.
    const int64_t right = static_cast<int64_t>(point.x) + (rect.right - rect.left);
    const int64_t bottom = static_cast<int64_t>(point.y) + (rect.bottom - rect.top);
    if (point.x < 0 || point.y < 0 || right > dest->Width() || bottom > dest->Height())
        return call.Finish(D3DERR_INVALIDCALL);
    const RECT destRect{point.x, point.y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    // ValidSubRect then applies the storage's own rectangle rules to the destination as well.
    if (!ValidSubRect(dest->Storage(), destRect)) return call.Finish(D3DERR_INVALIDCALL);
    CopyRect(source->Storage(), rect, dest->Storage(), static_cast<UINT>(point.x), static_cast<UINT>(point.y));
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                         IDirect3DBaseTexture9* pDestinationTexture)
{
    CallScope call(&m_core, "IDirect3DDevice9::UpdateTexture");
    call.Ptr(pSourceTexture).Ptr(pDestinationTexture);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    TextureImpl* source = AsTexture(pSourceTexture, "UpdateTexture");
    TextureImpl* dest = AsTexture(pDestinationTexture, "UpdateTexture");
    if (!source || !dest || source->Device() != this || dest->Device() != this) return call.Finish(D3DERR_INVALIDCALL);
    if (source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT) return call.Finish(D3DERR_INVALIDCALL);
    if (source->Format() != dest->Format()) return call.Finish(D3DERR_INVALIDCALL);
    // Each destination level comes from the source level of the same size.
    std::vector<UINT> match(dest->LevelCount());
    // Every level is matched and lock-checked before any byte is copied, so a failure leaves the
    // destination as it was. If the source levels are 256, 128 and 64 wide and the destination's
    // only level is 64x64, match[0] becomes 2.
    for (UINT d = 0; d < dest->LevelCount(); ++d) {
        const SurfaceImpl* to = dest->Level(d);
        if (to->Locked()) return call.Finish(D3DERR_INVALIDCALL);
        bool found = false;
        // When several source levels have the same size, the first one found is used.
        for (UINT s = 0; s < source->LevelCount() && !found; ++s) {
            const SurfaceImpl* from = source->Level(s);
            if (from->Width() == to->Width() && from->Height() == to->Height()) {
                if (from->Locked()) return call.Finish(D3DERR_INVALIDCALL);
                match[d] = s;
                found = true;
            }
        }
        if (!found) return call.Finish(D3DERR_INVALIDCALL);
    }
    // Each destination level is overwritten whole from its matched source level.
    for (UINT d = 0; d < dest->LevelCount(); ++d) {
        SurfaceImpl* to = dest->Level(d);
        const RECT whole{0, 0, static_cast<LONG>(to->Width()), static_cast<LONG>(to->Height())};
        CopyRect(source->Level(match[d])->Storage(), whole, to->Storage(), 0, 0);
    }
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                       IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect,
                                       D3DTEXTUREFILTERTYPE Filter)
{
    CallScope call(&m_core, "IDirect3DDevice9::StretchRect");
    call.Ptr(pSourceSurface).Rect(pSourceRect).Ptr(pDestSurface).Rect(pDestRect).Int(Filter);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Only unfiltered and point-filtered copies are accepted.
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT) return call.Finish(D3DERR_INVALIDCALL);
    SurfaceImpl* source = AsSurface(pSourceSurface, "StretchRect");
    SurfaceImpl* dest = AsSurface(pDestSurface, "StretchRect");
    // Copying a surface onto itself is refused.
    if (!source || !dest || source == dest || source->Device() != this || dest->Device() != this)
        return call.Finish(D3DERR_INVALIDCALL);
    if (source->Pool() != D3DPOOL_DEFAULT || dest->Pool() != D3DPOOL_DEFAULT) return call.Finish(D3DERR_INVALIDCALL);
    if (source->Role() == SurfaceRole::DepthBuffer || dest->Role() == SurfaceRole::DepthBuffer)
        return call.Finish(D3DERR_INVALIDCALL);
    // The destination must be something the device renders to.
    if (dest->Role() == SurfaceRole::TextureLevel && !(dest->Usage() & D3DUSAGE_RENDERTARGET))
        return call.Finish(D3DERR_INVALIDCALL);
    if (source->Locked() || dest->Locked()) return call.Finish(D3DERR_INVALIDCALL);
    // Formats must match, except that X8R8G8B8 and A8R8G8B8 may be mixed.
    if (source->Format() != dest->Format() && !ThirtyTwoBitPair(source->Format(), dest->Format()))
        return call.Finish(D3DERR_INVALIDCALL);
    const RECT from = pSourceRect ? *pSourceRect
                                  : RECT{0, 0, static_cast<LONG>(source->Width()), static_cast<LONG>(source->Height())};
    const RECT to =
        pDestRect ? *pDestRect : RECT{0, 0, static_cast<LONG>(dest->Width()), static_cast<LONG>(dest->Height())};
    if (!ValidSubRect(source->Storage(), from) || !ValidSubRect(dest->Storage(), to))
        return call.Finish(D3DERR_INVALIDCALL);
    const bool sameSize = from.right - from.left == to.right - to.left && from.bottom - from.top == to.bottom - to.top;
    // Equal sizes need no scaling, so the bytes are copied as they are. An A8R8G8B8 source passes
    // its alpha byte unchanged into an X8R8G8B8 target.
    if (sameSize) {
        CopyRect(source->Storage(), from, dest->Storage(), static_cast<UINT>(to.left), static_cast<UINT>(to.top));
        return call.Finish(D3D_OK);
    }
    // Scaling works on 32-bit pixels only.
    const FormatSize size = GetFormatSize(source->Format());
    // Only a linear 4-byte source reaches StretchCopy. Because the formats match or are both
    // 32-bit, the destination is then 32-bit too.
    if (size.layout != FormatLayout::Linear || size.bytes != 4) return call.Finish(D3DERR_INVALIDCALL);
    PixelPlane fromPlane;
    fromPlane.pixels = source->Storage().words.data();
    fromPlane.width = static_cast<int>(source->Width());
    fromPlane.height = static_cast<int>(source->Height());
    fromPlane.pitchPixels = static_cast<int>(source->Storage().pitch / 4);
    PixelPlane toPlane;
    toPlane.pixels = dest->Storage().words.data();
    toPlane.width = static_cast<int>(dest->Width());
    toPlane.height = static_cast<int>(dest->Height());
    toPlane.pitchPixels = static_cast<int>(dest->Storage().pitch / 4);
    // The planes cover the whole surfaces, and from and to pick the regions StretchCopy scales
    // between.
    StretchCopy(fromPlane, from, toPlane, to);
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
