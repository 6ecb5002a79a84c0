#pragma once
// Decides, for one route request, whether a link's conditional-manoeuvre record is in force: for
// the request's vehicle class, at the moment the vehicle is estimated to reach that point of the
// search. One evaluator per graph search (Produce), used on that search's thread only.
#include <API/RoutePreferences.h>
#include <DBReader/LinkRoutingData.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class IRoutePreferencesData;
struct SEdgeDirID;
struct SSetlEdge;

// Bits of DBReader::TLinkCdmRecord::unFlags.
enum : uint16 {
    kCdmDestOnly = 0x0001,
    kCdmBike = 0x0002,
    kCdmCar = 0x0004,
    kCdmTruck = 0x0008,
    kCdmFwd = 0x0010,
    kCdmBwd = 0x0020,
    kCdmComplex = 0x0040,
    kCdmOptional = 0x0080,
    kCdmHasPeriods = 0x0100,
    kCdmLimit = 0x0200,
    kCdmDirection = 0x0400,
    kCdmAccessNo = 0x0800,
};
// Bits 12..15: a complex record's parent lies depth + 1 links back.
constexpr uint32 kCdmParentDepthShift = 12;

// Limit kinds of a limit record (in unRef1; the limit itself in unRef2, in the profile's units).
enum ECdmLimitKind : uint32 { eCdmLimitMass = 0, eCdmLimitHeight = 1, eCdmLimitLength = 2, eCdmLimitWidth = 3, eCdmLimitAxleLoad = 4 };

// Bits of a period's kind byte besides its date kind (bits 0..3).
constexpr uint8 kCdmPeriodNegated = 0x10;
constexpr uint8 kCdmPeriodFromEnd = 0x20;

class CRoutingCDMEval : public pzAlloc {
public:
    // The evaluator of the preferences' route type (the emergency form where the request asks
    // for its exemptions), set to departure (seconds since 1970, 0 now) and the start-to-
    // destination distance in metres. Empty for an unknown route type or when memory is short.
    static pz::shared_ptr<CRoutingCDMEval> Produce(const IRoutePreferencesData* prefs, unsigned departure,
                                                   unsigned crowDistance);

    CRoutingCDMEval();
    virtual ~CRoutingCDMEval() = default;

    // In force for this request: its vehicle class is bound and, with periods, one holds now.
    virtual bool CDMRestrictionActive(const DBReader::TLinkCdmRecord& record) const;
    // Vehicle class, profile and departure of the request. Always true.
    virtual bool SetInfo(const IRoutePreferencesData* prefs, unsigned departure, unsigned crowDistance);
    // One of the record's periods holds at the estimated time; false without periods.
    virtual bool IsVPeriodValid(const DBReader::TLinkCdmRecord& record) const = 0;

    // The manoeuvre record of edge's link concerns the connection from edge into id on the side.
    // path, when given, is edge's place in an array of the path's edges (path[-1] its
    // predecessor) with pathCount elements before it; without it the predecessors are walked.
    bool CDMBelongsToContext(const DBReader::TLinkCdmRecord& record, const SEdgeDirID& id, bool fwd,
                             const SSetlEdge* edge, const SSetlEdge* const* path, unsigned pathCount,
                             bool allowOptional) const;
    // The link is closed to this vehicle: an access ban or a limit it exceeds.
    bool CDMIsAccessNoRestrictionActive(const DBReader::TLinkRoutingData& link) const;
    bool CDMIsDestinationOnlyRestrictionActive(const DBReader::TLinkRoutingData& link) const;
    // The travel-direction code in force: a time-dependent record's, else the link's own.
    int CDMGetDirection(const DBReader::TLinkRoutingData& link) const;

    // The search cost reached on a side, reported for every settled edge.
    void UpdateVPElappsedTimeOrDistance(bool fwd, unsigned cost);
    // The speed of a costed link on a side, km/h; 0 counts as 50.
    void UpdateAverageSpeed(bool fwd, unsigned speedKmh);

    uint32 GetMaxComplexDepth() const { return m_maxComplexDepth; }
    void SetMaxComplexDepth(uint32 depth) { m_maxComplexDepth = depth; }
    uint32 GetVehicleMask() const { return m_vehicleMask; }
    const pz::Time::PDateTime& GetDeparture() const { return m_departure; }

protected:
    // The period test at an instant given as calendar fields.
    bool PeriodsHoldAt(const DBReader::TLinkCdmRecord& record, const pz::Time::PDateTime& now) const;
    // Calendar fields of the departure moved by elapsed seconds.
    void EstimatedTime(int64 elapsedSeconds, pz::Time::PDateTime& out) const;
    bool BaseRestrictionActive(const DBReader::TLinkCdmRecord& record) const;

    pz::Time::PDateTime m_departure;
    uint32 m_elapsedFwd = 0;
    uint32 m_elapsedBwd = 0;
    bool m_lastFwd = false;
    uint64 m_speedSumFwd = 0, m_speedSumBwd = 0;
    uint64 m_speedCountFwd = 0, m_speedCountBwd = 0;
    uint32 m_crowDistance = 0;
    uint32 m_vehicleMask = 0;
    uint32 m_maxComplexDepth = 0;
    qor::TruckProfile m_truckProfile;
    // The departure as an instant, kept beside its fields so that no period test rebuilds it.
    int64 m_departureUs = 0;
};

// The estimate from the fastest search's costs, sixteenths of a second.
class CFastestRoutingCDMEval : public CRoutingCDMEval {
public:
    bool IsVPeriodValid(const DBReader::TLinkCdmRecord& record) const override;
};

// The estimate from the shortest search's costs, metres, at the side's mean link speed.
class CShortestRoutingCDMEval : public CRoutingCDMEval {
public:
    bool IsVPeriodValid(const DBReader::TLinkCdmRecord& record) const override;
};

// Every period-bound record counts as in force.
class CEconomicRoutingCDMEval : public CRoutingCDMEval {
public:
    bool IsVPeriodValid(const DBReader::TLinkCdmRecord&) const override { return true; }
};

// An emergency vehicle is bound only by access bans of kind 1, limits and travel directions.
template <class T> class CEmergencyVehicleRoutingCDMEval : public T {
public:
    bool CDMRestrictionActive(const DBReader::TLinkCdmRecord& record) const override
    {
        const bool binds = ((record.unFlags & kCdmAccessNo) && record.unRef1 == 1) ||
                           (record.unFlags & (kCdmLimit | kCdmDirection));
        return binds && T::CDMRestrictionActive(record);
    }
};
