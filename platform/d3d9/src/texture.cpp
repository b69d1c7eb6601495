#include "texture.h"

#include "call_log.h"
#include "device.h"

namespace d3d9standin {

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

TextureImpl::TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : m_core(ObjectKind::Texture, "IDirect3DTexture9"), m_device(device), m_usage(usage), m_format(format), m_pool(pool)
{
    m_device->AddRefInternal();
    // A default-pool texture can be locked only when it is dynamic.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
    for (UINT level = 0; level < levels; ++level) {
        const UINT w = width >> level ? width >> level : 1;
        const UINT h = height >> level ? height >> level : 1;
        auto surface = std::make_unique<SurfaceImpl>(device, SurfaceRole::TextureLevel, this, this, format, w, h,
                                                     pool, usage, lockable);
        if (!AllocateStorage(surface->Storage(), format, w, h)) m_valid = false;
        m_levels.push_back(std::move(surface));
    }
}

void TextureImpl::Destroy()
{
    if (!m_core.Alive()) return;
    for (auto& level : m_levels) level->Kill();
    DeviceImpl* device = m_device;
    m_core.Kill(this, &DeleteShell<TextureImpl>);
    device->ReleaseInternal();
}

ULONG TextureImpl::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    return m_core.Increment();
}

ULONG TextureImpl::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    const ULONG count = m_core.Decrement();
    if (count == 0) Destroy();
    return count;
}

HRESULT WINAPI TextureImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DTexture9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == IID_IDirect3DTexture9) {
        AddRefInternal();
        *ppvObj = static_cast<IDirect3DTexture9*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

ULONG WINAPI TextureImpl::AddRef()
{
    CallScope call(&m_core, "IDirect3DTexture9::AddRef");
    return call.FinishCount(m_core.Increment());
}

ULONG WINAPI TextureImpl::Release()
{
    CallScope call(&m_core, "IDirect3DTexture9::Release");
    const ULONG count = m_core.Decrement();
    call.FinishCount(count);
    if (count == 0) Destroy();
    return count;
}

HRESULT WINAPI TextureImpl::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, "IDirect3DTexture9::GetDevice");
    call.Ptr(ppDevice);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    m_device->AddRefInternal();
    *ppDevice = m_device;
    return call.Finish(D3D_OK);
}

D3DRESOURCETYPE WINAPI TextureImpl::GetType()
{
    CallScope call(&m_core, "IDirect3DTexture9::GetType");
    return static_cast<D3DRESOURCETYPE>(call.Finish(D3DRTYPE_TEXTURE));
}

DWORD WINAPI TextureImpl::GetLevelCount()
{
    CallScope call(&m_core, "IDirect3DTexture9::GetLevelCount");
    return static_cast<DWORD>(call.Finish(static_cast<HRESULT>(m_levels.size())));
}

HRESULT WINAPI TextureImpl::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DTexture9::GetLevelDesc");
    call.Int(Level).Ptr(pDesc);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!pDesc || Level >= m_levels.size()) return call.Finish(D3DERR_INVALIDCALL);
    *pDesc = m_levels[Level]->Desc();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI TextureImpl::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    CallScope call(&m_core, "IDirect3DTexture9::GetSurfaceLevel");
    call.Int(Level).Ptr(ppSurfaceLevel);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppSurfaceLevel) *ppSurfaceLevel = nullptr;
        return call.Finish(fault);
    }
    if (!ppSurfaceLevel) return call.Finish(D3DERR_INVALIDCALL);
    if (Level >= m_levels.size()) {
        *ppSurfaceLevel = nullptr;
        return call.Finish(D3DERR_INVALIDCALL);
    }
    m_core.Increment();
    *ppSurfaceLevel = m_levels[Level].get();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI TextureImpl::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DTexture9::LockRect");
    call.Int(Level).Ptr(pLockedRect).Rect(pRect).Int(Flags);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (Level >= m_levels.size()) return call.Finish(D3DERR_INVALIDCALL);
    return call.Finish(m_levels[Level]->DoLock(pLockedRect, pRect, Flags));
}

HRESULT WINAPI TextureImpl::UnlockRect(UINT Level)
{
    CallScope call(&m_core, "IDirect3DTexture9::UnlockRect");
    call.Int(Level);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (Level >= m_levels.size()) return call.Finish(D3DERR_INVALIDCALL);
    return call.Finish(m_levels[Level]->DoUnlock());
}

}  // namespace d3d9standin
