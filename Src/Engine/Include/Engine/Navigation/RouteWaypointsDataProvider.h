#pragma once
// The route's waypoints on the map: one symbol per waypoint (its own icon or the icon of its type,
// its name as the text) on level-0 tiles, drawn by a plain or, for a route with many waypoints, a
// grouped symbol layer whose text style follows the route's render settings in the current view.
// Icons are asked of the icon database once per id for the provider's life.
//
// Threads: the rebuild runs on the API thread while layers make tiles and the framework's workers
// fill them. The provider's lock guards the tile map, the waypoints and the icon map; a tile keeps
// shared pointers to its waypoints, and a waypoint holds its icons, so a tile being filled or read
// outlives a rebuild. The route is held weakly: once it is gone no tile holds a waypoint.
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Routing/WaypointsList.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ReadWriteSync.h>
#include <Platform/Threads/ThreadSync.h>

namespace qor {
class IIcon;
}

class CRouteWaypointsDataProvider : public dp::CSymbolDataProvider, public ILayerCustomization {
public:
    // The icons of the waypoint types: departure, intermediate, destination, any other.
    static constexpr uint32 kStartIcon = 6036;
    static constexpr uint32 kIntermediateIcon = 6035;
    static constexpr uint32 kFinishIcon = 6034;
    static constexpr uint32 kPinIcon = 6008;
    // The waypoints layer of a grouped route and of another one.
    static constexpr int kGroupedSymbols = 8;
    static constexpr int kSymbols = 4;

    using TIcon = pz::shared_ptr<qor::IIcon>;

    // One waypoint as a map symbol: a copy of the record, both icons and the route.
    class CWaypoint : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
    public:
        CWaypoint(const TWayPoint& waypoint, const TIcon& own, const TIcon& type, const pz::weak_ptr<CRouteSys>& route);

        pz::Vec2<int> GetPos() const override { return m_pos; }
        // The waypoint's name; valid as long as the symbol.
        const char16_t* GetText() const override;
        // The chosen icon (ChosenIcon) as a resource icon; null when it is empty.
        const icon::CProtofileIcon* GetIcon() const override;
        int GetOverlapPolicy() const override { return 2; }
        // The own icon when the route's render settings in the current view have option 32, else
        // the type icon; empty when that icon is.
        TIcon ChosenIcon() const;

        TWayPoint m_waypoint;
        TIcon m_ownIcon;
        TIcon m_typeIcon;
        pz::weak_ptr<CRouteSys> m_route;

    private:
        // Read once: the record's accessors may make its route waypoint.
        pz::Vec2<int> m_pos;
        pz::StringW m_name;
    };

    // One level-0 tile: the waypoints inside it in route order, filled once.
    class TTile : public dp::CSymbolDataProvider::CSymbolTile {
    public:
        using CSymbolTile::CSymbolTile;
        uint32 GetItemsCount(uint32 access) const override;
        // Empty beyond the items.
        pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) override;
        // A copy.
        pz::vector<pz::shared_ptr<CWaypoint>> GetItems() const;
        // Takes the waypoints inside the envelope (right and bottom edges outside), once: false
        // when the tile already had items.
        bool Fill(const pz::vector<pz::shared_ptr<CWaypoint>>& waypoints);

    private:
        mutable pz::ThreadSync m_sync;
        pz::vector<pz::shared_ptr<CWaypoint>> m_items;
    };

    // The grouped flag is decided here: the route's waypoint count against the group minimum.
    explicit CRouteWaypointsDataProvider(const pz::shared_ptr<CRouteSys>& route);
    ~CRouteWaypointsDataProvider() override;

    // Rebuilds the tile map and the waypoints from the route; the icon map is kept.
    void BuildQtree();
    // The icon id of a waypoint type.
    static uint32 TypeIconId(int type);
    bool IsGrouped() const { return m_grouped; }

    // Copies: the waypoints in route order, the tile map's ids ascending.
    pz::vector<pz::shared_ptr<CWaypoint>> GetWaypoints() const;
    pz::vector<uint32> GetTileIds() const;

    // Data provider side.
    // cacheId is the level-0 ancestor when the map holds it, else 0; true only for that tile.
    bool IsTileCached(dp::TTileId id, dp::TTileId& cacheId) override;
    dp::TTileLevel GetReduceLevel() override { return 0; }
    // Always a tile: made on first use, entered in the map when new.
    dp::TTilePtr CreateTile(dp::TTileId id) override;
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override;

    // Layer customisation side.
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return weak_from_this().lock(); }
    // The waypoint text style of the route's render settings in the current view; nothing
    // without them.
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override;
    using ILayerCustomization::UpdateProperties;
    pz::StringA GetType() const override { return pz::StringA("route_waypoints"); }
    int GetDataType() const override { return m_grouped ? kGroupedSymbols : kSymbols; }

private:
    // The icon of id from the map, asked of the database when the map has none yet. Under the
    // write lock.
    TIcon IconOf(uint32 id);

    pz::weak_ptr<CRouteSys> m_route;
    const bool m_grouped;
    mutable pz::ReadWriteSync m_lock;
    pz::map<uint32, pz::shared_ptr<TTile>> m_tiles;
    pz::map<uint32, TIcon> m_icons;
    // Replaced whole by a rebuild, so that a tile being filled reads the list it took.
    using TWaypoints = pz::vector<pz::shared_ptr<CWaypoint>>;
    pz::shared_ptr<const TWaypoints> m_waypoints;
};
