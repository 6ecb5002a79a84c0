#pragma once
// A container allocator that shares one allocator object A (an arena) among its copies; the arena
// lives until the last container and the last holder are gone.
#include <Platform/STL/shared_ptr.h>
#include <cstddef>

namespace pz {

template <class A> class shared_allocator {
public:
    // A fresh A of its own; when none can be had every request fails.
    shared_allocator() : m_pAlloc(_ref_ptr<A>(new A, false)) {}
    explicit shared_allocator(const shared_ptr<A>& a) : m_pAlloc(a) {}

    void* get_ptr(std::size_t bytes)
    {
        if (!m_pAlloc) {
            m_bFailed = true;
            return nullptr;
        }
        return m_pAlloc->get_ptr(bytes);
    }
    void release_ptr(void* p)
    {
        if (m_pAlloc)
            m_pAlloc->release_ptr(p);
    }
    // The flag of the shared A.
    bool is_alloc_failed() const { return m_pAlloc ? m_pAlloc->is_alloc_failed() : m_bFailed; }
    void set_alloc_failed(bool failed)
    {
        if (m_pAlloc)
            m_pAlloc->set_alloc_failed(failed);
        else
            m_bFailed = failed;
    }
    const shared_ptr<A>& get_shared() const { return m_pAlloc; }

private:
    shared_ptr<A> m_pAlloc;
    bool m_bFailed = false;
};

} // namespace pz
