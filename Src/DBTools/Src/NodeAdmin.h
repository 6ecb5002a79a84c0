#pragma once
// The administrative number of a decoded node.
#include <DBReader/DrawNode.h>

#include <Platform/Types.h>

namespace dbtools {

// A node whose leading word has no name offsets (its top four bits) is no address or place.
constexpr uint16 kNamedNodes = 4096;

// The node's administrative number, stored in 16 bits (leading word bit 0) or 32 bits. False
// without a packed block; a 16-bit 0xFFFF is a number like any other, a 32-bit -1 means none
// (still written into admin).
inline bool NodeAdminNumber(const DBReader::TDrawNode& node, int32& admin)
{
    const uint8* p = node.m_pPacked;
    if (!p)
        return false;
    if (node.m_uiPackFlags & 1) {
        admin = int32(uint32(p[0]) | uint32(p[1]) << 8);
        return true;
    }
    admin = int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
    return admin != -1;
}

} // namespace dbtools
