// The stand-in's control functions that span objects: live counts, read-back
// of a device's buffers, the rendering switch, the pipeline's list of
// unsupported states and the reset for tests.
#include "device.h"
#include "object_registry.h"
#include "platform/d3d9/pipeline/unsupported_states.h"

#include <d3d9_standin.h>

#include <cstdio>
#include <cstring>

namespace {

// Process-wide rendering switch, true at start. D3DStandInSetRendering and D3DStandInReset write
// it; D3DStandInRendering reads it.
bool g_rendering = true;

// Copies a surface's 32-bit words into a packed width x height vector and masks each word. The row
// stride in words is pitch / 4: with a 256-byte pitch, pixel (3, 2) is read from word 2 * 64 + 3 =
// 131 and stored at 2 * width + 3. A null or released surface gives a default plane.
D3DStandInPlane ReadPlane(d3d9standin::SurfaceImpl* surface, uint32_t mask)
{
    D3DStandInPlane plane;
    if (!surface || !surface->Core().Alive()) return plane;
    const d3d9standin::LevelStorage& storage = surface->Storage();
    plane.width = static_cast<int>(storage.width);
    plane.height = static_cast<int>(storage.height);
    plane.values.resize(static_cast<size_t>(plane.width) * plane.height);
    const size_t pitchWords = storage.pitch / 4;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.values[static_cast<size_t>(y) * plane.width + x] = storage.words[y * pitchWords + x] & mask;
    return plane;
}

d3d9standin::DeviceImpl* AliveDevice(IDirect3DDevice9* device)
{
    // dynamic_cast returns null for any device that is not a DeviceImpl, so a foreign pointer, a
    // null pointer and a released device all give null.
    d3d9standin::DeviceImpl* impl = dynamic_cast<d3d9standin::DeviceImpl*>(device);
    return impl && impl->Core().Alive() ? impl : nullptr;
}

}  // namespace

D3DStandInLiveCounts D3DStandInLiveObjects()
{
    using d3d9standin::ObjectKind;
    // ObjectKind values index the registry's per-kind array. Kinds that are not copied here, such
    // as Part, are not reported.
    const d3d9standin::LiveCountsByKind live = d3d9standin::LiveCounts();
    D3DStandInLiveCounts counts;
    counts.direct3d = live.counts[static_cast<int>(ObjectKind::Direct3D)];
    counts.devices = live.counts[static_cast<int>(ObjectKind::Device)];
    counts.textures = live.counts[static_cast<int>(ObjectKind::Texture)];
    counts.surfaces = live.counts[static_cast<int>(ObjectKind::Surface)];
    counts.vertexBuffers = live.counts[static_cast<int>(ObjectKind::VertexBuffer)];
    counts.indexBuffers = live.counts[static_cast<int>(ObjectKind::IndexBuffer)];
    return counts;
}

void D3DStandInSetReleasedShellLimit(size_t count)
{
    d3d9standin::SetZombieLimit(count);
}

std::string D3DStandInDescribeLive()
{
    const D3DStandInLiveCounts c = D3DStandInLiveObjects();
    // snprintf cuts the text short at 160 bytes rather than writing past the buffer.
    char text[160];
    std::snprintf(text, sizeof(text),
                  "d3d %d, devices %d, textures %d, surfaces %d, vertex buffers %d, index buffers %d", c.direct3d,
                  c.devices, c.textures, c.surfaces, c.vertexBuffers, c.indexBuffers);
    return text;
}

D3DStandInPlane D3DStandInBackBufferPixels(IDirect3DDevice9* device)
{
    d3d9standin::DeviceImpl* impl = AliveDevice(device);
    // The mask keeps the low 24 bits of each word and clears the top byte. An unknown or released
    // device gives an empty plane.
    return impl ? ReadPlane(impl->BackBuffer(), 0x00FFFFFFu) : D3DStandInPlane();
}

D3DStandInPlane D3DStandInDepthValues(IDirect3DDevice9* device)
{
    d3d9standin::DeviceImpl* impl = AliveDevice(device);
    // The depth buffer's words get the same 24-bit mask.
    return impl ? ReadPlane(impl->DepthBuffer(), 0x00FFFFFFu) : D3DStandInPlane();
}

D3DPRESENT_PARAMETERS D3DStandInWindowedParameters(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS parameters;
    // Zeroing first leaves every field not set below, such as the window handle and flags, at 0.
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return parameters;
}

void D3DStandInSetRendering(bool on)
{
    g_rendering = on;
}

bool D3DStandInRendering()
{
    return g_rendering;
}

std::vector<D3DStandInUnsupportedState> D3DStandInUnsupportedStates()
{
    std::vector<D3DStandInUnsupportedState> states;
    for (const d3d9standin::UnsupportedStateUse& use : d3d9standin::UnsupportedStateUses())
        states.push_back({d3d9standin::UnsupportedStateName(use.state), use.value});
    return states;
}

std::string D3DStandInDescribeUnsupportedStates()
{
    std::string text;
    for (const D3DStandInUnsupportedState& state : D3DStandInUnsupportedStates()) {
        if (!text.empty()) text += ", ";
        // Entries are joined with a comma and space, each written as name, space, value; with no
        // entries the result is an empty string.
        text += state.state + " " + std::to_string(state.value);
    }
    return text;
}

void D3DStandInClearUnsupportedStates()
{
    d3d9standin::ClearUnsupportedStateUses();
}

// Restores the process-wide test settings: the "typical" profile, no configured faults, call
// recording off with no observer and an empty log, rendering on, and the debug-set mute reset.
// Live objects and the unsupported-state list are left as they are.
void D3DStandInReset()
{
    D3DStandInUseProfile("typical");
    D3DStandInClearFaults();
    D3DStandInRecordCalls(false);
    D3DStandInSetCallObserver(nullptr);
    D3DStandInClearCalls();
    D3DStandInSetRendering(true);
    D3DStandInResetDebugSetMute();
}
