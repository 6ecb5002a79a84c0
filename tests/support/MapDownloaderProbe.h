#pragma once
// Sets the parts a map tile downloader waits for, as its request would, so that tests and the
// fuzz target drive its reply callbacks without a request.
#include "../../Src/DataProvider/Src/MapCache/MapDownloader.h"

namespace dp {
namespace cache {
class CMapDownloaderProbe {
public:
    // Every tile's main part, and the buildings part of each level-12 tile (top bit set).
    static void Expect(CMapDownloader& d, const pz::set<uint32>& tiles)
    {
        d.m_tiles = tiles;
        d.m_buildingTiles.clear();
        for (uint32 t : tiles)
            if (t & 0x80000000u)
                d.m_buildingTiles.insert(t);
    }
};
} // namespace cache
} // namespace dp
