// The lock rules that texture levels, surfaces and volume levels share: one
// lock at a time, only on lockable levels, only known flags, and DISCARD
// only on dynamic resources.
#pragma once

#include <d3d9.h>

namespace d3d9standin {

// Flags a level lock accepts (0x4000 is D3DLOCK_DONOTWAIT).
constexpr DWORD kKnownLevelLockFlags =
    D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE | 0x4000;

// D3D_OK when a lock with `flags` may start on a level that is `lockable`,
// already `locked` or not, and created with `usage`; else D3DERR_INVALIDCALL.
// The caller checks its own region afterwards.
HRESULT CheckLevelLock(bool lockable, bool locked, DWORD usage, DWORD flags);

// Ends the lock of a level: D3DERR_INVALIDCALL when it is not locked.
HRESULT EndLevelLock(bool& locked);

// The interfaces a texture level's GetContainer hands its texture out as:
// the texture's own interface (`textureIid`) and those it derives from.
bool IsTextureContainerIid(REFIID riid, REFIID textureIid);

}  // namespace d3d9standin
