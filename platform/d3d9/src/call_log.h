// One call on a stand-in interface: checks that the object is still alive,
// consults the fault table and, while recording is on, appends the call with
// its flattened arguments to the process-wide call log.
#pragma once

#include "object_registry.h"

#include <d3d9.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d3d9standin {

bool Recording();

class CallScope {
public:
    // `qualified` is a literal "IDirect3DDevice9::Method"; `object` may be null
    // (Direct3DCreate9). Aborts when the object has been released.
    CallScope(const ObjectCore* object, const char* qualified);
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    const char* Qualified() const { return m_qualified; }
    const char* ShortName() const { return m_short; }

    CallScope& Int(uint64_t value);
    CallScope& Signed(int64_t value);
    CallScope& Float(float value);
    CallScope& Ptr(const void* pointer);  // objects, handles, out pointers
    CallScope& Rect(const RECT* rect);
    CallScope& Point(const POINT* point);
    CallScope& Rects(DWORD count, const D3DRECT* rects);
    CallScope& Viewport(const D3DVIEWPORT9* viewport);
    CallScope& Matrix(const D3DMATRIX* matrix);
    CallScope& PresentParameters(const D3DPRESENT_PARAMETERS* parameters);
    CallScope& Guid(REFIID iid);
    // Attaches `size` bytes (index-buffer contents at Unlock) to the record.
    CallScope& Data(const uint8_t* bytes, size_t size);

    // The fault prologue of every call that can be failed, written the same
    // way everywhere:
    //     if (const auto fault = call.FinishIfFaulted()) return *fault;
    // When a fault is injected for this call (or for `variant`, a qualified
    // name such as "IDirect3D9::CreateDevice/HAL"), records the call with the
    // fault's code and returns the code; otherwise returns nothing.
    std::optional<HRESULT> FinishIfFaulted(const char* variant = nullptr);
    // The same for a call that hands an object out: a fault leaves *out null.
    template <class T>
    std::optional<HRESULT> FinishIfFaulted(T** out)
    {
        const std::optional<HRESULT> fault = FinishIfFaulted();
        if (fault && out) *out = nullptr;
        return fault;
    }

    // Records the call (when recording) and returns `result`.
    HRESULT Finish(HRESULT result);
    ULONG FinishCount(ULONG count);

private:
    void Separator();
    void Open();
    void Close();
    CallScope& NullStruct();
    void Field(uint64_t value, const std::string& text);

    const char* m_qualified;
    const char* m_short;
    bool m_on;
    bool m_finished = false;
    int m_argCount = 0;
    int m_fieldCount = 0;
    std::vector<uint64_t> m_args;
    std::string m_text;
    std::vector<uint8_t> m_data;
};

// Fault table (faults.cpp): takes one use of a fault injected for `method`.
bool TakeFault(const char* method, HRESULT* result);

}  // namespace d3d9standin
