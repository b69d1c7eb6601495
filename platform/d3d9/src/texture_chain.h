// What 2D and volume textures share as COM objects: reference counting and
// QueryInterface, GetDevice, GetType and GetLevelCount, and a LevelChain of
// levels owned by the texture, which counts the references of all of them.
// The calls by level number go through the chain (level_chain.h).
#pragma once

#include "call_log.h"
#include "counted_object.h"
#include "device.h"
#include "level_chain.h"
#include "object_registry.h"

#include <d3d9.h>

namespace d3d9standin {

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
    const char* queryInterface;
    const char* addRef;
    const char* release;
    const char* getDevice;
    const char* getType;
    const char* getLevelCount;
};

// `Derived` is the final texture class with a static `kKind`; `Interface` the
// Direct3D texture interface; `Level` the level class (see LevelChain).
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
        if (const auto fault = call.FinishIfFaulted()) return *fault;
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
        return static_cast<DWORD>(call.Finish(static_cast<HRESULT>(m_levels.Count())));
    }

    // Frees the levels before the last release (used when creation fails).
    void Destroy()
    {
        if (!m_core.Alive()) return;
        m_levels.KillAll();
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

    using CountedObject<Derived, Interface>::m_core;
    DeviceImpl* m_device;
    bool m_valid = true;
    LevelChain<Level> m_levels;
};

}  // namespace d3d9standin
