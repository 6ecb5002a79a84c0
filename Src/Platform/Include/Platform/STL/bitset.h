#pragma once
// pz::bitset<N>: a fixed set of N bits in 32-bit words that keeps its count of set bits, so an
// empty set is told in one read. Positions at or beyond N are outside the set: setting one
// changes nothing and testing one gives false.
#include <Platform/Types.h>

namespace pz {

template <unsigned N> class bitset {
    static_assert(N > 0, "a bitset holds at least one bit");

public:
    bitset() = default;

    // Sets bit i; false when i is outside the set.
    bool set(unsigned i)
    {
        if (i >= N)
            return false;
        uint32& w = m_aWords[i / 32];
        const uint32 bit = 1u << (i % 32);
        if (!(w & bit)) {
            w |= bit;
            ++m_nCount;
        }
        return true;
    }
    void reset(unsigned i)
    {
        if (i >= N)
            return;
        uint32& w = m_aWords[i / 32];
        const uint32 bit = 1u << (i % 32);
        if (w & bit) {
            w &= ~bit;
            --m_nCount;
        }
    }
    void clear()
    {
        for (uint32& w : m_aWords)
            w = 0;
        m_nCount = 0;
    }
    bool test(unsigned i) const { return i < N && (m_aWords[i / 32] >> (i % 32) & 1u); }
    // The number of set bits.
    unsigned count() const { return m_nCount; }
    bool none() const { return m_nCount == 0; }
    static constexpr unsigned size() { return N; }

private:
    uint32 m_aWords[(N + 31) / 32] = {};
    unsigned m_nCount = 0;
};

} // namespace pz
