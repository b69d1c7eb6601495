// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9 of the software device.
#pragma once

#include "call_log.h"
#include "counted_object.h"
#include "device.h"
#include "object_registry.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9standin {

// Bytes and lock state shared by both buffer kinds. Buffers may be locked
// several times at once, as in Direct3D 9; each Lock needs one Unlock.
class BufferStore {
public:
    BufferStore(UINT length, DWORD usage, D3DPOOL pool);
    bool Valid() const { return m_bytes.size() == m_length; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    void Free();

    UINT Length() const { return m_length; }
    DWORD Usage() const { return m_usage; }
    D3DPOOL Pool() const { return m_pool; }
    bool Locked() const { return m_lockCount > 0; }
    const uint8_t* Bytes() const { return m_bytes.data(); }
    // The range the most recent successful Lock returned.
    UINT LastLockOffset() const { return m_lastLockOffset; }
    UINT LastLockSize() const { return m_lastLockSize; }

private:
    UINT m_length;
    DWORD m_usage;
    D3DPOOL m_pool;
    int m_lockCount = 0;
    UINT m_lastLockOffset = 0;
    UINT m_lastLockSize = 0;
    std::vector<uint8_t> m_bytes;
};

// What tells the two buffer kinds apart in calls and records: the interface,
// its qualified method names (as they appear in the call log), its IID, its
// object kind and its resource type.
struct BufferKind {
    const char* interfaceName;
    ObjectKind objectKind;
    const IID* iid;
    D3DRESOURCETYPE resourceType;
    const char* queryInterface;
    const char* addRef;
    const char* release;
    const char* getDevice;
    const char* getType;
    const char* lock;
    const char* unlock;
};

// Everything a vertex and an index buffer do alike. `Derived` is the final
// class (VertexBufferImpl or IndexBufferImpl) with a static `kKind` and its
// own GetDesc; `Interface` is the Direct3D interface it implements.
template <class Derived, class Interface>
class BufferImpl : public CountedObject<Derived, Interface> {
public:
    // IUnknown, IDirect3DResource9 and the buffer's own interface.
    static bool Answers(REFIID riid) { return riid == IID_IDirect3DResource9 || riid == *Derived::kKind.iid; }

    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override
    {
        CallScope call(&m_core, Derived::kKind.getDevice);
        call.Ptr(ppDevice);
        return HandOutDevice(call, m_device, ppDevice);
    }

    D3DRESOURCETYPE WINAPI GetType() override
    {
        CallScope call(&m_core, Derived::kKind.getType);
        return static_cast<D3DRESOURCETYPE>(call.Finish(Derived::kKind.resourceType));
    }

    HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override
    {
        CallScope call(&m_core, Derived::kKind.lock);
        call.Int(OffsetToLock).Int(SizeToLock).Ptr(ppbData).Int(Flags);
        if (const auto fault = call.FinishIfFaulted(ppbData)) return *fault;
        return call.Finish(m_store.Lock(OffsetToLock, SizeToLock, ppbData, Flags));
    }

    HRESULT WINAPI Unlock() override
    {
        CallScope call(&m_core, Derived::kKind.unlock);
        // The trace shows which indices the plug-in wrote.
        if (Derived::kKind.objectKind == ObjectKind::IndexBuffer && m_store.Locked() && Recording())
            call.Data(m_store.Bytes() + m_store.LastLockOffset(), m_store.LastLockSize());
        if (const auto fault = call.FinishIfFaulted()) return *fault;
        return call.Finish(m_store.Unlock());
    }

    void Destroy()
    {
        if (!m_core.Alive()) return;
        m_store.Free();
        DeviceImpl* device = m_device;
        m_core.Kill(static_cast<Derived*>(this), &DeleteShell<Derived>);
        device->ReleaseInternal();
    }

    DeviceImpl* Device() const { return m_device; }
    const BufferStore& Store() const { return m_store; }

protected:
    BufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DPOOL pool)
        : CountedObject<Derived, Interface>(
              Derived::kKind.objectKind, Derived::kKind.interfaceName,
              {Derived::kKind.queryInterface, Derived::kKind.addRef, Derived::kKind.release}),
          m_device(device), m_store(length, usage, pool)
    {
        m_device->AddRefInternal();
    }
    ~BufferImpl() = default;

    using CountedObject<Derived, Interface>::m_core;
    DeviceImpl* m_device;
    BufferStore m_store;
};

class VertexBufferImpl final : public BufferImpl<VertexBufferImpl, IDirect3DVertexBuffer9> {
public:
    static const BufferKind kKind;

    VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

private:
    DWORD m_fvf;
};

class IndexBufferImpl final : public BufferImpl<IndexBufferImpl, IDirect3DIndexBuffer9> {
public:
    static const BufferKind kKind;

    IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    D3DFORMAT Format() const { return m_format; }
    UINT IndexCount() const { return m_store.Length() / (m_format == D3DFMT_INDEX32 ? 4u : 2u); }
    // Index i (the caller checks i < IndexCount()).
    uint32_t Index(UINT i) const;

private:
    D3DFORMAT m_format;
};

}  // namespace d3d9standin
