#pragma once
// A 32-bit counter changed atomically from any thread; increments and decrements answer the value
// before the change, so the caller knows whether it was the first or the last.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

#include <atomic>

namespace pz {

using AtomicInt32 = std::atomic<int32>;

template <class T> class AtomicIntOps : public pzAlloc {
public:
    explicit AtomicIntOps(int32 value = 0) : m_Value(value) {}
    AtomicIntOps(const AtomicIntOps&) = delete;
    AtomicIntOps& operator=(const AtomicIntOps&) = delete;
    int32 Increment() { return m_Value.fetch_add(1); }
    int32 Decrement() { return m_Value.fetch_sub(1); }
    int32 Add(int32 n) { return m_Value.fetch_add(n); }
    int32 Get() const { return m_Value.load(); }

private:
    T m_Value;
};

} // namespace pz
