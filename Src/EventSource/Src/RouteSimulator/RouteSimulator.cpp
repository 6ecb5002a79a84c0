// The route demo's vehicle.
#include <EventSource/RouteSimulator/RouteSimulator.h>

#include <EventSource/DataTypes/MapMatchPosition.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/Math.h>
#include <Platform/Math/Trig.h>
#include <Platform/Utils/System.h>

#include <cmath>

namespace sim {

namespace {

const char kSourceFile[] = "Src/EventSource/Src/RouteSimulator/RouteSimulator";

// The common zero of speeds and distances: 1e-5 in single precision.
constexpr double kEps = double(1e-5f);
// Metres. One degree of arc is 6371010 / 57.29578, about 111195 m.
constexpr double kEarthRadius = 6371010.0;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;
// Beyond this gap between two requests (either clock) the pair says nothing about the pace.
constexpr int64 kMaxEstimateGap = 5000;
// Wall time summed before the multiplier is estimated.
constexpr int64 kEstimateWindow = 1000;

// Metres per second, as MovePosition multiplies them by seconds: about 5, 18 and 60 km/h.
constexpr double kPedestrianSpeed = 1.38;
constexpr double kBicycleSpeed = 5.0;
constexpr double kOtherModeSpeed = 16.66;

int64 SystemClock()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetLongTimeStamp();
}

// One clock for all simulators. It is called without a null check, which holds because SetClock
// replaces null with SystemClock.
RouteSimulator::TClock g_clock = SystemClock;

// x is the longitude and y the latitude; MovePoint and the reported position depend on that order.
pz::Vec2<double> PointOf(const esm::datatypes::TRoutePoint& p) { return pz::Vec2<double>(p.first, p.second); }

double Distance(const pz::Vec2<double>& a, const pz::Vec2<double>& b)
{
    double d;
    pz::Math<double>::GetDistWGS84(a, b, d);
    return d;
}

// Degrees in [0, 360).
double Bearing(const pz::Vec2<double>& from, const pz::Vec2<double>& to)
{
    double angle;
    pz::Math<double>::GetAngleWGS84(from, to, angle);
    // Brings the western half into range: -90 becomes 270.
    if (angle < 0)
        angle += 360.0;
    // A tiny negative bearing rounds to 360 itself.
    if (angle >= 360.0)
        angle -= 360.0;
    return angle;
}

// p moved s metres along bearing h (degrees) on the sphere of matching, with the fast sine and cosine.
pz::Vec2<double> MovePoint(const pz::Vec2<double>& p, double s, double h)
{
    using T = pz::Trig<double>;
    const double arc = s / kEarthRadius * kDegPerRad;
    const double hr = h * kRadPerDeg;
    // The eastward part is divided by the cosine of the latitude because degrees of longitude
    // shrink towards the poles: at 60 degrees north the same metres span twice as many degrees as
    // at the equator.
    return pz::Vec2<double>(p.x + arc * T::sin(hr, T::eFast) / T::cos(p.y * kRadPerDeg, T::eFast),
                            p.y + arc * T::cos(hr, T::eFast));
}

void ReportSegment()
{
    pz::System::Assert(false, "segmInx < TLinkGeo.size() - 1",
                       "sim::RouteSimulator::ProjectPosition(double&, bool)", kSourceFile, __LINE__);
}

} // namespace

pz::shared_ptr<IRouteSimulator> IRouteSimulator::CreateRouteDemo() { return pz::make_shared<RouteSimulator>(); }

int64 RouteSimulator::GetCurrentSystemTimestampMsec() { return g_clock(); }

void RouteSimulator::SetClock(TClock clock) { g_clock = clock ? clock : SystemClock; }

// Returns 0 when the route will be driven, -2 for a missing route or one without links and -3 for
// a mode that is not driven. The first two checks come before the reset, so a call they refuse
// leaves a running demo as it was.
int RouteSimulator::StartRouteDemo(pz::shared_ptr<esm::datatypes::IRouteObject> route)
{
    if (!route || route->GetNumberOfLinks() == 0)
        return -2;
    const esm::datatypes::ETransportMode mode = route->GetTransportMode();
    if (mode == esm::datatypes::ETransportMode_Unknown)
        return -3;
    // Has to precede the switch, since it clears the fixed speed mode that the switch sets.
    ResetSimulation();
    m_routeObject = route;
    SetStartPosition();
    switch (mode) {
    case esm::datatypes::ETransportMode_Pedestrian:
        m_fixedSpeedMode = true;
        m_fixedSpeed = kPedestrianSpeed;
        break;
    case esm::datatypes::ETransportMode_Bike:
        m_fixedSpeedMode = true;
        m_fixedSpeed = kBicycleSpeed;
        break;
    case esm::datatypes::ETransportMode_Car:
    case esm::datatypes::ETransportMode_Truck:
        break;
    default:
        // Kept, but standing: the route is shown without being driven.
        m_fixedSpeedMode = true;
        m_fixedSpeed = kOtherModeSpeed;
        // At speed 0 each step has distance 0, so ProjectPosition returns early and never assigns
        // a link's speed. m_fixedSpeed still determines the duration that GetSimDurationInMillis
        // reports.
        m_speed = 0;
        return -3;
    }
    // SetStartPosition took the speed before the mode was known; now a pedestrian or a bicycle
    // gets its fixed speed instead of the link's.
    m_speed = GetSpeedOnLink(0);
    return 0;
}

void RouteSimulator::ResetSimulation()
{
    m_speed = 0;
    m_heading = 0;
    m_smoothedHeading = 0;
    m_linkIndex = 0;
    m_segmentIndex = 0;
    m_fixedSpeedMode = false;
    m_fixedSpeed = kDefaultFixedSpeed;
    m_speedMultiplier = 1.0;
    // -1 marks a time not yet taken; EstimateSpeedMultiplier tests for negative values.
    m_lastSimTime = -1;
    m_lastSystemTime = -1;
    m_elapsed = 0;
    m_accumulatedSimTime = 0;
    m_accumulatedSystemTime = 0;
}

// Places the vehicle on the first point of the first link, looking towards the second point.
void RouteSimulator::SetStartPosition()
{
    m_linkIndex = 0;
    m_segmentIndex = 0;
    // The first request is measured from here: its elapsed time is its timeMs minus this clock
    // reading, so timeMs has to be on the same time base as the clock.
    m_lastSimTime = m_lastSystemTime = GetCurrentSystemTimestampMsec();
    m_currentPosition = pz::Vec2<double>();
    m_heading = 0;
    if (m_routeObject && m_routeObject->GetNumberOfLinks() > 0) {
        const esm::datatypes::TRouteGeometry& geo = Geometry(0);
        if (geo.size() > 0)
            m_currentPosition = PointOf(geo[0]);
        if (geo.size() > 1)
            m_heading = Bearing(m_currentPosition, PointOf(geo[1]));
    }
    m_smoothedPosition = m_currentPosition;
    m_smoothedHeading = m_heading;
    m_speed = GetSpeedOnLink(0);
}

// The caller must have a route and a link index below its number of links; neither is checked
// here.
const esm::datatypes::TRouteGeometry& RouteSimulator::Geometry(uint64 link) const
{
    return m_routeObject->GetLink(link)->GetLinkGeometry();
}

// Prefers the speed limit, then the free speed, then m_fixedSpeed.
double RouteSimulator::LinkSpeed(uint64 link) const
{
    const esm::datatypes::IRouteLink* l = m_routeObject->GetLink(link);
    const double limit = l->GetLinkSpeedLimit();
    if (limit >= kEps)
        return limit;
    const double free = l->GetLinkFreeSpeed();
    // Without either speed the link would hold the vehicle for ever (or drive it backwards).
    return free > kEps ? free : m_fixedSpeed;
}

// The fixed speed also answers for a missing route or a link past the end, so callers need no
// check of their own.
double RouteSimulator::GetSpeedOnLink(uint64 link) const
{
    if (m_fixedSpeedMode || !m_routeObject || link >= m_routeObject->GetNumberOfLinks())
        return m_fixedSpeed;
    return LinkSpeed(link);
}

double RouteSimulator::GetTimeOnLink(uint64 link) const
{
    const double speed = GetSpeedOnLink(link);
    // Written as a negation so that a speed that is not a number also gives 0 instead of reaching
    // the division.
    if (!(speed > kEps) || !m_routeObject || link >= m_routeObject->GetNumberOfLinks())
        return 0;
    return m_routeObject->GetLink(link)->GetLinkLengthM() / speed;
}

// Each link is cut to whole milliseconds before summing: 100 m at 16.66 m/s takes 6002.4 ms and
// counts as 6002, so three such links give 18006.
int64 RouteSimulator::GetSimDurationInMillis()
{
    if (!m_routeObject)
        return 0;
    int64 total = 0;
    const uint64 count = m_routeObject->GetNumberOfLinks();
    for (uint64 i = 0; i < count; ++i)
        total += int64(std::trunc(GetTimeOnLink(i) * 1000));
    return total;
}

pz::Vec2<double> RouteSimulator::ProjectPosition_Move(const pz::Vec2<double>& from, const pz::Vec2<double>& to,
                                                      double distance, double& heading) const
{
    heading = Bearing(from, to);
    return MovePoint(from, distance, heading);
}

// Moves along the route's shape by distance metres, forward if positive and backward if negative,
// and returns the point reached. distance is reduced to what could not be driven. With commit the
// result becomes the vehicle's state; without it the call is a mere look along the route.
pz::Vec2<double> RouteSimulator::ProjectPosition(double& distance, bool commit)
{
    if (std::fabs(distance) < kEps || !m_routeObject)
        return m_currentPosition;
    // The walk runs on local copies, so a look leaves the vehicle's link, segment, position and
    // heading untouched.
    uint64 link = m_linkIndex;
    int64 segment = m_segmentIndex;
    pz::Vec2<double> position = m_currentPosition;
    double heading = m_heading;
    const uint64 count = m_routeObject->GetNumberOfLinks();

    if (distance > kEps) {
        // Each turn uses up one segment or ends inside it. From the start of segments of 10 m and
        // 20 m, 25 m takes the first whole, leaves 15 and stops 15 m into the second.
        while (distance > kEps && link < count) {
            const esm::datatypes::TRouteGeometry& geo = Geometry(link);
            const int64 n = int64(geo.size());
            if (n < 2) {
                // No segment to drive: over its point (if any) to the next link that has one, or
                // stay where the route ends.
                uint64 next = link + 1;
                while (next < count && Geometry(next).size() < 2)
                    ++next;
                if (next >= count)
                    break;
                // Of the links passed over, the last one with a single point determines where the
                // vehicle continues from.
                for (uint64 k = link; k < next; ++k)
                    if (Geometry(k).size() == 1)
                        position = PointOf(Geometry(k)[0]);
                link = next;
                segment = 0;
                if (commit)
                    m_speed = GetSpeedOnLink(link);
                continue;
            }
            if (segment < 0 || segment >= n - 1) {
                // The shape changed under the vehicle: stay rather than read past it.
                ReportSegment();
                break;
            }
            const pz::Vec2<double> target = PointOf(geo[size_t(segment + 1)]);
            const double d = Distance(position, target);
            // A distance equal to d goes to the other branch, so the vehicle stands on the point
            // with the next segment already selected.
            if (distance < d) {
                position = ProjectPosition_Move(position, target, distance, heading);
                distance = 0;
            } else {
                distance -= d;
                position = target;
                // n points make segments 0 to n - 2, so a smaller index still has a segment after
                // it within this link.
                if (segment < n - 2) {
                    ++segment;
                } else if (link + 1 >= count) {
                    // The segment index stays on the last segment, so a later step finds a length
                    // of 0 there and ends here again.
                    break; // on the final point; the rest is not driven
                } else {
                    ++link;
                    segment = 0;
                    // Takes effect with the next step: the metres left in this one were worked out
                    // from the previous link's speed.
                    if (commit)
                        m_speed = GetSpeedOnLink(link);
                }
            }
        }
    } else {
        // Backward the target is the start point of the current segment. Within this class only
        // SmoothPosition goes this way, without commit, so no speed is updated, and the heading,
        // which here points back along the route, is dropped.
        while (distance < -kEps && link < count) {
            const esm::datatypes::TRouteGeometry& geo = Geometry(link);
            const int64 n = int64(geo.size());
            if (n < 2) {
                uint64 prev = link;
                bool found = false;
                while (prev > 0) {
                    --prev;
                    if (Geometry(prev).size() >= 2) {
                        found = true;
                        break;
                    }
                }
                if (!found)
                    break;
                // Runs from the current link down, so the point nearest to the link found is the
                // one that remains.
                for (uint64 k = link; k > prev; --k)
                    if (Geometry(k).size() == 1)
                        position = PointOf(Geometry(k)[0]);
                link = prev;
                // The last segment of the link found, which has at least two points: with 5 points
                // this is segment 3.
                segment = int64(Geometry(link).size()) - 2;
                continue;
            }
            if (segment < 0 || segment >= n - 1) {
                ReportSegment();
                break;
            }
            const pz::Vec2<double> target = PointOf(geo[size_t(segment)]);
            const double d = Distance(position, target);
            if (d > -distance) {
                position = ProjectPosition_Move(position, target, -distance, heading);
                distance = 0;
            } else {
                distance += d;
                position = target;
                if (segment > 0) {
                    --segment;
                } else if (link == 0) {
                    break;
                } else {
                    --link;
                    // For a link with fewer than two points this is negative; if the walk goes on,
                    // the n < 2 branch replaces it before the range check sees it.
                    segment = int64(Geometry(link).size()) - 2;
                }
            }
        }
    }

    if (commit) {
        m_linkIndex = link;
        m_segmentIndex = segment;
        m_currentPosition = position;
        m_heading = heading;
    }
    return position;
}

// Reports the mean of the position and four points around it, which rounds off corners. On a
// straight road the offsets -4, -1, 0, 6 and 12.5 put it 2.7 m ahead of the vehicle. At the very
// start the two looks back stay on the first point, which makes it 3.7 m.
void RouteSimulator::SmoothPosition()
{
    m_smoothedPosition = m_currentPosition;
    m_smoothedHeading = m_heading;
    // Behind, then ahead; ahead the look stops at the final point, so near the end the mean lags.
    const double offsets[4] = {-4.0, -1.0, 6.0, 12.5};
    pz::Vec2<double> p[4];
    for (int i = 0; i < 4; ++i) {
        // A copy, because ProjectPosition writes the undriven rest back into its argument.
        double d = offsets[i];
        p[i] = ProjectPosition(d, false);
    }
    m_smoothedPosition.x = (p[0].x + p[1].x + m_currentPosition.x + p[2].x + p[3].x) / 5;
    m_smoothedPosition.y = (p[0].y + p[1].y + m_currentPosition.y + p[2].y + p[3].y) / 5;
    // Taken from the rearmost point to the mean, so the heading turns gradually through a bend
    // instead of jumping at a shape point.
    m_smoothedHeading = Bearing(p[0], m_smoothedPosition);
}

// Milliseconds times metres per second over 1000 gives metres: 1000 ms at 5.0 m/s is 5 m. A
// request older than the one before moves nothing and leaves the smoothed position as it was.
bool RouteSimulator::MovePosition()
{
    if (!m_routeObject || m_elapsed < 0)
        return false;
    double distance = double(m_elapsed) * m_speed / 1000;
    ProjectPosition(distance, true);
    SmoothPosition();
    return true;
}

// Sets m_elapsed, the simulated time MovePosition will drive, and estimates how fast the caller's
// time runs against the clock. It has to run before MovePosition in each request.
void RouteSimulator::EstimateSpeedMultiplier(int64 timeMs)
{
    const int64 now = GetCurrentSystemTimestampMsec();
    m_elapsed = timeMs - m_lastSimTime;
    int64 systemDelta = 0;
    bool haveSystemTime = false;
    if (m_lastSystemTime < 0) {
        if (m_lastSimTime < 0) {
            m_elapsed = 0;
            m_lastSystemTime = now;
            m_lastSimTime = timeMs;
            return;
        }
    } else {
        if (m_lastSimTime < 0)
            m_elapsed = 0;
        systemDelta = now - m_lastSystemTime;
        haveSystemTime = true;
    }
    // Stored before the checks below, so the next request is measured from this one even if this
    // pair is left out of the estimate.
    m_lastSystemTime = now;
    m_lastSimTime = timeMs;
    // These limits affect the estimate only; m_elapsed keeps its value and the vehicle still moves
    // by it.
    if (haveSystemTime && systemDelta > kMaxEstimateGap)
        return;
    if (m_elapsed <= 0 || m_elapsed > kMaxEstimateGap)
        return;
    m_accumulatedSystemTime += systemDelta;
    m_accumulatedSimTime += m_elapsed;
    // 2000 ms of requested time over 1000 ms of clock time gives 2.0. The window also keeps the
    // divisor at 1000 or more.
    if (m_accumulatedSystemTime >= kEstimateWindow) {
        m_speedMultiplier = double(m_accumulatedSimTime) / double(m_accumulatedSystemTime);
        m_accumulatedSimTime = 0;
        m_accumulatedSystemTime = 0;
    }
}

void RouteSimulator::CreateReturnStructure()
{
    // Whole multiples above 1.5 keep the reported speed steady while the estimate wobbles.
    double speed = m_speed;
    // A multiplier of 2.3 reports twice the speed, 0.5 half of it, and values from 0.8 to 1.5
    // leave it unchanged. This alters only the reported speed; the distance driven already follows
    // the requested time.
    if (m_speedMultiplier > 1.5)
        speed = m_speed * std::round(m_speedMultiplier);
    else if (m_speedMultiplier < 0.8)
        speed = m_speed * m_speedMultiplier;
    // Both time stamps are the requested time, not the clock's. The latitude (y) is passed before
    // the longitude (x).
    pz::shared_ptr<esm::datatypes::Position> record = pz::make_shared<esm::datatypes::Position>(
        long(m_lastSimTime), long(m_lastSimTime), esm::datatypes::LP_Provider5, m_smoothedPosition.y,
        m_smoothedPosition.x, 0.0, m_smoothedHeading, speed, 0.0, 0.0, 5.0, 30.0, esm::datatypes::FQ_Quality3);
    if (record)
        record->SetMapMatchPosition(pz::make_shared<esm::datatypes::MapMatchPosition>());
    // A new record is made per request, so one handed out earlier is not changed by later steps.
    m_result = record;
}

// Each position request advances the simulation to timeMs: the time step comes first, the move
// uses it, and the record reads the smoothed result. Asking twice for the same timeMs gives a step
// of 0 and the same position. Another data type, or no route, returns null and moves nothing.
pz::shared_ptr<esm::datatypes::IData> RouteSimulator::GetData(esm::datatypes::EDataType type, int64 timeMs)
{
    if (type != esm::datatypes::DT_Position || !m_routeObject)
        return pz::shared_ptr<esm::datatypes::IData>();
    EstimateSpeedMultiplier(timeMs);
    MovePosition();
    CreateReturnStructure();
    return m_result;
}

} // namespace sim
