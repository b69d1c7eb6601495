// What the device layer of the Direct3D 9 stand-in costs the product's
// benchmarks: state calls, a batch flush as the plug-in does it (lock, copy,
// bind, indexed draw) with the pipeline switched off, the same with the call
// log recording, and texture creation.
#include <d3d9.h>
#include <d3d9_standin.h>
#include <win32_standin.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};

class DeviceSetup {
public:
    explicit DeviceSetup(int triangles)
    {
        // Clears state left by an earlier benchmark, then switches rendering off, so draws do no
        // per-pixel work.
        D3DStandInReset();
        D3DStandInSetRendering(false);
        m_window = StandInCreateWindow(640, 480);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(640, 480);
        m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
        // Three unshared vertices per triangle: 2000 triangles take 6000 vertices and 16-bit
        // indices 0 to 5999.
        const UINT vertexCount = static_cast<UINT>(3 * triangles);
        // 32 bytes per vertex is sizeof(Vertex), eight 4-byte fields, and matches the stride that
        // Flush passes to SetStreamSource.
        device->CreateVertexBuffer(vertexCount * 32, 0, 0x1C4, D3DPOOL_DEFAULT, &vertices, nullptr);
        device->CreateIndexBuffer(vertexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices,
                                  nullptr);
        void* data = nullptr;
        indices->Lock(0, 0, &data, 0);
        uint16_t* index = static_cast<uint16_t*>(data);
        // Identity indices: triangle t uses vertices 3t, 3t+1 and 3t+2.
        for (UINT i = 0; i < vertexCount; ++i) index[i] = static_cast<uint16_t>(i);
        indices->Unlock();
        device->SetIndices(indices);
        batch.resize(vertexCount);
        // Positions wrap at 640 and 480, so every vertex lies inside the window.
        for (UINT i = 0; i < vertexCount; ++i)
            batch[i] = Vertex{static_cast<float>(i % 640),
                              static_cast<float>(i % 480),
                              0.5f,
                              1.0f,
                              0xFFFFFFFF,
                              0xFF000000,
                              0.0f,
                              0.0f};
    }
    ~DeviceSetup()
    {
        // The buffers are unbound from the device before they are released, then objects go in
        // reverse order of creation, and the global state is reset for the next benchmark.
        device->SetIndices(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        vertices->Release();
        indices->Release();
        device->Release();
        m_d3d->Release();
        StandInDestroyWindow(m_window);
        D3DStandInReset();
    }
    // One flush of the plug-in's vertex batch.
    void Flush()
    {
        void* data = nullptr;
        // The copy runs only when the whole-buffer lock succeeded and returned a pointer.
        if (vertices->Lock(0, 0, &data, 0) == D3D_OK && data)
            std::memcpy(data, batch.data(), batch.size() * sizeof(Vertex));
        vertices->Unlock();
        device->SetFVF(0x1C4);
        device->SetStreamSource(0, vertices, 0, 32);
        // NumVertices is the whole batch and the primitive count is batch.size() / 3, e.g. 2000
        // for a 6000-vertex batch.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(batch.size()), 0,
                                     static_cast<UINT>(batch.size() / 3));
    }

    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    std::vector<Vertex> batch;

private:
    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
};

void BM_SetRenderState(benchmark::State& state)
{
    DeviceSetup setup(1);
    DWORD value = 0;
    for (auto _ : state) {
        setup.device->SetRenderState(D3DRS_FOGENABLE, value);
        // Alternating 0 and 1 makes every call a real change of the fog state, not a repeat.
        value ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetRenderState);

void BM_FlushBatch(benchmark::State& state)
{
    const int triangles = static_cast<int>(state.range(0));
    const bool recording = state.range(1) != 0;
    DeviceSetup setup(triangles);
    // Turned on after setup, so only the flushes are logged.
    D3DStandInRecordCalls(recording);
    // A single scene brackets all the timed flushes.
    setup.device->BeginScene();
    for (auto _ : state) {
        setup.Flush();
        // Clearing after each flush keeps the log from growing across iterations.
        if (recording) D3DStandInClearCalls();
    }
    setup.device->EndScene();
    state.SetItemsProcessed(state.iterations() * triangles);
    state.SetLabel(recording ? "triangles, call log on" : "triangles, call log off");
}
BENCHMARK(BM_FlushBatch)->Args({64, 0})->Args({2000, 0})->Args({2000, 1});

void BM_CreateTexture(benchmark::State& state)
{
    DeviceSetup setup(1);
    const UINT size = static_cast<UINT>(state.range(0));
    for (auto _ : state) {
        IDirect3DTexture9* texture = nullptr;
        // Levels 0 requests the full mip chain, but the byte count covers only the top level: 256
        // x 256 x 4 = 262144 bytes per texture.
        setup.device->CreateTexture(size, size, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        texture->Release();
    }
    state.SetBytesProcessed(state.iterations() * size * size * 4);
}
BENCHMARK(BM_CreateTexture)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
