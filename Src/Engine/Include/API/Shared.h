#pragma once
// Roots of the public API's objects: copyable objects, reference-counted shared objects and the
// services the SDK owns, and the one SDK pointer through which handles make their objects.
#include <atomic>
#include <cstdint>

namespace qor {

class ISdk;

// The one SDK object; null before its creation and after its release. Read at every use.
extern ISdk* SDKPtr;

// Objects that can be copied into one another (through their Assign).
class ICopyable {
};

// Services that the SDK keeps for its whole life: handles neither free nor copy them.
class ISdkOwner {
};

// A reference-counted object: the maker holds the first reference; the last Release hands the
// object to whoever getPointerManagement names.
class IShared : private ICopyable {
public:
    virtual ~IShared() = default;
    // 0: the SDK frees it; 1: it deletes itself; anything else: nobody frees it.
    virtual int getPointerManagement() const { return 0; }

    // Drops one reference, never below 0; at 0 the object goes as getPointerManagement says. An
    // SDK-owned object released while no SDK exists is not freed.
    void Release();
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    IShared() = default;
    // A copy is a new object with a reference of its own.
    IShared(const IShared&) : ICopyable() {}
    IShared& operator=(const IShared&) { return *this; }

private:
    std::atomic<int32_t> m_refCount{1};
};

} // namespace qor
