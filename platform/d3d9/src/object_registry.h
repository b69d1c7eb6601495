// Reference counts, live-object counts and released objects ("zombies") of
// the software device. An object whose count reaches zero frees what it owns
// but keeps its shell, so that any later call on it can abort with a message
// naming the interface and the method instead of touching freed memory. The
// most recent shells (a limit, 4096 by default) are kept; older ones are deleted, so that
// long benchmark runs do not grow without bound.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace d3d9standin {

enum class ObjectKind : uint8_t {
    Direct3D = 0,
    Device = 1,
    Texture = 2,
    Surface = 3,  // stand-alone surfaces (render targets)
    VertexBuffer = 4,
    IndexBuffer = 5,
    Part = 6,  // texture levels, back and depth buffers: live and die with their owner
};

// Prints "released <interface> used: <method>" and aborts.
[[noreturn]] void DieReleased(const char* interfaceName, const char* method);
// Prints "d3d9 stand-in: <message>" and aborts: a call the product never makes.
[[noreturn]] void DieUnsupported(const char* message);

class ObjectCore {
public:
    // Counts one live object of `kind`, with a reference count of 1.
    ObjectCore(ObjectKind kind, const char* interfaceName);
    ObjectCore(const ObjectCore&) = delete;
    ObjectCore& operator=(const ObjectCore&) = delete;

    bool Alive() const { return m_alive; }
    ULONG Count() const { return m_count; }
    const char* InterfaceName() const { return m_interfaceName; }
    void CheckAlive(const char* method) const
    {
        if (!m_alive) DieReleased(m_interfaceName, method);
    }

    ULONG Increment() { return ++m_count; }
    // Returns the new count; the caller destroys the object when it is 0.
    ULONG Decrement();
    // Marks the object released: it no longer counts as live and its shell is
    // kept so that later calls can be caught. `deleter` frees the shell once
    // it is old enough; null for parts, which their owner's shell holds.
    void Kill(const void* shell, void (*deleter)(const void*));

private:
    ObjectKind m_kind;
    const char* m_interfaceName;
    ULONG m_count = 1;
    bool m_alive = true;
};

// How many released shells are kept (kDefaultZombieLimit unless set); a
// lower limit frees the oldest at once.
constexpr size_t kDefaultZombieLimit = 4096;
void SetZombieLimit(size_t limit);

// Deleter of a shell of type T, for ObjectCore::Kill.
template <class T>
void DeleteShell(const void* shell)
{
    delete static_cast<const T*>(shell);
}

struct LiveCountsByKind {
    int counts[6] = {};
};
LiveCountsByKind LiveCounts();

}  // namespace d3d9standin

namespace d3d9standin {

// Reference counting without a call record: what one stand-in object does to
// another (a resource holding its device, a device holding what is bound).
class RefHolder {
public:
    virtual ULONG AddRefInternal() = 0;
    virtual ULONG ReleaseInternal() = 0;

protected:
    ~RefHolder() = default;
};

}  // namespace d3d9standin
