#include "plugin/device_lifetime.h"

#include "plugin/plugin_state.h"

#include <windows.h>

#include <cstring>

void ReleaseDrawBuffers()
{
    DrawBuffers& buffers = g_pluginState.drawBuffers;
    if (buffers.indexBuffer) buffers.indexBuffer->Release();
    if (buffers.vertexBuffer) buffers.vertexBuffer->Release();
    if (buffers.vertices) GlobalFree(buffers.vertices);
    std::memset(&buffers, 0, sizeof(buffers));
}

void ReleaseDevice()
{
    if (g_pluginState.device) {
        g_pluginState.device->Release();
        g_pluginState.device = nullptr;
    }
    g_pluginState.deviceMade = 0;
}

void ReleaseDirect3D()
{
    if (g_pluginState.d3d) {
        g_pluginState.d3d->Release();
        g_pluginState.d3d = nullptr;
    }
}

void ReleaseAllDeviceObjects()
{
    ReleaseDrawBuffers();
    ReleaseDevice();
    ReleaseDirect3D();
}
