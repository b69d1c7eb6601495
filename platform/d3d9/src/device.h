// IDirect3DDevice9 of the software device. device.cpp: creation, lifetime,
// queries and scenes; device_states.cpp: default states, viewport, states and
// texture bindings; device_output.cpp: Present, the back and depth buffers and
// Clear; device_resources.cpp: resource creation and copies; device_draw.cpp:
// vertex input and draw calls.
#pragma once

#include "counted_object.h"
#include "object_registry.h"
#include "platform/d3d9/pipeline/rasterizer.h"
#include "surface.h"

#include <d3d9.h>

#include <memory>
#include <vector>

namespace d3d9standin {

class Direct3DImpl;
class TextureImpl;
class VertexBufferImpl;
class IndexBufferImpl;

class DeviceImpl final : public CountedObject<DeviceImpl, IDirect3DDevice9> {
public:
    // FillRasterState indexes the state arrays below directly by Direct3D enum values (D3DRS_,
    // D3DTSS_, D3DSAMP_), so every value it uses must stay below the matching count.
    static constexpr int kRenderStateCount = 256;
    static constexpr int kStageCount = 8;
    static constexpr int kStageStateCount = 33;
    static constexpr int kSamplerCount = 16;
    static constexpr int kSamplerStateCount = 14;
    // m_transforms holds this many matrices.
    static constexpr int kTransformCount = 512;

    // Checks the presentation parameters (filling in the defaults, as Direct3D
    // does) and makes the device with its back and depth buffers.
    static HRESULT Create(Direct3DImpl* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* parameters, DeviceImpl** device);

    // Device information.
    HRESULT WINAPI GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT WINAPI GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT WINAPI GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    // Presentation and render targets.
    HRESULT WINAPI Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                           CONST RGNDATA* pDirtyRegion) override;
    HRESULT WINAPI GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                 IDirect3DSurface9** ppBackBuffer) override;
    HRESULT WINAPI GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    // Resources.
    HRESULT WINAPI CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT WINAPI CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                       HANDLE* pSharedHandle) override;
    HRESULT WINAPI CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                      IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT WINAPI CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                     IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT WINAPI CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle) override;
    HRESULT WINAPI UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                 IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) override;
    HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                 IDirect3DBaseTexture9* pDestinationTexture) override;
    HRESULT WINAPI StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                               IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect,
                               D3DTEXTUREFILTERTYPE Filter) override;
    // Scene, viewport and clearing.
    HRESULT WINAPI BeginScene() override;
    HRESULT WINAPI EndScene() override;
    HRESULT WINAPI Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                         DWORD Stencil) override;
    HRESULT WINAPI SetViewport(CONST D3DVIEWPORT9* pViewport) override;
    HRESULT WINAPI GetViewport(D3DVIEWPORT9* pViewport) override;
    // States.
    HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override;
    HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT WINAPI SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT WINAPI GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT WINAPI SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT WINAPI GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT WINAPI SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT WINAPI GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    // Vertex input and drawing.
    HRESULT WINAPI SetFVF(DWORD FVF) override;
    HRESULT WINAPI GetFVF(DWORD* pFVF) override;
    HRESULT WINAPI SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                   UINT Stride) override;
    HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                        UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                   CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    // These are non-owning views of buffers the device owns. DepthBuffer returns null when the
    // device has no depth buffer, and Clear, GetDepthStencilSurface and FillRasterState all check
    // for that.
    SurfaceImpl* BackBuffer() const { return m_backBuffer.get(); }
    SurfaceImpl* DepthBuffer() const { return m_depthBuffer.get(); }
    // Present copies into this window when the call passes no override window.
    HWND PresentWindow() const;

private:
    // The constructor is private, so devices come only from Create, which fills in and checks the
    // presentation parameters first.
    DeviceImpl(Direct3DImpl* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
               const D3DPRESENT_PARAMETERS& parameters);
    // This friendship lets the reference-counting base reach the private members.
    friend class CountedObject<DeviceImpl, IDirect3DDevice9>;
    static bool Answers(REFIID riid);
    void SetDefaultStates();
    void Destroy();
    void UnbindAll();
    // The storage of one state; null when there is no such state.
    DWORD* RenderStateSlot(D3DRENDERSTATETYPE state);
    DWORD* StageStateSlot(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
    DWORD* SamplerStateSlot(DWORD sampler, D3DSAMPLERSTATETYPE type);
    D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);

    // Drawing (device_draw.cpp).
    void FillRasterState(RasterState& state) const;
    // It returns D3DERR_INVALIDCALL outside a scene or with no FVF set. For any FVF other than the
    // pretransformed one it stops the program through DieUnsupported, and `what` names the calling
    // method in that message.
    HRESULT CheckDrawReady(const char* what) const;
    // Hands m_vertices (already fetched, in draw order) to the pipeline.
    void Rasterize(D3DPRIMITIVETYPE type, UINT primitiveCount);

    Direct3DImpl* m_d3d;
    D3DDEVICE_CREATION_PARAMETERS m_creation{};
    // Present reads SwapEffect from here to decide whether source and destination rectangles are
    // allowed.
    D3DPRESENT_PARAMETERS m_parameters{};
    // Rasterize and Present use this without a null check. GetBackBuffer and GetRenderTarget hand
    // it out with the reference counted on the device itself.
    std::unique_ptr<SurfaceImpl> m_backBuffer;
    // This may be null. Depth testing is then forced off in FillRasterState, and depth or stencil
    // clears are refused.
    std::unique_ptr<SurfaceImpl> m_depthBuffer;

    // This bounds every Clear and supplies the viewport and depth range the pipeline draws with.
    D3DVIEWPORT9 m_viewport{};
    // Draw calls are refused with D3DERR_INVALIDCALL while this is false.
    bool m_inScene = false;
    // Float-valued states such as the fog start, end and density keep a float's bit pattern in
    // these DWORDs, and FillRasterState reinterprets them.
    DWORD m_renderStates[kRenderStateCount] = {};
    // Drawing passes only stage 0 of these to the pipeline, and only sampler 0 of the sampler
    // states below.
    DWORD m_stageStates[kStageCount][kStageStateCount] = {};
    DWORD m_samplerStates[kSamplerCount][kSamplerStateCount] = {};
    std::unique_ptr<D3DMATRIX[]> m_transforms;

    // Drawing reads only entry 0.
    TextureImpl* m_textures[kSamplerCount] = {};
    // SetStreamSource takes an internal reference on this buffer. The reference is dropped when
    // stream 0 is rebound or when DrawPrimitiveUP unbinds it, and offset and stride are zero while
    // it is null.
    VertexBufferImpl* m_stream = nullptr;
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    // SetIndices takes an internal reference on this buffer and drops it when another buffer, or
    // null, is bound.
    IndexBufferImpl* m_indices = nullptr;
    // SetFVF stores this without checks. CheckDrawReady rejects zero and stops the program on any
    // value other than the pretransformed format.
    DWORD m_fvf = 0;
    // Each draw resizes this to its vertex count, so the allocated capacity carries over from one
    // draw to the next.
    std::vector<RasterVertex> m_vertices;  // scratch of the draw calls
};

// The end of a resource's GetDevice once its arguments (and any fault) are
// recorded: hands out the device with one more reference.
inline HRESULT HandOutDevice(CallScope& call, DeviceImpl* device, IDirect3DDevice9** ppDevice)
{
    if (!ppDevice) return call.Finish(D3DERR_INVALIDCALL);
    // The caller receives its own reference on the device and is expected to release it.
    device->AddRefInternal();
    *ppDevice = device;
    return call.Finish(D3D_OK);
}

}  // namespace d3d9standin
