#include "surface.h"

#include "call_log.h"
#include "device.h"
#include "format_sizes.h"
#include "lock_rules.h"

#include <limits>

namespace d3d9standin {

bool AllocateStorage(SurfaceStorage& storage, D3DFORMAT format, UINT width, UINT height)
{
    const FormatSize size = GetFormatSize(format);
    if (size.layout == FormatLayout::Unknown || width == 0 || height == 0) return false;
    if (width > 65536 || height > 65536) return false;
    const uint32_t pitch = SurfacePitch(format, width);
    const uint32_t rows = SurfaceRows(format, height);
    const uint64_t total = static_cast<uint64_t>(pitch) * rows;
    if (total > (uint64_t{1} << 31)) return false;
    storage.format = format;
    storage.width = width;
    storage.height = height;
    storage.pitch = pitch;
    storage.rows = rows;
    storage.words.assign(static_cast<size_t>((total + 3) / 4), 0);
    return true;
}

bool ValidSubRect(const SurfaceStorage& storage, const RECT& rect)
{
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom) return false;
    if (static_cast<UINT>(rect.right) > storage.width || static_cast<UINT>(rect.bottom) > storage.height) return false;
    return AlignedRegion(storage.format, static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                         static_cast<uint32_t>(rect.right), static_cast<uint32_t>(rect.bottom), storage.width,
                         storage.height);
}

SurfaceImpl::SurfaceImpl(DeviceImpl* device, SurfaceRole role, RefHolder* owner, IDirect3DTexture9* container,
                         D3DFORMAT format, UINT width, UINT height, D3DPOOL pool, DWORD usage, bool lockable)
    : m_core(owner ? ObjectKind::Part : ObjectKind::Surface, "IDirect3DSurface9"), m_device(device), m_role(role),
      m_owner(owner), m_container(container), m_pool(pool), m_usage(usage), m_lockable(lockable)
{
    m_storage.format = format;
    m_storage.width = width;
    m_storage.height = height;
    // A stand-alone surface holds its device, as every resource does.
    if (!m_owner) m_device->AddRefInternal();
}

ULONG SurfaceImpl::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    if (m_owner) return m_owner->AddRefInternal();
    return m_core.Increment();
}

ULONG SurfaceImpl::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    if (m_owner) return m_owner->ReleaseInternal();
    const ULONG count = m_core.Decrement();
    if (count == 0) {
        DeviceImpl* device = m_device;
        Kill();
        device->ReleaseInternal();
    }
    return count;
}

void SurfaceImpl::Kill()
{
    if (!m_core.Alive()) return;
    m_storage.words.clear();
    m_storage.words.shrink_to_fit();
    m_locked = false;
    m_core.Kill(this, m_owner ? nullptr : &DeleteShell<SurfaceImpl>);
}

HRESULT WINAPI SurfaceImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DSurface9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DSurface9) {
        AddRefInternal();
        *ppvObj = static_cast<IDirect3DSurface9*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

ULONG WINAPI SurfaceImpl::AddRef()
{
    CallScope call(&m_core, "IDirect3DSurface9::AddRef");
    return call.FinishCount(AddRefInternal());
}

ULONG WINAPI SurfaceImpl::Release()
{
    CallScope call(&m_core, "IDirect3DSurface9::Release");
    if (m_owner) return call.FinishCount(m_owner->ReleaseInternal());
    const ULONG count = m_core.Decrement();
    call.FinishCount(count);
    if (count == 0) {
        DeviceImpl* device = m_device;
        Kill();
        device->ReleaseInternal();
    }
    return count;
}

HRESULT WINAPI SurfaceImpl::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, "IDirect3DSurface9::GetDevice");
    call.Ptr(ppDevice);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    return HandOutDevice(call, m_device, ppDevice);
}

D3DRESOURCETYPE WINAPI SurfaceImpl::GetType()
{
    CallScope call(&m_core, "IDirect3DSurface9::GetType");
    return static_cast<D3DRESOURCETYPE>(call.Finish(D3DRTYPE_SURFACE));
}

HRESULT WINAPI SurfaceImpl::GetContainer(REFIID riid, void** ppContainer)
{
    CallScope call(&m_core, "IDirect3DSurface9::GetContainer");
    call.Guid(riid).Ptr(ppContainer);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppContainer) *ppContainer = nullptr;
        return call.Finish(fault);
    }
    if (!ppContainer) return call.Finish(D3DERR_INVALIDCALL);
    *ppContainer = nullptr;
    if (m_role == SurfaceRole::TextureLevel) {
        if (IsTextureContainerIid(riid, IID_IDirect3DTexture9)) {
            m_owner->AddRefInternal();
            *ppContainer = m_container;
            return call.Finish(D3D_OK);
        }
        return call.Finish(E_NOINTERFACE);
    }
    if (riid == IID_IDirect3DDevice9 || riid == IID_IUnknown) {
        m_device->AddRefInternal();
        *ppContainer = static_cast<IDirect3DDevice9*>(m_device);
        return call.Finish(D3D_OK);
    }
    return call.Finish(E_NOINTERFACE);
}

D3DSURFACE_DESC SurfaceImpl::Desc() const
{
    D3DSURFACE_DESC desc{};
    desc.Format = m_storage.format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.MultiSampleQuality = 0;
    desc.Width = m_storage.width;
    desc.Height = m_storage.height;
    return desc;
}

HRESULT WINAPI SurfaceImpl::GetDesc(D3DSURFACE_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DSurface9::GetDesc");
    call.Ptr(pDesc);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!pDesc) return call.Finish(D3DERR_INVALIDCALL);
    *pDesc = Desc();
    return call.Finish(D3D_OK);
}

HRESULT SurfaceImpl::DoLock(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (!lockedRect) return D3DERR_INVALIDCALL;
    const HRESULT allowed = CheckLevelLock(m_lockable, m_locked, m_usage, flags);
    if (allowed != D3D_OK) return allowed;
    size_t offset = 0;
    if (rect) {
        if (!ValidSubRect(m_storage, *rect)) return D3DERR_INVALIDCALL;
        offset = SurfaceOffset(m_storage.format, m_storage.pitch, static_cast<uint32_t>(rect->left),
                               static_cast<uint32_t>(rect->top));
    }
    m_locked = true;
    lockedRect->Pitch = static_cast<INT>(m_storage.pitch);
    lockedRect->pBits = m_storage.Bytes() + offset;
    return D3D_OK;
}

HRESULT SurfaceImpl::DoUnlock()
{
    return EndLevelLock(m_locked);
}

HRESULT WINAPI SurfaceImpl::LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DSurface9::LockRect");
    call.Ptr(pLockedRect).Rect(pRect).Int(Flags);
    return call.FinishUnlessFaulted([&] { return DoLock(pLockedRect, pRect, Flags); });
}

HRESULT WINAPI SurfaceImpl::UnlockRect()
{
    CallScope call(&m_core, "IDirect3DSurface9::UnlockRect");
    return call.FinishUnlessFaulted([&] { return DoUnlock(); });
}

}  // namespace d3d9standin
