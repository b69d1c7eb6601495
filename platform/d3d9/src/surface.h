// IDirect3DSurface9 of the software device: texture levels, render targets,
// the back buffer and the depth buffer, with the locking rules of Direct3D 9.
#pragma once

#include "object_registry.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9standin {

class DeviceImpl;

enum class SurfaceRole : uint8_t {
    TextureLevel = 0,  // counted through its texture
    RenderTarget = 1,  // stand-alone
    BackBuffer = 2,    // counted through its device
    DepthBuffer = 3,   // counted through its device
};

// The bytes of one surface.
struct SurfaceStorage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT pitch = 0;  // bytes per row (DXT: per row of blocks)
    UINT rows = 0;   // rows of the pitch
    // Held as 32-bit words so that the 32-bit back and depth buffers can be
    // handed to the pipeline as words; everything else reads it as bytes.
    std::vector<uint32_t> words;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words.data()); }
    size_t ByteSize() const { return static_cast<size_t>(pitch) * rows; }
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
    SurfaceStorage& Storage() { return m_storage; }
    const SurfaceStorage& Storage() const { return m_storage; }
    DeviceImpl* Device() const { return m_device; }
    SurfaceRole Role() const { return m_role; }
    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_storage.format; }
    UINT Width() const { return m_storage.width; }
    UINT Height() const { return m_storage.height; }
    bool Locked() const { return m_locked; }
    D3DSURFACE_DESC Desc() const;

private:
    ObjectCore m_core;
    DeviceImpl* m_device;
    SurfaceRole m_role;
    RefHolder* m_owner;
    IDirect3DTexture9* m_container;  // texture levels only
    D3DPOOL m_pool;
    DWORD m_usage;
    bool m_lockable;
    bool m_locked = false;
    SurfaceStorage m_storage;
};

// Allocates zeroed storage of the format; false when the format has no layout
// or the size does not fit in memory arithmetic.
bool AllocateStorage(SurfaceStorage& storage, D3DFORMAT format, UINT width, UINT height);
// Checks a rectangle against a surface: inside it, not empty, and for DXT
// 4-aligned unless it reaches the edge, for packed 4:2:2 on even columns.
bool ValidSubRect(const SurfaceStorage& storage, const RECT& rect);

}  // namespace d3d9standin
