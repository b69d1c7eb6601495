/*
 * Loads the plug-in module and fills PluginEntries with typed pointers to its fifteen exports,
 * each found by its exact decorated name. Load resolves the exports in a fixed order and stops at
 * the first one missing, leaving its name in *error. The module stays loaded until the
 * PluginModule is destroyed, so the pointers in Entries() are usable only while it lives.
 */
#include "host/plugin_module.h"

namespace {

// Stores the export `name` into `*entry`; false when the module lacks it.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* entry, std::string* error)
{
    // GetProcAddress gives null for a name the module does not export; nothing is written to
    // `*entry` then.
    const FARPROC address = GetProcAddress(module, name);
    if (!address) {
        *error = std::string("the plug-in does not export ") + name;
        return false;
    }
    // Through void (*)(), the generic function type, as GetProcAddress's result is untyped.
    *entry = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
    return true;
}

}  // namespace

PluginModule::~PluginModule()
{
    // Only a module that Load obtained is freed; after this the function pointers in m_entries
    // point into unloaded code.
    if (m_module) FreeLibrary(m_module);
}

bool PluginModule::Load(const std::string& path, std::string* error)
{
    m_module = LoadLibraryA(path.c_str());
    if (!m_module) {
        *error = "cannot load the plug-in " + path;
        return false;
    }
    PluginEntries& e = m_entries;
    // The && chain stops at the first failing Resolve, so *error names the first missing export in
    // this order and the later entries stay nullptr. On failure the module is still held and is
    // freed by the destructor.
    return Resolve(m_module, "?CHECK@@YAHPAUtagZOT@@PAD11PAK2@Z", &e.check, error) &&
           Resolve(m_module, "?START@@YAHPAUtagZOT@@@Z", &e.start, error) &&
           Resolve(m_module, "?END@@YAHPAUtagZOT@@@Z", &e.end, error) &&
           Resolve(m_module, "?RESTART@@YAHPAUtagZOT@@H@Z", &e.restart, error) &&
           Resolve(m_module, "?ACC_MAKEVIEW@@YAHPAUtagZOT@@H@Z", &e.makeView, error) &&
           Resolve(m_module, "?ACC_RELEASEVIEW@@YAHPAUtagZOT@@H@Z", &e.releaseView, error) &&
           Resolve(m_module, "?ACC_RASTER@@YAHPAUtagZOT@@HK@Z", &e.raster, error) &&
           Resolve(m_module, "?ACC_FLIP@@YAHPAUtagZOT@@H@Z", &e.flip, error) &&
           Resolve(m_module, "?ACC_REFRESH@@YAHPAUtagZOT@@HPAUHDC__@@@Z", &e.refresh, error) &&
           Resolve(m_module, "?ACC_LOADTEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z", &e.loadTexture, error) &&
           Resolve(m_module, "?ACC_DELETETEXTURE@@YAHPAUtagZOT@@PAUtagZOTTEXTURE@@@Z", &e.deleteTexture, error) &&
           Resolve(m_module, "?ACC_CAMERA@@YAHPAUtagZOT@@H@Z", &e.camera, error) &&
           Resolve(m_module, "?ACC_FULLSCREEN@@YAHPAUtagZOT@@HH@Z", &e.fullScreen, error) &&
           Resolve(m_module, "?ACC_GETSCREEN@@YAHPAUtagZOT@@PAUtagZOTCELL@@HHHPAUtagRECT@@@Z", &e.getScreen, error) &&
           Resolve(m_module, "?ACC_PUTSCREEN@@YAHPAUtagZOT@@HHHPAUtagZOTCELL@@PAUtagRECT@@@Z", &e.putScreen, error);
}
