#pragma once
// One block reused by every load of the link benchmarks: drawing takes its points from an arena
// released per tile.
#include <DBReader/DBReaderTypes.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorbench {

class BumpAllocator : public DBReader::IAllocator {
public:
    explicit BumpAllocator(size_t bytes) : m_Block(bytes) {}
    void* Alloc(uint32 bytes) override
    {
        const size_t at = (m_Used + 15) & ~size_t(15);
        if (at + bytes > m_Block.size())
            return nullptr;
        m_Used = at + bytes;
        return m_Block.data() + at;
    }
    void Reset() { m_Used = 0; }

private:
    std::vector<uint8_t> m_Block;
    size_t m_Used = 0;
};

} // namespace qorbench
