// A small scene drawn straight through the Direct3D stand-in on the host's
// window, showing what the device can do (clear, coloured and textured
// triangles, fog, blending, a line strip) while the plug-in does not draw
// yet. It has its own Direct3D object and device.
#pragma once

#include <d3d9.h>
#include <windows.h>

class TestScene {
public:
    TestScene() = default;
    ~TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    // Creates the device (HAL, else REF) on `window` and the scene's
    // resources. False when no device can be made.
    bool Create(HWND window, int width, int height);
    // Draws frame `frame` (slightly animated) and presents it into the
    // window's area (left, top, width x height). False when a call failed.
    bool DrawFrame(int frame, int left, int top);
    // Releases everything.
    void Release();

private:
    bool CreateTexture();
    bool CreateBuffers();

    HWND m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
};
