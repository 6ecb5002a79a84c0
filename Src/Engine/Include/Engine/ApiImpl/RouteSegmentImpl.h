#pragma once
// The engine object behind a public route segment: the shared live route plus the leg's index,
// with the values the route gave when it made the segment. The public-transport values are read
// once, on first use, from a ready route. API thread only.
#include <API/RouteSegment.h>
#include <API/TimeDistance.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/PTInformation.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class CRouteSys;

namespace qorImpl {

class CRouteSegment : public qor::IRouteSegment, public qor::IPTInformation, public pzAlloc {
public:
    static constexpr unsigned kNoSegment = 0xFFFFFFFFu;

    CRouteSegment() = default;
    explicit CRouteSegment(pz::shared_ptr<CRouteSys> route) : m_route(std::move(route)) {}
    // Copies what Assign takes; the public-transport values are read again.
    CRouteSegment(const CRouteSegment& other) : qor::IRouteSegment(other), qor::IPTInformation(other) { Take(other); }
    CRouteSegment& operator=(const CRouteSegment& other)
    {
        Take(other);
        return *this;
    }

    // Set up by the route: the leg's index, its box, toll flag and summary, the index of its
    // first instruction and its time and distance. The public-transport values are read again.
    void SetValues(const pz::shared_ptr<CRouteSys>& route, unsigned segmentIndex, const CRectangleGeographicArea& area,
                   bool incursCosts, const CString& summary, int routeItemIndex, const qor::TimeDistance& td);
    void GetValues(pz::shared_ptr<CRouteSys>& route, unsigned& segmentIndex, CRectangleGeographicArea& area,
                   bool& incursCosts, CString& summary, int& routeItemIndex, qor::TimeDistance& td) const;

    // IRouteBase. A new list (the caller's) of the leg's two waypoints, empty without a route: 0.
    int GetWaypoints(qor::IList<qor::ILandmark>*& out) const override;
    // The live time and distance to the next waypoint; the stored one while that has no time.
    qor::TimeDistance GetTimeDistance() const override;
    // Only a rectangle takes the leg's box; other kinds are left as they are.
    void GetGeographicArea(qor::IGeographicArea& area) const override;
    bool GetIncursCosts() const override { return m_incursCosts; }
    void GetSummary(qor::IString& out) const override { out.Assign(m_summary); }

    // IRouteSegment.
    int Assign(const qor::IRouteSegment& other) override;
    const qor::IPTInformation* GetPTInformation() const override { return this; }
    // Nothing for a segment without a leg index.
    void GetInstructions(qor::IList<qor::IRouteInstruction>& list) const override;
    bool IsCommon() const override;
    // Both bases: the public-transport values, read first while not read from a ready route.
    const qor::IString& GetName() const override { return Filled().m_name; }
    const qor::IString& GetShortName() const override { return Filled().m_shortName; }
    // No route answer carries one: stays empty.
    const qor::IString& GetPlatformCode() const override { return m_platformCode; }
    const qor::IString& GetRouteUrl() const override { return Filled().m_routeUrl; }
    const qor::IString& GetAgencyName() const override { return Filled().m_agencyName; }
    const qor::IString& GetAgencyPhone() const override { return Filled().m_agencyPhone; }
    const qor::IString& GetAgencyUrl() const override { return Filled().m_agencyUrl; }
    const qor::IString& GetAgencyFareUrl() const override { return Filled().m_agencyFareUrl; }
    const qor::IString& GetLineFrom() const override { return Filled().m_lineFrom; }
    const qor::IString& GetLineTowards() const override { return Filled().m_lineTowards; }
    const qor::ITime& GetArrivalTime() const override { return Filled().m_arrivalTime; }
    int GetArrivalDelayInSeconds() const override { return Filled().m_arrivalDelay; }
    const qor::ITime& GetDepartureTime() const override { return Filled().m_departureTime; }
    int GetDepartureDelayInSeconds() const override { return Filled().m_departureDelay; }
    bool GetHasWheelchairSupport() const override { return Filled().m_wheelchair; }
    bool GetHasBicycleSupport() const override { return Filled().m_bicycle; }
    bool GetStayOnSameTransit() const override { return Filled().m_staySameTransit; }
    int GetLineBlockID() const override { return Filled().m_lineBlockId; }
    qor::Rgba GetLineColor() const override { return Filled().m_lineColor; }
    qor::Rgba GetLineTextColor() const override { return Filled().m_lineTextColor; }
    qor::ETransitType GetTransitType() const override { return Filled().m_transitType; }
    qor::ERealtimeStatus GetRealtimeStatus() const override { return Filled().m_realtimeStatus; }
    int GetCountAlerts() const override { return Filled().m_alerts.GetCount(); }
    const qor::IPTAlert* GetAlert(int index) const override { return Filled().m_alerts.GetItem(index); }
    // Asked of the route each time; the answer is kept as well.
    bool IsSignificant() const override;
    bool IsStationWalk() const override;

private:
    void Take(const CRouteSegment& other);
    // Reads the public-transport values while they have not been read from a ready route.
    const CRouteSegment& Filled() const;

    pz::shared_ptr<CRouteSys> m_route;
    unsigned m_segmentIndex = kNoSegment;
    int m_routeItemIndex = 0;
    CRectangleGeographicArea m_area;
    bool m_incursCosts = false;
    CString m_summary;
    qor::TimeDistance m_timeDistance;
    mutable bool m_ptFilled = false;
    mutable CString m_name, m_shortName, m_platformCode, m_routeUrl, m_agencyName, m_agencyPhone, m_agencyUrl,
        m_agencyFareUrl, m_lineFrom, m_lineTowards;
    mutable CTime m_arrivalTime;
    mutable int m_arrivalDelay = 0;
    mutable CTime m_departureTime;
    mutable int m_departureDelay = 0;
    mutable bool m_wheelchair = false, m_bicycle = false, m_staySameTransit = false;
    mutable int m_lineBlockId = 0;
    mutable qor::Rgba m_lineColor, m_lineTextColor;
    mutable qor::ETransitType m_transitType = qor::ETT_Walk;
    mutable qor::ERealtimeStatus m_realtimeStatus = qor::ERS_Delay;
    mutable bool m_significant = false;
    mutable CPTAlertList m_alerts;
};

} // namespace qorImpl
