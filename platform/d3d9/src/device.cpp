#include "device.h"

#include "buffers.h"
#include "call_log.h"
#include "direct3d.h"
#include "profiles.h"
#include "texture.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

#include <cmath>
#include <cstring>

namespace d3d9standin {

namespace {

DWORD FloatState(float value)
{
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

D3DMATRIX Identity()
{
    D3DMATRIX matrix{};
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
    return matrix;
}

bool ValidTransform(D3DTRANSFORMSTATETYPE state)
{
    const int index = static_cast<int>(state);
    return index == D3DTS_VIEW || index == D3DTS_PROJECTION || (index >= D3DTS_TEXTURE0 && index <= D3DTS_TEXTURE7) ||
           (index >= 256 && index < DeviceImpl::kTransformCount);
}

PixelPlane PlaneOf(SurfaceStorage& storage)
{
    PixelPlane plane;
    plane.pixels = storage.words.data();
    plane.width = static_cast<int>(storage.width);
    plane.height = static_cast<int>(storage.height);
    plane.pitchPixels = static_cast<int>(storage.pitch / 4);
    return plane;
}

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

void FillWords(SurfaceStorage& storage, const RECT& rect, uint32_t value, uint32_t keepMask)
{
    const int pitchWords = static_cast<int>(storage.pitch / 4);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        uint32_t* row = storage.words.data() + static_cast<size_t>(y) * pitchWords;
        for (LONG x = rect.left; x < rect.right; ++x) row[x] = (row[x] & keepMask) | value;
    }
}

// The rest of a Set* state call once its arguments are recorded: the fault
// table, then the check (a null slot: no such state; a null value), then the store.
template <class T>
HRESULT StoreState(CallScope& call, T* slot, const T* value)
{
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!slot || !value) return call.Finish(D3DERR_INVALIDCALL);
    *slot = *value;
    return call.Finish(D3D_OK);
}

// The rest of a Get* state call; these do not consult the fault table.
template <class T>
HRESULT LoadState(CallScope& call, const T* slot, T* out)
{
    if (!out || !slot) return call.Finish(D3DERR_INVALIDCALL);
    *out = *slot;
    return call.Finish(D3D_OK);
}

}  // namespace

// --- Creation and lifetime -----------------------------------------------------------

HRESULT DeviceImpl::Create(Direct3DImpl* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                           D3DPRESENT_PARAMETERS* parameters, DeviceImpl** device)
{
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p = *parameters;
    // Only windowed presentation is stood in for.
    if (!p.Windowed) return D3DERR_INVALIDCALL;
    if (p.SwapEffect != D3DSWAPEFFECT_COPY && p.SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p.PresentationInterval != static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE))
        return D3DERR_INVALIDCALL;
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window) return D3DERR_INVALIDCALL;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = CurrentProfile().displayFormat;
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        // A windowed device takes the missing sizes from the window's client area.
        const StandInWindowPixels client = StandInGetWindowPixels(window);
        if (!client.pixels || client.width <= 0 || client.height <= 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(client.width);
        if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(client.height);
    }
    if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D24X8 &&
        p.AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    p.BackBufferCount = 1;

    DeviceImpl* created = new DeviceImpl(d3d, type, focusWindow, behaviorFlags, p);
    const bool lockable = (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    created->m_backBuffer = std::make_unique<SurfaceImpl>(created, SurfaceRole::BackBuffer, created, nullptr,
                                                          p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight,
                                                          D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable);
    bool ok =
        AllocateStorage(created->m_backBuffer->Storage(), p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight);
    if (ok && p.EnableAutoDepthStencil) {
        created->m_depthBuffer = std::make_unique<SurfaceImpl>(
            created, SurfaceRole::DepthBuffer, created, nullptr, p.AutoDepthStencilFormat, p.BackBufferWidth,
            p.BackBufferHeight, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false);
        ok = AllocateStorage(created->m_depthBuffer->Storage(), p.AutoDepthStencilFormat, p.BackBufferWidth,
                             p.BackBufferHeight);
    }
    if (!ok) {
        created->ReleaseInternal();
        return E_OUTOFMEMORY;
    }
    created->SetDefaultStates();
    *parameters = p;
    *device = created;
    return D3D_OK;
}

DeviceImpl::DeviceImpl(Direct3DImpl* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       const D3DPRESENT_PARAMETERS& parameters)
    : CountedObject(ObjectKind::Device, "IDirect3DDevice9",
                    {"IDirect3DDevice9::QueryInterface", "IDirect3DDevice9::AddRef", "IDirect3DDevice9::Release"}),
      m_d3d(d3d), m_parameters(parameters)
{
    m_d3d->AddRefInternal();
    m_creation.AdapterOrdinal = 0;
    m_creation.DeviceType = type;
    m_creation.hFocusWindow = focusWindow;
    m_creation.BehaviorFlags = behaviorFlags;
    m_transforms.reset(new D3DMATRIX[kTransformCount]);
    for (int i = 0; i < kTransformCount; ++i) m_transforms[i] = Identity();
}

void DeviceImpl::SetDefaultStates()
{
    m_viewport = D3DVIEWPORT9{0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};

    // Render states: the values Direct3D 9 documents as defaults.
    DWORD* rs = m_renderStates;
    rs[D3DRS_ZENABLE] = m_parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_ALPHATESTENABLE] = FALSE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGCOLOR] = 0;
    rs[D3DRS_FOGTABLEMODE] = D3DFOG_NONE;
    rs[D3DRS_FOGSTART] = FloatState(0.0f);
    rs[D3DRS_FOGEND] = FloatState(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatState(1.0f);
    rs[D3DRS_STENCILFAIL] = 1;  // D3DSTENCILOP_KEEP
    rs[D3DRS_STENCILZFAIL] = 1;
    rs[D3DRS_STENCILPASS] = 1;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_FOGVERTEXMODE] = D3DFOG_NONE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = 1;   // D3DMCS_COLOR1
    rs[D3DRS_SPECULARMATERIALSOURCE] = 2;  // D3DMCS_COLOR2
    rs[D3DRS_POINTSIZE] = FloatState(1.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    // Texture stages: stage 0 modulates, the others are off.
    for (int stage = 0; stage < kStageCount; ++stage) {
        DWORD* ts = m_stageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (int sampler = 0; sampler < kSamplerCount; ++sampler) {
        DWORD* ss = m_samplerStates[sampler];
        ss[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
}

HWND DeviceImpl::PresentWindow() const
{
    return m_parameters.hDeviceWindow ? m_parameters.hDeviceWindow : m_creation.hFocusWindow;
}

void DeviceImpl::UnbindAll()
{
    for (TextureImpl*& texture : m_textures) {
        if (texture) texture->ReleaseInternal();
        texture = nullptr;
    }
    if (m_stream) m_stream->ReleaseInternal();
    m_stream = nullptr;
    if (m_indices) m_indices->ReleaseInternal();
    m_indices = nullptr;
}

void DeviceImpl::Destroy()
{
    if (!m_core.Alive()) return;
    // Bound resources hold the device, so nothing can still be bound here.
    UnbindAll();
    if (m_backBuffer) m_backBuffer->Kill();
    if (m_depthBuffer) m_depthBuffer->Kill();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_transforms.reset();  // the released shell is kept; its storage is not
    Direct3DImpl* d3d = m_d3d;
    m_core.Kill(this, &DeleteShell<DeviceImpl>);
    d3d->ReleaseInternal();
}

bool DeviceImpl::Answers(REFIID riid)
{
    return riid == IID_IDirect3DDevice9;
}

// --- Device information ----------------------------------------------------------------

HRESULT WINAPI DeviceImpl::GetDirect3D(IDirect3D9** ppD3D9)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDirect3D");
    call.Ptr(ppD3D9);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppD3D9) *ppD3D9 = nullptr;
        return call.Finish(fault);
    }
    if (!ppD3D9) return call.Finish(D3DERR_INVALIDCALL);
    m_d3d->AddRefInternal();
    *ppD3D9 = m_d3d;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetDeviceCaps(D3DCAPS9* pCaps)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDeviceCaps");
    call.Ptr(pCaps);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!pCaps) return call.Finish(D3DERR_INVALIDCALL);
    FillCaps(m_creation.DeviceType, pCaps);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDisplayMode");
    call.Int(iSwapChain).Ptr(pMode);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (iSwapChain != 0 || !pMode) return call.Finish(D3DERR_INVALIDCALL);
    *pMode = Direct3DImpl::DisplayMode();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetCreationParameters");
    call.Ptr(pParameters);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!pParameters) return call.Finish(D3DERR_INVALIDCALL);
    *pParameters = m_creation;
    return call.Finish(D3D_OK);
}

// --- Presentation and render targets -----------------------------------------------------

HRESULT WINAPI DeviceImpl::Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                                   CONST RGNDATA* pDirtyRegion)
{
    CallScope call(&m_core, "IDirect3DDevice9::Present");
    call.Rect(pSourceRect).Rect(pDestRect).Ptr(hDestWindowOverride).Ptr(pDirtyRegion);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    // Rectangles are a copy-swap feature.
    if ((pSourceRect || pDestRect) && m_parameters.SwapEffect != D3DSWAPEFFECT_COPY)
        return call.Finish(D3DERR_INVALIDCALL);
    const HWND window = hDestWindowOverride ? hDestWindowOverride : PresentWindow();
    const StandInWindowPixels client = StandInGetWindowPixels(window);
    if (!client.pixels) return call.Finish(D3DERR_INVALIDCALL);
    SurfaceStorage& back = m_backBuffer->Storage();
    const RECT wholeBack{0, 0, static_cast<LONG>(back.width), static_cast<LONG>(back.height)};
    const RECT wholeClient{0, 0, client.width, client.height};
    const RECT source = pSourceRect ? *pSourceRect : wholeBack;
    const RECT dest = pDestRect ? *pDestRect : wholeClient;
    if (D3DStandInRendering() && source.right > source.left && source.bottom > source.top && dest.right > dest.left &&
        dest.bottom > dest.top) {
        const PixelPlane from = PlaneOf(back);
        PixelPlane to;
        to.pixels = client.pixels;
        to.width = client.width;
        to.height = client.height;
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
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppBackBuffer) *ppBackBuffer = nullptr;
        return call.Finish(fault);
    }
    if (!ppBackBuffer || iSwapChain != 0 || iBackBuffer != 0) return call.Finish(D3DERR_INVALIDCALL);
    AddRefInternal();
    *ppBackBuffer = m_backBuffer.get();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetRenderTarget");
    call.Int(RenderTargetIndex).Ptr(ppRenderTarget);
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppRenderTarget) *ppRenderTarget = nullptr;
        return call.Finish(fault);
    }
    if (!ppRenderTarget) return call.Finish(D3DERR_INVALIDCALL);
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
    HRESULT fault;
    if (call.Faulted(&fault)) {
        if (ppZStencilSurface) *ppZStencilSurface = nullptr;
        return call.Finish(fault);
    }
    if (!ppZStencilSurface) return call.Finish(D3DERR_INVALIDCALL);
    if (!m_depthBuffer) {
        *ppZStencilSurface = nullptr;
        return call.Finish(D3DERR_NOTFOUND);
    }
    AddRefInternal();
    *ppZStencilSurface = m_depthBuffer.get();
    return call.Finish(D3D_OK);
}

// --- Scene, viewport and clearing -----------------------------------------------------------

HRESULT WINAPI DeviceImpl::BeginScene()
{
    CallScope call(&m_core, "IDirect3DDevice9::BeginScene");
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (m_inScene) return call.Finish(D3DERR_INVALIDCALL);
    m_inScene = true;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::EndScene()
{
    CallScope call(&m_core, "IDirect3DDevice9::EndScene");
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!m_inScene) return call.Finish(D3DERR_INVALIDCALL);
    m_inScene = false;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                 DWORD Stencil)
{
    CallScope call(&m_core, "IDirect3DDevice9::Clear");
    call.Int(Count).Rects(Count, pRects).Int(Flags).Int(Color).Float(Z).Int(Stencil);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (Flags == 0 || (Flags & ~known)) return call.Finish(D3DERR_INVALIDCALL);
    if (Count > 0 && !pRects) return call.Finish(D3DERR_INVALIDCALL);
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthBuffer) return call.Finish(D3DERR_INVALIDCALL);
    if ((Flags & D3DCLEAR_STENCIL) && m_depthBuffer->Format() != D3DFMT_D24S8) return call.Finish(D3DERR_INVALIDCALL);
    if ((Flags & D3DCLEAR_ZBUFFER) && !(Z >= 0.0f && Z <= 1.0f)) return call.Finish(D3DERR_INVALIDCALL);
    if (!D3DStandInRendering()) return call.Finish(D3D_OK);

    const RECT viewport{static_cast<LONG>(m_viewport.X), static_cast<LONG>(m_viewport.Y),
                        static_cast<LONG>(m_viewport.X + m_viewport.Width),
                        static_cast<LONG>(m_viewport.Y + m_viewport.Height)};
    const uint32_t depth = static_cast<uint32_t>(std::lround(static_cast<double>(Z) * 16777215.0));
    auto clearRect = [&](const RECT& area) {
        if (Flags & D3DCLEAR_TARGET) FillWords(m_backBuffer->Storage(), area, Color & 0x00FFFFFFu, 0);
        if (Flags & D3DCLEAR_ZBUFFER) FillWords(m_depthBuffer->Storage(), area, depth, 0xFF000000u);
        if (Flags & D3DCLEAR_STENCIL) FillWords(m_depthBuffer->Storage(), area, (Stencil & 0xFFu) << 24, 0x00FFFFFFu);
    };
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

HRESULT WINAPI DeviceImpl::SetViewport(CONST D3DVIEWPORT9* pViewport)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetViewport");
    call.Viewport(pViewport);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (!pViewport) return call.Finish(D3DERR_INVALIDCALL);
    const uint64_t right = static_cast<uint64_t>(pViewport->X) + pViewport->Width;
    const uint64_t bottom = static_cast<uint64_t>(pViewport->Y) + pViewport->Height;
    if (right > m_backBuffer->Width() || bottom > m_backBuffer->Height()) return call.Finish(D3DERR_INVALIDCALL);
    if (!(pViewport->MinZ >= 0.0f && pViewport->MinZ <= 1.0f && pViewport->MaxZ >= 0.0f && pViewport->MaxZ <= 1.0f))
        return call.Finish(D3DERR_INVALIDCALL);
    m_viewport = *pViewport;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetViewport(D3DVIEWPORT9* pViewport)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetViewport");
    call.Ptr(pViewport);
    return LoadState(call, &m_viewport, pViewport);
}

// --- States -------------------------------------------------------------------------------

DWORD* DeviceImpl::RenderStateSlot(D3DRENDERSTATETYPE state)
{
    if (state <= 0 || state >= kRenderStateCount) return nullptr;
    return &m_renderStates[state];
}

DWORD* DeviceImpl::StageStateSlot(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
{
    if (stage >= kStageCount || type <= 0 || type >= kStageStateCount) return nullptr;
    return &m_stageStates[stage][type];
}

DWORD* DeviceImpl::SamplerStateSlot(DWORD sampler, D3DSAMPLERSTATETYPE type)
{
    if (sampler >= kSamplerCount || type <= 0 || type >= kSamplerStateCount) return nullptr;
    return &m_samplerStates[sampler][type];
}

D3DMATRIX* DeviceImpl::TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    if (!ValidTransform(state)) return nullptr;
    return &m_transforms[state];
}

HRESULT WINAPI DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTransform");
    call.Int(State).Matrix(pMatrix);
    return StoreState(call, TransformSlot(State), pMatrix);
}

HRESULT WINAPI DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTransform");
    call.Int(State).Ptr(pMatrix);
    return LoadState(call, TransformSlot(State), pMatrix);
}

HRESULT WINAPI DeviceImpl::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetRenderState");
    call.Int(State).Int(Value);
    return StoreState(call, RenderStateSlot(State), &Value);
}

HRESULT WINAPI DeviceImpl::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetRenderState");
    call.Int(State).Ptr(pValue);
    return LoadState(call, RenderStateSlot(State), pValue);
}

HRESULT WINAPI DeviceImpl::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTexture");
    call.Int(Stage).Ptr(pTexture);
    HRESULT fault;
    if (call.Faulted(&fault)) return call.Finish(fault);
    if (Stage >= kSamplerCount) return call.Finish(D3DERR_INVALIDCALL);
    TextureImpl* texture = nullptr;
    if (pTexture) {
        texture = dynamic_cast<TextureImpl*>(pTexture);
        if (!texture) return call.Finish(D3DERR_INVALIDCALL);
        texture->Core().CheckAlive("SetTexture");
        if (texture->Device() != this) return call.Finish(D3DERR_INVALIDCALL);
        // Textures in system memory cannot be sampled by this device.
        if (texture->Pool() == D3DPOOL_SYSTEMMEM || texture->Pool() == D3DPOOL_SCRATCH)
            return call.Finish(D3DERR_INVALIDCALL);
        texture->AddRefInternal();
    }
    TextureImpl* previous = m_textures[Stage];
    m_textures[Stage] = texture;
    if (previous) previous->ReleaseInternal();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTexture");
    call.Int(Stage).Ptr(ppTexture);
    if (!ppTexture || Stage >= kSamplerCount) return call.Finish(D3DERR_INVALIDCALL);
    TextureImpl* texture = m_textures[Stage];
    if (texture) texture->AddRefInternal();
    *ppTexture = texture;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetTextureStageState");
    call.Int(Stage).Int(Type).Int(Value);
    return StoreState(call, StageStateSlot(Stage, Type), &Value);
}

HRESULT WINAPI DeviceImpl::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetTextureStageState");
    call.Int(Stage).Int(Type).Ptr(pValue);
    return LoadState(call, StageStateSlot(Stage, Type), pValue);
}

HRESULT WINAPI DeviceImpl::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value)
{
    CallScope call(&m_core, "IDirect3DDevice9::SetSamplerState");
    call.Int(Sampler).Int(Type).Int(Value);
    return StoreState(call, SamplerStateSlot(Sampler, Type), &Value);
}

HRESULT WINAPI DeviceImpl::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetSamplerState");
    call.Int(Sampler).Int(Type).Ptr(pValue);
    return LoadState(call, SamplerStateSlot(Sampler, Type), pValue);
}

}  // namespace d3d9standin
