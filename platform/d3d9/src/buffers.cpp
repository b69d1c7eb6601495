#include "buffers.h"

#include "call_log.h"
#include "device.h"

namespace d3d9standin {

namespace {

constexpr DWORD kKnownLockFlags = D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK |
                                  0x4000 /* D3DLOCK_DONOTWAIT */;

}  // namespace

BufferStore::BufferStore(UINT length, DWORD usage, D3DPOOL pool) : m_length(length), m_usage(usage), m_pool(pool)
{
    m_bytes.assign(length, 0);
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (flags & ~kKnownLockFlags) return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if (offset > m_length) return D3DERR_INVALIDCALL;
    if (size == 0) size = m_length - offset;  // 0: from the offset to the end
    if (size > m_length - offset) return D3DERR_INVALIDCALL;
    ++m_lockCount;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock()
{
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    --m_lockCount;
    return D3D_OK;
}

void BufferStore::Free()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_lockCount = 0;
}

// --- Vertex buffer ----------------------------------------------------------------

VertexBufferImpl::VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_core(ObjectKind::VertexBuffer, "IDirect3DVertexBuffer9"),
      m_device(device),
      m_fvf(fvf),
      m_store(length, usage, pool)
{
    m_device->AddRefInternal();
}

void VertexBufferImpl::Destroy()
{
    if (!m_core.Alive()) return;
    m_store.Free();
    DeviceImpl* device = m_device;
    m_core.Kill(this, &DeleteShell<VertexBufferImpl>);
    device->ReleaseInternal();
}

ULONG VertexBufferImpl::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    return m_core.Increment();
}

ULONG VertexBufferImpl::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    const ULONG count = m_core.Decrement();
    if (count == 0) Destroy();
    return count;
}

HRESULT WINAPI VertexBufferImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DVertexBuffer9) {
        AddRefInternal();
        *ppvObj = static_cast<IDirect3DVertexBuffer9*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

ULONG WINAPI VertexBufferImpl::AddRef()
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::AddRef");
    return call.FinishCount(m_core.Increment());
}

ULONG WINAPI VertexBufferImpl::Release()
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::Release");
    const ULONG count = m_core.Decrement();
    call.FinishCount(count);
    if (count == 0) Destroy();
    return count;
}

HRESULT WINAPI VertexBufferImpl::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::GetDevice");
    call.Ptr(ppDevice);
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    m_device->AddRefInternal();
    *ppDevice = m_device;
    return call.Finish(D3D_OK);
}

D3DRESOURCETYPE WINAPI VertexBufferImpl::GetType()
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::GetType");
    return static_cast<D3DRESOURCETYPE>(call.Finish(D3DRTYPE_VERTEXBUFFER));
}

HRESULT WINAPI VertexBufferImpl::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::Lock");
    call.Int(OffsetToLock).Int(SizeToLock).Ptr(ppbData).Int(Flags);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppbData) *ppbData = nullptr;
        return call.Finish(fault);
    }
    return call.Finish(m_store.Lock(OffsetToLock, SizeToLock, ppbData, Flags));
}

HRESULT WINAPI VertexBufferImpl::Unlock()
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::Unlock");
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    return call.Finish(m_store.Unlock());
}

HRESULT WINAPI VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::GetDesc");
    call.Ptr(pDesc);
    if (!pDesc) return call.Finish(D3DERR_INVALIDCALL);
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = m_store.Usage();
    pDesc->Pool = m_store.Pool();
    pDesc->Size = m_store.Length();
    pDesc->FVF = m_fvf;
    return call.Finish(D3D_OK);
}

// --- Index buffer -----------------------------------------------------------------

IndexBufferImpl::IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_core(ObjectKind::IndexBuffer, "IDirect3DIndexBuffer9"),
      m_device(device),
      m_format(format),
      m_store(length, usage, pool)
{
    m_device->AddRefInternal();
}

void IndexBufferImpl::Destroy()
{
    if (!m_core.Alive()) return;
    m_store.Free();
    DeviceImpl* device = m_device;
    m_core.Kill(this, &DeleteShell<IndexBufferImpl>);
    device->ReleaseInternal();
}

ULONG IndexBufferImpl::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    return m_core.Increment();
}

ULONG IndexBufferImpl::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    const ULONG count = m_core.Decrement();
    if (count == 0) Destroy();
    return count;
}

uint32_t IndexBufferImpl::Index(UINT i) const
{
    const uint8_t* bytes = m_store.Bytes();
    if (m_format == D3DFMT_INDEX32) {
        const uint8_t* p = bytes + static_cast<size_t>(i) * 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    const uint8_t* p = bytes + static_cast<size_t>(i) * 2;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

HRESULT WINAPI IndexBufferImpl::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::QueryInterface");
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DIndexBuffer9) {
        AddRefInternal();
        *ppvObj = static_cast<IDirect3DIndexBuffer9*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

ULONG WINAPI IndexBufferImpl::AddRef()
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::AddRef");
    return call.FinishCount(m_core.Increment());
}

ULONG WINAPI IndexBufferImpl::Release()
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::Release");
    const ULONG count = m_core.Decrement();
    call.FinishCount(count);
    if (count == 0) Destroy();
    return count;
}

HRESULT WINAPI IndexBufferImpl::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::GetDevice");
    call.Ptr(ppDevice);
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    m_device->AddRefInternal();
    *ppDevice = m_device;
    return call.Finish(D3D_OK);
}

D3DRESOURCETYPE WINAPI IndexBufferImpl::GetType()
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::GetType");
    return static_cast<D3DRESOURCETYPE>(call.Finish(D3DRTYPE_INDEXBUFFER));
}

HRESULT WINAPI IndexBufferImpl::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::Lock");
    call.Int(OffsetToLock).Int(SizeToLock).Ptr(ppbData).Int(Flags);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppbData) *ppbData = nullptr;
        return call.Finish(fault);
    }
    return call.Finish(m_store.Lock(OffsetToLock, SizeToLock, ppbData, Flags));
}

HRESULT WINAPI IndexBufferImpl::Unlock()
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::Unlock");
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    return call.Finish(m_store.Unlock());
}

HRESULT WINAPI IndexBufferImpl::GetDesc(D3DINDEXBUFFER_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DIndexBuffer9::GetDesc");
    call.Ptr(pDesc);
    if (!pDesc) return call.Finish(D3DERR_INVALIDCALL);
    pDesc->Format = m_format;
    pDesc->Type = D3DRTYPE_INDEXBUFFER;
    pDesc->Usage = m_store.Usage();
    pDesc->Pool = m_store.Pool();
    pDesc->Size = m_store.Length();
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
