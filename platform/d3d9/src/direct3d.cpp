#include "direct3d.h"

#include "call_log.h"
#include "device.h"
#include "profiles.h"

#include <d3d9_standin.h>
#include <win32_standin.h>

namespace d3d9standin {

namespace {

D3DStandInMuteRecord& TheMuteRecord()
{
    // Allocated on first use and never deleted, so the record stays reachable from any later call
    // regardless of static destruction order.
    static D3DStandInMuteRecord* record = new D3DStandInMuteRecord();
    return *record;
}

// The export "DebugSetMute" of the stand-in d3d9.dll: records the value and
// returns the previous one.
int WINAPI DebugSetMute(int mute)
{
    D3DStandInMuteRecord& record = TheMuteRecord();
    // A negative lastValue is reported as 0, e.g. a record holding -1 makes this call return 0;
    // every value passed in is appended to values.
    const int previous = record.lastValue < 0 ? 0 : record.lastValue;
    ++record.calls;
    record.lastValue = mute;
    record.values.push_back(mute);
    return previous;
}

// The export table ends with a null entry.
const StandInExport kD3d9Exports[] = {
    {"DebugSetMute", reinterpret_cast<void*>(&DebugSetMute)},
    {nullptr, nullptr},
};

}  // namespace

void RegisterD3d9Module()
{
    // If a module named d3d9.dll is already present, nothing is registered, so repeated
    // Direct3DCreate9 calls register it only once.
    if (GetModuleHandleA("d3d9.dll")) return;
    StandInRegisterModule("d3d9.dll", kD3d9Exports);
}

Direct3DImpl::Direct3DImpl()
    : CountedObject(ObjectKind::Direct3D, "IDirect3D9",
                    {"IDirect3D9::QueryInterface", "IDirect3D9::AddRef", "IDirect3D9::Release"})
{}

D3DDISPLAYMODE Direct3DImpl::DisplayMode()
{
    const D3DStandInProfile& profile = CurrentProfile();
    D3DDISPLAYMODE mode{};
    mode.Width = profile.displayWidth;
    mode.Height = profile.displayHeight;
    mode.RefreshRate = profile.refreshRate;
    mode.Format = profile.displayFormat;
    return mode;
}

bool Direct3DImpl::Answers(REFIID riid)
{
    return riid == IID_IDirect3D9;
}

void Direct3DImpl::Destroy()
{
    m_core.Kill(this, &DeleteShell<Direct3DImpl>);
}

UINT WINAPI Direct3DImpl::GetAdapterCount()
{
    CallScope call(&m_core, "IDirect3D9::GetAdapterCount");
    // Always reports one adapter; the count is still passed through Finish so that it is logged.
    return static_cast<UINT>(call.Finish(1));
}

HRESULT WINAPI Direct3DImpl::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    CallScope call(&m_core, "IDirect3D9::GetAdapterDisplayMode");
    call.Int(Adapter).Ptr(pMode);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (Adapter != 0 || !pMode) return call.Finish(D3DERR_INVALIDCALL);
    *pMode = DisplayMode();
    return call.Finish(D3D_OK);
}

HRESULT WINAPI Direct3DImpl::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                               DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    CallScope call(&m_core, "IDirect3D9::CheckDeviceFormat");
    call.Int(Adapter).Int(DeviceType).Int(AdapterFormat).Int(Usage).Int(RType).Int(CheckFormat);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (Adapter != 0) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType == D3DDEVTYPE_HAL && !CurrentProfile().halAvailable) return call.Finish(D3DERR_NOTAVAILABLE);
    // The adapter format must equal the profile's display format exactly, or the answer is
    // D3DERR_NOTAVAILABLE.
    if (AdapterFormat != CurrentProfile().displayFormat) return call.Finish(D3DERR_NOTAVAILABLE);
    return call.Finish(CheckFormatAgainstProfile(Usage, RType, CheckFormat));
}

HRESULT WINAPI Direct3DImpl::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    CallScope call(&m_core, "IDirect3D9::GetDeviceCaps");
    call.Int(Adapter).Int(DeviceType).Ptr(pCaps);
    if (const auto fault = call.FinishIfFaulted()) return *fault;
    if (Adapter != 0 || !pCaps) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType == D3DDEVTYPE_HAL && !CurrentProfile().halAvailable) return call.Finish(D3DERR_NOTAVAILABLE);
    FillCaps(DeviceType, pCaps);
    return call.Finish(D3D_OK);
}

HRESULT WINAPI Direct3DImpl::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                          D3DPRESENT_PARAMETERS* pPresentationParameters,
                                          IDirect3DDevice9** ppReturnedDeviceInterface)
{
    CallScope call(&m_core, "IDirect3D9::CreateDevice");
    call.Int(Adapter)
        .Int(DeviceType)
        .Ptr(hFocusWindow)
        .Int(BehaviorFlags)
        .PresentParameters(pPresentationParameters)
        .Ptr(ppReturnedDeviceInterface);
    // The output is cleared before any check so the caller sees null on every failure path,
    // including an injected fault.
    if (ppReturnedDeviceInterface) *ppReturnedDeviceInterface = nullptr;
    // The variant name lets the fault table target HAL or REF creation separately; other device
    // types pass null.
    const char* variant = DeviceType == D3DDEVTYPE_HAL   ? "IDirect3D9::CreateDevice/HAL"
                          : DeviceType == D3DDEVTYPE_REF ? "IDirect3D9::CreateDevice/REF"
                                                         : nullptr;
    if (const auto fault = call.FinishIfFaulted(variant)) return *fault;
    if (!ppReturnedDeviceInterface || !pPresentationParameters || Adapter != 0) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType != D3DDEVTYPE_HAL && DeviceType != D3DDEVTYPE_REF) return call.Finish(D3DERR_INVALIDCALL);
    if (DeviceType == D3DDEVTYPE_HAL && !CurrentProfile().halAvailable) return call.Finish(D3DERR_NOTAVAILABLE);
    DeviceImpl* device = nullptr;
    const HRESULT result =
        DeviceImpl::Create(this, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters, &device);
    // The device pointer is written only on success; otherwise the output stays null.
    if (result == D3D_OK) *ppReturnedDeviceInterface = device;
    return call.Finish(result);
}

}  // namespace d3d9standin

extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion)
{
    using namespace d3d9standin;
    CallScope call(nullptr, "Direct3DCreate9");
    call.Int(SDKVersion);
    // Failures are reported by returning null, since this function has no HRESULT to return.
    if (call.FinishIfFaulted()) return nullptr;
    if (SDKVersion != D3D_SDK_VERSION) {
        call.Finish(D3DERR_INVALIDCALL);
        return nullptr;
    }
    RegisterD3d9Module();
    Direct3DImpl* d3d = new Direct3DImpl();
    call.Finish(D3D_OK);
    return d3d;
}

D3DStandInMuteRecord D3DStandInDebugSetMuteRecord()
{
    // Returns a copy, so later DebugSetMute calls do not change what the caller holds.
    return d3d9standin::TheMuteRecord();
}

void D3DStandInResetDebugSetMute()
{
    // Resets by assigning a default-constructed record to the shared one.
    d3d9standin::TheMuteRecord() = D3DStandInMuteRecord();
}
