#pragma once
// The records both online caches store: each tile as the tiles service sent it (a tile record,
// payload and hash inside), the provider info record verbatim under id 1. These read them back.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/IO/MemStream.h>

namespace dp {
namespace cache {
namespace stored {

// The id the info record is kept under, beside the tiles.
constexpr uint64 kInfoId = 1;

// Turns the stored tile record held in out into its payload (positioned on its first byte, cut
// after its last), or with hashOnly into the 32-byte hash (nothing when the record carried none).
// False, out untouched, when the record does not decode whole.
bool ReadTileRecord(pz::BinMem& out, bool hashOnly);

// The dataset stamp and hash flag of a stored info record: timestamp 0 (flag kept) when it does
// not decode.
void ReadInfoRecord(const pz::BinMem& record, uint32& timestamp, bool& hashValidation);

} // namespace stored
} // namespace cache
} // namespace dp
