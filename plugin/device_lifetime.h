// Releasing what PluginState holds. Each helper releases an object only when
// its holder is set and leaves the holder null, so calling one twice, or on
// a state that holds nothing, does nothing.
#pragma once

// Releases both device buffers (unbinding them from a device still held) and
// frees the vertex batch; every DrawBuffers field becomes 0.
void ReleaseDrawBuffers();
// Unbinds stream 0, the indices and texture stage 0, releases the device and
// clears deviceMade and currentTexture. Buffers still held keep the released
// device's memory alive until they are released in turn.
void ReleaseDevice();
// Releases the Direct3D object.
void ReleaseDirect3D();
// All three, in that order: the buffers belong to the device, the device to
// the Direct3D object.
void ReleaseAllDeviceObjects();
