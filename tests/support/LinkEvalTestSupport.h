#pragma once
// What the link evaluator tests share: preferences with every getter settable and its
// parameter reads counted, a conditional evaluator that records which records it was asked
// about, zeroed link records, and a listener that records roadblock marks.
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include <cstring>
#include <memory>
#include <vector>

namespace qortest {

struct LinkEvalPrefs : IRoutePreferencesData {
    const IRoutingParameters* params = nullptr;
    int routeType = 0;
    int mode = 0;
    qor::TruckProfile truck;
    bool emergency = false;
    uint32 avoidance = 0;
    bool avoidMotorways = false, avoidToll = false, avoidFerries = false, avoidUnpaved = false, avoidCarpool = false;
    mutable unsigned paramReads = 0;

    int GetRouteType() const override { return routeType; }
    int GetTransportMode() const override { return mode; }
    uint32 GetTimeStampOffset() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return emergency; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return emergency ? 1 : 0; }
    const IRoutingParameters* GetRoutingParameters() const override
    {
        ++paramReads;
        return params;
    }
    bool GetAvoidMotorways() const override { return avoidMotorways; }
    bool GetAvoidTollRoads() const override { return avoidToll; }
    bool GetAvoidFerries() const override { return avoidFerries; }
    bool GetAvoidUnpavedRoads() const override { return avoidUnpaved; }
    bool GetAvoidCarpoolLanes() const override { return avoidCarpool; }
    uint32 GetTrafficAvoidance() const override { return avoidance; }
};

// Period-bound records hold as `holds` says; each record asked about is noted by its flags.
class RecordingCDMEval : public CFastestRoutingCDMEval {
public:
    bool IsVPeriodValid(const DBReader::TLinkCdmRecord& record) const override
    {
        asked.push_back(record.unFlags);
        return holds;
    }
    // Times a record with all of these flags was asked about.
    unsigned AskedWith(uint16 flags) const
    {
        unsigned n = 0;
        for (uint16 f : asked)
            n += (f & flags) == flags;
        return n;
    }
    uint64 SpeedSum(bool fwd) const { return fwd ? m_speedSumFwd : m_speedSumBwd; }
    uint64 SpeedCount(bool fwd) const { return fwd ? m_speedCountFwd : m_speedCountBwd; }

    bool holds = true;
    mutable std::vector<uint16> asked;
};

// A zeroed record: link word 7 in tile 0x80000001, both directions at speed, both ways open.
inline std::unique_ptr<DBReader::TLinkRoutingData> MakeLink(uint32 lengthM = 1000, uint8 speed = 50,
                                                           uint32 attributes = 0)
{
    // Value-initialised: every field zero.
    std::unique_ptr<DBReader::TLinkRoutingData> link(new DBReader::TLinkRoutingData());
    link->ullLinkId = (uint64(0x80000001u) << 32) | 7u;
    link->unRecordOffset = 7;
    link->unLength = lengthM;
    link->nbSpeed = speed;
    link->nbSpeedReverse = speed;
    link->unAttributes = attributes;
    link->nbRoadClass = 3;
    link->nbLinkDrawType = 4;
    link->ptStart = pz::Vec2<int>(100, 200);
    link->ptEnd = pz::Vec2<int>(300, 400);
    return link;
}

// A conditional record of the car and truck classes, period-bound, added to the link.
inline void AddCdm(DBReader::TLinkRoutingData& link, uint16 flags, uint32 ref1 = 0)
{
    DBReader::TLinkCdmRecord& r = link.arrCdm[link.nCdmCount++];
    std::memset(&r, 0, sizeof r);
    r.unFlags = uint16(flags | kCdmCar | kCdmTruck | kCdmHasPeriods);
    r.unRef1 = ref1;
    r.unRef2 = 0xFFFFFFFF;
    r.nbDateTimeCount = 1;
    std::memset(&r.arrDateTime[0], 0xFF, sizeof r.arrDateTime[0]);
    r.arrDateTime[0].nbKind = 0;
}

class RecordingListener : public ICostListener {
public:
    bool IsEnterUserRoadblock() const override { return entering; }
    void SetUserRoadblock() const override { ++marks; }
    bool entering = true;
    mutable unsigned marks = 0;
};

// Binds a made evaluator as the factory would.
inline bool BindEval(CRoutingLinkEval& eval, const IRoutePreferencesData& prefs, CRoutingCDMEval* cdm,
                     ITrafficHelper* traffic = nullptr, IUserRoadblocks* roadblocks = nullptr,
                     bool closuresAsRoadblocks = false)
{
    const CRouteWaypoint wp(0);
    return eval.SetInfo(wp, wp, &prefs, nullptr, traffic, roadblocks, cdm, closuresAsRoadblocks);
}

} // namespace qortest
