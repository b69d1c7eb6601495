// IDirect3DTexture9 of the software device: a chain of level surfaces.
#pragma once

#include "surface.h"
#include "texture_chain.h"

#include <d3d9.h>

namespace d3d9standin {

class DeviceImpl;

// Number of levels of a full chain down to 1 x 1.
UINT FullChainLength(UINT width, UINT height);

class TextureImpl final : public TextureChain<TextureImpl, IDirect3DTexture9, SurfaceImpl> {
public:
    static const TextureKind kKind;

    // Arguments already validated by the device; `levels` is the final count.
    // Check Valid() afterwards: false when the memory could not be had.
    TextureImpl(DeviceImpl* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    // IDirect3DTexture9
    HRESULT WINAPI GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT WINAPI GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT WINAPI LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT WINAPI UnlockRect(UINT Level) override;

    D3DFORMAT Format() const { return m_format; }
    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    UINT LevelCount() const { return m_levels.Count(); }
    // The caller keeps `level` below LevelCount().
    SurfaceImpl* Level(UINT level) const { return m_levels.At(level); }

private:
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
};

}  // namespace d3d9standin
