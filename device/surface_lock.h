// SurfaceLock: locks a Direct3D surface or volume and describes the locked
// memory as a SurfaceRegion for the row codecs and filters; surfaces that
// cannot be locked directly go through a temporary system-memory copy that is
// written back on unlock.
#pragma once

#include <cstdint>

#include <d3d9.h>

#include "pixel/surface_region.h"

// Flags of LockSurfaceRegion and LockVolumeRegion.
constexpr uint32_t kSurfaceLockReadOnly = 0x1;          // the region is a conversion source
constexpr uint32_t kSurfaceLockThroughCopy = 0x10000;   // lock a temporary system-memory copy
constexpr uint32_t kSurfaceLockOverwriteAll = 0x20000;  // the whole surface will be overwritten

class SurfaceLock {
public:
    SurfaceLock() = default;
    ~SurfaceLock() { UnlockRegion(); }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    // Locks `rect` (null: the whole surface) of `surface` and fills `region`;
    // palette and colour key are copied into it. Block and pixel-pair formats
    // are locked on whole blocks or pairs and the region's Box is made
    // relative to the locked area. D3DERR_INVALIDCALL for a null argument or a
    // rectangle outside the surface; a failing direct lock is retried once
    // through a temporary copy, whose failures are returned. The region is
    // valid until UnlockRegion.
    HRESULT LockSurfaceRegion(SurfaceRegion* region, IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                              const RECT* rect, uint32_t colorKey, uint32_t flags);
    // The same for one level of a volume texture (no temporary copy: a volume
    // in the default pool without dynamic usage is D3DERR_INVALIDCALL).
    HRESULT LockVolumeRegion(SurfaceRegion* region, IDirect3DVolume9* volume, const PALETTEENTRY* palette,
                             const D3DBOX* box, uint32_t colorKey, uint32_t flags);
    // Unlocks, writes a temporary copy back unless the lock was read-only, and
    // releases every reference held. S_OK; harmless when nothing is locked.
    HRESULT UnlockRegion();

private:
    HRESULT LockSurfaceOnce(SurfaceRegion* region, IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                            const RECT& requested, uint32_t flags, bool copyMode);

    uint32_t m_flags = 0;
    IDirect3DSurface9* m_surface = nullptr;      // the caller's surface
    IDirect3DSurface9* m_copySurface = nullptr;  // the temporary copy that is locked instead
    IDirect3DTexture9* m_copyTexture = nullptr;  // owns m_copySurface
    IDirect3DDevice9* m_device = nullptr;        // held while a copy is in use
    IDirect3DVolume9* m_volume = nullptr;        // the locked volume
};

// Copies the whole of `source` into `destination` (same format and size) by
// locking both; rows of blocks for DXT formats. The error of a failing lock.
HRESULT CopySurfaceByLock(IDirect3DSurface9* source, IDirect3DSurface9* destination);
