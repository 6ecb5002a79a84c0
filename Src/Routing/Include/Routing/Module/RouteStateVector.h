#pragma once
// The pipeline state of one route calculation: the shared object every step of the chain
// (preferences, waypoints, calculation, description) reads and writes, with the services the
// steps need, the progress and abort flag, and the one pipeline error each step overwrites on
// entry and clears on success. Shared through pz::shared_ptr by the routing engine and the
// modules; the modules reach the members directly.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Dijkstra/RoutingDijkstra.h>
#include <Routing/Module/RouteWaypoint.h>

class CBaseRoute;
class CDBTools;
class CRouteCollectionData;
class CRouteProgressData;
class IEVHelper;
class IRouteCollectionData;
class IRoutePreferencesData;
class IRouteProgressData;
class IRouteWaypointData;
class IRoutingParameters;
class ITrafficHelper;
class IUserRoadblocks;
namespace DBReader {
class CMapReader;
}

// A pipeline error: 0 success; each step's own value marks where a request stopped (20 the
// waypoint step, 8 the calculation, 22 the description; 11 aborted, 19 no route collection).
// The API result is qorTranslations::GetApiError's.
typedef int32 TAlgErrors;

struct TRouteStateVector : public pzAlloc {
    // The many-to-many search kept for later legs: a pair's route is rebuilt from the search by
    // the two waypoints' coordinates.
    struct TManyToManyResult : public pzAlloc {
        // One joined pair. Positions are longitude and latitude x 100,000, truncated.
        struct TWptsKey {
            TWptsKey() = default;
            TWptsKey(const TWptsKey& other) = default;
            // Copies the waypoints exactly (their own assignment would merge coordinate flags).
            TWptsKey& operator=(const TWptsKey& other);

            pz::Vec2<int> m_firstPos;
            pz::Vec2<int> m_secondPos;
            // Stored in the reverse of the search's order.
            bool m_bSwapped = false;
            uint32 m_hitIndex = 0;
            CRouteWaypoint m_firstWpt{0};
            CRouteWaypoint m_secondWpt{0};
        };

        virtual ~TManyToManyResult() = default;
        // Rebuilds the sorted keys from the search's pairs; none when their room cannot be had.
        void Prepare(const pz::vector<SRutDjkHitLink>& hits);
        // Attaches from and to as their pair was attached and writes the pair's route into route;
        // false for a pair the result does not hold or a route that cannot be rebuilt.
        bool GetRouteLinks(CRouteWaypoint* from, CRouteWaypoint* to, CBaseRoute* route);

        CRoutingDijkstra m_search;
        pz::vector<TWptsKey> m_keys;
        // Held for as long as the search lives.
        pz::shared_ptr<IRoutePreferencesData> m_pPreferences;
    };

    // Pipeline error values the state itself and the steps' entries write.
    static constexpr TAlgErrors kErrNone = 0;
    static constexpr TAlgErrors kErrCalculationUnfinished = 8;
    static constexpr TAlgErrors kErrAborted = 11;
    static constexpr TAlgErrors kErrNoCollection = 19;
    static constexpr TAlgErrors kErrWaypointsUnfinished = 20;
    static constexpr TAlgErrors kErrDescriptionUnfinished = 22;

    // m_state values.
    static constexpr uint32 kStateNoTools = 0;
    static constexpr uint32 kStateReady = 1;

    // A fresh state over tools, or when tools is empty over a toolbox of its own (the
    // process-wide reader, else the world map of "Data/Res"); empty when no toolbox can be had.
    // parameters may be null; the preferences record keeps it.
    static pz::shared_ptr<TRouteStateVector> Produce(pz::shared_ptr<CDBTools> tools, const IRoutingParameters* parameters);

    // Every pointer null, state 0; Produce fills it.
    TRouteStateVector();
    // Frees the many-to-many result first, then the map reader, the toolbox, progress,
    // collection, waypoints and preferences, in that order.
    ~TRouteStateVector();
    TRouteStateVector(const TRouteStateVector&) = delete;
    TRouteStateVector& operator=(const TRouteStateVector&) = delete;

    uint32 GetState() const { return m_state; }
    // The collection's error; 19 without a collection.
    TAlgErrors GetError() const;
    // Into the collection; nothing without one.
    void SetError(TAlgErrors error);
    pz::shared_ptr<CDBTools> GetDBReader() const { return m_pDBTools; }
    void DeleteManyToManyResult();
    // The records as the steps write them (the pipeline makes only these); null when absent.
    CRouteCollectionData* GetRouteCollection() const;
    CRouteProgressData* GetProgress() const;

    pz::shared_ptr<IRoutePreferencesData> m_pPreferences;
    pz::shared_ptr<IRouteWaypointData> m_pWaypoints;
    pz::shared_ptr<IRouteCollectionData> m_pRouteCollection;
    pz::shared_ptr<IRouteProgressData> m_pProgress;
    // Not owned: the route object's services, set by the routing engine; may be null.
    ITrafficHelper* m_pTrafficHelper = nullptr;
    IUserRoadblocks* m_pUserRoadblocks = nullptr;
    // Set for new routes only, not for reroutes.
    IEVHelper* m_pEVHelper = nullptr;
    // Owned; null unless a many-to-many search ran.
    TManyToManyResult* m_pManyToManyResult = nullptr;
    // Asks the many-to-many calculation to keep its result for later legs.
    bool m_bKeepManyToManyResult = false;
    pz::shared_ptr<CDBTools> m_pDBTools;
    // A reader Produce opened itself; null otherwise.
    pz::shared_ptr<DBReader::CMapReader> m_pMapReader;
    uint32 m_state = kStateNoTools;
};
