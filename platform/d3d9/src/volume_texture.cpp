#include "volume_texture.h"

#include "call_log.h"
#include "device.h"
#include "format_sizes.h"
#include "lock_rules.h"

namespace d3d9standin {

namespace {

// A box inside the volume, not empty, DXT columns and rows on block edges
// (or the volume's edge), packed 4:2:2 columns on pairs.
bool ValidBox(const VolumeStorage& volume, const D3DBOX& box)
{
    if (box.Left >= box.Right || box.Top >= box.Bottom || box.Front >= box.Back) return false;
    if (box.Right > volume.width || box.Bottom > volume.height || box.Back > volume.depth) return false;
    return AlignedRegion(volume.format, box.Left, box.Top, box.Right, box.Bottom, volume.width, volume.height);
}

}  // namespace

// --- Volume (one level) -------------------------------------------------------------------

VolumeImpl::VolumeImpl(VolumeTextureImpl* owner, DeviceImpl* device, UINT width, UINT height, UINT depth,
                       D3DFORMAT format, D3DPOOL pool, DWORD usage, bool lockable)
    : m_core(ObjectKind::Part, "IDirect3DVolume9"), m_owner(owner), m_device(device), m_pool(pool), m_usage(usage),
      m_lockable(lockable)
{
    m_storage.format = format;
    m_storage.width = width;
    m_storage.height = height;
    m_storage.depth = depth;
}

bool VolumeImpl::Allocate()
{
    m_storage.rowPitch = SurfacePitch(m_storage.format, m_storage.width);
    const uint64_t slice = static_cast<uint64_t>(m_storage.rowPitch) * SurfaceRows(m_storage.format, m_storage.height);
    const uint64_t total = slice * m_storage.depth;
    if (m_storage.rowPitch == 0 || total == 0 || total > (uint64_t{1} << 31)) return false;
    m_storage.slicePitch = static_cast<UINT>(slice);
    m_storage.words.assign(static_cast<size_t>((total + 3) / 4), 0);
    return true;
}

void VolumeImpl::Kill()
{
    m_storage.words.clear();
    m_storage.words.shrink_to_fit();
    m_locked = false;
    m_core.Kill(this, nullptr);
}

HRESULT WINAPI VolumeImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DVolume9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DVolume9) {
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
    return HandOutDevice(call, m_device, ppDevice);
}

HRESULT WINAPI VolumeImpl::GetContainer(REFIID riid, void** ppContainer)
{
    CallScope call(&m_core, "IDirect3DVolume9::GetContainer");
    call.Guid(riid).Ptr(ppContainer);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppContainer) *ppContainer = nullptr;
        return call.Finish(fault);
    }
    if (!ppContainer) return call.Finish(D3DERR_INVALIDCALL);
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
    D3DVOLUME_DESC desc{};
    desc.Format = m_storage.format;
    desc.Type = D3DRTYPE_VOLUME;
    desc.Usage = m_usage;
    desc.Pool = m_pool;
    desc.Width = m_storage.width;
    desc.Height = m_storage.height;
    desc.Depth = m_storage.depth;
    return desc;
}

HRESULT WINAPI VolumeImpl::GetDesc(D3DVOLUME_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVolume9::GetDesc");
    call.Ptr(pDesc);
    if (!pDesc) return call.Finish(D3DERR_INVALIDCALL);
    *pDesc = Desc();
    return call.Finish(D3D_OK);
}

HRESULT VolumeImpl::DoLock(D3DLOCKED_BOX* lockedBox, const D3DBOX* box, DWORD flags)
{
    if (!lockedBox) return D3DERR_INVALIDCALL;
    const HRESULT allowed = CheckLevelLock(m_lockable, m_locked, m_usage, flags);
    if (allowed != D3D_OK) return allowed;
    size_t offset = 0;
    if (box) {
        if (!ValidBox(m_storage, *box)) return D3DERR_INVALIDCALL;
        offset = static_cast<size_t>(box->Front) * m_storage.slicePitch +
                 SurfaceOffset(m_storage.format, m_storage.rowPitch, box->Left, box->Top);
    }
    m_locked = true;
    lockedBox->RowPitch = static_cast<INT>(m_storage.rowPitch);
    lockedBox->SlicePitch = static_cast<INT>(m_storage.slicePitch);
    lockedBox->pBits = m_storage.Bytes() + offset;
    return D3D_OK;
}

HRESULT VolumeImpl::DoUnlock()
{
    return EndLevelLock(m_locked);
}

HRESULT WINAPI VolumeImpl::LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DVolume9::LockBox");
    call.Ptr(pLockedVolume).Ptr(pBox).Int(Flags);
    return call.FinishUnlessFaulted([&] { return DoLock(pLockedVolume, pBox, Flags); });
}

HRESULT WINAPI VolumeImpl::UnlockBox()
{
    CallScope call(&m_core, "IDirect3DVolume9::UnlockBox");
    return call.FinishUnlessFaulted([&] { return DoUnlock(); });
}

// --- Volume texture --------------------------------------------------------------------------

const TextureKind VolumeTextureImpl::kKind = {
    "IDirect3DVolumeTexture9",
    &IID_IDirect3DVolumeTexture9,
    D3DRTYPE_VOLUMETEXTURE,
    false,
    "IDirect3DVolumeTexture9::QueryInterface",
    "IDirect3DVolumeTexture9::AddRef",
    "IDirect3DVolumeTexture9::Release",
    "IDirect3DVolumeTexture9::GetDevice",
    "IDirect3DVolumeTexture9::GetType",
    "IDirect3DVolumeTexture9::GetLevelCount",
};

VolumeTextureImpl::VolumeTextureImpl(DeviceImpl* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : TextureChain(device)
{
    const bool lockable = LevelsLockable(pool, usage);
    for (UINT level = 0; level < levels; ++level) {
        auto volume = std::make_unique<VolumeImpl>(this, device, LevelSize(width, level), LevelSize(height, level),
                                                   LevelSize(depth, level), format, pool, usage, lockable);
        if (!volume->Allocate()) m_valid = false;
        m_levels.push_back(std::move(volume));
    }
}

HRESULT WINAPI VolumeTextureImpl::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::GetLevelDesc");
    call.Int(Level).Ptr(pDesc);
    return LevelDesc(call, Level, pDesc);
}

HRESULT WINAPI VolumeTextureImpl::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::GetVolumeLevel");
    call.Int(Level).Ptr(ppVolumeLevel);
    return HandOutLevel(call, Level, ppVolumeLevel);
}

HRESULT WINAPI VolumeTextureImpl::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::LockBox");
    call.Int(Level).Ptr(pLockedVolume).Ptr(pBox).Int(Flags);
    return LockLevel(call, Level, pLockedVolume, pBox, Flags);
}

HRESULT WINAPI VolumeTextureImpl::UnlockBox(UINT Level)
{
    CallScope call(&m_core, "IDirect3DVolumeTexture9::UnlockBox");
    call.Int(Level);
    return UnlockLevel(call, Level);
}

}  // namespace d3d9standin
