#pragma once
// Memory streams for records that write and read themselves: the bytes written, as a string and
// as spaced hex, a stream over given bytes, and one that refuses every raw write after the first
// few.
#include "support/SpacedHex.h"
#include <Platform/IO/MemStream.h>

#include <string>

namespace qortest {

inline std::string Bytes(const pz::BinMem& mem)
{
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), size_t(mem.GetSize()));
}
inline std::string Hex(const pz::BinMem& mem) { return SpacedHex(Bytes(mem)); }

// An owned stream holding bytes, positioned at its start.
inline void Fill(pz::BinMem& mem, const std::string& bytes)
{
    mem.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    mem.SeekStart();
}

// Takes its first `accepted` raw writes whole and no byte of any later one; counts those refused.
class RefusingWrites : public pz::BinMem {
public:
    explicit RefusingWrites(unsigned accepted) : m_accepted(accepted) {}
    using pz::BinMem::Write;
    unsigned long Write(const void* src, unsigned long n) override
    {
        if (m_accepted == 0) {
            ++m_refused;
            return 0;
        }
        --m_accepted;
        return pz::BinMem::Write(src, n);
    }
    unsigned Refused() const { return m_refused; }

private:
    unsigned m_accepted;
    unsigned m_refused = 0;
};

} // namespace qortest
