/*
 * Out-of-line members of the TextureChain template, explicitly instantiated at the end for 2D and
 * volume textures so that other files can link against them. The texture keeps the only reference
 * count for itself and all its levels. When that count reaches zero, Destroy kills each level,
 * hands the texture to the registry with its deleter, and finally releases the device reference
 * taken in the constructor. Each public method records a call under the name taken from
 * Derived::kKind before it acts.
 */
#include "texture_chain.h"

#include "device.h"
#include "texture.h"
#include "volume_texture.h"

namespace d3d9standin {

template <class Derived, class Interface, class Level>
TextureChain<Derived, Interface, Level>::TextureChain(DeviceImpl* device)
    : m_core(ObjectKind::Texture, Derived::kKind.interfaceName), m_device(device)
{
    // This reference is held until Destroy releases it.
    m_device->AddRefInternal();
}

template <class Derived, class Interface, class Level>
void TextureChain<Derived, Interface, Level>::Destroy()
{
    // The guard lets Destroy run only once, whether it comes from the last release or from failed
    // creation.
    if (!m_core.Alive()) return;
    // The levels are killed first, so their storage is freed while the texture still exists.
    for (auto& level : m_levels) level->Kill();
    // The device is copied because Kill may delete this object through DeleteShell.
    DeviceImpl* device = m_device;
    m_core.Kill(static_cast<Derived*>(this), &DeleteShell<Derived>);
    device->ReleaseInternal();
}

template <class Derived, class Interface, class Level>
ULONG TextureChain<Derived, Interface, Level>::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    return m_core.Increment();
}

template <class Derived, class Interface, class Level>
ULONG TextureChain<Derived, Interface, Level>::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    const ULONG count = m_core.Decrement();
    if (count == 0) Destroy();
    return count;
}

template <class Derived, class Interface, class Level>
HRESULT WINAPI TextureChain<Derived, Interface, Level>::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, Derived::kKind.queryInterface);
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    // Besides IUnknown, the chain answers the resource and base-texture IIDs and the concrete IID
    // from kKind; all of them return the same Interface pointer.
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
        riid == *Derived::kKind.iid) {
        AddRefInternal();
        *ppvObj = static_cast<Interface*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

template <class Derived, class Interface, class Level>
ULONG WINAPI TextureChain<Derived, Interface, Level>::AddRef()
{
    CallScope call(&m_core, Derived::kKind.addRef);
    return call.FinishCount(m_core.Increment());
}

template <class Derived, class Interface, class Level>
ULONG WINAPI TextureChain<Derived, Interface, Level>::Release()
{
    CallScope call(&m_core, Derived::kKind.release);
    const ULONG count = m_core.Decrement();
    // The new count is logged before Destroy can delete the object.
    call.FinishCount(count);
    if (count == 0) Destroy();
    return count;
}

template <class Derived, class Interface, class Level>
HRESULT WINAPI TextureChain<Derived, Interface, Level>::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, Derived::kKind.getDevice);
    call.Ptr(ppDevice);
    HRESULT fault;
    // An injected result is consulted only for kinds whose getDeviceFaults is set.
    if (Derived::kKind.getDeviceFaults && call.Faulted(&fault)) return call.Finish(fault);
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    m_device->AddRefInternal();
    *ppDevice = m_device;
    return call.Finish(D3D_OK);
}

template <class Derived, class Interface, class Level>
D3DRESOURCETYPE WINAPI TextureChain<Derived, Interface, Level>::GetType()
{
    CallScope call(&m_core, Derived::kKind.getType);
    return static_cast<D3DRESOURCETYPE>(call.Finish(Derived::kKind.resourceType));
}

template <class Derived, class Interface, class Level>
DWORD WINAPI TextureChain<Derived, Interface, Level>::GetLevelCount()
{
    CallScope call(&m_core, Derived::kKind.getLevelCount);
    // The level count goes through the HRESULT-typed Finish so it is logged, and is then cast back
    // to DWORD.
    return static_cast<DWORD>(call.Finish(static_cast<HRESULT>(m_levels.size())));
}

// Explicit instantiations: these two combinations are the only ones compiled.
template class TextureChain<TextureImpl, IDirect3DTexture9, SurfaceImpl>;
template class TextureChain<VolumeTextureImpl, IDirect3DVolumeTexture9, VolumeImpl>;

}  // namespace d3d9standin
