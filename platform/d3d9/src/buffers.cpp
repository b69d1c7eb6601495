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

// --- Shared by both buffer kinds --------------------------------------------------------

template <class Derived, class Interface>
BufferImpl<Derived, Interface>::BufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DPOOL pool)
    : m_core(Derived::kKind.objectKind, Derived::kKind.interfaceName),
      m_device(device),
      m_store(length, usage, pool)
{
    m_device->AddRefInternal();
}

template <class Derived, class Interface>
void BufferImpl<Derived, Interface>::Destroy()
{
    if (!m_core.Alive()) return;
    m_store.Free();
    DeviceImpl* device = m_device;
    m_core.Kill(static_cast<Derived*>(this), &DeleteShell<Derived>);
    device->ReleaseInternal();
}

template <class Derived, class Interface>
ULONG BufferImpl<Derived, Interface>::AddRefInternal()
{
    m_core.CheckAlive("AddRef");
    return m_core.Increment();
}

template <class Derived, class Interface>
ULONG BufferImpl<Derived, Interface>::ReleaseInternal()
{
    m_core.CheckAlive("Release");
    const ULONG count = m_core.Decrement();
    if (count == 0) Destroy();
    return count;
}

template <class Derived, class Interface>
HRESULT WINAPI BufferImpl<Derived, Interface>::QueryInterface(REFIID riid, void** ppvObj)
{
    CallScope call(&m_core, Derived::kKind.queryInterface);
    call.Guid(riid).Ptr(ppvObj);
    if (!ppvObj) return call.Finish(E_POINTER);
    if (riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == *Derived::kKind.iid) {
        AddRefInternal();
        *ppvObj = static_cast<Interface*>(this);
        return call.Finish(S_OK);
    }
    *ppvObj = nullptr;
    return call.Finish(E_NOINTERFACE);
}

template <class Derived, class Interface>
ULONG WINAPI BufferImpl<Derived, Interface>::AddRef()
{
    CallScope call(&m_core, Derived::kKind.addRef);
    return call.FinishCount(m_core.Increment());
}

template <class Derived, class Interface>
ULONG WINAPI BufferImpl<Derived, Interface>::Release()
{
    CallScope call(&m_core, Derived::kKind.release);
    const ULONG count = m_core.Decrement();
    call.FinishCount(count);
    if (count == 0) Destroy();
    return count;
}

template <class Derived, class Interface>
HRESULT WINAPI BufferImpl<Derived, Interface>::GetDevice(IDirect3DDevice9** ppDevice)
{
    CallScope call(&m_core, Derived::kKind.getDevice);
    call.Ptr(ppDevice);
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    m_device->AddRefInternal();
    *ppDevice = m_device;
    return call.Finish(D3D_OK);
}

template <class Derived, class Interface>
D3DRESOURCETYPE WINAPI BufferImpl<Derived, Interface>::GetType()
{
    CallScope call(&m_core, Derived::kKind.getType);
    return static_cast<D3DRESOURCETYPE>(call.Finish(Derived::kKind.resourceType));
}

template <class Derived, class Interface>
HRESULT WINAPI BufferImpl<Derived, Interface>::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags)
{
    CallScope call(&m_core, Derived::kKind.lock);
    call.Int(OffsetToLock).Int(SizeToLock).Ptr(ppbData).Int(Flags);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppbData) *ppbData = nullptr;
        return call.Finish(fault);
    }
    return call.Finish(m_store.Lock(OffsetToLock, SizeToLock, ppbData, Flags));
}

template <class Derived, class Interface>
HRESULT WINAPI BufferImpl<Derived, Interface>::Unlock()
{
    CallScope call(&m_core, Derived::kKind.unlock);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    return call.Finish(m_store.Unlock());
}

template class BufferImpl<VertexBufferImpl, IDirect3DVertexBuffer9>;
template class BufferImpl<IndexBufferImpl, IDirect3DIndexBuffer9>;

// --- Vertex buffer ----------------------------------------------------------------

const BufferKind VertexBufferImpl::kKind = {
    "IDirect3DVertexBuffer9",
    ObjectKind::VertexBuffer,
    &IID_IDirect3DVertexBuffer9,
    D3DRTYPE_VERTEXBUFFER,
    "IDirect3DVertexBuffer9::QueryInterface",
    "IDirect3DVertexBuffer9::AddRef",
    "IDirect3DVertexBuffer9::Release",
    "IDirect3DVertexBuffer9::GetDevice",
    "IDirect3DVertexBuffer9::GetType",
    "IDirect3DVertexBuffer9::Lock",
    "IDirect3DVertexBuffer9::Unlock",
};

VertexBufferImpl::VertexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : BufferImpl(device, length, usage, pool), m_fvf(fvf)
{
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

const BufferKind IndexBufferImpl::kKind = {
    "IDirect3DIndexBuffer9",
    ObjectKind::IndexBuffer,
    &IID_IDirect3DIndexBuffer9,
    D3DRTYPE_INDEXBUFFER,
    "IDirect3DIndexBuffer9::QueryInterface",
    "IDirect3DIndexBuffer9::AddRef",
    "IDirect3DIndexBuffer9::Release",
    "IDirect3DIndexBuffer9::GetDevice",
    "IDirect3DIndexBuffer9::GetType",
    "IDirect3DIndexBuffer9::Lock",
    "IDirect3DIndexBuffer9::Unlock",
};

IndexBufferImpl::IndexBufferImpl(DeviceImpl* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : BufferImpl(device, length, usage, pool), m_format(format)
{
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
