// Speed limits of the navigation: the limit of the current road as the country signs it, its
// publication to the instruction and the alarm services, the over-speed report, the next change
// of the limit ahead and the lane prompt of the current lane guidance.
#include <Engine/Navigation/NavigationSys.h>
#include "NavigationSysAlarmServices.h"

#include <DBReader/MapDBReader.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

#include <cmath>
#include <cstdlib>

namespace {

// The first letter takes the lowest byte: 'G', 'B', 'R' give 0x00524247. A code made of letters is
// never 0, which leaves 0 free to end a list of codes.
constexpr uint32 PackedIso(char a, char b, char c)
{
    return uint32(uint8(a)) | uint32(uint8(b)) << 8 | uint32(uint8(c)) << 16;
}

// Countries that sign their limits in miles per hour.
constexpr uint32 kMilesPerHourCountries[] = {PackedIso('G', 'B', 'R'), PackedIso('U', 'S', 'A'),
                                             PackedIso('P', 'R', 'I'), PackedIso('V', 'I', 'R')};
constexpr double kKmhPerMs = 3.6;
constexpr double kMilesPerKm = 0.621371;
constexpr double kMsPerMph = 0.4470388888888889;
constexpr double kSignStepMph = 5.0;

// The list ends with a 0 and must not be null. One match is enough: a tile shared by a metric and
// a miles country counts as miles.
bool SignsMilesPerHour(const uint32* codes)
{
    for (; *codes != 0; ++codes)
        for (uint32 imperial : kMilesPerHourCountries)
            if (*codes == imperial)
                return true;
    return false;
}

// A limit of no date: the links' fallback value.
double LinkLimitMS(const IRDRouteLink& link)
{
    return link.GetAttributes().GetSpeedLimitMS(pz::Time::PDateTime());
}

void NoNextLimit(pz::Vec2<int>& point, int& distance, double& limit)
{
    point = pz::Vec2<int>(0, 0);
    distance = 0;
    limit = 0.0;
}

} // namespace

double CNavigationSys::NativeSpeedLimitMS(double limitMS, const uint32* countryCodes)
{
    if (limitMS == -1.0 || !countryCodes || !SignsMilesPerHour(countryCodes))
        return limitMS;
    const double steps = std::round(limitMS * kKmhPerMs * kMilesPerKm / kSignStepMph);
    return steps * kSignStepMph * kMsPerMph;
}

double CNavigationSys::GetNativeSpeedLimitMS(double limitMS) const
{
    if (limitMS == -1.0)
        return -1.0;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return limitMS;
    // The country is that of the tile under the vehicle. Without a map reader or country codes the
    // limit stays as given.
    const uint32 tile = qttools::CQTOps::m_QTDefs.GetTileId(GetGpsPos(), -1);
    return NativeSpeedLimitMS(limitMS, reader->GetTileCountryISOs(tile));
}

// The instruction gets the limit first, and its speed then goes to the alarm services; without an
// instruction they get a speed of 0. A limit of -1.0 is passed on as it is.
void CNavigationSys::SpeedLimitProcess()
{
    const double limit = GetNativeSpeedLimitMS(m_gpsInfo.dSpeedLimitMS);
    double speed = 0.0;
    if (m_navInstruction) {
        m_navInstruction->SetSpeedLimitMetersPerSecond(float(limit));
        speed = m_navInstruction->GetSpeedInMetersPerSecond();
    }
    const bool urban = qorImpl::CAlarmService::IsLowSpeedLimit(limit);
    ForEachAlarmService(
        [speed, limit, urban](qorImpl::CAlarmService& service) { service.SetSpeedLimitState(speed, limit, urban); });
}

// The speed is read once, so the services all judge the same value. IsOverSpeed takes the limit in
// m/s but the speed in km/h.
void CNavigationSys::SpeedAlarmProcess()
{
    const double speedKmh = m_gpsInfo.dSpeedKmh;
    ForEachAlarmService([this, speedKmh](qorImpl::CAlarmService& service) {
        // Asked per service: a listener may move the vehicle's map between two of them.
        const double limit = GetNativeSpeedLimitMS(m_gpsInfo.dSpeedLimitMS);
        if (limit == -1.0) {
            // Without a known limit normal speed is reported, with 0 in place of -1.0 and urban
            // set to true.
            service.NormalSpeed(0.0, true);
            return;
        }
        const bool urban = qorImpl::CAlarmService::IsLowSpeedLimit(limit);
        if (service.IsOverSpeed(limit, speedKmh))
            service.HighSpeed(limit, urban);
        else
            service.NormalSpeed(limit, urban);
    });
}

// Walks from the current link towards the destination until the limit differs. With 300 m left on
// this link, then 500 m of the same limit, then another limit, distance is 800 and point is the
// start of that third link. The limits are the links' own, without the mph rounding. The outputs
// are written on failure too.
bool CNavigationSys::GetNextSpeedLimit(int checkDistance, pz::Vec2<int>& point, int& distance, double& speedLimit)
{
    const int32 current = m_gpsInfo.nNearestPathLinkID;
    const pz::deque<TLinkPathData>* links = m_RoutePtr ? m_RoutePtr->GetPathLinkObj() : nullptr;
    if (!links || current == kNavNone || current < 0 || size_t(current) >= links->size() ||
        !(*links)[size_t(current)].m_routeLink) {
        NoNextLimit(point, distance, speedLimit);
        return false;
    }
    const IRDRouteLink& here = *(*links)[size_t(current)].m_routeLink;
    const double length = double(here.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll));
    // Progress is a percentage: 25 on a 400 m link leaves 300 m.
    int64 ahead = std::llround(length * (100.0 - m_gpsInfo.ndProgressOnPolyline) / 100.0);
    double limit = LinkLimitMS(here);
    // Path links run from the destination back: the ones ahead have lower indices.
    for (int32 i = current - 1; i >= 0 && ahead <= checkDistance; --i) {
        const pz::shared_ptr<IRDRouteLink>& link = (*links)[size_t(i)].m_routeLink;
        // A missing link has no length to add, so the search ends here without a result.
        if (!link)
            break;
        const double next = LinkLimitMS(*link);
        if (next != limit) {
            const pz::vector<ICoordinate*>& raw = link->GetGeometryRaw();
            point = !raw.empty() && raw.front() ? raw.front()->Vec2iN() : pz::Vec2<int>(0, 0);
            distance = int(ahead);
            speedLimit = next;
            return true;
        }
        ahead += link->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
        limit = next;
    }
    NoNextLimit(point, distance, speedLimit);
    return false;
}

// p counts the lanes left of the one to keep and q those right of it. The first of three lanes has
// p 0 and q 2 and gives 52. The middle one has p and q 1, which gives 57 under right-hand traffic
// and 53 under left-hand traffic. No selected lane gives -1.
int CNavigationSys::LanePrompt(int lanes, int firstSelected, int lastSelected, int selected, bool leftHandTraffic)
{
    if (selected == 0 || lanes <= 0)
        return -1;
    // Under left-hand traffic the rightmost selected lane is the one to keep.
    const int p = leftHandTraffic ? lastSelected : firstSelected;
    const int q = lanes - 1 - p;
    const bool nearMiddle = std::abs(q - p) < 2;
    const bool fromLeft = nearMiddle && leftHandTraffic;
    const bool fromRight = nearMiddle && !leftHandTraffic;
    if (p == q && p > 3)
        return selected == 1 ? 48 : 51;
    // The test from the right runs last and overrides the one from the left: p 1 and q 2 under
    // right-hand traffic first set 53, then 58.
    int prompt = 45;
    if (p < q || fromLeft)
        prompt = p < 4 ? 52 + p : (selected == 1 ? 46 : 49);
    if (q < p || fromRight)
        prompt = q < 4 ? 56 + q : (selected == 1 ? 47 : 50);
    return prompt;
}

int CNavigationSys::GetVoicePromptFromLaneInfo(unsigned int) const
{
    const pz::shared_ptr<esm::newdp::IPositionProvider> provider = GetPositionProvider();
    const pz::shared_ptr<esm::datatypes::IPosition> improved =
        provider ? esm::newdp::CurrentImprovedPosition(*provider) : pz::shared_ptr<esm::datatypes::IPosition>();
    const pz::shared_ptr<esm::datatypes::IMapMatchPosition> held =
        improved ? improved->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>();
    // A bare pointer into what held owns, so held has to live as long as match is used.
    const esm::datatypes::IMapMatchPosition* match = held.get();
    if (!match || !match->HasLanes())
        return -1;
    const pz::shared_ptr<esm::datatypes::ILanesData> lanes = match->GetLanes();
    if (!lanes || !lanes->IsDisplayable())
        return -1;
    int first = -1, last = -1, selected = 0;
    const int n = lanes->GetLanesNumber();
    for (int i = 0; i < n; ++i) {
        const esm::datatypes::ISingleLaneData& lane = lanes->GetLaneAt(i);
        bool chosen = false;
        // Stops at the first selected direction, so a lane counts once however many of its
        // directions are selected.
        for (int d = 0; d < lane.GetNumberOfDirections() && !chosen; ++d)
            chosen = lane.GetLaneDirectionAt(d).IsSelected();
        if (!chosen)
            continue;
        ++selected;
        if (first < 0)
            first = i;
        last = i;
    }
    // Without a matched link the drive side is not known: right-hand traffic.
    const bool leftHand = match->HasMatchedLink() && match->GetMatchedLink().IsLeftHandTraffic();
    return LanePrompt(n, first, last, selected, leftHand);
}
