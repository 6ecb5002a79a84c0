#pragma once
// Stand-in for the Huffman tables of the map (location and buildings tables) until they land:
// a table is accepted unread. Load takes the bytes left in the section with the table, so that
// the real loader never reads past them. Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CHuffman : public pzAlloc {
public:
    bool Load(const uint8* data, uint32 length) { return data != nullptr && length > 0; }
};

} // namespace DBReader
