#pragma once
// Shared ownership over a control block with atomic strong and weak counts. The strong owners
// destroy the object; the last weak reference (all owners together hold one) frees the block.
// Copying or destroying a pointer touches only the block, so T may be incomplete there; the
// object's deleter is captured in the block when the object is first owned.
#include <Platform/Alloc/MemMgr.h>
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace pz {

template <class T> class shared_ptr;
template <class T> class weak_ptr;
template <class T> class enable_shared_from_this;
class enable_shared_ready_base;

// True while the platform runs; defined apart because Platform.h itself uses shared pointers.
bool _ref_platform_alive();

// The control block. Layout: vtable, strong count, weak count.
class ref_count : public pzAlloc {
public:
    virtual ~ref_count() = default;
    // Destroys the owned object (or array) without freeing the block.
    virtual void del_obj() = 0;

    // Returns the block's memory without running any destructor (orphan report after shut-down).
    void release() { HeapFree(dynamic_cast<void*>(this)); }

    void inc_strong() { m_nStrong.fetch_add(1, std::memory_order_relaxed); }
    void inc_weak() { m_nWeak.fetch_add(1, std::memory_order_relaxed); }
    // Releases one strong owner: the last one destroys the object and drops the owners' weak count.
    void dec_strong()
    {
        if (m_nStrong.fetch_sub(1, std::memory_order_acq_rel) == 1)
            _destroy();
    }
    // The strong count is 0: the object goes, then the owners' weak count. Apart from the
    // release, which every copy's destructor inlines.
    __attribute__((noinline)) void _destroy()
    {
        del_obj();
        dec_owners_weak();
    }
    // The owners' shared weak count, dropped once the object is gone.
    void dec_owners_weak()
    {
        if (m_nWeak.fetch_sub(1, std::memory_order_acq_rel) == 1)
            release();
    }
    // Releases one strong owner without destroying anything; true when it was the last.
    bool _dec_strong_only() { return m_nStrong.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // Releases one weak holder.
    void dec_weak()
    {
        if (m_nWeak.fetch_sub(1, std::memory_order_acq_rel) - 1 > 0)
            return;
        if (m_nStrong.load(std::memory_order_acquire) == 0)
            release();
    }
    // Raises the strong count unless it already reached 0: a destroyed object is never revived.
    bool try_lock()
    {
        int32 n = m_nStrong.load(std::memory_order_relaxed);
        while (n > 0) {
            if (m_nStrong.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    int32 strong_count() const { return m_nStrong.load(std::memory_order_acquire); }
    int32 weak_count() const { return m_nWeak.load(std::memory_order_acquire); }

protected:
    ref_count() = default;
    ref_count(const ref_count&) = delete;
    ref_count& operator=(const ref_count&) = delete;

private:
    std::atomic<int32> m_nStrong{0};
    std::atomic<int32> m_nWeak{0};
};

// Raw, aligned room for one T inside a control block.
template <class T> class ref_obj_storage {
protected:
    T* _obj() { return reinterpret_cast<T*>(&m_Storage); }
    typename std::aligned_storage<sizeof(T), alignof(T)>::type m_Storage;
};

// Block with the object inside (pz::make_shared).
template <class T> class ref_count_obj : public ref_obj_storage<T>, public ref_count {
public:
    template <class... A> explicit ref_count_obj(A&&... args) { ::new (static_cast<void*>(this->_obj())) T(std::forward<A>(args)...); }
    // Never reached on the release path, which frees the block without destructors.
    ~ref_count_obj() override { this->_obj()->~T(); }
    // After shut-down the object is left to the process: its destructor may need the platform.
    void del_obj() override
    {
        if (_ref_platform_alive())
            this->_obj()->~T();
    }
    T* get() { return this->_obj(); }
};

// Block followed by an element count and that many T.
template <class T> class ref_count_obj_array : public ref_count {
    static_assert(alignof(T) <= MemMgr::kHeaderSize, "heap blocks are aligned to the header size");

public:
    // Allocates room for the block and n elements, or null; the caller constructs the block.
    static void* alloc(std::size_t n)
    {
        if (n > (std::size_t(-1) - elems_offset()) / sizeof(T))
            return nullptr;
        return pzAlloc::operator new(elems_offset() + n * sizeof(T));
    }
    explicit ref_count_obj_array(std::size_t n) : m_nCount(0)
    {
        for (; m_nCount < n; ++m_nCount)
            _construct([&](void* at) { ::new (at) T(); });
    }
    void del_obj() override
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
            for (std::size_t i = m_nCount; i > 0; --i)
                elems()[i - 1].~T();
    }
    T* elems() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + elems_offset()); }
    std::size_t size() const { return m_nCount; }

protected:
    struct copy_tag {};
    ref_count_obj_array(std::size_t n, const T& value, copy_tag) : m_nCount(0)
    {
        for (; m_nCount < n; ++m_nCount)
            _construct([&](void* at) { ::new (at) T(value); });
    }
    // An element constructor that throws first destroys the elements already made.
    template <class F> void _construct(F make)
    {
        try {
            make(static_cast<void*>(elems() + m_nCount));
        } catch (...) {
            del_obj();
            throw;
        }
    }
    static constexpr std::size_t elems_offset()
    {
        return (sizeof(ref_count_obj_array) + alignof(T) - 1) / alignof(T) * alignof(T);
    }

    std::size_t m_nCount;
};

template <class T> class ref_count_obj_array_copy : public ref_count_obj_array<T> {
public:
    ref_count_obj_array_copy(std::size_t n, const T& value)
        : ref_count_obj_array<T>(n, value, typename ref_count_obj_array<T>::copy_tag())
    {
    }
};

// Block for one U allocated apart; deletes it as a U.
template <class T, class U> class ref_obj : public ref_count {
public:
    explicit ref_obj(U* p) : m_pObj(p) {}
    void del_obj() override
    {
        if (m_pObj)
            delete m_pObj;
    }

private:
    U* m_pObj;
};

// Block for an array of U made by array new.
template <class T, class U> class ref_obj_array : public ref_count {
public:
    explicit ref_obj_array(U* p) : m_pObj(p) {}
    void del_obj() override { delete[] m_pObj; }

private:
    U* m_pObj;
};

// Block for an object released through a caller's deleter.
template <class U, class D> class ref_obj_deleter : public ref_count {
public:
    ref_obj_deleter(U* p, D d) : m_pObj(p), m_Del(std::move(d)) {}
    void del_obj() override { m_Del(m_pObj); }

private:
    U* m_pObj;
    D m_Del;
};

// A freshly allocated object wrapped in a block nobody owns yet; the shared pointer built from it
// becomes the first owner. When no block can be had the object is deleted and the carrier is empty.
template <class T> class _ref_ptr {
public:
    template <class U> _ref_ptr(U* p, bool array) : m_pRef(nullptr), m_pObj(p)
    {
        if (!p)
            return;
        if (array)
            m_pRef = new ref_obj_array<T, U>(p);
        else
            m_pRef = new ref_obj<T, U>(p);
        if (!m_pRef) {
            if (array)
                delete[] p;
            else
                delete p;
            m_pObj = nullptr;
        }
    }

    ref_count* m_pRef;
    T* m_pObj;
};

class enable_shared_from_this_base {};

// Hooks of the first-owner step, chosen by what the object derives from.
template <class X> X* _esft_type(const enable_shared_from_this<X>*);
void* _esft_type(...);

template <class T> class shared_ptr {
public:
    using element_type = typename std::remove_extent<T>::type;
    enum EMakeShared { eMakeShared = 0 };

    shared_ptr() noexcept : m_pRef(nullptr), m_pObj(nullptr) {}
    shared_ptr(std::nullptr_t) noexcept : shared_ptr() {}
    // First owner of a block made by make_shared: both counts raised, then the object's hooks.
    shared_ptr(ref_count* ref, element_type* obj, EMakeShared) : m_pRef(ref), m_pObj(obj) { _first_owner(); }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    shared_ptr(const _ref_ptr<U>& r) : m_pRef(r.m_pRef), m_pObj(r.m_pRef ? r.m_pObj : nullptr)
    {
        _first_owner();
    }
    // Owns p through d; when no block can be had, d(p) runs at once and the pointer is empty.
    template <class U, class D, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    shared_ptr(U* p, D d) : m_pRef(nullptr), m_pObj(nullptr)
    {
        ref_count* ref = new ref_obj_deleter<U, D>(p, d);
        if (!ref) {
            d(p);
            return;
        }
        m_pRef = ref;
        m_pObj = p;
        _first_owner();
    }

    shared_ptr(const shared_ptr& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj) { _add(); }
    shared_ptr(shared_ptr&& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj) { o._clear(); }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    shared_ptr(const shared_ptr<U>& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj)
    {
        _add();
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    shared_ptr(shared_ptr<U>&& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj)
    {
        o._clear();
    }
    // Shares o's block while pointing at obj (a part or a view of o's object).
    template <class U> shared_ptr(const shared_ptr<U>& o, element_type* obj) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pRef ? obj : nullptr)
    {
        _add();
    }
    // Locks w: empty when its object is already gone.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    explicit shared_ptr(const weak_ptr<U>& w) noexcept : m_pRef(w.m_pRef), m_pObj(w.m_pObj)
    {
        if (!m_pRef || !m_pRef->try_lock())
            _clear();
    }
    ~shared_ptr() { _drop(); }

    shared_ptr& operator=(const shared_ptr& o) noexcept
    {
        shared_ptr(o).swap(*this);
        return *this;
    }
    shared_ptr& operator=(shared_ptr&& o) noexcept
    {
        shared_ptr(std::move(o)).swap(*this);
        return *this;
    }
    template <class U> shared_ptr& operator=(const shared_ptr<U>& o) noexcept
    {
        shared_ptr(o).swap(*this);
        return *this;
    }
    template <class U> shared_ptr& operator=(shared_ptr<U>&& o) noexcept
    {
        shared_ptr(std::move(o)).swap(*this);
        return *this;
    }
    template <class U> shared_ptr& operator=(const _ref_ptr<U>& r)
    {
        shared_ptr(r).swap(*this);
        return *this;
    }

    void reset() noexcept { shared_ptr().swap(*this); }
    void swap(shared_ptr& o) noexcept
    {
        std::swap(m_pRef, o.m_pRef);
        std::swap(m_pObj, o.m_pObj);
    }

    element_type* get() const noexcept { return m_pObj; }
    template <class X = element_type> std::enable_if_t<!std::is_void<X>::value, X&> operator*() const noexcept { return *m_pObj; }
    element_type* operator->() const noexcept { return m_pObj; }
    template <class X = element_type> std::enable_if_t<!std::is_void<X>::value, X&> operator[](std::ptrdiff_t i) const noexcept
    {
        return m_pObj[i];
    }
    explicit operator bool() const noexcept { return m_pRef != nullptr; }
    // The control block, null when empty.
    ref_count* _get_ref() const noexcept { return m_pRef; }
    int32 use_count() const noexcept { return m_pRef ? m_pRef->strong_count() : 0; }

    template <class U> bool operator==(const shared_ptr<U>& o) const noexcept { return m_pObj == o.get(); }
    template <class U> bool operator!=(const shared_ptr<U>& o) const noexcept { return m_pObj != o.get(); }
    bool operator==(std::nullptr_t) const noexcept { return !m_pRef; }
    bool operator!=(std::nullptr_t) const noexcept { return m_pRef != nullptr; }

protected:
    template <class U> friend class shared_ptr;
    template <class U> friend class weak_ptr;

    void _add() noexcept
    {
        if (m_pRef)
            m_pRef->inc_strong();
    }
    void _drop() noexcept
    {
        if (m_pRef)
            m_pRef->dec_strong();
    }
    void _clear() noexcept
    {
        m_pRef = nullptr;
        m_pObj = nullptr;
    }
    void _first_owner();

    ref_count* m_pRef;
    element_type* m_pObj;
};

// A non-owning reference: counts in the weak count only.
template <class T> class weak_ptr {
public:
    using element_type = typename std::remove_extent<T>::type;

    weak_ptr() noexcept : m_pRef(nullptr), m_pObj(nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    weak_ptr(const shared_ptr<U>& s) noexcept : m_pRef(s.m_pRef), m_pObj(s.m_pObj)
    {
        _add();
    }
    weak_ptr(const weak_ptr& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj) { _add(); }
    weak_ptr(weak_ptr&& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj)
    {
        o.m_pRef = nullptr;
        o.m_pObj = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, element_type*>::value>>
    weak_ptr(const weak_ptr<U>& o) noexcept : m_pRef(o.m_pRef), m_pObj(o.m_pObj)
    {
        _add();
    }
    ~weak_ptr()
    {
        if (m_pRef)
            m_pRef->dec_weak();
    }
    weak_ptr& operator=(const weak_ptr& o) noexcept
    {
        weak_ptr(o).swap(*this);
        return *this;
    }
    weak_ptr& operator=(weak_ptr&& o) noexcept
    {
        weak_ptr(std::move(o)).swap(*this);
        return *this;
    }
    template <class U> weak_ptr& operator=(const shared_ptr<U>& s) noexcept
    {
        weak_ptr(s).swap(*this);
        return *this;
    }
    void reset() noexcept { weak_ptr().swap(*this); }
    void swap(weak_ptr& o) noexcept
    {
        std::swap(m_pRef, o.m_pRef);
        std::swap(m_pObj, o.m_pObj);
    }
    // A shared pointer to the object, empty once the last owner has gone.
    shared_ptr<T> lock() const noexcept { return shared_ptr<T>(*this); }
    bool expired() const noexcept { return !m_pRef || m_pRef->strong_count() <= 0; }
    ref_count* _get_ref() const noexcept { return m_pRef; }

private:
    template <class U> friend class shared_ptr;
    template <class U> friend class weak_ptr;
    template <class U> friend class enable_shared_from_this;

    void _add() noexcept
    {
        if (m_pRef)
            m_pRef->inc_weak();
    }

    ref_count* m_pRef;
    element_type* m_pObj;
};

// An object that can hand out shared pointers to itself once it is owned.
template <class T> class enable_shared_from_this : public enable_shared_from_this_base {
public:
    // Empty while the object has no owner (in its constructor, or after the last owner has gone).
    shared_ptr<T> shared_from_this() { return m_WeakThis.lock(); }
    shared_ptr<const T> shared_from_this() const { return shared_ptr<const T>(m_WeakThis); }
    weak_ptr<T> weak_from_this() const { return m_WeakThis; }

protected:
    enable_shared_from_this() noexcept = default;
    // A copy is a different object: it gets its own owners.
    enable_shared_from_this(const enable_shared_from_this&) noexcept {}
    enable_shared_from_this& operator=(const enable_shared_from_this&) noexcept { return *this; }
    ~enable_shared_from_this() = default;

private:
    template <class U> friend class shared_ptr;
    // Fills the inner weak pointer with the first owner's block; one weak count more.
    void _set_owner(ref_count* ref, T* obj) noexcept
    {
        if (m_WeakThis.m_pRef)
            return;
        m_WeakThis.m_pRef = ref;
        m_WeakThis.m_pObj = obj;
        ref->inc_weak();
    }

    weak_ptr<T> m_WeakThis;
};

// Gives an object a hook run once, right after it got its first owner.
class enable_shared_ready_base {
public:
    // Converts the base-typed pointer to the object's own type and calls its shared_ready.
    virtual void _shared_ready(shared_ptr<enable_shared_ready_base>& self) = 0;

protected:
    virtual ~enable_shared_ready_base() = default;
};

template <class T> class enable_shared_ready : public enable_shared_ready_base {
public:
    // Called once with a pointer that already counts as an owner: register through weak pointers here.
    virtual void shared_ready(shared_ptr<T> self) = 0;

    void _shared_ready(shared_ptr<enable_shared_ready_base>& self) override
    {
        enable_shared_ready_base* base = self.get();
        T* obj = base ? static_cast<T*>(static_cast<enable_shared_ready*>(base)) : nullptr;
        shared_ready(shared_ptr<T>(self, obj));
    }
};

template <class T> void shared_ptr<T>::_first_owner()
{
    if (!m_pRef)
        return;
    m_pRef->inc_strong();
    m_pRef->inc_weak();
    if constexpr (!std::is_array<T>::value && std::is_class<T>::value) {
        using E = std::remove_pointer_t<decltype(_esft_type(static_cast<T*>(nullptr)))>;
        if constexpr (!std::is_void<E>::value)
            if (m_pObj)
                static_cast<enable_shared_from_this<E>*>(const_cast<std::remove_cv_t<T>*>(m_pObj))
                    ->_set_owner(m_pRef, const_cast<std::remove_cv_t<T>*>(m_pObj));
        if constexpr (std::is_convertible<T*, const volatile enable_shared_ready_base*>::value)
            if (m_pObj) {
                shared_ptr<enable_shared_ready_base> self(
                    *this, static_cast<enable_shared_ready_base*>(const_cast<std::remove_cv_t<T>*>(m_pObj)));
                self->_shared_ready(self);
            }
    }
}

// A shared pointer whose last owner deletes the object itself with T's own destructor, without
// the block's virtual call. Only for objects allocated apart on the platform heap (_ref_ptr).
template <class T> class shared_ptr_no_polymorphism : public shared_ptr<T> {
public:
    using shared_ptr<T>::shared_ptr;
    shared_ptr_no_polymorphism(const shared_ptr<T>& o) : shared_ptr<T>(o) {}
    ~shared_ptr_no_polymorphism()
    {
        ref_count* ref = this->m_pRef;
        if (ref && ref->_dec_strong_only()) {
            T* obj = this->m_pObj;
            if (obj) {
                obj->T::~T();
                HeapFree(obj);
            }
            ref->dec_owners_weak();
        }
        this->m_pRef = nullptr;
    }
};

// One heap block holds the counts and T built from args; empty when the block cannot be had.
template <class T, class... A> inline std::enable_if_t<!std::is_array<T>::value, shared_ptr<T>> make_shared(A&&... args)
{
    ref_count_obj<T>* block = new ref_count_obj<T>(std::forward<A>(args)...);
    if (!block)
        return shared_ptr<T>();
    return shared_ptr<T>(block, block->get(), shared_ptr<T>::eMakeShared);
}

// n value-initialised elements inside the block.
template <class T> inline std::enable_if_t<std::is_array<T>::value && std::extent<T>::value == 0, shared_ptr<T>> make_shared(std::size_t n)
{
    using E = typename std::remove_extent<T>::type;
    void* mem = ref_count_obj_array<E>::alloc(n);
    if (!mem)
        return shared_ptr<T>();
    ref_count_obj_array<E>* block;
    try {
        block = ::new (mem) ref_count_obj_array<E>(n);
    } catch (...) {
        pzAlloc::operator delete(mem);
        throw;
    }
    return shared_ptr<T>(block, block->elems(), shared_ptr<T>::eMakeShared);
}

// n copies of value inside the block.
template <class T>
inline std::enable_if_t<std::is_array<T>::value && std::extent<T>::value == 0, shared_ptr<T>>
make_shared(std::size_t n, const typename std::remove_extent<T>::type& value)
{
    using E = typename std::remove_extent<T>::type;
    void* mem = ref_count_obj_array<E>::alloc(n);
    if (!mem)
        return shared_ptr<T>();
    ref_count_obj_array_copy<E>* block;
    try {
        block = ::new (mem) ref_count_obj_array_copy<E>(n, value);
    } catch (...) {
        pzAlloc::operator delete(mem);
        throw;
    }
    return shared_ptr<T>(block, block->elems(), shared_ptr<T>::eMakeShared);
}

} // namespace pz
