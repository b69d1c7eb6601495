// IDirect3DDevice9's creation and lifetime, the device information calls
// and the scene brackets.
#include "device.h"

#include "buffers.h"
#include "call_log.h"
#include "direct3d.h"
#include "profiles.h"
#include "texture.h"

#include <win32_standin.h>

namespace d3d9standin {

namespace {

D3DMATRIX Identity()
{
    // Value-initialised to all zeros, and setting the diagonal then gives the identity matrix.
    D3DMATRIX matrix{};
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
    return matrix;
}

}  // namespace

// --- Creation and lifetime -----------------------------------------------------------

HRESULT DeviceImpl::Create(Direct3DImpl* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                           D3DPRESENT_PARAMETERS* parameters, DeviceImpl** device)
{
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex-processing flag must be set. No flag, or SOFTWARE plus HARDWARE, masks to
    // a value equal to none of the three, so creation fails.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Validation works on a copy, and the caller's struct is written back only on success, with
    // defaults filled in.
    D3DPRESENT_PARAMETERS p = *parameters;
    // Only windowed presentation is stood in for.
    if (!p.Windowed) return D3DERR_INVALIDCALL;
    if (p.SwapEffect != D3DSWAPEFFECT_COPY && p.SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    // A count of 0 or 1 passes. It is set to 1 before the copy goes back to the caller.
    if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT && p.PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
        p.PresentationInterval != static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE))
        return D3DERR_INVALIDCALL;
    // The device window falls back to the focus window, the same rule PresentWindow applies later.
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window) return D3DERR_INVALIDCALL;
    // UNKNOWN takes the profile's display format, which must still be X8R8G8B8 or A8R8G8B8 to pass
    // the next check.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = CurrentProfile().displayFormat;
    if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    // Only the zero dimensions are filled. A request of 0 x 480 on an 800 x 600 client area
    // becomes 800 x 480.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        // A windowed device takes the missing sizes from the window's client area.
        const StandInWindowPixels client = StandInGetWindowPixels(window);
        // Creation fails when the window reports no pixels or a non-positive size.
        if (!client.pixels || client.width <= 0 || client.height <= 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(client.width);
        if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(client.height);
    }
    // The size limit is checked after filling, so sizes taken from the client area are limited
    // too.
    if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && p.AutoDepthStencilFormat != D3DFMT_D24X8 &&
        p.AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    p.BackBufferCount = 1;

    // The device exists before its storage is allocated, so a failure below must undo it through
    // its own reference counting.
    DeviceImpl* created = new DeviceImpl(d3d, type, focusWindow, behaviorFlags, p);
    const bool lockable = (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    created->m_backBuffer = std::make_unique<SurfaceImpl>(created, SurfaceRole::BackBuffer, created, nullptr,
                                                          p.BackBufferFormat, p.BackBufferWidth, p.BackBufferHeight,
                                                          D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable);
    // The depth buffer is allocated only when the back buffer succeeded, and it uses the back
    // buffer's size.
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
        // Releasing the device runs Destroy when this was its only reference, which also drops the
        // Direct3D reference taken by the constructor. *device is left untouched on this path.
        created->ReleaseInternal();
        return E_OUTOFMEMORY;
    }
    // Default states are set only on success, before the caller ever sees the device.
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
    // The device keeps the Direct3D object alive with an internal reference, which Destroy gives
    // back.
    m_d3d->AddRefInternal();
    // The adapter is always 0, whatever the caller asked for.
    m_creation.AdapterOrdinal = 0;
    m_creation.DeviceType = type;
    m_creation.hFocusWindow = focusWindow;
    m_creation.BehaviorFlags = behaviorFlags;
    m_transforms.reset(new D3DMATRIX[kTransformCount]);
    // Every transform slot starts as the identity matrix.
    for (int i = 0; i < kTransformCount; ++i) m_transforms[i] = Identity();
}

HWND DeviceImpl::PresentWindow() const
{
    return m_parameters.hDeviceWindow ? m_parameters.hDeviceWindow : m_creation.hFocusWindow;
}

void DeviceImpl::UnbindAll()
{
    // Each bound object's internal reference is released and its slot set to null, so calling
    // UnbindAll again does nothing.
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
    // A device that is already dead returns at once, so a second Destroy does nothing.
    if (!m_core.Alive()) return;
    // Bound resources hold the device, so nothing can still be bound here.
    UnbindAll();
    // The back and depth surfaces are killed here rather than released, since the device owns them
    // through unique_ptr.
    if (m_backBuffer) m_backBuffer->Kill();
    if (m_depthBuffer) m_depthBuffer->Kill();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_transforms.reset();  // the released shell is kept; its storage is not
    // m_d3d is read into a local before Kill and released last, so the Direct3D object outlives
    // the device's teardown.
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
    // Fault injection comes before the null check, and an injected fault also clears a non-null
    // *ppD3D9.
    if (const auto fault = call.FinishIfFaulted(ppD3D9)) return *fault;
    if (!ppD3D9) return call.Finish(D3DERR_INVALIDCALL);
    // The returned pointer carries a newly added reference that the caller owns.
    m_d3d->AddRefInternal();
    *ppD3D9 = m_d3d;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetDeviceCaps(D3DCAPS9* pCaps)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDeviceCaps");
    call.Ptr(pCaps);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!pCaps) return call.Finish(D3DERR_INVALIDCALL);
    // Capabilities depend only on the device type given at creation.
    FillCaps(m_creation.DeviceType, pCaps);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetDisplayMode");
    call.Int(iSwapChain).Ptr(pMode);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Only swap chain 0 exists. The mode comes from Direct3DImpl, not from the back buffer.
    if (iSwapChain != 0 || !pMode) return call.Finish(D3DERR_INVALIDCALL);
    *pMode = Direct3DImpl::DisplayMode();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    CallScope call(&m_core, "IDirect3DDevice9::GetCreationParameters");
    call.Ptr(pParameters);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (!pParameters) return call.Finish(D3DERR_INVALIDCALL);
    *pParameters = m_creation;
    return call.Finish(D3D_OK);
}

// --- Scene -----------------------------------------------------------------------------------

HRESULT WINAPI DeviceImpl::BeginScene()
{
    CallScope call(&m_core, "IDirect3DDevice9::BeginScene");
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // Nested BeginScene calls fail, and an injected fault leaves m_inScene as it was.
    if (m_inScene) return call.Finish(D3DERR_INVALIDCALL);
    m_inScene = true;
    return call.Finish(D3D_OK);
}

HRESULT WINAPI DeviceImpl::EndScene()
{
    CallScope call(&m_core, "IDirect3DDevice9::EndScene");
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    // EndScene without a matching BeginScene fails and leaves the flag false.
    if (!m_inScene) return call.Finish(D3DERR_INVALIDCALL);
    m_inScene = false;
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
