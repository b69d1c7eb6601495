// Releasing what PluginState holds. Each helper releases an object only when
// its holder is set and leaves the holder null, so calling one twice, or on
// a state that holds nothing, does nothing.
#pragma once

// Releases both device buffers and frees the vertex batch; every DrawBuffers
// field becomes 0 (the waiting counts included).
void ReleaseDrawBuffers();
// Releases the device and clears deviceMade.
void ReleaseDevice();
// Releases the Direct3D object.
void ReleaseDirect3D();
// All three, in that order: the buffers belong to the device, the device to
// the Direct3D object.
void ReleaseAllDeviceObjects();
