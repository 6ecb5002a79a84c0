#pragma once
// The ranges calculation module (calculation type 4): the areas reachable from the start
// within each range limit, as polygon routes.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingDjkProgress.h>

#include <memory>

class CRouteCollectionData;
class CRouteWaypoint;
class IRoutePreferencesData;
class ITrafficHelper;
class IUserRoadblocks;

class CRouteCalculationModule_Ranges : public CRouteCalculationModule {
public:
    // The graph search calls of one range calculation, so that tests can script them.
    class IRangeSearch {
    public:
        virtual ~IRangeSearch() = default;
        virtual bool SetInfo(CRouteWaypoint* start, CRouteWaypoint* target, const IRoutePreferencesData* preferences,
                             CRouteCollectionData* collection, CDBTools* tools,
                             const CRoutingDjkProgress::Info& progress, ITrafficHelper* traffic,
                             IUserRoadblocks* roadblocks, unsigned char routeCount, bool verifyShortcuts,
                             IRoutePreferencesModule::EAccessDirection direction, uint32 fallback,
                             bool overTrack) = 0;
        virtual bool ComputeRangeRoute(const pz::vector<uint32>& ranges, uint32 fallback) = 0;
        virtual uint32 GetNextFallbackMethods(uint32 fallback) = 0;
        virtual bool GetRangeRoutes(pz::vector<pz::vector<pz::Vec2<int>>>& outlines) = 0;
    };

    CRouteCalculationModule_Ranges() = default;
    ~CRouteCalculationModule_Ranges() override = default;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The range search from the first waypoint and one polygon route per range limit, appended
    // to the collection; false when it fails (routes appended before stay).
    bool CalculateRangeRoute();

    // Metres east and north of the start to place the search's target: the last range limit
    // (seconds for route type 0, metres for 1, the bike profile's distance for 2) over √2.
    static uint32 SearchRadius(const IRoutePreferencesData& preferences);

protected:
    // Null when it cannot be allocated.
    virtual std::unique_ptr<IRangeSearch> ProduceSearch() const;
};
