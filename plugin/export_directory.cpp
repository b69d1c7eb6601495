// The shared object's one exported symbol: its export directory, through
// which the loader finds every entry point by its decorated name, as a
// Windows loader finds them in a DLL's exports. The entry points themselves
// are hidden.
#include "plugin/entry_points.h"

#include <win32_standin.h>

namespace {

template <typename Function>
void* Address(Function* function)
{
    return reinterpret_cast<void*>(function);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const StandInExport StandInExportDirectory[] = {
    {"?CHECK@@YAHPAUtagZOT@@PAD11PAK2@Z", Address(&CHECK)},
    {"?START@@YAHPAUtagZOT@@@Z", Address(&START)},
    {"?END@@YAHPAUtagZOT@@@Z", Address(&END)},
    {"?RESTART@@YAHPAUtagZOT@@H@Z", Address(&RESTART)},
    {"?ACC_MAKEVIEW@@YAHPAUtagZOT@@H@Z", Address(&ACC_MAKEVIEW)},
    {"?ACC_RELEASEVIEW@@YAHPAUtagZOT@@H@Z", Address(&ACC_RELEASEVIEW)},
    {"?ACC_RASTER@@YAHPAUtagZOT@@HK@Z", Address(&ACC_RASTER)},
    {"?ACC_FLIP@@YAHPAUtagZOT@@H@Z", Address(&ACC_FLIP)},
    {"?ACC_REFRESH@@YAHPAUtagZOT@@HPAUHDC__@@@Z", Address(&ACC_REFRESH)},
    {"?ACC_LOADTEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z", Address(&ACC_LOADTEXTURE)},
    {"?ACC_DELETETEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z", Address(&ACC_DELETETEXTURE)},
    {"?ACC_CAMERA@@YAHPAUtagZOT@@H@Z", Address(&ACC_CAMERA)},
    {"?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z", Address(&ACC_FULLSCREEN)},
    {"?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z", Address(&ACC_GETSCREEN)},
    {"?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z", Address(&ACC_PUTSCREEN)},
    {nullptr, nullptr},
};
