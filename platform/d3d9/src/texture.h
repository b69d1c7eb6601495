// IDirect3DTexture9 of the software device: a chain of level surfaces.
#pragma once

#include "object_registry.h"
#include "surface.h"

#include <d3d9.h>

#include <memory>
#include <vector>

namespace d3d9standin {

class DeviceImpl;

// Number of levels of a full chain down to 1 x 1.
UINT FullChainLength(UINT width, UINT height);

class TextureImpl final : public IDirect3DTexture9, public RefHolder {
public:
    // Arguments already validated by the device; `levels` is the final count.
    // Check Valid() afterwards: false when the memory could not be had.
    TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                D3DPOOL pool);
    bool Valid() const { return m_valid; }

    // IUnknown
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    // IDirect3DResource9
    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    // IDirect3DBaseTexture9
    DWORD WINAPI GetLevelCount() override;
    // IDirect3DTexture9
    HRESULT WINAPI GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT WINAPI GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT WINAPI LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT WINAPI UnlockRect(UINT Level) override;

    // RefHolder
    ULONG AddRefInternal() override;
    ULONG ReleaseInternal() override;

    const ObjectCore& Core() const { return m_core; }
    DeviceImpl* Device() const { return m_device; }
    D3DFORMAT Format() const { return m_format; }
    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    UINT LevelCount() const { return static_cast<UINT>(m_levels.size()); }
    SurfaceImpl* Level(UINT level) const { return m_levels[level].get(); }

    // Frees the levels before the last release (used when creation fails).
    void Destroy();

private:
    ObjectCore m_core;
    DeviceImpl* m_device;
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
    bool m_valid = true;
    std::vector<std::unique_ptr<SurfaceImpl>> m_levels;
};

}  // namespace d3d9standin
