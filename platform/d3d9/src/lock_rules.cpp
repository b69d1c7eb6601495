/*
 * The shared lock checks, written as free functions over a locked flag the caller holds:
 * CheckLevelLock before a lock starts, and EndLevelLock to finish it.
 */
#include "lock_rules.h"

namespace d3d9standin {

HRESULT CheckLevelLock(bool lockable, bool locked, DWORD usage, DWORD flags)
{
    if (!lockable || locked) return D3DERR_INVALIDCALL;
    if (flags & ~kKnownLevelLockFlags) return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) && !(usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT EndLevelLock(bool& locked)
{
    if (!locked) return D3DERR_INVALIDCALL;
    // The flag is cleared only when it is set, so a second Unlock fails.
    locked = false;
    return D3D_OK;
}

bool IsTextureContainerIid(REFIID riid, REFIID textureIid)
{
    return riid == textureIid || riid == IID_IDirect3DBaseTexture9 || riid == IID_IDirect3DResource9 ||
           riid == IID_IUnknown;
}

}  // namespace d3d9standin
