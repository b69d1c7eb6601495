// IDirect3DDevice9's output: Present into the window, the back and depth
// buffers handed out as surfaces, and Clear.
#include "device.h"

#include "call_log.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cmath>

namespace d3d9standin {

namespace {

// It describes 32-bit storage as a pixel plane, with the pitch converted from bytes to pixels.
PixelPlane PlaneOf(LevelStorage& storage)
{
    PixelPlane plane;
    plane.pixels = storage.words.data();
    plane.width = static_cast<int>(storage.width);
    plane.height = static_cast<int>(storage.height);
    plane.pitchPixels = static_cast<int>(storage.pitch / 4);
    return plane;
}

// An empty overlap is clamped to zero width or height instead of going negative. For example,
// {0,0,50,50} and {60,0,100,100} give left 60 and right 60, so nothing is filled.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Each word in rect becomes (old & keepMask) | value. Callers keep value clear of the keepMask
// bits so the kept bits survive, and rect must lie inside the storage.
void FillWords(LevelStorage& storage, const RECT& rect, uint32_t value, uint32_t keepMask)
{
    const int pitchWords = static_cast<int>(storage.pitch / 4);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        uint32_t* row = storage.words.data() + static_cast<size_t>(y) * pitchWords;
        for (LONG x = rect.left; x < rect.right; ++x) row[x] = (row[x] & keepMask) | value;
    }
}

}  // namespace

// --- Presentation and render targets -----------------------------------------------------

HRESULT WINAPI DeviceImpl::Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                                   CONST RGNDATA* pDirtyRegion)
{
    CallScope call(&m_core, "IDirect3DDevice9::Present");
    call.Rect(pSourceRect).Rect(pDestRect).Ptr(hDestWindowOverride).Ptr(pDirtyRegion);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Rectangles are a copy-swap feature.
    if ((pSourceRect || pDestRect) && m_parameters.SwapEffect != D3DSWAPEFFECT_COPY)
        return call.Finish(D3DERR_INVALIDCALL);
    const HWND window = hDestWindowOverride ? hDestWindowOverride : PresentWindow();
    const StandInWindowPixels client = StandInGetWindowPixels(window);
    // A window without a pixel store makes Present fail.
    if (!client.pixels) return call.Finish(D3DERR_INVALIDCALL);
    LevelStorage& back = m_backBuffer->Storage();
    const RECT wholeBack{0, 0, static_cast<LONG>(back.width), static_cast<LONG>(back.height)};
    const RECT wholeClient{0, 0, client.width, client.height};
    const RECT source = pSourceRect ? *pSourceRect : wholeBack;
    const RECT dest = pDestRect ? *pDestRect : wholeClient;
    // Empty rectangles, or rendering turned off, still return D3D_OK with nothing copied.
    if (D3DStandInRendering() && source.right > source.left && source.bottom > source.top && dest.right > dest.left &&
        dest.bottom > dest.top) {
        const PixelPlane from = PlaneOf(back);
        PixelPlane to;
        to.pixels = client.pixels;
        to.width = client.width;
        to.height = client.height;
        // The window's pixels are tightly packed, so its pitch equals its width.
        to.pitchPixels = client.width;
        StretchCopy(from, source, to, dest);
    }
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                         IDirect3DSurface9** ppBackBuffer)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetBackBuffer");
    call.Int(iSwapChain).Int(iBackBuffer).Int(Type).Ptr(ppBackBuffer);
    if (const auto fault = call.FinishIfFaulted(ppBackBuffer)) return *fault;
    if (!ppBackBuffer || iSwapChain != 0 || iBackBuffer != 0) return call.Finish(D3DERR_INVALIDCALL);
    // The surface is owned by the device, so the reference handed out is counted on the device
    // itself.
    AddRefInternal();
    *ppBackBuffer = m_backBuffer.get();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetRenderTarget");
    call.Int(RenderTargetIndex).Ptr(ppRenderTarget);
    if (const auto fault = call.FinishIfFaulted(ppRenderTarget)) return *fault;
    if (!ppRenderTarget) return call.Finish(D3DERR_INVALIDCALL);
    // Only render target 0 exists. Any other index clears the output and returns D3DERR_NOTFOUND.
    if (RenderTargetIndex != 0) {
        *ppRenderTarget = nullptr;
        return call.Finish(D3DERR_NOTFOUND);
    }
    AddRefInternal();
    *ppRenderTarget = m_backBuffer.get();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDepthStencilSurface");
    call.Ptr(ppZStencilSurface);
    if (const auto fault = call.FinishIfFaulted(ppZStencilSurface)) return *fault;
    if (!ppZStencilSurface) return call.Finish(D3DERR_INVALIDCALL);
    if (!m_depthBuffer) {
        *ppZStencilSurface = nullptr;
        return call.Finish(D3DERR_NOTFOUND);
    }
    AddRefInternal();
    *ppZStencilSurface = m_depthBuffer.get();
    return call.Finish(D3D_OK);
}

// --- Clearing ---------------------------------------------------------------------------------

HRESULT WINAPI DeviceImpl::Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                 DWORD Stencil)
{
    CallScope call(&m_core, "IDirect3DDevice9::Clear");
    call.Int(Count).Rects(Count, pRects).Int(Flags).Int(Color).Float(Z).Int(Stencil);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // At least one flag is needed, and only the target, z-buffer and stencil flags are accepted.
    if (Flags == 0 || (Flags & ~known)) return call.Finish(D3DERR_INVALIDCALL);
    if (Count > 0 && !pRects) return call.Finish(D3DERR_INVALIDCALL);
    // Depth and stencil clears need a depth buffer. A stencil clear also needs D24S8, whose top
    // byte holds the stencil.
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthBuffer) return call.Finish(D3DERR_INVALIDCALL);
    if ((Flags & D3DCLEAR_STENCIL) && m_depthBuffer->Format() != D3DFMT_D24S8) return call.Finish(D3DERR_INVALIDCALL);
    // The negated range test also rejects NaN, which fails both comparisons.
    if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return call.Finish(D3DERR_INVALIDCALL);
    // With rendering off, the call is validated but leaves the buffers untouched.
    if (!D3DStandInRendering()) return call.Finish(D3D_OK);

    const RECT viewport{static_cast<LONG>(m_viewport.X), static_cast<LONG>(m_viewport.Y),
                        static_cast<LONG>(m_viewport.X + m_viewport.Width),
                        static_cast<LONG>(m_viewport.Y + m_viewport.Height)};
    // Z is scaled onto 24 bits: 1.0 gives 16777215, and 0.5 gives 8388607.5, which lround makes
    // 8388608.
    const uint32_t depth = static_cast<uint32_t>(std::lround(static_cast<double>(Z) * 16777215.0));
    auto clearRect = [&](const RECT& area) {
        // Colour clears drop the alpha byte and overwrite whole words. Depth clears keep the top
        // stencil byte, and stencil clears keep the low 24 depth bits; Stencil 0x1FF writes 0xFF
        // into the top byte.
        if (Flags & D3DCLEAR_TARGET) FillWords(m_backBuffer->Storage(), area, Color & 0x00FFFFFFu, 0);
        if (Flags & D3DCLEAR_ZBUFFER) FillWords(m_depthBuffer->Storage(), area, depth, 0xFF000000u);
        if (Flags & D3DCLEAR_STENCIL) FillWords(m_depthBuffer->Storage(), area, (Stencil & 0xFFu) << 24, 0x00FFFFFFu);
    };
    // This branch runs only for Count 0, because a null pRects with a nonzero Count was refused
    // above, and it clears the whole viewport. Given rectangles are each cut down to the viewport
    // first.
    if (Count == 0 || !pRects) {
        clearRect(viewport);
    } else {
        for (DWORD i = 0; i < Count; ++i) {
            const RECT area{pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2};
            clearRect(Intersect(area, viewport));
        }
    }
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
