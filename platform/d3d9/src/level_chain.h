// The calls that address one level, written once for every kind of level (a
// texture's 2D surfaces, a volume texture's volumes and, later, a cube
// texture's faces): describe, hand out, lock and unlock. Each consults the
// fault table first and records the call once, whether the level is reached
// through itself (IDirect3DSurface9::LockRect) or through its texture by
// number (IDirect3DTexture9::LockRect). LevelChain is the levels of one
// texture, or of one cube face, addressed by number.
#pragma once

#include "call_log.h"
#include "object_registry.h"

#include <d3d9.h>

#include <memory>
#include <vector>

namespace d3d9standin {

// The bodies of the level calls once the caller has recorded its arguments.
// A null `level` is a level number out of range: D3DERR_INVALIDCALL.
template <class Level, class Desc>
HRESULT DescribeLevel(CallScope& call, const Level* level, Desc* out)
{
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!level || !out) return call.Finish(D3DERR_INVALIDCALL);
    *out = level->Desc();
    return call.Finish(D3D_OK);
}

template <class Level, class Locked, class Region>
HRESULT LockLevel(CallScope& call, Level* level, Locked* locked, const Region* region, DWORD flags)
{
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!level) return call.Finish(D3DERR_INVALIDCALL);
    return call.Finish(level->DoLock(locked, region, flags));
}

template <class Level>
HRESULT UnlockLevel(CallScope& call, Level* level)
{
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!level) return call.Finish(D3DERR_INVALIDCALL);
    return call.Finish(level->DoUnlock());
}

// `Level` has Desc(), DoLock(locked, region, flags), DoUnlock() and Kill().
template <class Level>
class LevelChain {
public:
    UINT Count() const { return static_cast<UINT>(m_levels.size()); }
    // Null when `level` is out of range.
    Level* At(UINT level) const { return level < m_levels.size() ? m_levels[level].get() : nullptr; }
    void Add(std::unique_ptr<Level> level) { m_levels.push_back(std::move(level)); }
    // Frees every level's bytes (the owner is released).
    void KillAll()
    {
        for (auto& level : m_levels) level->Kill();
    }

    template <class Desc>
    HRESULT Describe(CallScope& call, UINT level, Desc* out) const
    {
        return DescribeLevel(call, At(level), out);
    }
    // Hands out level `level` with one more reference on `owner`, which
    // counts the references of all its levels.
    template <class Out>
    HRESULT HandOut(CallScope& call, UINT level, RefHolder& owner, Out** out) const
    {
        if (const auto fault = call.FinishIfFaulted(out)) return *fault;
        if (!out) return call.Finish(D3DERR_INVALIDCALL);
        Level* found = At(level);
        if (!found) {
            *out = nullptr;
            return call.Finish(D3DERR_INVALIDCALL);
        }
        owner.AddRefInternal();
        *out = found;
        return call.Finish(D3D_OK);
    }
    template <class Locked, class Region>
    HRESULT Lock(CallScope& call, UINT level, Locked* locked, const Region* region, DWORD flags) const
    {
        return LockLevel(call, At(level), locked, region, flags);
    }
    HRESULT Unlock(CallScope& call, UINT level) const { return UnlockLevel(call, At(level)); }

private:
    std::vector<std::unique_ptr<Level>> m_levels;
};

}  // namespace d3d9standin
