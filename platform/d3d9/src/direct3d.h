// IDirect3D9 of the software device: the one adapter, its formats and caps,
// and device creation.
#pragma once

#include "counted_object.h"
#include "object_registry.h"

#include <d3d9.h>

namespace d3d9standin {

class Direct3DImpl final : public CountedObject<Direct3DImpl, IDirect3D9> {
public:
    Direct3DImpl();

    UINT WINAPI GetAdapterCount() override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT WINAPI CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT WINAPI GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT WINAPI CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface) override;

    // The adapter's display mode from the profile.
    static D3DDISPLAYMODE DisplayMode();

private:
    friend class CountedObject<Direct3DImpl, IDirect3D9>;
    static bool Answers(REFIID riid);
    void Destroy();
};

// Registers the in-process module "d3d9.dll" with its export "DebugSetMute".
void RegisterD3d9Module();

}  // namespace d3d9standin
