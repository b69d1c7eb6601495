#include "fault_sweep.h"

#include <set>

namespace {

// Calls whose success hands something back through an out pointer.
const std::set<std::string>& CallsWithOutputs()
{
    static const std::set<std::string> names = {
        "Direct3DCreate9", "CreateDevice", "CreateTexture", "CreateVolumeTexture", "CreateCubeTexture",
        "CreateRenderTarget", "CreateOffscreenPlainSurface", "CreateDepthStencilSurface", "CreateVertexBuffer",
        "CreateIndexBuffer", "GetSurfaceLevel", "GetVolumeLevel", "LockRect", "LockBox", "Lock", "GetLevelDesc",
        "GetDesc", "GetDeviceCaps", "GetDirect3D", "GetDisplayMode", "GetAdapterDisplayMode",
        "GetCreationParameters", "GetRenderTarget", "GetBackBuffer", "GetDepthStencilSurface", "GetTexture",
        "GetDevice", "QueryInterface", "GetContainer", "GetViewport", "GetRenderState", "GetPaletteEntries",
        "GetAdapterIdentifier", "GetRasterStatus",
    };
    return names;
}

}  // namespace

std::string ShortMethodName(const std::string& method)
{
    const size_t colons = method.rfind("::");
    return colons == std::string::npos ? method : method.substr(colons + 2);
}

std::vector<HRESULT> SweepFailureCodes(const std::string& method)
{
    std::vector<HRESULT> codes = {D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE, E_OUTOFMEMORY};
    if (CallsWithOutputs().count(ShortMethodName(method)) == 0) codes.push_back(S_FALSE);
    return codes;
}

const D3DStandInCall* FindOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k)
{
    for (const D3DStandInCall& call : calls) {
        if (call.method == method && k-- == 0) return &call;
    }
    return nullptr;
}

HRESULT ResultOfOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k)
{
    const D3DStandInCall* call = FindOccurrence(calls, method, k);
    return call != nullptr ? call->result : 1;
}

bool IsUnbinding(const D3DStandInCall& call)
{
    const std::string name = ShortMethodName(call.method);
    return (name == "SetTexture" || name == "SetStreamSource" || name == "SetIndices") &&
           call.text.find("null") != std::string::npos;
}
