#pragma once
// The tile-id operations of caches whose ids carry a stamp in the high word and a 32-bit tile
// grid id in the low word.
#include <DataProvider/DataProviderTypes.h>

namespace dp {

// The level of the grid id in the low word; the stamp is ignored.
TTileLevel GetLevel_Id32Stamp32(uint64 id);
// The id of the ancestor at level, with the same stamp.
uint64 GetParentId_Id32Stamp32(uint64 id, uint32 level);

} // namespace dp
