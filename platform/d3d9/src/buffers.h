// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9 of the software device.
#pragma once

#include "object_registry.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9standin {

class DeviceImpl;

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

private:
    UINT m_length;
    DWORD m_usage;
    D3DPOOL m_pool;
    int m_lockCount = 0;
    std::vector<uint8_t> m_bytes;
};

class VertexBufferImpl final : public IDirect3DVertexBuffer9, public RefHolder {
public:
    VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT WINAPI Unlock() override;
    HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    ULONG AddRefInternal() override;
    ULONG ReleaseInternal() override;
    void Destroy();

    const ObjectCore& Core() const { return m_core; }
    DeviceImpl* Device() const { return m_device; }
    const BufferStore& Store() const { return m_store; }

private:
    ObjectCore m_core;
    DeviceImpl* m_device;
    DWORD m_fvf;
    BufferStore m_store;
};

class IndexBufferImpl final : public IDirect3DIndexBuffer9, public RefHolder {
public:
    IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE WINAPI GetType() override;
    HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT WINAPI Unlock() override;
    HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    ULONG AddRefInternal() override;
    ULONG ReleaseInternal() override;
    void Destroy();

    const ObjectCore& Core() const { return m_core; }
    DeviceImpl* Device() const { return m_device; }
    const BufferStore& Store() const { return m_store; }
    D3DFORMAT Format() const { return m_format; }
    UINT IndexCount() const { return m_store.Length() / (m_format == D3DFMT_INDEX32 ? 4u : 2u); }
    // Index i (the caller checks i < IndexCount()).
    uint32_t Index(UINT i) const;

private:
    ObjectCore m_core;
    DeviceImpl* m_device;
    D3DFORMAT m_format;
    BufferStore m_store;
};

}  // namespace d3d9standin
