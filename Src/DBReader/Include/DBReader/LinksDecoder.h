#pragma once
// Stand-in for the bit-level link decoder until it lands: it keeps the five parameters of the
// world map's links decoder section. Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CLinksDecoder : public pzAlloc {
public:
    bool Init(uint16 a, uint16 b, uint8 c, uint8 d, uint8 e)
    {
        m_A = a;
        m_B = b;
        m_C = c;
        m_D = d;
        m_E = e;
        return true;
    }

private:
    [[maybe_unused]] uint16 m_A = 0, m_B = 0;
    [[maybe_unused]] uint8 m_C = 0, m_D = 0, m_E = 0;
};

} // namespace DBReader
