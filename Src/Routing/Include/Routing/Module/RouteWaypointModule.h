#pragma once
// The pipeline's waypoint module: attaches every waypoint added to it to an accessible road link
// (the link, the place, heading and side on it, the nearest point) and hands them, numbered and
// in order, to the state's waypoint data. Over-track and many-to-many requests go to their steps.
#include <DBTools/DBTools.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/Module/RouteWaypointData.h>

class IRoutePreferencesData;
struct TRouteStateVector;

class IRouteWaypointModule : public pzAlloc {
public:
    // A CRouteWaypointModule with nothing added; empty on failure.
    static pz::shared_ptr<IRouteWaypointModule> Produce();

    virtual ~IRouteWaypointModule() = default;
    // False for an empty pointer.
    virtual bool AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint) = 0;
    // batch: one candidate search per waypoint, without headings; reroute goes unchanged to the
    // over-track step. False on failure with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool batch, bool reroute) = 0;
};

class CRouteWaypointModule : public IRouteWaypointModule {
public:
    // The waypoints' heading window in whole degrees: [lo, hi) with the wrapped bounds loW = lo +
    // 360 and hiW = hi - 360, so that windows reaching below 0 or above 360 need no case of their
    // own. A heading goes in as Frame(heading).
    struct THeadingWindow {
        THeadingWindow(double heading, double accuracy);
        // (round(heading) + 360) mod 360, the remainder keeping the dividend's sign.
        static int Frame(double heading);
        bool Contains(int h) const { return h >= m_loW || h < m_hiW || (m_lo <= h && h < m_hi); }
        // Whether a link heading h admits travel against the link's points.
        bool ContainsReversed(int h) const;

        int m_lo, m_hi, m_loW, m_hiW;
    };

    CRouteWaypointModule() = default;
    ~CRouteWaypointModule() override = default;
    CRouteWaypointModule(const CRouteWaypointModule&) = delete;
    CRouteWaypointModule& operator=(const CRouteWaypointModule&) = delete;

    bool AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint) override;
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool batch, bool reroute) override;

    // Low half the access pattern of every nearest-link search, high half the restriction mask of
    // the over-track step.
    static uint64 GetAccessFlags(const IRoutePreferencesData& preferences);
    // One nearest-link search for all positions; candidate i answers position i (the vector must
    // hold one per position). The search's result; false without map tools.
    bool ProcessWaypoints(const pz::vector<pz::Vec2<int>>& positions, pz::vector<CDBTools::TMapObject>& candidates,
                          IRoutePreferencesData* preferences);
    // count 0 or 1 on entry attaches the waypoint (count 1 on return) or finds no link (count 0);
    // count 2 or more collects up to count candidates and leaves the waypoint alone. False when a
    // search fails or, for candidates, none is found within the widest radius.
    bool ProcessWaypoint(CRouteWaypoint* waypoint, CDBTools::TMapObject* candidates, unsigned int& count,
                         IRoutePreferencesData* preferences, bool ignoreCustomLink, bool filterCandidates);

    // The waypoint steps of many-to-many and over-track requests (over the track, or within a
    // corridor round it); each fills the state's waypoint list.
    bool DoTransition_ManyToMany(const pz::shared_ptr<TRouteStateVector>& state);
    bool DoTransition_OverTrack(const pz::shared_ptr<TRouteStateVector>& state, bool reroute);
    bool DoTransition_OverCorridor(const pz::shared_ptr<TRouteStateVector>& state);

protected:
    // Measures the waypoint's position on its link again from its coordinate; kept as it was when
    // the link cannot be had or matched.
    void MeasurePositionOnLink(CRouteWaypoint& waypoint) const;
    bool AttachOneByOne(const pz::shared_ptr<TRouteStateVector>& state, IRoutePreferencesData* preferences,
                        bool ignoreCustomLinks);
    bool AttachBatch(const pz::shared_ptr<TRouteStateVector>& state, IRoutePreferencesData* preferences);

    // The waypoints added since the last transition, in route order; every transition empties it.
    pz::vector<pz::shared_ptr<IRouteWaypoint>> m_ctWaypoints;
    // The state's map tools, taken at the start of each transition.
    pz::shared_ptr<CDBTools> m_spDBTools;
    // Set once two consecutive waypoints sat at the same place of one link; from then on every
    // waypoint's position is measured again. Never cleared.
    bool m_bPreciseLinkPositions = false;
};
