#include <EventSource/MapMatching/TrafficSignValidator.h>

#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/Link.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include <cfloat>

namespace esm {
namespace mm {

namespace {

// The limits of the signs 20, 25 .. 140 km/h in m/s, as the comparisons use them.
constexpr float kTsLimits[] = {5.56f,  6.94f,  8.33f,  9.72f,  11.11f, 12.5f,  13.89f, 15.27f, 16.67f,
                               18.06f, 19.44f, 20.83f, 22.22f, 23.61f, 25.0f,  26.39f, 27.78f, 29.17f,
                               30.56f, 31.94f, 33.33f, 34.72f, 36.11f, 37.5f,  38.89f};
constexpr int kTsLimitStep = 5;
constexpr float kTsMph = 2.237f;
constexpr uint32 kTsNearbyM = 250;
constexpr float kTsFarM = 250.0f, kTsJunctionM = 30.0f;
// A limit this close above a road's own limit, or a road without a real limit, fits the sign.
constexpr float kTsLimitToleranceMps = 6.0f, kTsNoLimitMps = 1.3f;
constexpr float kTsRampShare = 0.2f;
constexpr float kTsHighLimit = 100.0f;
// Types below this are drivable roads when counting the branches of a junction.
constexpr uint8 kTsFirstUndrivableType = 13;
constexpr uint8 kTsLastMotorwayType = 1;

bool TsLimitApplies(float limit, float roadLimit)
{
    return limit - roadLimit < kTsLimitToleranceMps || roadLimit < kTsNoLimitMps;
}

} // namespace

bool TrafficSignValidator::IsSpeedLimit(ETSRid sign, bool inMph, float& limit)
{
    limit = 0.0f;
    if (sign < ETSRid_SpeedLimitMin || sign > ETSRid_SpeedLimitMax || sign % kTsLimitStep != 0)
        return false;
    limit = kTsLimits[(sign - ETSRid_SpeedLimitMin) / kTsLimitStep];
    if (inMph)
        limit *= kTsMph;
    return true;
}

bool TrafficSignValidator::IsEndOfSpeedLimit(ETSRid sign)
{
    return sign == ETSRid_EndOfSpeedLimit || sign == ETSRid_EndOfSpeedLimit2;
}

void TrafficSignValidator::Invalidate()
{
    if (m_pendingSign == ETSRid_None)
        return;
    // Forgotten before the call, so that a client reacting to it meets no pending sign.
    const pz::function<void> callback = m_onInvalidated;
    m_onInvalidated.reset();
    m_pendingSign = ETSRid_None;
    if (callback)
        callback();
}

bool TrafficSignValidator::CheckIfValid(ETSRid sign, const TLatLon& pos, bool rightSide, bool inMph, float course,
                                        const Candidate* path, bool& applies, bool& confirmed, bool& onRamp,
                                        pz::function<void> onInvalidated)
{
    float limit = 0.0f;
    if (IsSpeedLimit(sign, inMph, limit)) {
        Invalidate();
        const bool verified = VerifySpeedLimit(pos, course, path, rightSide, limit, applies, confirmed, onRamp);
        m_pendingSign = sign;
        m_signPos = pos;
        m_onInvalidated = onInvalidated;
        return verified;
    }
    applies = confirmed = true;
    onRamp = false;
    if (IsEndOfSpeedLimit(sign))
        Invalidate();
    return true;
}

bool TrafficSignValidator::VerifySpeedLimit(const TLatLon& pos, float course, const Candidate* path, bool rightSide,
                                            float limit, bool& applies, bool& confirmed, bool& onRamp)
{
    applies = confirmed = true;
    onRamp = false;
    MapDataHandler::TLinks nearby;
    if (m_mapDataHandler)
        m_mapDataHandler->GetNearbyLinks(pos, kTsNearbyM, nearby, false);
    if (nearby.empty())
        return false;

    const TLink* motorway = nullptr;
    const TLink* ramp = nullptr;
    float motorwayDist = FLT_MAX, rampDist = FLT_MAX;
    for (const auto& entry : nearby) {
        const TLink& link = *entry.second;
        if (!link.IsAppliableMotorwayOrRamp(pos, course, rightSide))
            continue;
        const float d = link.DistToPoint(pos);
        if (link.IsMotorway() && d < motorwayDist) {
            motorway = &link;
            motorwayDist = d;
        } else if (link.IsRamp() && d < rampDist) {
            ramp = &link;
            rampDist = d;
        }
    }
    applies = confirmed = false;
    // Only where a motorway and a ramp meet can the sign belong to the other road.
    if (motorwayDist > kTsFarM || rampDist > kTsFarM || (motorwayDist > kTsJunctionM && rampDist > kTsJunctionM)) {
        applies = confirmed = true;
        return true;
    }

    if (path) {
        confirmed = true;
        onRamp = path->WhichLinkIsFirst(motorway->m_linkId, ramp->m_linkId) == ramp->m_linkId;
    }
    // The motorway's and the ramp's limits along their geometry.
    const float motorwayLimit = motorway->GetSpeedLimit(true), rampLimit = ramp->GetSpeedLimit(true);
    applies = TsLimitApplies(limit, motorwayLimit) || TsLimitApplies(limit, rampLimit);
    if ((rightSide || rampDist < kTsRampShare * motorwayDist) && !onRamp && limit < kTsHighLimit) {
        onRamp = true;
        applies = true;
        confirmed = !confirmed;
    }
    // A ramp whose far end joins the motorway is an entry: the sign is the motorway's.
    const pz::vector<uint64>& farEnd = ramp->m_oneWay == 1 ? ramp->m_endLinks : ramp->m_startLinks;
    bool entersMotorway = false;
    if (farEnd.size() >= 2) {
        const auto joined = nearby.find(farEnd.front());
        entersMotorway = joined != nearby.end() && joined->second->m_roadType <= kTsLastMotorwayType;
    }
    if ((entersMotorway || limit > kTsHighLimit) && onRamp) {
        onRamp = false;
        confirmed = !confirmed;
    }
    return true;
}

bool TrafficSignValidator::CheckIfStillValid(unsigned long previousLinkId, unsigned long currentLinkId)
{
    float limit = 0.0f;
    if (m_pendingSign == ETSRid_None || !IsSpeedLimit(m_pendingSign, false, limit))
        return true;
    if (!m_mapDataHandler)
        return false;
    const pz::shared_ptr<TLink> previous = m_mapDataHandler->GetLink(uint64(previousLinkId), false);
    const pz::shared_ptr<TLink> current = m_mapDataHandler->GetLink(uint64(currentLinkId), false);
    if (previous->m_points.empty() || current->m_points.empty())
        return false;
    if (!previous->m_isRoundabout && current->m_isRoundabout) {
        Invalidate();
        return false;
    }
    const float toFirst = current->m_points.front().toRad().DistanceTo(m_signPos);
    const float toLast = current->m_points.back().toRad().DistanceTo(m_signPos);
    const pz::vector<uint64>& atEnd = toLast <= toFirst ? current->m_endLinks : current->m_startLinks;
    int roads = 0;
    for (uint64 id : atEnd) {
        const pz::shared_ptr<TLink> l = m_mapDataHandler->GetLink(id, false);
        if (!l->m_points.empty() && l->m_roadType < kTsFirstUndrivableType)
            ++roads;
    }
    if (roads > 1) {
        Invalidate();
        return false;
    }
    return true;
}

} // namespace mm
} // namespace esm
