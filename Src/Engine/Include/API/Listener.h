#pragma once
// A handle on a listener of the application, which carries no reference count: a plain pointer
// the application guarantees, a weak reference to a listener it keeps in a shared pointer, and,
// when asked for, a strong reference that keeps that listener alive as long as the handle. Engine
// code asks for the pointer at the moment of the call, so a dropped listener is simply not called.
#include <memory>
#include <type_traits>
#include <utility>

namespace qor {

// Defined by tests only: sets the plain pointer and the weak reference of one handle together,
// which the public constructors never do, so that the order getLockedPointer tries them is seen.
template <class I> struct ListenerTestAccess;

template <class I> class Listener {
public:
    Listener() = default;
    Listener(I* listener) : m_raw(listener) {}
    template <class T, class = std::enable_if_t<std::is_convertible<T*, I*>::value>>
    Listener(const std::shared_ptr<T>& listener, bool keep = false)
        : m_weak(std::shared_ptr<I>(listener)), m_strong(keep ? std::shared_ptr<I>(listener) : nullptr)
    {
    }
    // From a handle of a derived listener interface: the weak reference while its listener lives,
    // else the plain pointer; the strong reference in any case.
    template <class D, class = std::enable_if_t<std::is_convertible<D*, I*>::value && !std::is_same<D, I>::value>>
    Listener(const Listener<D>& other) : m_strong(other.m_strong)
    {
        if (std::shared_ptr<D> live = other.m_weak.lock())
            m_weak = std::shared_ptr<I>(live);
        else
            m_raw = other.m_raw;
    }
    Listener(const Listener&) = default;
    Listener& operator=(const Listener&) = default;
    Listener(Listener&& other) noexcept
        : m_raw(std::exchange(other.m_raw, nullptr)), m_weak(std::move(other.m_weak)), m_strong(std::move(other.m_strong))
    {
        other.m_weak.reset();
    }
    Listener& operator=(Listener&& other) noexcept
    {
        if (this != &other) {
            m_strong = std::move(other.m_strong);
            m_weak = std::move(other.m_weak);
            other.m_weak.reset();
            m_raw = std::exchange(other.m_raw, nullptr);
        }
        return *this;
    }
    // Members go in reverse order: the strong reference first, then the weak one.
    ~Listener() = default;

    // The listener to call now: the weakly held one while it lives, else the plain pointer.
    I* getRawPointer() const
    {
        std::shared_ptr<I> hold;
        return getLockedPointer(hold);
    }
    // The identity registries compare, computed like getRawPointer.
    const void* getUid() const { return getRawPointer(); }
    bool isEmpty() const { return !m_raw && m_weak.expired(); }

    // As getRawPointer, with the weakly held listener kept alive in hold for the call.
    I* getLockedPointer(std::shared_ptr<I>& hold) const
    {
        hold = m_weak.lock();
        return hold ? hold.get() : m_raw;
    }

private:
    template <class> friend class Listener;
    friend struct ListenerTestAccess<I>;

    I* m_raw = nullptr;
    std::weak_ptr<I> m_weak;
    std::shared_ptr<I> m_strong;
};

} // namespace qor
