// What 2D and volume textures share: a chain of levels owned by the texture,
// which counts the references of all of them, and the calls that only walk
// the chain (reference counting, QueryInterface, GetLevelCount, the level
// hand-out, lock and unlock by level).
#pragma once

#include "call_log.h"
#include "counted_object.h"
#include "device.h"
#include "object_registry.h"

#include <d3d9.h>

#include <memory>
#include <vector>

namespace d3d9standin {

// A default-pool texture can be locked only when it is dynamic.
inline bool LevelsLockable(D3DPOOL pool, DWORD usage)
{
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

// One side of `level`: halved per level, at least 1.
inline UINT LevelSize(UINT size, UINT level)
{
    return size >> level ? size >> level : 1u;
}

// The texture interface, its qualified method names as they appear in the
// call log, its IID and its resource type.
struct TextureKind {
    const char* interfaceName;
    const IID* iid;
    D3DRESOURCETYPE resourceType;
    bool getDeviceFaults;  // GetDevice consults the fault table (2D textures do, volume textures do not)
    const char* queryInterface;
    const char* addRef;
    const char* release;
    const char* getDevice;
    const char* getType;
    const char* getLevelCount;
};

// `Derived` is the final texture class with a static `kKind`; `Interface` the
// Direct3D texture interface; `Level` the level class (with Desc, DoLock,
// DoUnlock and Kill).
template <class Derived, class Interface, class Level>
class TextureChain : public CountedObject<Derived, Interface> {
public:
    bool Valid() const { return m_valid; }

    // IUnknown, IDirect3DResource9, IDirect3DBaseTexture9 and the texture's own interface.
    static bool Answers(REFIID riid)
    {
        return riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 || riid == *Derived::kKind.iid;
    }

    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override
    {
        CallScope call(&m_core, Derived::kKind.getDevice);
        call.Ptr(ppDevice);
        HRESULT fault;
        if (Derived::kKind.getDeviceFaults && call.Faulted(&fault)) return call.Finish(fault);
        return HandOutDevice(call, m_device, ppDevice);
    }

    D3DRESOURCETYPE WINAPI GetType() override
    {
        CallScope call(&m_core, Derived::kKind.getType);
        return static_cast<D3DRESOURCETYPE>(call.Finish(Derived::kKind.resourceType));
    }

    DWORD WINAPI GetLevelCount() override
    {
        CallScope call(&m_core, Derived::kKind.getLevelCount);
        return static_cast<DWORD>(call.Finish(static_cast<HRESULT>(m_levels.size())));
    }

    // Frees the levels before the last release (used when creation fails).
    void Destroy()
    {
        if (!m_core.Alive()) return;
        for (auto& level : m_levels) level->Kill();
        DeviceImpl* device = m_device;
        m_core.Kill(static_cast<Derived*>(this), &DeleteShell<Derived>);
        device->ReleaseInternal();
    }

    DeviceImpl* Device() const { return m_device; }

protected:
    explicit TextureChain(DeviceImpl* device)
        : CountedObject<Derived, Interface>(
              ObjectKind::Texture, Derived::kKind.interfaceName,
              {Derived::kKind.queryInterface, Derived::kKind.addRef, Derived::kKind.release}),
          m_device(device)
    {
        m_device->AddRefInternal();
    }
    ~TextureChain() = default;

    // The bodies of GetLevelDesc, Get*Level, Lock* and Unlock* after the
    // caller has recorded its arguments.
    template <class Desc>
    HRESULT LevelDesc(CallScope& call, UINT level, Desc* desc)
    {
        if (!desc || level >= m_levels.size()) return call.Finish(D3DERR_INVALIDCALL);
        *desc = m_levels[level]->Desc();
        return call.Finish(D3D_OK);
    }
    template <class Out>
    HRESULT HandOutLevel(CallScope& call, UINT level, Out** out)
    {
        HRESULT fault;
        if (call.Faulted(&fault)) {
            if (out) *out = nullptr;
            return call.Finish(fault);
        }
        if (!out) return call.Finish(D3DERR_INVALIDCALL);
        if (level >= m_levels.size()) {
            *out = nullptr;
            return call.Finish(D3DERR_INVALIDCALL);
        }
        m_core.Increment();
        *out = m_levels[level].get();
        return call.Finish(D3D_OK);
    }
    template <class... LockArgs>
    HRESULT LockLevel(CallScope& call, UINT level, LockArgs... args)
    {
        return call.FinishUnlessFaulted(
            [&] { return level < m_levels.size() ? m_levels[level]->DoLock(args...) : D3DERR_INVALIDCALL; });
    }
    HRESULT UnlockLevel(CallScope& call, UINT level)
    {
        return call.FinishUnlessFaulted(
            [&] { return level < m_levels.size() ? m_levels[level]->DoUnlock() : D3DERR_INVALIDCALL; });
    }

    using CountedObject<Derived, Interface>::m_core;
    DeviceImpl* m_device;
    bool m_valid = true;
    std::vector<std::unique_ptr<Level>> m_levels;
};

}  // namespace d3d9standin
