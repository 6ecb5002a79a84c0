#pragma once
// The links section of one detailed tile as the link walks of the toolbox read it.
#include <DBTools/DBTools.h>

#include <DBReader/MapDBReader.h>

#include <Platform/Types.h>

namespace dbtools {

// The section's records (link ids count from records) and their number.
struct TTileLinks {
    uint8* records = nullptr;
    uint32 bytes = 0; // from records to the section's end
    uint32 count = 0;
};

// Reads the tile's links section into buffer: 0 read, 1 the tile is not at hand or has no links,
// -1 it cannot be read (logged for function: the tile line, or the record line at offset 0 for
// a header that does not fit the section).
int ReadTileLinks(CDBTools& tools, uint32 tileId, DBReader::TBufferPtr& buffer, TTileLinks& out, const char* function);

} // namespace dbtools
