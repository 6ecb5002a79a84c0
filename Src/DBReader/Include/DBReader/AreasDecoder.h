#pragma once
// Stand-in for the area coordinate decoder until it lands: it keeps the two parameters of the
// world map's areas decoder section. Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CAreasDecoder : public pzAlloc {
public:
    bool Init(uint16 a, uint16 b)
    {
        m_A = a;
        m_B = b;
        return true;
    }

private:
    [[maybe_unused]] uint16 m_A = 0, m_B = 0;
};

} // namespace DBReader
