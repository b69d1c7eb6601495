// Shared fixture of the stand-in device tests: a window, a Direct3D object and
// a device made as the plug-in makes it, all released again at the end with a
// check that nothing is left alive.
#pragma once

#include "com/com_holder.h"

#include <d3d9.h>
#include <d3d9_standin.h>
#include <win32_standin.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Presentation parameters as the plug-in fills them.
D3DPRESENT_PARAMETERS PluginPresentParameters(UINT width, UINT height);

// One 0x1C4 vertex as the device reads it (x, y, z, rhw, diffuse, specular, u, v).
struct TestVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(TestVertex) == 32, "the 0x1C4 vertex is 32 bytes");

class D3DDeviceTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // Releases the device and the Direct3D object early (for tests of release).
    void ReleaseAll();

    // Resources held for the test (empty when creation failed, which the
    // helper reports as a test failure).
    ComHolder<IDirect3DTexture9> MakeTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool);
    // A vertex buffer and an index buffer filled with `vertices` and `indices`.
    ComHolder<IDirect3DVertexBuffer9> MakeVertexBuffer(const std::vector<TestVertex>& vertices);
    ComHolder<IDirect3DIndexBuffer9> MakeIndexBuffer(const std::vector<uint16_t>& indices);

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

// A full-viewport quad (two triangles) in one colour.
std::vector<TestVertex> QuadVertices(float left, float top, float right, float bottom, uint32_t color);
