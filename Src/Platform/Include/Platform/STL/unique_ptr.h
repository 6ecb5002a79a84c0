#pragma once
// Sole ownership of one object, deleted through D when the pointer goes or is replaced.
#include <cstddef>
#include <utility>

namespace pz {

// Applies the class's delete (the platform heap for pzAlloc classes).
template <class T> struct default_deleter {
    void operator()(T* p) const { delete p; }
};

template <class T, class D = default_deleter<T>> class unique_ptr {
public:
    unique_ptr() noexcept : m_pObj(nullptr) {}
    explicit unique_ptr(T* p) noexcept : m_pObj(p) {}
    unique_ptr(std::nullptr_t) noexcept : m_pObj(nullptr) {}
    unique_ptr(unique_ptr&& o) noexcept : m_pObj(o.release()) {}
    unique_ptr(const unique_ptr&) = delete;
    unique_ptr& operator=(const unique_ptr&) = delete;
    unique_ptr& operator=(unique_ptr&& o) noexcept
    {
        if (this != &o)
            _set(o.release());
        return *this;
    }
    ~unique_ptr()
    {
        if (m_pObj)
            D()(m_pObj);
    }

    // Deletes the held object first, then holds p.
    void _set(T* p)
    {
        if (m_pObj)
            D()(m_pObj);
        m_pObj = p;
    }
    void reset(T* p = nullptr) { _set(p); }
    // Gives up ownership without deleting.
    T* release() noexcept
    {
        T* p = m_pObj;
        m_pObj = nullptr;
        return p;
    }
    T* get() const noexcept { return m_pObj; }
    T& operator*() const noexcept { return *m_pObj; }
    T* operator->() const noexcept { return m_pObj; }
    explicit operator bool() const noexcept { return m_pObj != nullptr; }
    void swap(unique_ptr& o) noexcept { std::swap(m_pObj, o.m_pObj); }

private:
    T* m_pObj;
};

// A T from its class-level new; empty when that new yields null. A throwing constructor frees the memory.
template <class T, class... A> inline unique_ptr<T> make_unique(A&&... args)
{
    return unique_ptr<T>(new T(std::forward<A>(args)...));
}

} // namespace pz
