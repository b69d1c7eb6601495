/*
 * Releases the Direct3D objects that g_pluginState holds, innermost first: the draw buffers, then
 * the device, then the Direct3D object. Before releasing a device or buffer, UnbindFromDevice
 * drops the device's own references to stream 0, the indices and texture stage 0.
 * ReleaseAllDeviceObjects runs the three steps in that order.
 */
#include "plugin/device_lifetime.h"

#include "plugin/plugin_state.h"

#include <windows.h>

#include <cstring>

namespace {

// The device holds what is bound to it, and every resource holds its device:
// unbinding first lets both go when their last holder releases them.
void UnbindFromDevice(bool buffers, bool texture)
{
    IDirect3DDevice9* device = g_pluginState.device;
    if (!device) return;
    if (buffers) {
        // Stream 0 and the index buffer are the only buffer bindings cleared.
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    if (texture) device->SetTexture(0, nullptr);
}

}  // namespace

void ReleaseDrawBuffers()
{
    DrawBuffers& buffers = g_pluginState.drawBuffers;
    if (buffers.indexBuffer || buffers.vertexBuffer) UnbindFromDevice(true, false);
    if (buffers.indexBuffer) buffers.indexBuffer->Release();
    if (buffers.vertexBuffer) buffers.vertexBuffer->Release();
    if (buffers.vertices) GlobalFree(buffers.vertices);
    // The zeroed buffers read as "nothing held", so a second call releases nothing.
    std::memset(&buffers, 0, sizeof(buffers));
}

void ReleaseDevice()
{
    if (g_pluginState.device) {
        UnbindFromDevice(true, true);
        // The device has just dropped stage 0, so this only clears the cached pointer.
        g_pluginState.currentTexture = nullptr;
        g_pluginState.device->Release();
        g_pluginState.device = nullptr;
    }
    // Cleared even without a device, so the flag is always 0 afterwards.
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
