// Direct3D 9 stand-in: the interfaces the product uses, declared as abstract
// classes under the real names and signatures (only the methods used), and
// Direct3DCreate9. Every object counts references; an object whose count
// reaches zero is destroyed, and any later call on it aborts the process.
#pragma once

#include <d3d9caps.h>
#include <d3d9types.h>
#include <windows.h>

#ifndef CONST
// Used in the signatures below for read-only pointer parameters; defined here only when no earlier
// header has.
#define CONST const
#endif

// --- Interface identifiers (QueryInterface, GetContainer) -----------------------
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Each identifier is a GUID laid out as Data1, Data2, Data3 and eight Data4 bytes; inline
// constexpr gives one definition however many translation units include this header.
inline constexpr IID IID_IDirect3D9 = {0x81BDCBCA, 0x64D4, 0x426D, {0xAE, 0x8D, 0xAD, 0x01, 0x47, 0xF4, 0x27, 0x5C}};
inline constexpr IID IID_IDirect3DDevice9 = {
    0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
inline constexpr IID IID_IDirect3DResource9 = {
    0x05EEC05D, 0x8F7D, 0x4362, {0xB9, 0x99, 0xD1, 0xBA, 0xF3, 0x57, 0xC7, 0x04}};
inline constexpr IID IID_IDirect3DBaseTexture9 = {
    0x580CA87E, 0x1D3C, 0x4D54, {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
inline constexpr IID IID_IDirect3DTexture9 = {
    0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
inline constexpr IID IID_IDirect3DVolumeTexture9 = {
    0x2518526C, 0xE789, 0x4111, {0xA7, 0xB9, 0x47, 0xEF, 0x32, 0x8D, 0x13, 0xE6}};
inline constexpr IID IID_IDirect3DCubeTexture9 = {
    0xFFF32F81, 0xD953, 0x473A, {0x92, 0x23, 0x93, 0xD6, 0x52, 0xAB, 0xA9, 0x3F}};
inline constexpr IID IID_IDirect3DSurface9 = {
    0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};
inline constexpr IID IID_IDirect3DVolume9 = {
    0x24F416E6, 0x1F67, 0x4AA7, {0xB8, 0x8E, 0xD3, 0x3F, 0x6F, 0x31, 0x28, 0xA1}};
inline constexpr IID IID_IDirect3DVertexBuffer9 = {
    0xB64BB1B5, 0xFD70, 0x4DF6, {0xBF, 0x91, 0x19, 0xD0, 0xA1, 0x24, 0x55, 0xE3}};
inline constexpr IID IID_IDirect3DIndexBuffer9 = {
    0x7C9DD65E, 0xD3F7, 0x4529, {0xAC, 0xEE, 0x78, 0x58, 0x30, 0xAC, 0xDE, 0x35}};

// Forward declarations let each interface name the others in its signatures, such as CreateDevice
// returning a device before the device interface is defined.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DVolumeTexture9;
struct IDirect3DSurface9;
struct IDirect3DVolume9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;

// Pointer aliases under the traditional LP names, declared only for these interfaces.
typedef IDirect3D9* LPDIRECT3D9;
typedef IDirect3DDevice9* LPDIRECT3DDEVICE9;
typedef IDirect3DBaseTexture9* LPDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9* LPDIRECT3DTEXTURE9;
typedef IDirect3DSurface9* LPDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9* LPDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9* LPDIRECT3DINDEXBUFFER9;

#ifndef IUNKNOWN_DECLARED
#define IUNKNOWN_DECLARED
// The interfaces hold no data, only pure virtual methods, so an interface pointer is a pointer to
// a vtable; WINAPI fixes the calling convention and the declaration order fixes each method's
// vtable slot, so implementations and callers must agree on this exact order.
struct IUnknown {
    // riid is one of the identifiers above; the interface pointer is written through ppvObj.
    virtual HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) = 0;
    virtual ULONG WINAPI AddRef() = 0;
    // Under COM rules each AddRef, and each pointer handed out through an out-parameter, is
    // balanced by one Release; the returned value is the new count.
    virtual ULONG WINAPI Release() = 0;
};
#endif

// The Direct3D object: adapters, formats, device creation.
struct IDirect3D9 : public IUnknown {
    // Adapter numbers passed to the methods below run from 0 to GetAdapterCount() - 1.
    virtual UINT WINAPI GetAdapterCount() = 0;
    virtual HRESULT WINAPI GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    // Asks whether CheckFormat can be used as a resource of type RType with the given Usage on an
    // adapter whose display mode is AdapterFormat; the answer is the HRESULT.
    virtual HRESULT WINAPI CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                             D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
    virtual HRESULT WINAPI GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    // The presentation parameters are passed by non-const pointer, so the call may write to them;
    // the new device comes back through the last argument.
    virtual HRESULT WINAPI CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                        D3DPRESENT_PARAMETERS* pPresentationParameters,
                                        IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// A rendering device: resources, states, drawing and presentation.
struct IDirect3DDevice9 : public IUnknown {
    // Device information.
    virtual HRESULT WINAPI GetDirect3D(IDirect3D9** ppD3D9) = 0;
    // Unlike the Direct3D object's version, no adapter or device type is passed: the device
    // reports its own capabilities.
    virtual HRESULT WINAPI GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT WINAPI GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;

    // Presentation and render targets.
    virtual HRESULT WINAPI Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                                   CONST RGNDATA* pDirtyRegion) = 0;
    // iSwapChain selects the swap chain and iBackBuffer the buffer within it; the buffer is
    // returned as a surface.
    virtual HRESULT WINAPI GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                         IDirect3DSurface9** ppBackBuffer) = 0;
    // Render targets are numbered by index; the depth buffer has its own getter below.
    virtual HRESULT WINAPI GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
    virtual HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;

    // Resources.
    virtual HRESULT WINAPI CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
    // Like CreateTexture with a Depth; Levels counts mipmap levels in the chain.
    virtual HRESULT WINAPI CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool,
                                               IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) = 0;
    // Length is in bytes; FVF describes the vertex layout held in the buffer.
    virtual HRESULT WINAPI CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                              IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;
    virtual HRESULT WINAPI CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) = 0;
    virtual HRESULT WINAPI CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                              D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
    // Copies pSourceRect of the source surface so that its top-left corner lands at pDestPoint in
    // the destination, without scaling.
    virtual HRESULT WINAPI UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                         IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) = 0;
    virtual HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                         IDirect3DBaseTexture9* pDestinationTexture) = 0;
    // Copies between rectangles that may differ in size, scaling with the given filter.
    virtual HRESULT WINAPI StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                       IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect,
                                       D3DTEXTUREFILTERTYPE Filter) = 0;

    // Scene, viewport and clearing.
    virtual HRESULT WINAPI BeginScene() = 0;
    // Drawing calls belong between BeginScene and this call.
    virtual HRESULT WINAPI EndScene() = 0;
    // pRects holds Count rectangles to clear; Flags choose which of the target, depth and stencil
    // values Color, Z and Stencil are written to.
    virtual HRESULT WINAPI Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                 DWORD Stencil) = 0;
    virtual HRESULT WINAPI SetViewport(CONST D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT WINAPI GetViewport(D3DVIEWPORT9* pViewport) = 0;

    // States.
    virtual HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) = 0;
    virtual HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    // Each state is a D3DRENDERSTATETYPE key with a DWORD value; the Get methods below read back
    // what was set.
    virtual HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
    // Takes the base texture interface, so any texture kind can be bound to a stage.
    virtual HRESULT WINAPI SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT WINAPI GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
    virtual HRESULT WINAPI SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT WINAPI GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT WINAPI SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT WINAPI GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;

    // Vertex input and drawing.
    virtual HRESULT WINAPI SetFVF(DWORD FVF) = 0;
    virtual HRESULT WINAPI GetFVF(DWORD* pFVF) = 0;
    // Stride is the byte distance between consecutive vertices read from the buffer, starting
    // OffsetInBytes into it.
    virtual HRESULT WINAPI SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                           UINT Stride) = 0;
    virtual HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
    // PrimitiveCount counts primitives, not vertices: a triangle list with 2 primitives reads 6
    // vertices starting at StartVertex.
    virtual HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
    // Each index read from startIndex on is added to BaseVertexIndex; MinVertexIndex and
    // NumVertices describe the range of vertices those indices reach.
    virtual HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                                UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                                UINT primCount) = 0;
    // Reads vertices straight from caller memory instead of a bound vertex buffer,
    // VertexStreamZeroStride bytes apart.
    virtual HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                           CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
};

// Anything created by a device.
struct IDirect3DResource9 : public IUnknown {
    // Every resource reports the device that created it.
    virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // The type tells which derived interface the resource is, such as a texture or a surface.
    virtual D3DRESOURCETYPE WINAPI GetType() = 0;
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
    // The number of levels in the texture's chain; level numbers below run from 0 to this count
    // minus 1.
    virtual DWORD WINAPI GetLevelCount() = 0;
};

// A 2D texture with its chain of levels; each level is a surface.
struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT WINAPI GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT WINAPI GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    // Locks part of one level for direct memory access; the pitch and address come back in
    // pLockedRect, and each successful lock is ended by UnlockRect on the same level.
    virtual HRESULT WINAPI LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT WINAPI UnlockRect(UINT Level) = 0;
};

// A volume texture: a chain of volume levels. The software device creates,
// locks and copies them but does not sample them.
struct IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
    // Volume counterparts of the 2D texture's level methods, with D3DBOX and D3DLOCKED_BOX adding
    // depth.
    virtual HRESULT WINAPI GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) = 0;
    virtual HRESULT WINAPI GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) = 0;
    virtual HRESULT WINAPI LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) = 0;
    virtual HRESULT WINAPI UnlockBox(UINT Level) = 0;
};

// A surface: a texture level, a render target, the back buffer or the depth buffer.
struct IDirect3DSurface9 : public IDirect3DResource9 {
    // Asks for the object that contains this surface, such as the texture a level belongs to, by
    // one of the identifiers above.
    virtual HRESULT WINAPI GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT WINAPI GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    // Locks the surface's memory; each successful lock is ended by UnlockRect.
    virtual HRESULT WINAPI LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT WINAPI UnlockRect() = 0;
};

// One level of a volume texture.
struct IDirect3DVolume9 : public IUnknown {
    // The volume derives directly from IUnknown, not from the resource interface, so it declares
    // its own GetDevice.
    virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT WINAPI GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT WINAPI GetDesc(D3DVOLUME_DESC* pDesc) = 0;
    // Locks a box of the volume; the row and slice pitches come back in pLockedVolume.
    virtual HRESULT WINAPI LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) = 0;
    virtual HRESULT WINAPI UnlockBox() = 0;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
    // Locks SizeToLock bytes starting OffsetToLock bytes into the buffer and returns their address
    // through ppbData.
    virtual HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT WINAPI Unlock() = 0;
    virtual HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9 {
    // Same locking scheme as the vertex buffer, over index data.
    virtual HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT WINAPI Unlock() = 0;
    virtual HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

extern "C" {
// Creates the Direct3D object; null for any SDK version other than D3D_SDK_VERSION.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
}
