#pragma once
// The vtable slot a pointer to a virtual member function names. Under the Itanium C++ ABI such a
// pointer holds 1 + the byte offset of the slot; a virtual destructor takes two slots.
#include <cstddef>
#include <cstring>

namespace qortest {

template <class F> std::size_t SlotOf(F member)
{
    static_assert(sizeof(F) == 2 * sizeof(void*), "Itanium member function pointer");
    std::size_t raw = 0;
    std::memcpy(&raw, &member, sizeof(raw));
    return (raw - 1) / sizeof(void*);
}

} // namespace qortest
