// ACC_MAKEVIEW, ACC_RELEASEVIEW and the device of view 0.
#include "plugin/views.h"

#include "plugin/clip_mask.h"
#include "plugin/device_lifetime.h"
#include "plugin/entry_points.h"
#include "plugin/error_report.h"
#include "plugin/plugin_state.h"
#include "plugin/zot_import.h"
#include "raster/tl_vertex.h"

#include <d3d9.h>

#include <cstdint>

namespace {

// Creates view 0's device on the held Direct3D object. Returns whether a
// device exists afterwards.
bool CreateViewZeroDevice()
{
    PluginState& state = g_pluginState;
    if (!state.d3d) return false;

    D3DDISPLAYMODE mode = {};
    state.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);

    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = static_cast<UINT>(state.viewWidth[0]);
    parameters.BackBufferHeight = static_cast<UINT>(state.viewHeight[0]);
    parameters.BackBufferFormat = mode.Format;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = nullptr;  // the focus window is used
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    IDirect3DDevice9* device = nullptr;
    HRESULT hr = state.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, state.window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    if (FAILED(hr) || !device) {
        device = nullptr;
        hr = state.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, state.window,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
        if (FAILED(hr) || !device) return false;
        MessageBoxA(state.window, "SoftWareMode", "ZOT", MB_ICONWARNING);
    }
    state.device = device;
    return true;
}

// Allocates the vertex batch and creates both buffers for `triangles`. All of
// it or none of it remains: a part that fails takes the others with it, so
// the frame draws nothing instead of using a missing buffer or array.
void CreateDrawBuffers(int triangles)
{
    PluginState& state = g_pluginState;
    DrawBuffers& buffers = state.drawBuffers;
    if (triangles < 1 || triangles > kMaxBatchTriangles) return;

    const uint32_t vertexCount = 3u * static_cast<uint32_t>(triangles);
    buffers.vertices = static_cast<TLVertex*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, vertexCount * kTLVertexStride));
    if (!buffers.vertices) return;
    buffers.capacity = triangles;

    const int indexBound = CreateBatchIndexBuffer();

    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    const HRESULT hr = state.device->CreateVertexBuffer(vertexCount * kTLVertexStride, 0, kTLVertexFvf, D3DPOOL_DEFAULT,
                                                        &vertexBuffer, nullptr);
    if (SUCCEEDED(hr) && vertexBuffer) {
        buffers.vertexBuffer = vertexBuffer;
        buffers.vertexCapacity = vertexCount;
        buffers.fvf = kTLVertexFvf;
        buffers.stride = kTLVertexStride;
    }

    if (!indexBound || !BatchReady(buffers)) ReleaseDrawBuffers();
}

}  // namespace

int PlaceView(const RECT& rect, int view)
{
    if (view == 0 && !CreateViewZeroDevice()) return 0;
    ViewRecord& record = g_pluginState.viewRecords[view];
    record.left = rect.left;
    record.top = rect.top;
    record.width = rect.right - rect.left;
    record.height = rect.bottom - rect.top;
    record.srcLeft = 0;
    record.srcTop = 0;
    record.srcWidth = record.width;
    record.srcHeight = record.height;
    return 1;
}

RECT CurrentViewRect()
{
    const int view = g_pluginState.currentView;
    const ViewRecord& record = g_pluginState.viewRecords[view];

    RECT whole;
    SetRect(&whole, 0, 0, record.width, record.height);
    RECT source;
    SetRect(&source, record.srcLeft, record.srcTop, record.srcLeft + record.srcWidth, record.srcTop + record.srcHeight);
    RECT area;
    IntersectRect(&area, &whole, &source);  // all zero when they do not meet
    if (view != 0) OffsetRect(&area, record.left, record.top);
    return area;
}

RECT ClipToBackBuffer(const RECT& rect)
{
    const LONG width = g_pluginState.viewWidth[0] > 0 ? g_pluginState.viewWidth[0] : 0;
    const LONG height = g_pluginState.viewHeight[0] > 0 ? g_pluginState.viewHeight[0] : 0;
    const auto clamp = [](LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; };
    RECT clipped;
    clipped.left = clamp(rect.left, 0, width);
    clipped.top = clamp(rect.top, 0, height);
    clipped.right = clamp(rect.right, clipped.left, width);
    clipped.bottom = clamp(rect.bottom, clipped.top, height);
    return clipped;
}

RECT SetViewViewport()
{
    PluginState& state = g_pluginState;
    // The device refuses a viewport reaching outside the back buffer and keeps
    // the previous one, whose clears would then wipe another view: only the
    // part inside is used.
    const RECT area = ClipToBackBuffer(CurrentViewRect());

    if (state.device) {
        D3DVIEWPORT9 viewport = {};
        viewport.X = static_cast<DWORD>(area.left);
        viewport.Y = static_cast<DWORD>(area.top);
        viewport.Width = static_cast<DWORD>(area.right - area.left);
        viewport.Height = static_cast<DWORD>(area.bottom - area.top);
        viewport.MinZ = 0.0f;
        viewport.MaxZ = 1.0f;
        state.device->SetViewport(&viewport);
    }
    return area;
}

void SetDefaultTextureStates()
{
    IDirect3DDevice9* device = g_pluginState.device;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);  // the diffuse colour on stage 0
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

int CreateBatchIndexBuffer()
{
    DrawBuffers& buffers = g_pluginState.drawBuffers;
    const uint32_t capacity = static_cast<uint32_t>(buffers.capacity);
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    const HRESULT hr = g_pluginState.device->CreateIndexBuffer(6 * capacity, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                               D3DPOOL_MANAGED, &indexBuffer, nullptr);
    if (FAILED(hr) || !indexBuffer) return 0;
    buffers.indexBuffer = indexBuffer;
    buffers.indexCapacity = capacity;

    // Triangle i of a batch is made of vertices 3i, 3i + 1, 3i + 2. An
    // unfilled buffer would make every draw of the device show nothing, so a
    // buffer that cannot be filled is reported, and the caller makes no batch.
    void* data = nullptr;
    const HRESULT locked = indexBuffer->Lock(0, 0, &data, 0);
    if (locked != 0) {
        ReportError(locked, g_pluginState.window, "LockIndex");
        return 0;
    }
    if (data) {
        uint8_t* bytes = static_cast<uint8_t*>(data);
        for (uint32_t index = 0; index < 3 * capacity; ++index) {
            bytes[2 * index] = static_cast<uint8_t>(index & 0xFF);
            bytes[2 * index + 1] = static_cast<uint8_t>(index >> 8);
        }
    }
    indexBuffer->Unlock();
    if (FAILED(g_pluginState.device->SetIndices(indexBuffer))) return 0;
    return 1;
}

int ACC_MAKEVIEW(tagZOT* zot, int view)
{
    if (!IsViewIndex(view)) return 0;
    PluginState& state = g_pluginState;
    state.currentView = view;

    const tagZOTVIEW& entry = zot->views[view];
    if (view == 0) {
        state.windowOriginX = entry.x;
        state.windowOriginY = entry.y;
        state.viewX[0] = 0;
        state.viewY[0] = 0;
    } else {
        state.viewX[view] = entry.x;
        state.viewY[view] = entry.y;
    }
    state.viewWidth[view] = entry.width;
    state.viewHeight[view] = entry.height;
    state.viewOffsetX[view] = entry.offsetX;
    state.viewOffsetY[view] = entry.offsetY;
    state.viewDrawWidth[view] = entry.drawWidth;
    state.viewDrawHeight[view] = entry.drawHeight;

    if (view != 0) {
        // Views 1 to 9 only record where they lie; no device call.
        RECT rect;
        SetRect(&rect, 0, 0, state.viewDrawWidth[view], state.viewDrawHeight[view]);
        OffsetRect(&rect, state.viewOffsetX[view] + state.viewX[view], state.viewOffsetY[view] + state.viewY[view]);
        PlaceView(rect, view);
        return 1;
    }

    char iniPath[MAX_PATH] = {};
    ZOT_GetProFileName(iniPath);
    iniPath[MAX_PATH - 1] = '\0';
    WritePrivateProfileStringA("MODE", "EMULATION", "hard", iniPath);

    // Making view 0 again replaces the previous device and its buffers
    // instead of overwriting their holders.
    ReleaseDrawBuffers();
    ReleaseDevice();

    if (state.clipMaskEnabled) BuildClipMaskCells(state.viewWidth[0], state.viewHeight[0]);

    RECT rect;
    SetRect(&rect, 0, 0, state.viewWidth[0], state.viewHeight[0]);
    OffsetRect(&rect, state.viewX[0], state.viewY[0]);
    if (!PlaceView(rect, 0)) {
        // No device: nothing below may run, and drawing and presentation stay off.
        return 0;
    }
    state.deviceMade = 1;

    SetViewViewport();
    state.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0.0f, 0);
    SetViewViewport();
    state.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    SetDefaultTextureStates();
    CreateDrawBuffers(zot->batchTriangles);
    return 1;
}

int ACC_RELEASEVIEW(tagZOT* zot, int view)
{
    if (!IsViewIndex(view)) return 0;
    PluginState& state = g_pluginState;
    state.viewX[view] = 0;
    state.viewY[view] = 0;
    state.viewWidth[view] = 0;
    state.viewHeight[view] = 0;
    state.viewOffsetX[view] = 0;
    state.viewOffsetY[view] = 0;
    state.viewDrawWidth[view] = 0;
    state.viewDrawHeight[view] = 0;
    state.currentView = view;
    if (view != 0) return 1;

    // The buffers go with their device: a resource keeps its device, and the
    // device its Direct3D object, alive for as long as it is held.
    ReleaseAllDeviceObjects();
    zot->views[0].releaseMark = 0;
    return 1;
}
