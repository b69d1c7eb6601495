/*
 * Holds the bytes behind both buffer kinds, the two kinds' call-log descriptors, their GetDesc
 * calls and index decoding. BufferStore owns a zero-filled vector sized at construction. Lock
 * checks the flags and the range, counts open locks and remembers the last range. Unlock only
 * lowers the count. Free drops the bytes, after which Valid reports false unless the length was
 * zero. The shared BufferImpl template reads each final class's kKind table for names, IID and
 * resource type. GetDesc reports the stored usage, pool and length, and Index decodes 16- or
 * 32-bit little-endian indices straight from the store.
 */
#include "buffers.h"

#include "call_log.h"
#include "device.h"

namespace d3d9standin {

namespace {

// Any flag bit outside this mask makes Lock fail instead of being ignored.
constexpr DWORD kKnownLockFlags =
    D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK | 0x4000 /* D3DLOCK_DONOTWAIT */;

}  // namespace

BufferStore::BufferStore(UINT length, DWORD usage, D3DPOOL pool) : m_length(length), m_usage(usage), m_pool(pool)
{
    // A new buffer reads as zeros until a lock writes to it.
    m_bytes.assign(length, 0);
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    // *data is cleared before any other check, so every failing Lock leaves the caller's pointer
    // null.
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (flags & ~kKnownLockFlags) return D3DERR_INVALIDCALL;
    // DISCARD is accepted only on buffers created with D3DUSAGE_DYNAMIC.
    if ((flags & D3DLOCK_DISCARD) && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // An offset equal to the length passes; with size 0 it yields an empty lock at the end.
    if (offset > m_length) return D3DERR_INVALIDCALL;
    // Comparing against m_length - offset never overflows, unlike offset + size. With length 100
    // and offset 40, size 0 becomes 60, while size 70 fails because 70 > 60.
    if (size == 0) size = m_length - offset;  // 0: from the offset to the end
    if (size > m_length - offset) return D3DERR_INVALIDCALL;
    // Locks nest as a count, not a flag, and each successful Lock needs its own Unlock.
    ++m_lockCount;
    // Only the newest range is kept, so an earlier lock that is still open loses its recorded
    // range.
    m_lastLockOffset = offset;
    m_lastLockSize = size;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT BufferStore::Unlock()
{
    // An Unlock with no open lock fails and the count stays at zero.
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    --m_lockCount;
    return D3D_OK;
}

void BufferStore::Free()
{
    m_bytes.clear();
    // shrink_to_fit gives the memory back, and resetting the count makes Locked report false after
    // Free.
    m_bytes.shrink_to_fit();
    m_lockCount = 0;
}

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
{}

HRESULT WINAPI VertexBufferImpl::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    CallScope call(&m_core, "IDirect3DVertexBuffer9::GetDesc");
    call.Ptr(pDesc);
    if (!pDesc) return call.Finish(D3DERR_INVALIDCALL);
    // A vertex buffer always reports D3DFMT_VERTEXDATA, and the FVF is returned exactly as given
    // at creation.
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
{}

uint32_t IndexBufferImpl::Index(UINT i) const
{
    const uint8_t* bytes = m_store.Bytes();
    // Bytes are put together low byte first. For a 16-bit buffer holding 0x34 0x12 at index 0,
    // Index(0) gives 0x1234. i is widened to size_t before scaling.
    if (m_format == D3DFMT_INDEX32) {
        const uint8_t* p = bytes + static_cast<size_t>(i) * 4;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
    }
    // Every format other than D3DFMT_INDEX32 is read as 16-bit.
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
