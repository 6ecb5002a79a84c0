#pragma once
// What the street tests and benchmark of the info tool share: a link provider of the map's slot
// whose tiles are filled by hand and loaded as drawing would load them, and a street pick at a
// fixed screen point whose screen-to-map transform spans a set number of metres per pixel.
#include "support/LinkProviderTestSupport.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include <map>
#include <mutex>
#include <vector>

namespace qortest {

class LoadedHandLinks {
public:
    // A new provider (1, 1) with these tiles, only those of loaded filled and in its table; false
    // when one cannot be loaded.
    bool Load(ScopedLinkMapCache& cache, const std::map<dp::TTileId, std::vector<HandLink>>& tiles,
              const std::vector<dp::TTileId>& loaded, uint32 stringTile = 0)
    {
        Reset();
        m_pProvider = pz::make_shared<HandLinkProvider>();
        m_pProvider->m_Tiles = tiles;
        m_pProvider->m_StringTile = stringTile;
        m_pProvider->Init(1, 1);
        for (dp::TTileId id : loaded) {
            {
                std::lock_guard<std::mutex> lock(cache.State().mutex);
                cache.State().tiles[id] = "x";
            }
            dp::TTilePtr tile = m_pProvider->LoadTile(id, nullptr, nullptr).first;
            if (!tile)
                return false;
            tile->WaitForLoad();
            m_Tiles.push_back(tile);
        }
        return true;
    }
    // The tiles first: they belong to the provider.
    void Reset()
    {
        m_Tiles.clear();
        m_pProvider.reset();
    }
    const std::vector<dp::TTilePtr>& Tiles() const { return m_Tiles; }

private:
    pz::shared_ptr<HandLinkProvider> m_pProvider;
    std::vector<dp::TTilePtr> m_Tiles;
};

// The cursor at screen (400, 300), 4 pixels a millimetre, over cursor on the map.
inline qorImpl::CInfoTool::TStreetPick StreetPick(const CWGS84Utils& plane, const pz::Vec2<int>& cursor, int metresPerPixel)
{
    qorImpl::CInfoTool::TStreetPick pick;
    pick.screen = pz::Vec2<int>(400, 300);
    pick.cursor = cursor;
    pick.pixelsPerMM = 4.0;
    const pz::Vec2<int> screen = pick.screen;
    pick.toMap = [plane, cursor, screen, metresPerPixel](const pz::Vec2<int>& p) {
        return plane.Translate(cursor, (p.x - screen.x) * metresPerPixel, (screen.y - p.y) * metresPerPixel);
    };
    return pick;
}

} // namespace qortest
