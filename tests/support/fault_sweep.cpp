#include "fault_sweep.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

// Calls whose success hands something back through an out pointer.
const std::set<std::string>& CallsWithOutputs()
{
    // Names here are matched after ShortMethodName strips any class prefix. A listed name never
    // gets S_FALSE among its sweep codes.
    static const std::set<std::string> names = {
        "Direct3DCreate9",
        "CreateDevice",
        "CreateTexture",
        "CreateVolumeTexture",
        "CreateCubeTexture",
        "CreateRenderTarget",
        "CreateOffscreenPlainSurface",
        "CreateDepthStencilSurface",
        "CreateVertexBuffer",
        "CreateIndexBuffer",
        "GetSurfaceLevel",
        "GetVolumeLevel",
        "LockRect",
        "LockBox",
        "Lock",
        "GetLevelDesc",
        "GetDesc",
        "GetDeviceCaps",
        "GetDirect3D",
        "GetDisplayMode",
        "GetAdapterDisplayMode",
        "GetCreationParameters",
        "GetRenderTarget",
        "GetBackBuffer",
        "GetDepthStencilSurface",
        "GetTexture",
        "GetDevice",
        "QueryInterface",
        "GetContainer",
        "GetViewport",
        "GetRenderState",
        "GetPaletteEntries",
        "GetAdapterIdentifier",
        "GetRasterStatus",
    };
    return names;
}

// Returns the k-th matching call, counting from zero; k counts down only on a match. Returns null
// when there are k or fewer matches.
const StandInCall* FindWin32Occurrence(const std::vector<StandInCall>& calls, const std::string& function, int k)
{
    for (const StandInCall& call : calls) {
        if (call.function == function && k-- == 0) return &call;
    }
    return nullptr;
}

// One call site of either stand-in, and how to fail it.
struct Site {
    std::string label;  // the report's name
    std::string name;   // the stand-in's name
    // Chooses both the injector and the code list used for the site.
    bool win32 = false;
    int count = 0;  // occurrences in the reference run
    // Win32 codes and HRESULT bit patterns share this list as uint32_t.
    std::vector<uint32_t> codes;
};

// std::map orders the sites by name, with all Direct3D sites before all Win32 ones. The "win32 "
// prefix keeps a Win32 function apart in the report from a Direct3D method of the same name.
std::vector<Site> SitesOf(const RecordedCalls& reference)
{
    std::map<std::string, Site> direct3d;
    for (const D3DStandInCall& call : reference.direct3d) {
        Site& site = direct3d[call.method];
        site.label = site.name = call.method;
        ++site.count;
    }
    std::map<std::string, Site> win32;
    for (const StandInCall& call : reference.win32) {
        Site& site = win32[call.function];
        site.label = "win32 " + call.function;
        site.name = call.function;
        site.win32 = true;
        ++site.count;
    }
    std::vector<Site> sites;
    for (auto* table : {&direct3d, &win32}) {
        for (auto& [name, site] : *table) {
            if (site.win32) {
                for (DWORD code : SweepWin32FailureCodes(name)) site.codes.push_back(code);
            } else {
                for (HRESULT code : SweepFailureCodes(name)) site.codes.push_back(static_cast<uint32_t>(code));
            }
            sites.push_back(site);
        }
    }
    return sites;
}

void Inject(const Site& site, uint32_t code, int occurrence)
{
    if (site.win32) {
        StandInInjectFault(site.name.c_str(), code, 1, occurrence);
    } else {
        D3DStandInInjectFault(site.name.c_str(), static_cast<HRESULT>(code), 1, occurrence);
    }
}

void ClearFaults()
{
    D3DStandInClearFaults();
    StandInClearFaults();
}

// Yes means the occurrence failed with the code, No means it was reached but returned something
// else, and NotReached means the rerun had too few occurrences.
enum class Took { Yes, No, NotReached };

// Whether occurrence `k` of the site failed with `code` in `calls`.
Took FaultTook(const Site& site, const RecordedCalls& calls, int k, uint32_t code)
{
    // A Win32 call counts as failed only if its failed flag is set and its error matches; a
    // Direct3D call is judged by its HRESULT alone.
    if (site.win32) {
        const StandInCall* call = FindWin32Occurrence(calls.win32, site.name, k);
        if (call == nullptr) return Took::NotReached;
        return call->failed && call->error == code ? Took::Yes : Took::No;
    }
    const D3DStandInCall* call = FindOccurrence(calls.direct3d, site.name, k);
    if (call == nullptr) return Took::NotReached;
    return call->result == static_cast<HRESULT>(code) ? Took::Yes : Took::No;
}

}  // namespace

// For example, "A::B::Lock" gives "Lock"; a name with no "::" comes back unchanged.
std::string ShortMethodName(const std::string& method)
{
    const size_t colons = method.rfind("::");
    return colons == std::string::npos ? method : method.substr(colons + 2);
}

// For example, "X::LockRect" gets three codes, while "X::SetTexture" gets four, with S_FALSE last.
std::vector<HRESULT> SweepFailureCodes(const std::string& method)
{
    std::vector<HRESULT> codes = {D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE, E_OUTOFMEMORY};
    if (CallsWithOutputs().count(ShortMethodName(method)) == 0) codes.push_back(S_FALSE);
    return codes;
}

std::vector<DWORD> SweepWin32FailureCodes(const std::string& function)
{
    std::vector<DWORD> codes = {ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY};
    if (function == "ReadFile" || function == "WriteFile") codes.push_back(ERROR_HANDLE_EOF);
    return codes;
}

const D3DStandInCall* FindOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k)
{
    for (const D3DStandInCall& call : calls) {
        if (call.method == method && k-- == 0) return &call;
    }
    return nullptr;
}

// A missing occurrence yields 1, the value of S_FALSE.
HRESULT ResultOfOccurrence(const std::vector<D3DStandInCall>& calls, const std::string& method, int k)
{
    const D3DStandInCall* call = FindOccurrence(calls, method, k);
    return call != nullptr ? call->result : 1;
}

// These calls are recognised by their method name plus "null" in the recorded argument text; the
// sweep never fails them.
bool IsUnbinding(const D3DStandInCall& call)
{
    const std::string name = ShortMethodName(call.method);
    return (name == "SetTexture" || name == "SetStreamSource" || name == "SetIndices") &&
           call.text.find("null") != std::string::npos;
}

// Both logs are cleared and recording is turned off again before they are copied, so the result
// holds only the calls made by `run`.
RecordedCalls RecordCalls(const std::function<void()>& run)
{
    D3DStandInClearCalls();
    StandInClearCalls();
    D3DStandInRecordCalls(true);
    StandInRecordCalls(true);
    run();
    D3DStandInRecordCalls(false);
    StandInRecordCalls(false);
    return RecordedCalls{D3DStandInCalls(), StandInCalls()};
}

bool SweepReport::Injectable(const std::string& site) const
{
    // find does not insert, unlike operator[], so an unknown site simply reads as false.
    const auto found = sites.find(site);
    return found != sites.end() && found->second;
}

void SweepReport::Print(const char* title) const
{
    std::printf("%s: %d runs over %zu call sites (%d unbinding calls left alone)\n", title, runs, sites.size(),
                leftAlone);
    for (const auto& [site, injectable] : sites) {
        // An injectable site is reported as such even if it also went unreached in some later run.
        const char* outcome = injectable                    ? "failed at every occurrence"
                              : notReachedAgain.count(site) ? "not reached again (made once per process)"
                                                            : "takes no fault";
        std::printf("  %-48s %s\n", site.c_str(), outcome);
    }
}

void SweepCallSites(const RecordedCalls& reference, const SweepWorkload& workload, SweepReport* report)
{
    for (const Site& site : SitesOf(reference)) {
        bool injectable = false;
        for (int k = 0; k < site.count; ++k) {
            // Occurrence k is always present, because site.count was counted from this same
            // reference list.
            if (!site.win32 && IsUnbinding(*FindOccurrence(reference.direct3d, site.name, k))) {
                ++report->leftAlone;
                continue;
            }
            for (uint32_t code : site.codes) {
                const std::string fault = site.label + " #" + std::to_string(k) + " fails with " + std::to_string(code);
                SCOPED_TRACE(fault);
                // prepare runs before the fault is armed, so its own calls are not failed.
                if (workload.prepare) workload.prepare();
                Inject(site, code, k);
                const RecordedCalls calls = RecordCalls(workload.run);
                ClearFaults();
                ++report->runs;
                const Took took = FaultTook(site, calls, k, code);
                if (took != Took::Yes) {
                    // A call without a failure value takes no fault at all.
                    if (took == Took::NotReached) report->notReachedAgain.insert(site.label);
                    // If occurrence 0 ignores the first code, its remaining codes are skipped; the
                    // check at the loop's end then drops the site after one run.
                    if (k == 0 && code == site.codes.front()) break;
                    continue;
                }
                injectable = true;
                workload.checkFaulted(fault);
            }
            // If no code took at the first occurrence, the later occurrences are not tried.
            if (!injectable && k == 0) break;
        }
        // operator[] enters every swept site as false, so each site appears in the report. The OR
        // keeps true once any sweep has injected the site.
        bool& known = report->sites[site.label];
        known = known || injectable;
        // afterSite is called only for sites where this sweep injected a fault.
        if (injectable && workload.afterSite) workload.afterSite(site.label);
    }
}
