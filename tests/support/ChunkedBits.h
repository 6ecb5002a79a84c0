#pragma once
// A refill for the chunked decoders over test bytes, loading eight bytes at a time as the
// reader's tile refill does: a short last chunk succeeds (the accumulator's other bytes keep what
// they held), a chunk at or past the end fails. It counts its calls.
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

#include <cstring>
#include <utility>
#include <vector>

namespace qortest {

class ChunkSource {
public:
    explicit ChunkSource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    // Bound to this object and the accumulator, which both must outlive the procedure.
    pz::procedure<bool> Refill(uint64& accumulator)
    {
        return pz::procedure<bool>([this, &accumulator] {
            ++m_Calls;
            if (m_Offset >= m_Bytes.size())
                return false;
            const size_t n = m_Bytes.size() - m_Offset < 8 ? m_Bytes.size() - m_Offset : 8;
            std::memcpy(&accumulator, m_Bytes.data() + m_Offset, n);
            m_Offset += 8;
            return true;
        });
    }
    int Calls() const { return m_Calls; }
    size_t Offset() const { return m_Offset; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Offset = 0;
    int m_Calls = 0;
};

} // namespace qortest
