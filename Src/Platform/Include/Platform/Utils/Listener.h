#pragma once
// A reference to a listener held either as a plain pointer (the owner guarantees its life) or as
// a weak reference (the listener may die at any time). Compared by identity, the listener's address.
#include <Platform/STL/shared_ptr.h>

namespace pz {

template <class T> class Listener {
public:
    Listener() = default;
    explicit Listener(T* p) : m_pPlain(p), m_pIdentity(p) {}
    explicit Listener(const shared_ptr<T>& p) : m_Weak(p), m_pIdentity(p.get()) {}

    // The listener, or null when its weak reference expired; hold keeps a weak one alive.
    T* Lock(shared_ptr<T>& hold) const
    {
        if (m_pPlain)
            return m_pPlain;
        hold = m_Weak.lock();
        return hold.get();
    }
    // Set by plain pointer, or its weakly held object still lives.
    bool IsValid() const { return m_pPlain || !m_Weak.expired(); }
    // Held weakly (the form whose object may die at any time).
    bool IsWeak() const { return !m_pPlain && m_pIdentity; }
    // The plain pointer alone: null for a weakly held listener, never a stale weak object.
    T* GetPlain() const { return m_pPlain; }
    // A strong reference to the weakly held object while it lives, else empty.
    shared_ptr<T> LockWeak() const { return m_Weak.lock(); }
    const void* GetIdentity() const { return m_pIdentity; }
    bool Is(const void* p) const { return m_pIdentity == p; }
    // Forgets the listener: nothing matches or locks any more.
    void Reset()
    {
        m_pPlain = nullptr;
        m_Weak.reset();
        m_pIdentity = nullptr;
    }

private:
    T* m_pPlain = nullptr;
    weak_ptr<T> m_Weak;
    const void* m_pIdentity = nullptr;
};

} // namespace pz
