#pragma once
// The progressive calculation module (calculation type 2): several routes between pairs of
// waypoints in one request, with a cache of the legs already computed.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include <memory>

class CBaseRoute;
class CRouteCollectionData;
class CRouteWaypoint;
class IRoutePreferencesData;
class ITrafficHelper;
class IUserRoadblocks;

class CRouteCalculationModule_Progressive : public CRouteCalculationModule {
public:
    // The legs computed so far in this request, in insertion order.
    class TRoutesCache : public pzAlloc {
    public:
        struct TRoute {
            // Coordinates on link, engine units.
            pz::Vec2<int> m_start;
            pz::Vec2<int> m_destination;
            int32 m_transportMode = 0;
            // Owned by the state's collection, which outlives the cache.
            CBaseRoute* m_pRoute = nullptr;
            // [first, end) in the route's calculation links.
            uint64 m_nFirstLink = 0;
            uint64 m_nEndLink = 0;
        };

        virtual ~TRoutesCache() = default;
        // Appends copies (without junction models) of the first cached leg of mode from start to
        // destination onto route; false when none matches.
        bool GetRouteLinks(const CRouteWaypoint* start, const CRouteWaypoint* destination, int32 mode,
                           CBaseRoute* route) const;

        pz::deque<TRoute> m_routes;
    };

    // The graph search calls of one leg, so that tests can script them.
    class ILegSearch {
    public:
        virtual ~ILegSearch() = default;
        virtual bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* destination, const IRoutePreferencesData* preferences,
                             CRouteCollectionData* collection, CDBTools* tools,
                             const CRoutingDjkProgress::Info& progress, ITrafficHelper* traffic,
                             IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                             IRoutePreferencesModule::EAccessDirection direction, uint32 fallback,
                             bool overTrack) = 0;
        virtual bool ComputeRoute(uint32 fallback) = 0;
        virtual uint32 GetNextFallbackMethods(uint32 fallback) = 0;
        // 0 built; otherwise the links could not be made.
        virtual uint32 GetRoute(bool optimal, CBaseRoute& route) = 0;
    };

    CRouteCalculationModule_Progressive() = default;
    ~CRouteCalculationModule_Progressive() override;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The base's Init; on success makes the routes cache unless the module has one.
    bool Init(pz::shared_ptr<TRouteStateVector> state) override;

    // One leg from start to destination: index 0 starts a new route, a later one extends the
    // collection's last route. The last waypoint is not used.
    bool CalculateRouteSegment(int32 index, CRouteWaypoint* start, CRouteWaypoint* destination,
                               CRouteWaypoint* previous) const;

    // Null until Init.
    TRoutesCache* GetRoutesCache() const { return m_pRoutesCache; }

protected:
    // Null when it cannot be allocated.
    virtual std::unique_ptr<ILegSearch> ProduceSearch() const;

private:
    // Owned.
    TRoutesCache* m_pRoutesCache = nullptr;
};
