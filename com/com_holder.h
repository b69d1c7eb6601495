// ComHolder: owns one reference to a COM-style interface and releases it when
// it goes out of scope, so that every early return gives its references back.
#pragma once

#include <utility>

template <typename T>
class ComHolder {
public:
    ComHolder() = default;
    // Takes over a reference the caller already owns.
    explicit ComHolder(T* owned) : m_pointer(owned) {}
    ~ComHolder() { Reset(); }
    ComHolder(const ComHolder&) = delete;
    ComHolder& operator=(const ComHolder&) = delete;
    ComHolder(ComHolder&& other) noexcept : m_pointer(other.Detach()) {}
    ComHolder& operator=(ComHolder&& other) noexcept
    {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Releases the held reference and returns the slot for a call that hands
    // out a new one (GetSurfaceLevel, CreateTexture, ...).
    T** Receive()
    {
        Reset();
        return &m_pointer;
    }
    // Releases the held reference (if any) and takes over `owned`.
    void Reset(T* owned = nullptr)
    {
        T* old = m_pointer;
        m_pointer = owned;
        if (old) old->Release();
    }
    // Gives the reference to the caller; the holder is empty afterwards.
    T* Detach() { return std::exchange(m_pointer, nullptr); }

private:
    T* m_pointer = nullptr;
};
