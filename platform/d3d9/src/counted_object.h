// The IUnknown half and the internal reference counting that the Direct3D
// object, the device, the buffers and the textures do alike: every call
// recorded under the object's qualified method names, the count kept in the
// object's ObjectCore, and the object destroyed (its shell kept as a zombie)
// when the count reaches zero.
#pragma once

#include "call_log.h"
#include "object_registry.h"

#include <d3d9.h>

namespace d3d9standin {

// The qualified names the call log records for the three IUnknown methods.
struct CountedNames {
    const char* queryInterface;
    const char* addRef;
    const char* release;
};

// `Derived` is the final class (or the shared template below it); it provides
// `static bool Answers(REFIID)` for the IIDs besides IID_IUnknown that its
// QueryInterface hands out, and `Destroy()`, run when the count reaches zero.
// `Interface` is the Direct3D interface it implements.
template <class Derived, class Interface>
class CountedObject : public Interface, public RefHolder {
public:
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObj) override
    {
        CallScope call(&m_core, m_names.queryInterface);
        call.Guid(riid).Ptr(ppvObj);
        if (!ppvObj) return call.Finish(E_POINTER);
        if (riid == IID_IUnknown || Derived::Answers(riid)) {
            AddRefInternal();
            *ppvObj = static_cast<Interface*>(this);
            return call.Finish(S_OK);
        }
        *ppvObj = nullptr;
        return call.Finish(E_NOINTERFACE);
    }

    ULONG WINAPI AddRef() override
    {
        CallScope call(&m_core, m_names.addRef);
        return call.FinishCount(m_core.Increment());
    }

    ULONG WINAPI Release() override
    {
        CallScope call(&m_core, m_names.release);
        const ULONG count = m_core.Decrement();
        call.FinishCount(count);
        if (count == 0) static_cast<Derived*>(this)->Destroy();
        return count;
    }

    ULONG AddRefInternal() override
    {
        m_core.CheckAlive("AddRef");
        return m_core.Increment();
    }

    ULONG ReleaseInternal() override
    {
        m_core.CheckAlive("Release");
        const ULONG count = m_core.Decrement();
        if (count == 0) static_cast<Derived*>(this)->Destroy();
        return count;
    }

    const ObjectCore& Core() const { return m_core; }

protected:
    CountedObject(ObjectKind kind, const char* interfaceName, const CountedNames& names)
        : m_core(kind, interfaceName), m_names(names)
    {}
    ~CountedObject() = default;

    ObjectCore m_core;

private:
    CountedNames m_names;
};

}  // namespace d3d9standin
