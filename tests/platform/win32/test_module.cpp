// A tiny module for the stand-in's loader: its functions are reachable only
// through the export directory, under decorated names. While loaded it
// registers an in-process module of its own, the way a module's start-up code
// may call back into the loader.
#include <win32_standin.h>

namespace {

int Add(int a, int b)
{
    return a + b;
}

int s_calls = 0;

int CountCalls()
{
    return ++s_calls;
}

const StandInExport kHelperExports[] = {
    {"Helper", reinterpret_cast<void*>(&CountCalls)},
    {nullptr, nullptr},
};

struct RegisterHelper {
    RegisterHelper() { StandInRegisterModule("module_helper.dll", kHelperExports); }
    ~RegisterHelper() { StandInUnregisterModule("module_helper.dll"); }
};

RegisterHelper s_helper;

}  // namespace

// `extern` gives the const array external linkage; the loader finds it with dlsym.
extern "C" {
extern const StandInExport StandInExportDirectory[];
const StandInExport StandInExportDirectory[] = {
    {"?Add@@YAHHH@Z", reinterpret_cast<void*>(&Add)},
    {"_CountCalls@0", reinterpret_cast<void*>(&CountCalls)},
    {nullptr, nullptr},
};
}
