#include <DataProvider/TileStamps.h>
#include <QTreeTools/QTreeIdOps.h>

namespace dp {

TTileLevel GetLevel_Id32Stamp32(uint64 id)
{
    // The marker bit of level L sits at bit 2L + 7.
    uint32 g = static_cast<uint32>(id);
    uint32 level = 12;
    while (level > 0 && !(g & 0x80000000u)) {
        g <<= 2;
        --level;
    }
    return static_cast<TTileLevel>(level);
}

uint64 GetParentId_Id32Stamp32(uint64 id, uint32 level)
{
    return (id & 0xFFFFFFFF00000000ull) | qttools::TTileIdOps::BuildParentId(static_cast<uint32>(id), level);
}

} // namespace dp
