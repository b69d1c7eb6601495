// Modules: a table of the modules the process knows, each with an export
// directory of (name, address) pairs. In-process modules (such as the
// Direct3D stand-in's "d3d9.dll") are registered by their owner; any other
// name given to LoadLibraryA is a path to a shared object that carries the C
// symbol StandInExportDirectory. GetProcAddress resolves names through the
// export directory only, as the Windows loader does through a DLL's exports.
//
// Module records are never freed: a handle stays a valid key for the life of
// the process, so a handle used after its last FreeLibrary finds a dead
// record (and fails) instead of freed memory.
#include <win32_standin.h>

#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>

#include "call_faults.h"
#include "text_util.h"

namespace {

using win32standin::EqualNoCase;

constexpr const char* kExportSymbol = "StandInExportDirectory";

struct Module {
    std::string path;      // as given to LoadLibraryA or StandInRegisterModule
    std::string baseName;  // the path's last component
    const StandInExport* exports = nullptr;
    void* library = nullptr;  // dlopen handle; null for in-process modules
    bool registered = false;  // in-process, lives until unregistered
    bool mainProgram = false;
    int references = 0;  // LoadLibraryA calls not yet matched by FreeLibrary
    bool Live() const { return mainProgram || registered || library != nullptr; }
};

struct ModuleTable {
    std::mutex lock;
    std::vector<std::unique_ptr<Module>> modules;
    Module mainProgram;
};

ModuleTable& Table()
{
    static ModuleTable* table = [] {
        ModuleTable* created = new ModuleTable;  // lives to the very end of the process
        created->mainProgram.mainProgram = true;
        return created;
    }();
    return *table;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows adds ".dll" to a module name that has no extension.
std::string WithDefaultExtension(const std::string& name)
{
    const std::string base = BaseName(name);
    return base.find('.') == std::string::npos ? base + ".dll" : base;
}

bool HasDirectory(const std::string& name)
{
    return name.find_first_of("/\\") != std::string::npos;
}

// Finds a live module by the exact path it was loaded from, or, for a bare
// name, by base name without regard to case. Caller holds the lock.
Module* FindLive(ModuleTable& table, const std::string& name)
{
    for (const auto& module : table.modules) {
        if (!module->Live()) continue;
        if (module->path == name) return module.get();
    }
    if (HasDirectory(name)) return nullptr;
    const std::string base = WithDefaultExtension(name);
    for (const auto& module : table.modules)
        if (module->Live() && EqualNoCase(module->baseName, base)) return module.get();
    return nullptr;
}

// The module behind a handle, or null for an unknown or dead one. Caller holds the lock.
Module* FromHandle(ModuleTable& table, HMODULE handle)
{
    Module* wanted = reinterpret_cast<Module*>(handle);
    if (wanted == &table.mainProgram) return wanted;
    for (const auto& module : table.modules)
        if (module.get() == wanted) return module->Live() ? wanted : nullptr;
    return nullptr;
}

// A dead record to reuse for `path`, so that reloading gives the same handle,
// or a new record.
Module* RecordFor(ModuleTable& table, const std::string& path)
{
    for (const auto& module : table.modules)
        if (!module->Live() && module->path == path) return module.get();
    table.modules.push_back(std::make_unique<Module>());
    return table.modules.back().get();
}

HMODULE ToHandle(Module* module)
{
    return reinterpret_cast<HMODULE>(module);
}

}  // namespace

extern "C" {

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (CallFails("GetModuleHandleA")) return nullptr;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!lpModuleName) return ToHandle(&table.mainProgram);
    Module* module = FindLive(table, lpModuleName);
    if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
    return module ? ToHandle(module) : nullptr;
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (CallFails("LoadLibraryA")) return nullptr;
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& table = Table();
    {
        std::lock_guard<std::mutex> guard(table.lock);
        if (Module* known = FindLive(table, lpLibFileName)) {
            ++known->references;
            return ToHandle(known);
        }
    }
    // dlopen runs the object's constructors, which may call back into this
    // table (to register a module, say): never hold the lock across it.
    void* library = ::dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const auto* exports = static_cast<const StandInExport*>(::dlsym(library, kExportSymbol));
    if (!exports) {
        // Not a module made for this loader.
        ::dlclose(library);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    HMODULE handle = nullptr;
    bool duplicate = false;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        // The same object reached through another path (or loaded by another
        // thread meanwhile) is the same module.
        for (const auto& module : table.modules) {
            if (module->library == library) {
                ++module->references;
                handle = ToHandle(module.get());
                duplicate = true;
                break;
            }
        }
        if (!duplicate) {
            Module* module = RecordFor(table, lpLibFileName);
            module->path = lpLibFileName;
            module->baseName = BaseName(module->path);
            module->exports = exports;
            module->library = library;
            module->references = 1;
            handle = ToHandle(module);
        }
    }
    if (duplicate) ::dlclose(library);  // drops only the extra reference dlopen just took
    return handle;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    NoteCall("FreeLibrary");
    ModuleTable& table = Table();
    void* unload = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        Module* module = FromHandle(table, hLibModule);
        if (!module) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (module->references > 0) --module->references;
        // In-process modules stay until unregistered; shared objects go with
        // their last reference.
        if (module->references == 0 && module->library) {
            unload = module->library;
            module->library = nullptr;
            module->exports = nullptr;
        }
    }
    // Destructors run by dlclose may call back into this table.
    if (unload) ::dlclose(unload);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (CallFails("GetProcAddress")) return nullptr;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    Module* module = FromHandle(table, hModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A "name" below 0x10000 is an ordinal; no module here exports by ordinal.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000u || !module->exports) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    for (const StandInExport* entry = module->exports; entry->name; ++entry) {
        if (std::strcmp(entry->name, lpProcName) == 0) return reinterpret_cast<FARPROC>(entry->address);
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

}  // extern "C"

HMODULE StandInRegisterModule(const char* name, const StandInExport* exports)
{
    if (!name || !*name) return nullptr;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Registering again replaces the export directory and keeps the handle.
    for (const auto& module : table.modules) {
        if (module->registered && EqualNoCase(module->baseName, BaseName(name))) {
            module->exports = exports;
            return ToHandle(module.get());
        }
    }
    Module* module = RecordFor(table, name);
    module->path = name;
    module->baseName = BaseName(module->path);
    module->exports = exports;
    module->library = nullptr;
    module->registered = true;
    module->references = 0;
    return ToHandle(module);
}

void StandInUnregisterModule(const char* name)
{
    if (!name) return;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& module : table.modules) {
        if (module->registered && EqualNoCase(module->baseName, BaseName(name))) {
            module->registered = false;
            module->exports = nullptr;
            module->references = 0;
        }
    }
}
