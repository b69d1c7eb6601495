// IDirect3DVolumeTexture9 and IDirect3DVolume9 of the software device: a chain
// of volume levels with the same pool and lock rules as 2D textures. The
// pipeline does not sample them; they exist for the library's volume paths.
#pragma once

#include "level_lock.h"
#include "object_registry.h"
#include "texture_chain.h"

#include <d3d9.h>

namespace d3d9standin {

// Forward declarations are enough here because VolumeImpl keeps only raw pointers to its device
// and its containing texture.
class DeviceImpl;
class VolumeTextureImpl;

class VolumeImpl final : public IDirect3DVolume9 {
public:
    VolumeImpl(VolumeTextureImpl* owner, DeviceImpl* device, UINT width, UINT height, UINT depth, D3DFORMAT format,
               D3DPOOL pool, DWORD usage, bool lockable);
    // Construction and allocation are separate steps. Allocate reports through a bool, unlike the
    // HRESULTs of the COM methods.
    bool Allocate();

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT WINAPI GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT WINAPI GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT WINAPI LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) override;
    HRESULT WINAPI UnlockBox() override;

    // DoLock and DoUnlock are public, non-virtual methods with the same parameters and HRESULT
    // results as LockBox and UnlockBox.
    HRESULT DoLock(D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags);
    HRESULT DoUnlock();
    void Kill();
    D3DVOLUME_DESC Desc() const;

private:
    ObjectCore m_core;
    // A non-owning pointer to the containing texture, set at construction. The two classes refer
    // to each other, hence the forward declaration above.
    VolumeTextureImpl* m_owner;
    DeviceImpl* m_device;
    D3DPOOL m_pool;
    DWORD m_usage;
    LevelLock m_lock;
};

// TextureChain is parameterized on this class itself, on the COM interface it implements and on
// VolumeImpl as the level type. The level-independent parts of the interface therefore come from
// the base.
class VolumeTextureImpl final : public TextureChain<VolumeTextureImpl, IDirect3DVolumeTexture9, VolumeImpl> {
public:
    static const TextureKind kKind;

    VolumeTextureImpl(DeviceImpl* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                      D3DFORMAT format, D3DPOOL pool);

    // These overrides take a Level index into the chain and answer for that one VolumeImpl.
    HRESULT WINAPI GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT WINAPI GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT WINAPI LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) override;
    HRESULT WINAPI UnlockBox(UINT Level) override;
};

}  // namespace d3d9standin
