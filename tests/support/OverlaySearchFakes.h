#pragma once
// Fakes around the overlay search session, shared by its tests and its benchmark: a cache that
// holds payload-writer tiles, the overlay listener that makes the manager's symbols, a provider
// listener that gives the label expression and the style icon, and a search listener.
#include <DataProvider/OverlayDataProvider.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Engine/Searching/SearchLocationDataset.h>

#include "support/FakeSearchListener.h"
#include "support/OverlayTestSupport.h"

#include <map>
#include <set>
#include <string>

namespace qortest {
namespace overlaysearch {

// A cache that holds tiles by cache tile id.
class TileCache : public qortest::FakeOverlayCache {
public:
    // Asked with the grid id, read with the cache id.
    bool IsTileLoadable(dp::TTileId id, bool, bool, uint32& info) override { return info = 0, grid.count(id) != 0; }
    bool GetTile(dp::TTileId id, uint32, pz::BinMem& out, bool) const override
    {
        const auto found = tiles.find(id);
        if (found == tiles.end())
            return false;
        out.Empty();
        out.Write(found->second.data(), static_cast<unsigned long>(found->second.size()));
        out.SeekStart();
        return true;
    }
    std::map<dp::TTileId, std::string> tiles;
    std::set<dp::TTileId> grid;
};

// Makes the manager's layer symbols of every item.
class SymbolListener : public qortest::FakeOverlayListener {
public:
    pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>
    CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) override
    {
        return pz::make_shared<CSphereOverlaysMgr::COverlaySymbol>(pz::shared_ptr<IOverlayManagerBase>(), item);
    }
};

// Gives the overlay's label expression and style icon.
class StyleListener : public dp::CDataProvider::IListener {
public:
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override {}
    // Empty: no expression.
    pz::StringW GetItemStringExpresion(uint32) override { return pz::StringW(expression.c_str()); }
    pz::shared_ptr<icon::CProtofileIcon> GetItemStyleIcon(uint32) override { return icon; }
    std::string expression;
    pz::shared_ptr<icon::CProtofileIcon> icon;
};

using Listener = FakeSearchListener;

} // namespace overlaysearch
} // namespace qortest
