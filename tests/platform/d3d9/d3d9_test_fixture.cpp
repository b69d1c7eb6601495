#include "d3d9_test_fixture.h"

#include <cstring>

D3DPRESENT_PARAMETERS PluginPresentParameters(UINT width, UINT height)
{
    return D3DStandInWindowedParameters(width, height);
}

void D3DDeviceTest::SetUp()
{
    D3DStandInReset();
    m_window = StandInCreateWindow(kWidth, kHeight);
    // A failed ASSERT ends SetUp early but TearDown still runs, so ReleaseAll and TearDown must
    // cope with members that are still null.
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters = PluginPresentParameters(kWidth, kHeight);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &parameters, &m_device),
              D3D_OK);
    ASSERT_NE(m_device, nullptr);
}

void D3DDeviceTest::ReleaseAll()
{
    if (m_device) {
        // Unbind what the test bound: bindings hold references, as in Direct3D 9.
        m_device->SetTexture(0, nullptr);
        m_device->SetStreamSource(0, nullptr, 0, 0);
        m_device->SetIndices(nullptr);
        EXPECT_EQ(m_device->Release(), 0u) << "the test left resources alive";
        m_device = nullptr;
    }
    if (m_d3d) {
        EXPECT_EQ(m_d3d->Release(), 0u);
        m_d3d = nullptr;
    }
}

void D3DDeviceTest::TearDown()
{
    ReleaseAll();
    if (m_window) StandInDestroyWindow(m_window);
    EXPECT_EQ(D3DStandInLiveObjects().Total(), 0) << D3DStandInDescribeLive();
    D3DStandInReset();
}

ComHolder<IDirect3DTexture9> D3DDeviceTest::MakeTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                                        D3DFORMAT format, D3DPOOL pool)
{
    ComHolder<IDirect3DTexture9> texture;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // on failure the holder comes back empty.
    EXPECT_EQ(m_device->CreateTexture(width, height, levels, usage, format, pool, texture.Receive(), nullptr), D3D_OK);
    return texture;
}

ComHolder<IDirect3DVertexBuffer9> D3DDeviceTest::MakeVertexBuffer(const std::vector<TestVertex>& vertices)
{
    ComHolder<IDirect3DVertexBuffer9> buffer;
    // Bytes, not vertices: a six-vertex quad gives 6 × 32 = 192.
    const UINT length = static_cast<UINT>(vertices.size() * sizeof(TestVertex));
    EXPECT_EQ(m_device->CreateVertexBuffer(length, 0, 0x1C4, D3DPOOL_DEFAULT, buffer.Receive(), nullptr), D3D_OK);
    // Creation already reported a failure; skip the lock so nothing writes through a null buffer.
    if (!buffer) return buffer;
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), length);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return buffer;
}

ComHolder<IDirect3DIndexBuffer9> D3DDeviceTest::MakeIndexBuffer(const std::vector<uint16_t>& indices)
{
    ComHolder<IDirect3DIndexBuffer9> buffer;
    const UINT length = static_cast<UINT>(indices.size() * sizeof(uint16_t));
    EXPECT_EQ(m_device->CreateIndexBuffer(length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Receive(),
                                          nullptr),
              D3D_OK);
    if (!buffer) return buffer;
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices.data(), length);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return buffer;
}

std::vector<TestVertex> QuadVertices(float left, float top, float right, float bottom, uint32_t color)
{
    auto v = [color](float x, float y) { return TestVertex{x, y, 0.5f, 1.0f, color, 0xFF000000u, 0.0f, 0.0f}; };
    // Two triangles sharing the top-right and bottom-left corners, so the quad draws without an
    // index buffer.
    return {v(left, top), v(right, top), v(left, bottom), v(right, top), v(right, bottom), v(left, bottom)};
}
