// IDirect3DSurface9 of the software device: texture levels, render targets,
// the back buffer and the depth buffer, with the locking rules of Direct3D 9.
#pragma once

#include "level_lock.h"
#include "object_registry.h"

#include <d3d9.h>

#include <cstdint>

namespace d3d9standin {

class DeviceImpl;

enum class SurfaceRole : uint8_t {
    TextureLevel = 0,  // counted through its texture
    RenderTarget = 1,  // stand-alone
    BackBuffer = 2,    // counted through its device
    DepthBuffer = 3,   // counted through its device
};

class SurfaceImpl final : public IDirect3DSurface9, public RefHolder {
public:
    // `owner` counts the references of a texture level, back or depth buffer;
    // null for a stand-alone render target (which then holds its device).
    SurfaceImpl(DeviceImpl* device, SurfaceRole role, RefHolder* owner, IDirect3DTexture9* container, D3DFORMAT format,
                UINT width, UINT height, D3DPOOL pool, DWORD usage, bool lockable);

    // IUnknown
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    // IDirect3DResource9
    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    // IDirect3DSurface9
    HRESULT WINAPI GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT WINAPI GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT WINAPI LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT WINAPI UnlockRect() override;

    // RefHolder
    ULONG AddRefInternal() override;
    ULONG ReleaseInternal() override;

    // Lock and unlock without a call record (texture LockRect goes through here).
    HRESULT DoLock(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags);
    HRESULT DoUnlock();
    // Frees the bytes and marks the surface released (owner's end or own count 0).
    void Kill();

    const ObjectCore& Core() const { return m_core; }
    LevelStorage& Storage() { return m_lock.Storage(); }
    const LevelStorage& Storage() const { return m_lock.Storage(); }
    DeviceImpl* Device() const { return m_device; }
    SurfaceRole Role() const { return m_role; }
    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return Storage().format; }
    UINT Width() const { return Storage().width; }
    UINT Height() const { return Storage().height; }
    bool Locked() const { return m_lock.Locked(); }
    D3DSURFACE_DESC Desc() const;

private:
    ObjectCore m_core;
    DeviceImpl* m_device;
    SurfaceRole m_role;
    RefHolder* m_owner;
    IDirect3DTexture9* m_container;  // texture levels only
    D3DPOOL m_pool;
    DWORD m_usage;
    LevelLock m_lock;
};

}  // namespace d3d9standin
