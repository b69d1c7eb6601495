// Which parameter list the trace uses for a recorded method.
#include "host/trace_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> NamesOf(const std::string& method)
{
    std::vector<std::string> names;
    if (const std::vector<TraceParam>* params = ParamsOf(method))
        for (const TraceParam& param : *params) names.push_back(param.name);
    return names;
}

TEST(TraceParameters, MethodsFindTheirOwnOrTheSharedEntry)
{
    using Names = std::vector<std::string>;
    const struct {
        const char* method;
        Names names;  // empty: no entry
    } kCases[] = {
        {"Direct3DCreate9", {"SDKVersion"}},
        {"IDirect3DDevice9::Clear", {"Count", "pRects", "Flags", "Color", "Z", "Stencil"}},
        // The qualified entry wins over a method of the same name elsewhere.
        {"IDirect3DTexture9::LockRect", {"Level", "pLockedRect", "pRect", "Flags"}},
        {"IDirect3DSurface9::LockRect", {"pLockedRect", "pRect", "Flags"}},
        // Entries every interface shares.
        {"IDirect3DTexture9::GetLevelDesc", {"Level", "pDesc"}},
        {"IDirect3DVertexBuffer9::Lock", {"OffsetToLock", "SizeToLock", "ppbData", "Flags"}},
        {"IDirect3DIndexBuffer9::GetDesc", {"pDesc"}},
        // No entry: a shared name matches whole names only.
        {"IDirect3DCubeTexture9::LockRectangle", {}},
        {"IDirect3DDevice9::Bogus", {}},
        {"GetDesc", {}},
        {"", {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ParamsOf(c.method) == nullptr, c.names.empty()) << c.method;
        EXPECT_EQ(NamesOf(c.method), c.names) << c.method;
    }
}

}  // namespace
