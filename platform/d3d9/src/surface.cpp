/*
 * Implements the Direct3D 9 surface over a LevelLock that holds its pixels and its lock state.
 * Reference counting depends on the owner: a surface with an owner forwards AddRef and Release to
 * it, while one without keeps its own count in its ObjectCore, holds a device reference from
 * construction, and on its last release frees its storage and then drops that device reference.
 * Each public COM method opens a CallScope that records the call, then goes to the shared helpers
 * HandOutDevice, DescribeLevel, LockLevel and UnlockLevel. DoLock and DoUnlock do the same locking
 * without a record.
 */
#include "surface.h"

#include "call_log.h"
#include "device.h"
#include "level_chain.h"

namespace d3d9standin {

// An owned surface is registered as a Part, so the live surface count only includes stand-alone
// surfaces. Only format and size are stored here; the bytes are allocated by the creator (a
// texture calls AllocateStorage on Storage()).
SurfaceImpl::SurfaceImpl(DeviceImpl* device, SurfaceRole role, RefHolder* owner, IDirect3DTexture9* container,
                         D3DFORMAT format, UINT width, UINT height, D3DPOOL pool, DWORD usage, bool lockable)
    : m_core(owner ? ObjectKind::Part : ObjectKind::Surface, "IDirect3DSurface9"), m_device(device), m_role(role),
      m_owner(owner), m_container(container), m_pool(pool), m_usage(usage), m_lock(lockable, usage)
{
    Storage().format = format;
    Storage().width = width;
    Storage().height = height;
    // A stand-alone surface holds its device, as every resource does.
    if (!m_owner) m_device->AddRefInternal();
}

ULONG SurfaceImpl::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    // An owned surface has no count of its own and returns the owner's count, so AddRef on a
    // texture level raises the texture's count.
    if (m_owner) return m_owner->AddRefInternal();
    return m_core.Increment();
}

ULONG SurfaceImpl::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    if (m_owner) return m_owner->ReleaseInternal();
    const ULONG count = m_core.Decrement();
    if (count == 0) {
        // The device pointer is copied before Kill, because Kill hands a stand-alone surface to
        // DeleteShell and no member is read after that. The device reference taken in the
        // constructor is dropped last.
        DeviceImpl* device = m_device;
        Kill();
        device->ReleaseInternal();
    }
    return count;
}

void SurfaceImpl::Kill()
{
    // This guard makes Kill run only once, whether it is reached through the surface's own last
    // release or through the owner killing its levels.
    if (!m_core.Alive()) return;
    m_lock.Free();
    // Only a stand-alone surface passes a deleter; an owned surface's memory stays with its owner.
    m_core.Kill(this, m_owner ? nullptr : &DeleteShell<SurfaceImpl>);
}

HRESULT WINAPI SurfaceImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DSurface9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    // All three IIDs return the same IDirect3DSurface9 pointer, and each successful query adds one
    // reference, to the owner when there is one.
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
    // The count is written to the call record before Kill, so the log entry is finished while the
    // object is still alive.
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
    // When the call record carries an injected result, FinishIfFaulted yields it and that HRESULT
    // is returned without touching ppDevice.
    if (const auto fault = call.FinishIfFaulted()) return *fault;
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
    if (const auto fault = call.FinishIfFaulted(ppContainer)) return *fault;
    if (!ppContainer) return call.Finish(D3DERR_INVALIDCALL);
    *ppContainer = nullptr;
    // A texture level answers only the IIDs that IsTextureContainerIid accepts and adds the
    // reference to its owner. Every other role reports the device as its container.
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
    desc.Format = Storage().format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.MultiSampleQuality = 0;
    desc.Width = Storage().width;
    desc.Height = Storage().height;
    return desc;
}

HRESULT WINAPI SurfaceImpl::GetDesc(D3DSURFACE_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DSurface9::GetDesc");
    call.Ptr(pDesc);
    return DescribeLevel(call, this, pDesc);
}

HRESULT SurfaceImpl::DoLock(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags)
{
    if (!lockedRect) return D3DERR_INVALIDCALL;
    LevelBox box{};
    if (rect) {
        // A negative or empty rectangle never fits; checked before the sides become unsigned.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Right and bottom are exclusive, and a surface is a single slice, so front is 0 and back
        // is 1.
        box = LevelBox{static_cast<UINT>(rect->left),
                       static_cast<UINT>(rect->top),
                       static_cast<UINT>(rect->right),
                       static_cast<UINT>(rect->bottom),
                       0,
                       1};
    }
    LevelLockResult locked;
    // A null rect locks the whole level.
    const HRESULT result = m_lock.Lock(rect ? &box : nullptr, flags, &locked);
    if (result != D3D_OK) return result;
    // The pitch comes from the lock, in bytes per row.
    lockedRect->Pitch = static_cast<INT>(locked.pitch);
    lockedRect->pBits = locked.bits;
    return D3D_OK;
}

HRESULT SurfaceImpl::DoUnlock()
{
    return m_lock.Unlock();
}

HRESULT WINAPI SurfaceImpl::LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DSurface9::LockRect");
    call.Ptr(pLockedRect).Rect(pRect).Int(Flags);
    return LockLevel(call, this, pLockedRect, pRect, Flags);
}

HRESULT WINAPI SurfaceImpl::UnlockRect()
{
    CallScope call(&m_core, "IDirect3DSurface9::UnlockRect");
    return UnlockLevel(call, this);
}

}  // namespace d3d9standin
