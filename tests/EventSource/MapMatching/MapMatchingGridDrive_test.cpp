// The matching driver over a 20 x 20 street grid of tools/RoadNet read through the map data
// handler (its east links about 100 m long at latitude -60.7): noisy drives along a planned
// route across one row of the grid and over the grid without a route.
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>

#include "GridMapFixture.h"
#include "DriveJudge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qortest {
namespace {

namespace dt = esm::datatypes;
using esm::mm::TLatLon;

// Map units per degree of the routing map writer.
constexpr double kUnitsPerDegree = 576000000.0 / 180.0;

TLatLon NodeDeg(const roadnet::TPoint& p) { return TLatLon(double(p.second) / kUnitsPerDegree, double(p.first) / kUnitsPerDegree); }

class MapMatchingGridDrive : public GridMapTest {
protected:
    uint32_t GridSize() const override { return 20; }

    // The map link joining two nodes (degrees), with whether it runs from a to b.
    pz::shared_ptr<esm::mm::TLink> MapLink(const TLatLon& a, const TLatLon& b, bool& aToB)
    {
        const TLatLon mid((a.m_lat + b.m_lat) / 2, (a.m_lon + b.m_lon) / 2);
        esm::mm::MapDataHandler::TLinks near;
        m_handler->GetNearbyLinks(mid.toRad(), 150, near, false);
        for (const auto& entry : near) {
            const pz::shared_ptr<esm::mm::TLink>& l = entry.second;
            if (l->m_points.size() < 2)
                continue;
            const TLatLon first = l->m_points.front().toRad(), last = l->m_points.back().toRad();
            if (first.DistanceTo(a.toRad()) < 2.0f && last.DistanceTo(b.toRad()) < 2.0f) {
                aToB = true;
                return l;
            }
            if (first.DistanceTo(b.toRad()) < 2.0f && last.DistanceTo(a.toRad()) < 2.0f) {
                aToB = false;
                return l;
            }
        }
        return {};
    }

};

TEST_F(MapMatchingGridDrive, RouteAcrossARowProgressesAndEndsAtTheDestination)
{
    const roadnet::TNetwork& net = m_net;
    // The first row whose eastward links from column 2 to 12 are all there and drivable east.
    std::vector<uint32_t> chain;
    for (uint32_t r = 2; r < 18 && chain.empty(); ++r) {
        std::vector<uint32_t> row;
        for (uint32_t c = 2; c < 12; ++c) {
            const uint32_t l = m_grid->East(m_grid->Node(r, c));
            if (l == roadnet::Grid::kNone || net.links[l].oneWay != 0)
                break;
            row.push_back(l);
        }
        if (row.size() == 10)
            chain = row;
    }
    ASSERT_EQ(chain.size(), 10u);

    // The route from the map's links, and the drive's polyline through their shapes.
    auto route = pz::make_shared<dt::RouteObjectImpl>(dt::ETransportMode_Car, 1);
    std::vector<TLatLon> drive;
    // The map link of each polyline segment.
    std::vector<uint64> segmentLink;
    for (uint32_t l : chain) {
        const TLatLon a = NodeDeg(net.nodes[net.links[l].from]), b = NodeDeg(net.nodes[net.links[l].to]);
        bool aToB = true;
        pz::shared_ptr<esm::mm::TLink> link = MapLink(a, b, aToB);
        ASSERT_TRUE(link) << "network link " << l;
        dt::AbstractRouteLink* entry = route->AddEmptyRouteLink();
        entry->SetLinkUUID(link->m_linkId);
        entry->SetIsGeometryInverse(!aToB);
        for (const TLatLon& p : link->m_points)
            entry->AddPointToGeometry(p.m_lat, p.m_lon);
        std::vector<TLatLon> pts(link->m_points.begin(), link->m_points.end());
        if (!aToB)
            pts.assign(pts.rbegin(), pts.rend());
        for (size_t i = drive.empty() ? 0 : 1; i < pts.size(); ++i) {
            if (!drive.empty())
                segmentLink.push_back(link->m_linkId);
            drive.push_back(pts[i].toRad());
        }
    }

    for (int rate : {1, 10}) {
        SCOPED_TRACE(rate);
        esm::mm::MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.PostMountInfo(true);
        ASSERT_TRUE(m.LoadRouteObject(route));
        std::mt19937 rng{uint32_t(rate)};
        std::normal_distribution<double> noise(0.0, 3.0);
        const double perMetre = 1.0 / 6371010.0;
        size_t seg = 0;
        double along = 0.0;
        int last = -100;
        std::string trace;
        int judged = 0, onTrueLink = 0, all = 0, allOnTrue = 0;
        for (int i = 0; i < 400 * rate && m.HasPlannedRoute(); ++i) {
            const double t = 1.0 + double(i) / rate;
            // 10 m/s along the polyline, standing at its end.
            along += i ? 10.0 / rate : 0.0;
            while (seg + 1 < drive.size() && along > drive[seg].DistanceTo(drive[seg + 1])) {
                along -= drive[seg].DistanceTo(drive[seg + 1]);
                ++seg;
            }
            TLatLon truth = drive.back();
            float course = drive[drive.size() - 2].CourseTo(drive.back());
            bool moving = false;
            if (seg + 1 < drive.size()) {
                const double len = drive[seg].DistanceTo(drive[seg + 1]);
                const double f = len > 0 ? std::min(along / len, 1.0) : 0.0;
                truth = TLatLon(drive[seg].m_lat + f * (drive[seg + 1].m_lat - drive[seg].m_lat),
                                drive[seg].m_lon + f * (drive[seg + 1].m_lon - drive[seg].m_lon));
                course = drive[seg].CourseTo(drive[seg + 1]);
                moving = true;
            }
            esm::mm::MMInput in;
            in.m_time = t;
            in.m_pos = TLatLon(truth.m_lat + noise(rng) * perMetre,
                               truth.m_lon + noise(rng) * perMetre / std::cos(truth.m_lat));
            in.m_horizontalAccuracy = 4.0f;
            in.m_speed = moving ? 10.0f : 0.0f;
            in.m_speedAccuracy = 1.0f;
            in.m_course = course;
            in.m_courseAccuracy = 0.2f;
            in.m_provider = dt::LP_Provider1;
            in.m_fixQuality = dt::FQ_Quality3;
            m.PostData(in);
            m.m_raw.UpdateTimestamp(t, m.GetConfigMinPeriod() / 1e6, true);
            // Away from the junctions (the ends of the links) after the first 10 s the match is on
            // the true link.
            if (moving) {
                const uint64 trueLink = segmentLink[seg];
                const bool matched = m.m_match.m_matchedPoint.m_linkId == trueLink;
                ++all;
                allOnTrue += matched;
                float toJunction = 1e9f;
                for (size_t k = 0; k < drive.size(); ++k) {
                    const bool linkEnd = k == 0 || k + 1 == drive.size() || segmentLink[k - 1] != segmentLink[k];
                    if (linkEnd)
                        toJunction = std::min(toJunction, truth.DistanceTo(drive[k]));
                }
                if (t - 1.0 >= 10.0 && toJunction > 30.0f) {
                    ++judged;
                    onTrueLink += matched;
                    EXPECT_TRUE(matched) << "at " << t << " s";
                }
            }
            const int reported = m.m_match.m_reportedRouteLink;
            if (reported >= 0) {
                EXPECT_GE(reported, last) << "at " << t << " s";
                last = reported;
            }
            if (i % (10 * rate) == 0)
                trace += std::to_string(reported) + " ";
        }
        SCOPED_TRACE(trace);
        std::printf("grid route drive at %d Hz: %d of %d fixes on the true link (%.1f %%), %d of %d judged\n", rate,
                    allOnTrue, all, 100.0 * allOnTrue / std::max(all, 1), onTrueLink, judged);
        EXPECT_GE(judged, 30 * rate);
        EXPECT_EQ(last, 9);
        EXPECT_FALSE(m.HasPlannedRoute());
        EXPECT_EQ(m.m_match.m_reportedRouteLink, -1);
        EXPECT_EQ(m.m_match.m_routeSegment, -5);
    }
}

// Without a route the driver follows the streets by itself: a walk of 14 links turning at the
// junctions, 3 m of noise, at 1 and 10 Hz.
TEST_F(MapMatchingGridDrive, FreeDriveMatchesTheTrueLinkAwayFromJunctions)
{
    bool aToB = true;
    const uint32_t startLink = m_grid->East(m_grid->Node(8, 8));
    ASSERT_NE(startLink, roadnet::Grid::kNone);
    const roadnet::TLink& sl = m_net.links[startLink];
    const pz::shared_ptr<esm::mm::TLink> first = MapLink(NodeDeg(m_net.nodes[sl.from]), NodeDeg(m_net.nodes[sl.to]), aToB);
    ASSERT_TRUE(first);
    const std::vector<TTruthStep> walk = TruthWalk(*m_handler, {first->m_linkId, aToB}, 14, 7, 100);
    ASSERT_GE(walk.size(), 10u);

    for (double hz : {1.0, 10.0}) {
        SCOPED_TRACE(hz);
        TTraceOptions o;
        o.hz = hz;
        o.speed = 10;
        o.sigma = 3;
        o.courseSigma = 0.05;
        o.events = false;
        const std::vector<TFix> fixes = SampleTrace(*m_handler, walk, o, uint32_t(hz));
        esm::mm::MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.PostMountInfo(true);
        const std::vector<uint64> matched = DriveMatcher(m, fixes, hz);
        EXPECT_FALSE(m.HasPlannedRoute());
        // The fix's distance to the true link's ends: 3 m of noise on top of the 30 m.
        const TDriveScore score = JudgeAwayFromJunctions(*m_handler, fixes, matched, hz, 36.0f);
        std::printf("grid free drive at %.0f Hz: %d of %d fixes on the true link (%.1f %%), %d of %d judged\n", hz,
                    score.onTrue, score.all, 100.0 * score.onTrue / std::max(score.all, 1), score.judgedOnTrue,
                    score.judged);
        EXPECT_GE(score.judged, int(30 * hz));
        EXPECT_EQ(m.m_match.m_routeSegment, -5);
    }
}

} // namespace
} // namespace qortest
