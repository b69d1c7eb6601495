/*
 * Implements volume textures and their levels. A VolumeImpl is owned by its VolumeTextureImpl and
 * has no count of its own: AddRef, Release, QueryInterface and GetContainer all change the
 * texture's count, so a volume that has been handed out keeps the whole texture alive. Each level
 * keeps its voxels in a LevelLock whose storage has a depth; the constructor only describes it and
 * Allocate sizes it later. The texture's constructor builds one volume per level, halving each
 * side. Public methods record a call, then go through the shared LockLevel, UnlockLevel,
 * DescribeLevel and LevelChain helpers.
 */
#include "volume_texture.h"

#include "call_log.h"
#include "device.h"
#include "level_chain.h"

namespace d3d9standin {

// --- Volume (one level) -------------------------------------------------------------------

VolumeImpl::VolumeImpl(VolumeTextureImpl* owner, DeviceImpl* device, UINT width, UINT height, UINT depth,
                       D3DFORMAT format, D3DPOOL pool, DWORD usage, bool lockable)
    : m_core(ObjectKind::Part, "IDirect3DVolume9"), m_owner(owner), m_device(device), m_pool(pool), m_usage(usage),
      m_lock(lockable, usage)
{
    // Only the description is stored here; no bytes exist until Allocate.
    LevelStorage& storage = m_lock.Storage();
    storage.format = format;
    storage.width = width;
    storage.height = height;
    storage.depth = depth;
}

bool VolumeImpl::Allocate()
{
    const LevelStorage& storage = m_lock.Storage();
    // Sizes the storage from the format and dimensions set in the constructor; returns false when
    // the memory cannot be had.
    return AllocateStorage(m_lock.Storage(), storage.format, storage.width, storage.height, storage.depth);
}

void VolumeImpl::Kill()
{
    // The deleter is null because the volume's memory belongs to the texture's level chain.
    m_lock.Free();
    m_core.Kill(this, nullptr);
}

HRESULT WINAPI VolumeImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DVolume9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    // IDirect3DVolume9 derives from IUnknown only, not from IDirect3DResource9, so only these two
    // IIDs are answered.
    if (riid == IID_IUnknown || riid == IID_IDirect3DVolume9) {
        // The reference is added to the owning texture, not to the volume.
        m_owner->AddRefInternal();
        *ppvObj = static_cast<IDirect3DVolume9*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

ULONG WINAPI VolumeImpl::AddRef()
{
    CallScope call(&m_core, "IDirect3DVolume9::AddRef");
    return call.FinishCount(m_owner->AddRefInternal());
}

ULONG WINAPI VolumeImpl::Release()
{
    CallScope call(&m_core, "IDirect3DVolume9::Release");
    return call.FinishCount(m_owner->ReleaseInternal());
}

HRESULT WINAPI VolumeImpl::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, "IDirect3DVolume9::GetDevice");
    call.Ptr(ppDevice);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    return HandOutDevice(call, m_device, ppDevice);
}

HRESULT WINAPI VolumeImpl::GetContainer(REFIID riid, void** ppContainer)
{
    CallScope call(&m_core, "IDirect3DVolume9::GetContainer");
    call.Guid(riid).Ptr(ppContainer);
    if (const auto fault = call.FinishIfFaulted(ppContainer)) return *fault;
    if (!ppContainer) return call.Finish(D3DERR_INVALIDCALL);
    // A volume has no device fallback: any IID the texture check rejects gives E_NOINTERFACE.
    if (IsTextureContainerIid(riid, IID_IDirect3DVolumeTexture9)) {
        m_owner->AddRefInternal();
        *ppContainer = static_cast<IDirect3DVolumeTexture9*>(m_owner);
        return call.Finish(D3D_OK);
    }
    *ppContainer = nullptr;
    return call.Finish(E_NOINTERFACE);
}

D3DVOLUME_DESC VolumeImpl::Desc() const
{
    const LevelStorage& storage = m_lock.Storage();
    D3DVOLUME_DESC desc{};
    desc.Format = storage.format;
    desc.Type = D3DRTYPE_VOLUME;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.Width = storage.width;
    desc.Height = storage.height;
    desc.Depth = storage.depth;
    return desc;
}

HRESULT WINAPI VolumeImpl::GetDesc(D3DVOLUME_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVolume9::GetDesc");
    call.Ptr(pDesc);
    return DescribeLevel(call, this, pDesc);
}

HRESULT VolumeImpl::DoLock(D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags)
{
    if (!lockedBox) return D3DERR_INVALIDCALL;
    LevelBox region{};
    // D3DBOX sides are already unsigned and are copied as given; a null box locks the whole level.
    if (box) region = LevelBox{box->Left, box->Top, box->Right, box->Bottom, box->Front, box->Back};
    LevelLockResult locked;
    const HRESULT result = m_lock.Lock(box ? &region : nullptr, flags, &locked);
    if (result != D3D_OK) return result;
    // Both pitches are in bytes, per row and per depth slice.
    lockedBox->RowPitch = static_cast<INT>(locked.pitch);
    lockedBox->SlicePitch = static_cast<INT>(locked.slicePitch);
    lockedBox->pBits = locked.bits;
    return D3D_OK;
}

HRESULT VolumeImpl::DoUnlock()
{
    return m_lock.Unlock();
}

HRESULT WINAPI VolumeImpl::LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DVolume9::LockBox");
    call.Ptr(pLockedVolume).Ptr(pBox).Int(Flags);
    return LockLevel(call, this, pLockedVolume, pBox, Flags);
}

HRESULT WINAPI VolumeImpl::UnlockBox()
{
    CallScope call(&m_core, "IDirect3DVolume9::UnlockBox");
    return UnlockLevel(call, this);
}

// --- Volume texture --------------------------------------------------------------------------

const TextureKind VolumeTextureImpl::kKind = {
    "IDirect3DVolumeTexture9",
    &IID_IDirect3DVolumeTexture9,
    D3DRTYPE_VOLUMETEXTURE,
    "IDirect3DVolumeTexture9::QueryInterface",
    "IDirect3DVolumeTexture9::AddRef",
    "IDirect3DVolumeTexture9::Release",
    "IDirect3DVolumeTexture9::GetDevice",
    "IDirect3DVolumeTexture9::GetType",
    "IDirect3DVolumeTexture9::GetLevelCount",
};

// Format, usage and pool are not kept on the texture; each level carries its own in its
// description.
VolumeTextureImpl::VolumeTextureImpl(DeviceImpl* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : TextureChain(device)
{
    const bool lockable = LevelsLockable(pool, usage);
    for (UINT level = 0; level < levels; ++level) {
        // Each side is halved separately with a minimum of 1. For 64 x 32 x 8, level 4 is 4 x 2 x
        // 1, because 8 >> 4 is 0.
        auto volume = std::make_unique<VolumeImpl>(this, device, LevelSize(width, level), LevelSize(height, level),
                                                   LevelSize(depth, level), format, pool, usage, lockable);
        // A level that fails to allocate is still added, so Destroy covers every level; the
        // creator checks Valid().
        if (!volume->Allocate()) m_valid = false;
        m_levels.Add(std::move(volume));
    }
}

HRESULT WINAPI VolumeTextureImpl::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::GetLevelDesc");
    call.Int(Level).Ptr(pDesc);
    return m_levels.Describe(call, Level, pDesc);
}

HRESULT WINAPI VolumeTextureImpl::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::GetVolumeLevel");
    call.Int(Level).Ptr(ppVolumeLevel);
    return m_levels.HandOut(call, Level, *this, ppVolumeLevel);
}

HRESULT WINAPI VolumeTextureImpl::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::LockBox");
    call.Int(Level).Ptr(pLockedVolume).Ptr(pBox).Int(Flags);
    return m_levels.Lock(call, Level, pLockedVolume, pBox, Flags);
}

HRESULT WINAPI VolumeTextureImpl::UnlockBox(UINT Level)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::UnlockBox");
    call.Int(Level);
    return m_levels.Unlock(call, Level);
}

}  // namespace d3d9standin
