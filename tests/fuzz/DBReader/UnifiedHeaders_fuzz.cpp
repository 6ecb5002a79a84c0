// A region's unified headers (section 3) from outside bytes, loaded over a memory stream: every
// entry kept must come from the bytes, and the queries over the tables built from them must
// answer entries of the tile asked for (whatever its id), walking each run from its first entry
// to its end.
#include <DBReader/UnifiedTiles.h>
#include "support/FuzzPlatform.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    pz::BinMem stream(bytes.empty() ? nullptr : bytes.data(), bytes.size(), false);
    DBReader::TUFHeaderMgr::TGroups groups;
    const bool loaded = DBReader::TUFHeaderMgr::LoadRegion(stream, 3, groups);
    // The sizes only locate the groups: two may share bytes, but neither holds more than they do.
    Check(groups[0].size() <= size / 16 && groups[1].size() <= size / 16);
    if (!loaded)
        return 0;
    DBReader::TUFHeaderMgr mgr;
    for (uint32 t = 0; t < DBReader::TUFHeaderMgr::kTables; ++t) {
        for (const DBReader::TUFHeaderMgr::THeaderElem& e : groups[t]) {
            Check(e.m_RegionIndex == 3 && e.m_CompSize == 0);
            mgr.m_Tables[t].push_back(e);
        }
        std::stable_sort(mgr.m_Tables[t].begin(), mgr.m_Tables[t].end(),
                         [](const DBReader::TUFHeaderMgr::THeaderElem& l, const DBReader::TUFHeaderMgr::THeaderElem& r) {
                             return l.m_Rec.m_TileId < r.m_Rec.m_TileId;
                         });
        for (const DBReader::TUFHeaderMgr::THeaderElem& e : groups[t]) {
            const uint32 tile = e.m_Rec.m_TileId;
            DBReader::TUFHeaderRec rec = {};
            Check(mgr.SearchElem(t, tile, rec) && rec.m_TileId == tile);
            const uint32 run = uint32(std::count_if(groups[t].begin(), groups[t].end(),
                                                    [&](const DBReader::TUFHeaderMgr::THeaderElem& x) { return x.m_Rec.m_TileId == tile; }));
            Check(mgr.SearchFirstElem(t) == 3 && mgr.HasManyElems(t, tile) == (run > 1));
            uint32 walked = 1;
            while (mgr.SearchNextElem(t, tile, rec) && walked <= run) {
                Check(rec.m_TileId == tile);
                ++walked;
            }
            Check(walked == run && mgr.SearchFirstElem(t) == 3);
            Check(!mgr.SearchElem(t, tile + 1, rec) || rec.m_TileId == tile + 1);
        }
    }
    return 0;
}
