// Injected failures: per qualified method name, a result and how many calls
// are left to fail (-1: all of them).
#include "call_log.h"

#include <d3d9_standin.h>

#include <map>
#include <string>

namespace d3d9standin {

namespace {

struct Fault {
    HRESULT result = 0;
    int remaining = 0;  // -1: forever
    int skip = 0;       // calls that still pass before the first failure
};

std::map<std::string, Fault>& TheFaults()
{
    static std::map<std::string, Fault>* faults = new std::map<std::string, Fault>();
    return *faults;
}

}  // namespace

bool TakeFault(const char* method, HRESULT* result)
{
    std::map<std::string, Fault>& faults = TheFaults();
    if (faults.empty()) return false;
    auto found = faults.find(method);
    if (found == faults.end()) return false;
    if (found->second.skip > 0) {
        --found->second.skip;
        return false;
    }
    *result = found->second.result;
    if (found->second.remaining > 0 && --found->second.remaining == 0) faults.erase(found);
    return true;
}

}  // namespace d3d9standin

void D3DStandInInjectFault(const char* method, HRESULT result, int times, int skip)
{
    if (!method) return;
    if (times == 0) {
        d3d9standin::TheFaults().erase(method);
        return;
    }
    d3d9standin::TheFaults()[method] = d3d9standin::Fault{result, times < 0 ? -1 : times, skip > 0 ? skip : 0};
}

void D3DStandInClearFaults()
{
    d3d9standin::TheFaults().clear();
}
