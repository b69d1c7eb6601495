// IDirect3D9 of the software device: the one adapter, its formats and caps,
// and device creation.
#pragma once

#include "object_registry.h"

#include <d3d9.h>

namespace d3d9standin {

class Direct3DImpl final : public IDirect3D9, public RefHolder {
public:
    Direct3DImpl();

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    UINT WINAPI GetAdapterCount() override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT WINAPI CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT WINAPI GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT WINAPI CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface) override;

    ULONG AddRefInternal() override;
    ULONG ReleaseInternal() override;

    const ObjectCore& Core() const { return m_core; }
    // The adapter's display mode from the profile.
    static D3DDISPLAYMODE DisplayMode();

private:
    ObjectCore m_core;
};

// Registers the in-process module "d3d9.dll" with its export "DebugSetMute".
void RegisterD3d9Module();

}  // namespace d3d9standin
