// The bytes of one texture level, render target or buffer surface (a 2D
// surface or a 3D volume) and its lock: one lock at a time, only on lockable
// levels, only known flags, DISCARD only on dynamic resources, and regions
// inside the level on the format's block and pair edges. Surfaces, volumes
// and (later) cube faces all lock through this.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3d9standin {

// The bytes of one level: `depth` slices of `rows` rows of `pitch` bytes.
struct LevelStorage {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;       // 1 for surfaces
    UINT pitch = 0;       // bytes per row (DXT: per row of blocks)
    UINT rows = 0;        // rows of the pitch per slice
    UINT slicePitch = 0;  // bytes per slice
    // Held as 32-bit words so that the 32-bit back and depth buffers can be
    // handed to the pipeline as words; everything else reads it as bytes.
    std::vector<uint32_t> words;

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words.data()); }
    size_t ByteSize() const { return static_cast<size_t>(slicePitch) * depth; }
};

// Allocates zeroed storage of the format; false when the format has no layout,
// a side is 0 or the size does not fit in memory arithmetic.
bool AllocateStorage(LevelStorage& storage, D3DFORMAT format, UINT width, UINT height, UINT depth = 1);
// Checks a rectangle against a surface: inside it, not empty, and for DXT
// 4-aligned unless it reaches the edge, for packed 4:2:2 on even columns.
bool ValidSubRect(const LevelStorage& storage, const RECT& rect);

// A region of a level: columns [left, right), rows [top, bottom), slices [front, back).
struct LevelBox {
    UINT left, top, right, bottom, front, back;
};

// A default-pool level can be locked only when it is dynamic.
inline bool LevelsLockable(D3DPOOL pool, DWORD usage)
{
    return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

// Flags a level lock accepts (0x4000 is D3DLOCK_DONOTWAIT).
constexpr DWORD kKnownLevelLockFlags =
    D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE | 0x4000;

// What a successful lock hands out.
struct LevelLockResult {
    uint8_t* bits = nullptr;  // the first byte of the region
    UINT pitch = 0;
    UINT slicePitch = 0;
};

class LevelLock {
public:
    LevelLock(bool lockable, DWORD usage) : m_lockable(lockable), m_usage(usage) {}

    LevelStorage& Storage() { return m_storage; }
    const LevelStorage& Storage() const { return m_storage; }
    bool Locked() const { return m_locked; }

    // Locks `box` (null: the whole level) with `flags`: D3D_OK and *result
    // filled, or D3DERR_INVALIDCALL with the level unchanged.
    HRESULT Lock(const LevelBox* box, DWORD flags, LevelLockResult* result);
    // D3DERR_INVALIDCALL when the level is not locked.
    HRESULT Unlock();
    // Frees the bytes and forgets any lock (the level is released).
    void Free();

private:
    bool ValidBox(const LevelBox& box) const;

    bool m_lockable;
    DWORD m_usage;
    bool m_locked = false;
    LevelStorage m_storage;
};

// The interfaces a level's GetContainer hands its texture out as: the
// texture's own interface (`textureIid`) and those it derives from.
bool IsTextureContainerIid(REFIID riid, REFIID textureIid);

}  // namespace d3d9standin
