/*
 * Allocates and checks the bytes of a level and runs its single lock. Storage is sized from the
 * format's pitch and row count. Regions are checked against the level's bounds and the format's
 * alignment. Lock hands out a pointer into the storage until Unlock, and Free drops the bytes when
 * the owner is released.
 */
#include "level_lock.h"

#include "platform/d3d9/pipeline/format_sizes.h"

namespace d3d9standin {

bool AllocateStorage(LevelStorage& storage, D3DFORMAT format, UINT width, UINT height, UINT depth)
{
    const FormatSize size = GetFormatSize(format);
    if (size.layout == FormatLayout::Unknown || width == 0 || height == 0 || depth == 0) return false;
    // Capping each side at 65536 keeps pitch * rows * depth well inside 64 bits before the size
    // test below.
    if (width > 65536 || height > 65536 || depth > 65536) return false;
    const uint32_t pitch = SurfacePitch(format, width);
    const uint32_t rows = SurfaceRows(format, height);
    const uint64_t slice = static_cast<uint64_t>(pitch) * rows;
    const uint64_t total = slice * depth;
    // Up to 2 GiB passes; for example, a pitch of 1024 with 128 rows and depth 4 gives 131072-byte
    // slices and 524288 bytes in all.
    if (total > (uint64_t{1} << 31)) return false;
    storage.format = format;
    storage.width = width;
    storage.height = height;
    storage.depth = depth;
    storage.pitch = pitch;
    storage.rows = rows;
    storage.slicePitch = static_cast<UINT>(slice);
    // Rounds the byte count up to whole words, so 6 bytes become 2 words; assign sets every word
    // to zero.
    storage.words.assign(static_cast<size_t>((total + 3) / 4), 0);
    return true;
}

bool ValidSubRect(const LevelStorage& storage, const RECT& rect)
{
    if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom) return false;
    if (static_cast<UINT>(rect.right) > storage.width || static_cast<UINT>(rect.bottom) > storage.height) return false;
    return AlignedRegion(storage.format, static_cast<uint32_t>(rect.left), static_cast<uint32_t>(rect.top),
                         static_cast<uint32_t>(rect.right), static_cast<uint32_t>(rect.bottom), storage.width,
                         storage.height);
}

bool LevelLock::ValidBox(const LevelBox& box) const
{
    const LevelStorage& s = m_storage;
    if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) return false;
    if (box.right > s.width || box.bottom > s.height || box.back > s.depth) return false;
    return AlignedRegion(s.format, box.left, box.top, box.right, box.bottom, s.width, s.height);
}

HRESULT LevelLock::Lock(const LevelBox* box, DWORD flags, LevelLockResult* result)
{
    // Every check runs before m_locked or *result change, so a refused lock leaves the level as it
    // was.
    if (!m_lockable || m_locked) return D3DERR_INVALIDCALL;
    if (flags & ~kKnownLevelLockFlags) return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    size_t offset = 0;
    if (box) {
        if (!ValidBox(*box)) return D3DERR_INVALIDCALL;
        // Slices come first, then the position inside the slice: a box starting at slice 2 with a
        // 131072-byte slice pitch begins 262144 bytes in, plus SurfaceOffset.
        offset = static_cast<size_t>(box->front) * m_storage.slicePitch +
                 SurfaceOffset(m_storage.format, m_storage.pitch, box->left, box->top);
    }
    m_locked = true;
    result->bits = m_storage.Bytes() + offset;
    result->pitch = m_storage.pitch;
    result->slicePitch = m_storage.slicePitch;
    return D3D_OK;
}

HRESULT LevelLock::Unlock()
{
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    return D3D_OK;
}

void LevelLock::Free()
{
    m_storage.words.clear();
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back.
    m_storage.words.shrink_to_fit();
    m_locked = false;
}

bool IsTextureContainerIid(REFIID riid, REFIID textureIid)
{
    return riid == textureIid || riid == IID_IDirect3DBaseTexture9 || riid == IID_IDirect3DResource9 ||
           riid == IID_IUnknown;
}

}  // namespace d3d9standin
