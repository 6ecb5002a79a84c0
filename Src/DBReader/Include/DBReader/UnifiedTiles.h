#pragma once
// Stand-in for the unified routing tiles manager until it lands (built on first use of unified
// routing data). Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class TUFHeaderMgr : public pzAlloc {};

// Where a unified tile's routing records lie (16 bytes, as stored).
struct TUFHeaderRec {
    uint32 m_TileId;
    // Of the tile's records in the unified routing data of the selector.
    uint32 m_RecordOffset;
    // Added to each record's leading value.
    uint32 m_BaseNumber;
    uint32 m_Word3;
};

} // namespace DBReader
