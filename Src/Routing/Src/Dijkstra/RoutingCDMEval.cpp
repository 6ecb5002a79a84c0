/*
 * Decides whether the conditional records of a road link apply to the vehicle at the time the
 * search is expected to reach that link. Produce picks the evaluator by route type and emergency
 * mode, and SetInfo fixes the vehicle mask, truck profile and departure. During the search the
 * Update methods store the progress of each side; the const queries read it, so progress has to be
 * reported before a link is queried. For a record with periods, IsVPeriodValid turns that progress
 * into an estimated local time, which PeriodsHoldAt compares with each period.
 */
#include <Routing/Dijkstra/RoutingCDMEval.h>

#include <Routing/Dijkstra/RutSearchRecords.h>
#include <Routing/Dijkstra/TimeHelper.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <cmath>

using DBReader::TLinkCdmDateTime;
using DBReader::TLinkCdmRecord;
using DBReader::TLinkRoutingData;

namespace {

// Crow-distance speeds of the backward estimates: 70 km/h for the fastest search, 50 km/h for the
// shortest (also the shortest search's speed while a side has reported none).
constexpr double kFastestCrowSpeedMs = 19.444444444444443;
constexpr double kShortestDefaultSpeedMs = 13.88888888888889;
// Marks the start of a range or time window that is not set.
constexpr uint16 kNone16 = 0xFFFF;

// Day of the year with February always 29 days long: 1 March is day 61 in every year.
int LeapDayOfYear(const pz::Time::PDateTime& t)
{
    // Days before each month of a leap year: 31 December is 31 + 335 = 366 in every year, and
    // common years simply have no day 60. A month outside 1..12 must not index the table, so the
    // day alone is returned.
    static const int kBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    return t.month >= 1 && t.month <= 12 ? t.day + kBefore[t.month - 1] : t.day;
}

int64 RoundHalfAway(double v)
{
    return int64(std::round(v));
}

template <class T> pz::shared_ptr<CRoutingCDMEval> Make(bool emergency)
{
    if (emergency)
        return pz::shared_ptr<CRoutingCDMEval>(pz::make_shared<CEmergencyVehicleRoutingCDMEval<T>>());
    return pz::shared_ptr<CRoutingCDMEval>(pz::make_shared<T>());
}

// The date condition of one period; true where it holds or sets none. isoWeek is the instant's
// week of the year, computed once for all periods.
bool DateMatches(const TLinkCdmDateTime& p, const pz::Time::PDateTime& now, int doy, int isoWeek)
{
    const bool fromEnd = (p.nbKind & kCdmPeriodFromEnd) != 0;
    // The low four bits choose the kind of condition; kinds without a case of their own go on to
    // the day-of-year range below.
    switch (p.nbKind & 0x0F) {
    case 3:
        // Day of the month with both ends included; an unset start accepts every day.
        return p.unRangeStart == kNone16 || (p.unRangeStart <= now.day && now.day <= p.unRangeEnd);
    case 4:
    case 5: {
        const bool ofYear = (p.nbKind & 0x0F) == 5;
        // Each bound packs a week in the high byte and a weekday in the low byte: 0x0206 is week
        // 2, weekday 6.
        const int startWeek = p.unRangeStart >> 8, endWeek = p.unRangeEnd >> 8;
        // Weekdays here count 1 Sunday .. 7 Saturday.
        const int startDay = p.unRangeStart & 0xFF, endDay = p.unRangeEnd & 0xFF;
        const bool weeks = ofYear ? CTimeHelper::IsIsoWeekInBound(startWeek, isoWeek, fromEnd, true) &&
                                        CTimeHelper::IsIsoWeekInBound(endWeek, isoWeek, fromEnd, false)
                                  : CTimeHelper::IsWeekOfMonth(startWeek, now, fromEnd, true) &&
                                        CTimeHelper::IsWeekOfMonth(endWeek, now, fromEnd, false);
        // now.weekday starts at 0 for Sunday and the record at 1, hence the shift: start 2 and end
        // 6, Monday to Friday, accept the weekdays 1 to 5.
        return weeks && now.weekday >= startDay - 1 && now.weekday < endDay;
    }
    case 6:
        // A single week is stored, so it serves as both the lower and the upper bound.
        return CTimeHelper::IsWeekOfMonth(p.unRangeStart, now, fromEnd, true) &&
               CTimeHelper::IsWeekOfMonth(p.unRangeStart, now, fromEnd, false);
    case 7:
        return CTimeHelper::IsIsoWeekInBound(p.unRangeStart, isoWeek, fromEnd, true) &&
               CTimeHelper::IsIsoWeekInBound(p.unRangeStart, isoWeek, fromEnd, false);
    case 8:
        // Only a start of 1 asks for Easter; any other value sets no condition and holds.
        return p.unRangeStart != 1 || CTimeHelper::IsEaster(now);
    default:
        break;
    }
    // Day-of-year range.
    if (p.unRangeStart == kNone16)
        return true;
    if (p.unRange2Start == p.unRange2End) {
        // Every year; an end before the start wraps over the new year, an equal end is the year.
        if (p.unRangeEnd > p.unRangeStart)
            return p.unRangeStart <= doy && doy <= p.unRangeEnd;
        // With start 336 and end 60, which is 1 December to 29 February, day 350 passes the first
        // test, day 10 the second, and day 200 neither.
        return doy >= p.unRangeStart || doy <= p.unRangeEnd;
    }
    // Only the outer years are cut: from day 100 of 2020 to day 50 of 2022, all of 2021 holds.
    // Years outside the span are refused by PeriodsHoldAt, not here.
    if (now.year == p.unRange2Start && doy < p.unRangeStart)
        return false;
    if (now.year == p.unRange2End && doy > p.unRangeEnd)
        return false;
    return true;
}

bool WindowHolds(const TLinkCdmDateTime& p, int minute)
{
    if (p.unTimeStart == kNone16)
        return true;
    // Minutes since midnight, both ends included: 480 to 1020 is 08:00 to 17:00. An end before the
    // start wraps: for 1320 to 360 only the minutes 361 to 1319 are refused, which leaves 22:00 to
    // 06:00.
    if (p.unTimeEnd > p.unTimeStart)
        return p.unTimeStart <= minute && minute <= p.unTimeEnd;
    // Over midnight; equal bounds are the whole day.
    return !(p.unTimeEnd < minute && minute < p.unTimeStart);
}

bool IsNoEdge(const SSetlEdge* e)
{
    // Besides null, an address with all bits set marks the end of a predecessor chain and must not
    // be followed.
    return e == nullptr || e == reinterpret_cast<const SSetlEdge*>(~uintptr_t(0));
}

} // namespace

// Returns null for missing preferences, an unknown route type or a failed allocation, so the
// result has to be checked.
pz::shared_ptr<CRoutingCDMEval> CRoutingCDMEval::Produce(const IRoutePreferencesData* prefs, unsigned departure,
                                                         unsigned crowDistance)
{
    pz::shared_ptr<CRoutingCDMEval> eval;
    if (!prefs)
        return eval;
    // Needs both the emergency mode and bit 0 of the extra freedom levels.
    const bool emergency = prefs->GetEmergencyVehicleMode() && (prefs->GetEmergencyVehicleExtraFreedomLevels() & 1);
    switch (prefs->GetRouteType()) {
    case 0: {
        // Walkers and cyclists are searched by distance-like costs whatever the route type.
        const int mode = prefs->GetTransportMode();
        eval = mode == 2 || mode == 3 ? Make<CShortestRoutingCDMEval>(emergency) : Make<CFastestRoutingCDMEval>(emergency);
        break;
    }
    case 1:
        eval = Make<CShortestRoutingCDMEval>(emergency);
        break;
    case 2:
        eval = Make<CEconomicRoutingCDMEval>(emergency);
        break;
    default:
        return eval;
    }
    if (eval && !eval->SetInfo(prefs, departure, crowDistance))
        eval.reset();
    return eval;
}

CRoutingCDMEval::CRoutingCDMEval() = default;

bool CRoutingCDMEval::SetInfo(const IRoutePreferencesData* prefs, unsigned departure, unsigned crowDistance)
{
    // The mask chosen here is what every query tests a record's vehicle bits against. Mode 2
    // resets the truck profile but leaves the mask as it was; missing preferences change neither.
    switch (prefs ? prefs->GetTransportMode() : -1) {
    case 1:
        m_vehicleMask = kCdmTruck;
        m_truckProfile = prefs->GetTruckProfile();
        break;
    case 0:
        m_vehicleMask = kCdmCar;
        m_truckProfile = qor::TruckProfile();
        break;
    case 3:
        m_vehicleMask = kCdmBike;
        m_truckProfile = qor::TruckProfile();
        break;
    case 2:
        m_truckProfile = qor::TruckProfile();
        break;
    default:
        break;
    }
    // A given departure is read on the local clock like "now": the periods of the map are local
    // times.
    if (departure != 0)
        CTimeHelper::GetSystemTime(m_departure, int(departure), 0, true);
    else
        CTimeHelper::GetLocalSystemTime(m_departure, 0);
    m_departureUs = pz::Time(m_departure).GetTime();
    m_crowDistance = crowDistance;
    m_maxComplexDepth = 0;
    return true;
}

bool CRoutingCDMEval::BaseRestrictionActive(const TLinkCdmRecord& record) const
{
    // The period check comes first but is needed only for records that have periods; the others
    // are decided by the vehicle bit alone.
    if ((record.unFlags & kCdmHasPeriods) && !IsVPeriodValid(record))
        return false;
    return (record.unFlags & m_vehicleMask) != 0;
}

bool CRoutingCDMEval::CDMRestrictionActive(const TLinkCdmRecord& record) const
{
    return BaseRestrictionActive(record);
}

void CRoutingCDMEval::EstimatedTime(int64 elapsedSeconds, pz::Time::PDateTime& out) const
{
    // The departure already holds local clock time, so the sum is split up as if it were UTC; a
    // local conversion would apply the zone offset twice.
    CTimeHelper::GetUtcDateTime(out, m_departureUs + elapsedSeconds * 1000000);
}

bool CRoutingCDMEval::PeriodsHoldAt(const TLinkCdmRecord& record, const pz::Time::PDateTime& now) const
{
    const int minute = now.hour * 60 + now.minute;
    const int doy = LeapDayOfYear(now);
    const int isoWeek = CTimeHelper::MidifiedIsoWeek(now.day, now.month, now.year);
    // Capped at the array's size, so that a larger count in the map data cannot lead the loop past
    // arrDateTime.
    const uint32 count = record.nbDateTimeCount < DBReader::kLinkMaxCdmDateTimes ? record.nbDateTimeCount
                                                                                  : DBReader::kLinkMaxCdmDateTimes;
    for (uint32 i = 0; i < count; ++i) {
        const TLinkCdmDateTime& p = record.arrDateTime[i];
        bool matched = p.unRange2Start == kNone16 || (p.unRange2Start <= now.year && now.year <= p.unRange2End);
        matched = DateMatches(p, now, doy, isoWeek) && matched;
        const bool inside = WindowHolds(p, minute);
        // One bit per weekday, bit 0 being Sunday as in now.weekday.
        const bool onDay = (p.nbDayMask >> now.weekday) & 1;
        // One holding period is enough. A negated period holds when date, window or weekday does
        // not fit: negated Monday to Friday holds on a Saturday.
        if ((matched && inside && onDay) != ((p.nbKind & kCdmPeriodNegated) != 0))
            return true;
    }
    return false;
}

bool CFastestRoutingCDMEval::IsVPeriodValid(const TLinkCdmRecord& record) const
{
    if (record.nbDateTimeCount == 0)
        return false;
    int64 elapsed;
    // Costs here are sixteenths of a second, so 960 is one minute. The backward side starts at the
    // destination, so its time is the whole trip at crow speed less what it has spent: 14000 m
    // gives 720 s, a cost of 1600 takes off 100 s, and the link is expected 620 s after departure.
    if (m_lastFwd)
        elapsed = m_elapsedFwd / 16;
    else
        elapsed = int64(int(m_crowDistance / kFastestCrowSpeedMs + 0.5)) - int64(m_elapsedBwd / 16);
    pz::Time::PDateTime now;
    EstimatedTime(elapsed, now);
    return PeriodsHoldAt(record, now);
}

bool CShortestRoutingCDMEval::IsVPeriodValid(const TLinkCdmRecord& record) const
{
    if (record.nbDateTimeCount == 0)
        return false;
    // Whole-number division cuts the mean to full km/h before the conversion to m/s: a sum of 101
    // over 2 reports counts as 50.
    const auto speed = [](uint64 sum, uint64 count) {
        return count == 0 ? kShortestDefaultSpeedMs : double(sum / count) / 3.6;
    };
    int64 elapsed;
    // The cost is a distance in this search, so dividing it by a speed gives seconds. Backward, a
    // crow distance of 5000 m takes 360 s at the default speed; 1000 m already covered at that
    // speed takes off 72 s and leaves 288 s.
    if (m_lastFwd) {
        elapsed = RoundHalfAway(m_elapsedFwd / speed(m_speedSumFwd, m_speedCountFwd));
    } else {
        elapsed = int64(int(m_crowDistance / kShortestDefaultSpeedMs + 0.5)) -
                  RoundHalfAway(m_elapsedBwd / speed(m_speedSumBwd, m_speedCountBwd));
    }
    pz::Time::PDateTime now;
    EstimatedTime(elapsed, now);
    return PeriodsHoldAt(record, now);
}

bool CRoutingCDMEval::CDMBelongsToContext(const TLinkCdmRecord& record, const SEdgeDirID& id, bool fwd,
                                          const SSetlEdge* edge, const SSetlEdge* const* path, unsigned pathCount,
                                          bool allowOptional) const
{
    // Direction and no-access records are not tied to a path; CDMGetDirection and
    // CDMIsAccessNoRestrictionActive answer for them.
    if (record.unFlags & (kCdmDirection | kCdmAccessNo))
        return false;
    if ((record.unFlags & kCdmOptional) && !allowOptional)
        return false;
    // The record has to name this link, its tile and the direction of travel; the link's own
    // direction bit is masked off for the comparison.
    if (record.unRef1 != (id.m_linkDir & ~SEdgeDirID::kDirBit) || !(record.unFlags & (fwd ? kCdmFwd : kCdmBwd)) ||
        record.unRef1Tile != id.m_tileId)
        return false;
    if (!(record.unFlags & kCdmComplex))
        return true;
    if (!edge)
        return false;
    // A complex record also needs a certain link earlier on the path, and depth counts the links
    // in between. Depth 0 is the direct predecessor: path[-1], or one GetPrev step from edge. So
    // path must point just behind its entries, with pathCount of them before it. A path too short
    // for the depth means no match.
    const unsigned depth = record.unFlags >> kCdmParentDepthShift;
    const SSetlEdge* candidate = nullptr;
    if (path) {
        if (depth >= pathCount)
            return false;
        candidate = path[-int(depth + 1)];
        if (!candidate)
            return false;
    } else {
        candidate = edge;
        for (unsigned i = 0; i <= depth; ++i) {
            candidate = candidate->GetPrev(fwd);
            if (IsNoEdge(candidate))
                return false;
        }
    }
    return candidate->m_id.m_tileId == record.unRef2Tile &&
           (candidate->m_id.m_linkDir & ~SEdgeDirID::kDirBit) == record.unRef2;
}

bool CRoutingCDMEval::CDMIsAccessNoRestrictionActive(const TLinkRoutingData& link) const
{
    const int count = link.nCdmCount < int(DBReader::kLinkMaxCdm) ? link.nCdmCount : int(DBReader::kLinkMaxCdm);
    for (int i = 0; i < count; ++i) {
        const TLinkCdmRecord& r = link.arrCdm[i];
        // Records without a limit or ban, and those for other vehicles, are dropped before the
        // costlier period check.
        if (!(r.unFlags & (kCdmLimit | kCdmAccessNo)) || !(r.unFlags & m_vehicleMask))
            continue;
        if ((r.unFlags & kCdmHasPeriods) && !IsVPeriodValid(r))
            continue;
        if (r.unFlags & kCdmAccessNo)
            return true;
        // In a limit record unRef1 says which dimension is limited and unRef2 holds the limit. The
        // comparison is strict: a truck of exactly the limit passes, one unit more is refused.
        const int32 limit = int32(r.unRef2);
        switch (r.unRef1) {
        case eCdmLimitMass:
            if (limit < m_truckProfile.mass)
                return true;
            break;
        case eCdmLimitHeight:
            if (limit < m_truckProfile.height)
                return true;
            break;
        case eCdmLimitLength:
            if (limit < m_truckProfile.length)
                return true;
            break;
        case eCdmLimitWidth:
            if (limit < m_truckProfile.width)
                return true;
            break;
        case eCdmLimitAxleLoad:
            if (limit < m_truckProfile.axleLoad)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool CRoutingCDMEval::CDMIsDestinationOnlyRestrictionActive(const TLinkRoutingData& link) const
{
    const int count = link.nCdmCount < int(DBReader::kLinkMaxCdm) ? link.nCdmCount : int(DBReader::kLinkMaxCdm);
    for (int i = 0; i < count; ++i) {
        const TLinkCdmRecord& r = link.arrCdm[i];
        if ((r.unFlags & kCdmDestOnly) && (r.unFlags & m_vehicleMask) &&
            (!(r.unFlags & kCdmHasPeriods) || IsVPeriodValid(r)))
            return true;
    }
    return false;
}

int CRoutingCDMEval::CDMGetDirection(const TLinkRoutingData& link) const
{
    const int count = link.nCdmCount < int(DBReader::kLinkMaxCdm) ? link.nCdmCount : int(DBReader::kLinkMaxCdm);
    // The first applicable record decides, so the order in arrCdm matters. When none applies, the
    // link's own direction is returned.
    for (int i = 0; i < count; ++i) {
        const TLinkCdmRecord& r = link.arrCdm[i];
        if ((r.unFlags & kCdmDirection) && (r.unFlags & m_vehicleMask) &&
            (!(r.unFlags & kCdmHasPeriods) || IsVPeriodValid(r)))
            return int(r.unRef1);
    }
    return link.nbDirection;
}

void CRoutingCDMEval::UpdateVPElappsedTimeOrDistance(bool fwd, unsigned cost)
{
    // The side reported last decides which of the two estimates IsVPeriodValid uses.
    m_lastFwd = fwd;
    (fwd ? m_elapsedFwd : m_elapsedBwd) = cost;
}

void CRoutingCDMEval::UpdateAverageSpeed(bool fwd, unsigned speedKmh)
{
    // An unknown speed of 0 counts as 50 km/h, which equals the default used before any report.
    const unsigned speed = speedKmh == 0 ? 50 : speedKmh;
    if (fwd) {
        m_speedSumFwd += speed;
        ++m_speedCountFwd;
    } else {
        m_speedSumBwd += speed;
        ++m_speedCountBwd;
    }
}
