#pragma once
// One read of a tile's whole data section for the decoders that walk it to its end.
#include <DBTools/DBTools.h>

#include <DBReader/DBReaderTypes.h>

#include <Platform/Types.h>

namespace dbtools {

// size bytes of section type of the tile from offset into buffer. True only when all size bytes
// came: a tile cut off at the end of its file or cache reads short, and the decoders would take
// the unfilled tail of buffer for data.
bool ReadWholeSection(CDBTools& tools, uint8* buffer, unsigned long offset, uint32 size, DBReader::TMapDataTypes type,
                      uint32 tileId);

} // namespace dbtools
