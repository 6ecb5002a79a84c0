// The tunnel handler's snap against the snap done the plain way: every segment measured in order,
// the path cut at each strictly better one. The handler passes over segments and runs of them on
// their bounds; whatever it passes over must not change the winner, the foot point, the course or
// the cut path, bit for bit.
#include <EventSource/MapMatching/TunnelHandler.h>

#include "TunnelLayoutFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qortest {
namespace road {

namespace {

using esm::mm::TLatLonB;
using esm::mm::TTunnelPosition;
using esm::mm::TunnelHandler;

struct TPlainSnap {
    bool snapped = false;
    bool out = false;
    TLatLon foot;
    float course = 0.0f;
};

TPlainSnap PlainSnap(std::deque<TLatLonB>& path, TLatLon pos, float course, bool mayExit)
{
    TPlainSnap r;
    float best = 200.0f;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        const TLatLon a(path[k].m_lat, path[k].m_lon), b(path[k + 1].m_lat, path[k + 1].m_lon);
        const TLatLon foot = pos.GetFootPoint(a, b);
        float d = foot.DistanceTo(pos);
        const float segCourse = a.CourseTo(b);
        if (course > 1e-5f) {
            const float delta = std::fabs(esm::mm::WrapCourseDiff(course - segCourse));
            if (delta > 0.78539816f)
                d *= 10.0f;
            if (delta > 1.5707963f)
                d *= 10.0f;
        }
        if (d < best) {
            best = d;
            r.snapped = true;
            r.foot = foot;
            r.course = segCourse;
            if (mayExit && !path[k].m_inTunnel && !path[k + 1].m_inTunnel && best < 25.0f)
                r.out = true;
            path.erase(path.begin(), path.begin() + long(k));
            path.front().m_lat = foot.m_lat;
            path.front().m_lon = foot.m_lon;
            k = 0;
        }
    }
    return r;
}

// Metres east and north of a centre, in radians.
struct TSnapFrame {
    double lat0, lon0;
    TLatLon At(double east, double north) const
    {
        return TLatLon(lat0 + north / TLatLon::kEarthRadius, lon0 + east / (TLatLon::kEarthRadius * std::cos(lat0)));
    }
    // Every point of the tables lies within 2.5 km of the centre, inside the cosine cache's
    // tolerance, so that the cache holds the centre's cosine for both snaps whatever they measure.
    void PrimeCosine() const
    {
        TLatLon::CosLatitude(lat0 + 0.5);
        TLatLon::CosLatitude(lat0);
    }
};

std::deque<TLatLonB> SnapPath(const TSnapFrame& at, const std::vector<std::pair<double, double>>& metres, size_t openFrom)
{
    std::deque<TLatLonB> path;
    for (size_t i = 0; i < metres.size(); ++i) {
        const TLatLon p = at.At(metres[i].first, metres[i].second);
        path.push_back(TLatLonB{p.m_lat, p.m_lon, i < openFrom});
    }
    return path;
}

void ExpectSamePath(const std::deque<TLatLonB>& expected, const pz::deque<TLatLonB>& actual, const std::string& where)
{
    ASSERT_EQ(expected.size(), actual.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].m_lat, actual[i].m_lat) << where << " point " << i;
        EXPECT_EQ(expected[i].m_lon, actual[i].m_lon) << where << " point " << i;
        EXPECT_EQ(expected[i].m_inTunnel, actual[i].m_inTunnel) << where << " point " << i;
    }
}

class TunnelSnapTest : public RoadTest {
protected:
    // One satellite position at the time of the last query (no advance): the handler's answer and
    // its path against the plain snap's.
    void Compare(TunnelHandler& th, std::deque<TLatLonB>& plain, const TSnapFrame& at, TLatLon pos, float course,
                 const std::string& where)
    {
        at.PrimeCosine();
        const TPlainSnap expected = PlainSnap(plain, pos, course, true);
        at.PrimeCosine();
        const std::deque<TLatLonB> before(th.m_path.begin(), th.m_path.end());
        const TTunnelPosition p = th.GetPosition(th.m_current.m_time, true, pos, 5.0f, 10.0f, course);
        if (!expected.snapped) {
            // Not snapped, and no time to advance: the path stays as it was but for a first
            // segment of no length (a snap onto a segment's end leaves one).
            std::deque<TLatLonB> kept = before;
            at.PrimeCosine();
            while (kept.size() >= 2 &&
                   TLatLon(kept[0].m_lat, kept[0].m_lon).DistanceTo(TLatLon(kept[1].m_lat, kept[1].m_lon)) < 1e-5f)
                kept.pop_front();
            ExpectSamePath(kept, th.m_path, where + " (no snap)");
            plain = kept;
            return;
        }
        if (expected.out) {
            // Out of the tunnel: the whole state goes back to the start.
            EXPECT_TRUE(th.m_path.empty()) << where << " (out of the tunnel)";
            EXPECT_FALSE(p.m_valid) << where;
            return;
        }
        EXPECT_EQ(expected.foot.m_lat, p.m_lat) << where;
        EXPECT_EQ(expected.foot.m_lon, p.m_lon) << where;
        EXPECT_EQ(expected.course, float(p.m_course)) << where;
        ExpectSamePath(plain, th.m_path, where);
    }

    void TearDown() override
    {
        m_th.reset();
        RoadTest::TearDown();
    }

    std::unique_ptr<TunnelHandler> m_th;
};

constexpr double kSnapPi = 3.14159265358979;

std::vector<std::pair<double, double>> SnapArc(double radius, int n, double degrees)
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = degrees * kSnapPi / 180.0 * i / n;
        pts.push_back({radius * std::sin(a), radius * std::cos(a)});
    }
    return pts;
}

// East 200 m, back west over the same line, east again 2 m further north: ties and segments of
// the opposite course.
std::vector<std::pair<double, double>> BackAndForth()
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 40; ++i)
        pts.push_back({5.0 * i, 0.0});
    for (int i = 39; i >= 0; --i)
        pts.push_back({5.0 * i, 0.0});
    for (int i = 1; i <= 40; ++i)
        pts.push_back({5.0 * i, 2.0});
    return pts;
}

// Short segments zigzagging eastwards, then a long straight run north of 400 segments: several
// levels of runs, and runs that stand beside each other in longitude.
std::vector<std::pair<double, double>> ZigzagThenNorth()
{
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i <= 60; ++i)
        pts.push_back({3.0 * i, i % 2 ? 4.0 : -4.0});
    for (int i = 1; i <= 400; ++i)
        pts.push_back({180.0, -4.0 + 2.5 * i});
    return pts;
}

} // namespace

TEST_F(TunnelSnapTest, SnapsAsThePlainScanOnEveryPath)
{
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> metres;
        size_t openFrom; // points from here on are no tunnel
    } paths[] = {
        {"arc", SnapArc(300.0, 120, 180.0), 1000},
        {"back and forth", BackAndForth(), 1000},
        {"zigzag then north", ZigzagThenNorth(), 1000},
        {"tunnel then open road", SnapArc(800.0, 300, 60.0), 250},
    };
    const TSnapFrame centres[] = {{0.8, 0.3}, {-1.06, 2.5}, {1.3, -1.0}};
    // Offsets beside each sampled path point and the courses given with them (-1: none; the
    // others in degrees from the segment's own course).
    const double offsets[][2] = {{0, 0}, {3, 1}, {-3, 2}, {0.5, -30}, {30, 0}, {-150, 40}, {210, 0}};
    const double turns[] = {-1, 0, 30, 50, 100, 180};
    for (const TSnapFrame& at : centres) {
        for (const auto& c : paths) {
            const std::deque<TLatLonB> path = SnapPath(at, c.metres, c.openFrom);
            for (size_t i = 0; i < c.metres.size(); i += 7) {
                for (const auto& o : offsets) {
                    for (double turn : turns) {
                        const size_t j = std::min(i + 1, c.metres.size() - 1);
                        const TLatLon a = at.At(c.metres[i].first, c.metres[i].second);
                        const TLatLon b = at.At(c.metres[j].first, c.metres[j].second);
                        const float course = turn < 0 ? -1.0f
                                                      : esm::mm::NormalizeCourse(a.CourseTo(b) +
                                                                                 float(turn * kSnapPi / 180.0));
                        const TLatLon pos = at.At(c.metres[i].first + o[0], c.metres[i].second + o[1]);
                        TunnelHandler th;
                        th.m_path.assign(path.begin(), path.end());
                        th.m_current.m_time = 10.0;
                        std::deque<TLatLonB> plain = path;
                        Compare(th, plain, at, pos, course,
                                std::string(c.name) + " at " + std::to_string(at.lat0) + ", point " +
                                    std::to_string(i) + ", offset " + std::to_string(o[0]) + " " +
                                    std::to_string(o[1]) + ", turn " + std::to_string(turn));
                    }
                }
            }
        }
    }
}

TEST_F(TunnelSnapTest, FollowsItsCutsAlongALaidOutTunnel)
{
    // A tunnel of 28 links of seven 5 m segments southwards and the road beyond, laid out by the
    // handler: a drive along it snapping 4 m beside the path, now and then dead-reckoning without
    // a position, and once with the path shortened from outside.
    std::vector<L> links;
    for (int i = 0; i < 28; ++i) {
        L t{"t" + std::to_string(i), 3, {}, {}, {}, 0, false, kTunnel};
        for (int k = 0; k <= 7; ++k)
            t.points.push_back({0.0, 700.0 - 35.0 * i - 5.0 * k});
        t.start = {i ? "t" + std::to_string(i - 1) : std::string()};
        t.end = {i < 27 ? "t" + std::to_string(i + 1) : std::string("a")};
        if (!i)
            t.start.clear();
        links.push_back(t);
    }
    links.push_back({"a", 3, {{0, -280}, {0, -355}, {0, -430}}, {"t27"}, {}});
    Write(links);
    m_th.reset(new TunnelHandler());
    m_th->SetMapDataHandler(m_handler.get());
    m_th->ForceTunnelEntry(100.0, Id("t0"), true, 10.0f, nullptr);
    ASSERT_EQ(1u + 28u * 7u + 2u, m_th->m_path.size());
    const TLatLon start(m_th->m_path[0].m_lat, m_th->m_path[0].m_lon);
    const TSnapFrame at{start.m_lat, start.m_lon};
    std::deque<TLatLonB> plain(m_th->m_path.begin(), m_th->m_path.end());
    double t0 = 106.0;
    for (int step = 0; step < 260; ++step) {
        const double south = 4.3 * step;
        // Alternately beside the path and on the far side of it, along and against its course.
        const TLatLon pos = at.At(step % 3 ? 4.0 : -4.0, -south);
        const float course = step % 5 == 4 ? 0.2f : 3.1415927f;
        if (step % 17 == 16) {
            m_th->GetPosition(t0 += 0.5, false, TLatLon(), 250.0f, -1.0f, -1.0f);
            plain.assign(m_th->m_path.begin(), m_th->m_path.end());
        } else if (step == 100) {
            m_th->m_path.erase(m_th->m_path.begin() + 1);
            plain.assign(m_th->m_path.begin(), m_th->m_path.end());
        }
        m_th->m_gpsTime = 0.0f;
        Compare(*m_th, plain, at, pos, course, "step " + std::to_string(step));
        if (m_th->m_path.size() < 2) {
            break;
        }
    }
    EXPECT_LT(m_th->m_path.size(), 60u) << "the drive went most of the way";
}

} // namespace road
} // namespace qortest
