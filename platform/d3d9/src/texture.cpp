/*
 * Builds a 2D texture as a chain of owned SurfaceImpl levels. Counting, QueryInterface and device
 * access come from TextureChain, which is configured through kKind. Each level-numbered
 * IDirect3DTexture9 call is recorded and then handed to the level chain with its level number.
 */
#include "texture.h"

#include "call_log.h"
#include "device.h"

namespace d3d9standin {

// Counts the halvings of the larger side until it reaches 1. For 256 x 64 the larger side goes
// 256, 128, 64, 32, 16, 8, 4, 2, 1, which gives 9 levels; a size of 0 or 1 gives 1.
UINT FullChainLength(UINT width, UINT height)
{
    UINT larger = width > height ? width : height;
    UINT count = 1;
    while (larger > 1) {
        larger >>= 1;
        ++count;
    }
    return count;
}

// Method names in the form the call log shows them.
const TextureKind TextureImpl::kKind = {
    "IDirect3DTexture9",
    &IID_IDirect3DTexture9,
    D3DRTYPE_TEXTURE,
    "IDirect3DTexture9::QueryInterface",
    "IDirect3DTexture9::AddRef",
    "IDirect3DTexture9::Release",
    "IDirect3DTexture9::GetDevice",
    "IDirect3DTexture9::GetType",
    "IDirect3DTexture9::GetLevelCount",
};

TextureImpl::TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : TextureChain(device), m_usage(usage), m_format(format), m_pool(pool)
{
    // Lockability is decided once from pool and usage and shared by every level.
    const bool lockable = LevelsLockable(pool, usage);
    for (UINT level = 0; level < levels; ++level) {
        const UINT w = LevelSize(width, level);
        const UINT h = LevelSize(height, level);
        // The texture is passed twice: once as the RefHolder that counts the level's references,
        // once as the container that GetContainer returns. For 256 x 64, level 3 is 32 x 8, and
        // level 7 is 2 x 1 because 64 >> 7 is 0.
        auto surface = std::make_unique<SurfaceImpl>(device, SurfaceRole::TextureLevel, this, this, format, w, h, pool,
                                                     usage, lockable);
        // A level whose allocation fails is still added, so Destroy covers every level; the
        // creator sees the failure through Valid().
        if (!AllocateStorage(surface->Storage(), format, w, h)) m_valid = false;
        m_levels.Add(std::move(surface));
    }
}

HRESULT WINAPI TextureImpl::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DTexture9::GetLevelDesc");
    call.Int(Level).Ptr(pDesc);
    return m_levels.Describe(call, Level, pDesc);
}

HRESULT WINAPI TextureImpl::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    CallScope call(&m_core, "IDirect3DTexture9::GetSurfaceLevel");
    call.Int(Level).Ptr(ppSurfaceLevel);
    return m_levels.HandOut(call, Level, *this, ppSurfaceLevel);
}

HRESULT WINAPI TextureImpl::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DTexture9::LockRect");
    call.Int(Level).Ptr(pLockedRect).Rect(pRect).Int(Flags);
    return m_levels.Lock(call, Level, pLockedRect, pRect, Flags);
}

HRESULT WINAPI TextureImpl::UnlockRect(UINT Level)
{
    CallScope call(&m_core, "IDirect3DTexture9::UnlockRect");
    call.Int(Level);
    return m_levels.Unlock(call, Level);
}

}  // namespace d3d9standin
