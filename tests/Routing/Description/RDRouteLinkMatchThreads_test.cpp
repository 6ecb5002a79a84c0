// Two threads matching on route links at once (the routing worker's erase and the API thread's
// queries): each reads back its own match, never the other's.
#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace RDRouteLinkMatchThreads_test {

using MatchThreadsTest = qortest::PlatformTest;

// Three points 0.001 degrees of longitude apart on one latitude give two segments of equal length,
// so a share of the length maps simply to a longitude.
void Shape(CRDRouteLink& link, double lat)
{
    for (int k = 0; k < 3; ++k) {
        CCoordinate* c = new CCoordinate();
        c->SetLatitude(lat);
        c->SetLongitude(13.0 + 0.001 * k);
        link.m_geometryRaw.push_back(c);
    }
    link.m_timeDistance.Assign(0, 150);
    link.m_attributes.m_dSpeedMS = 10.0;
}

TEST_F(MatchThreadsTest, EachThreadReadsItsOwnMatch)
{
    CRDRouteLink north, south;
    Shape(north, 52.0);
    Shape(south, -33.0);
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    // Both forms of Match must land on the same point, so one set of expected values serves every
    // pass.
    const auto run = [&](const CRDRouteLink& link, double lat, double lon, double ratio, uint32 segment) {
        CCoordinate position;
        position.SetLatitude(lat);
        position.SetLongitude(lon);
        // Holds each thread until both have been created, so that their loops overlap.
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            const bool byPosition = i % 2 == 0;
            // 0x45 joins 0x40 (segment), 0x04 (partial distance and time) and 0x01 (projected
            // coordinate).
            if (!(byPosition ? link.Match(position, nullptr, 0x45) : link.Match(ratio, 0x45)))
                ++wrong;
            const CRDMatchInformation& m = link.GetMatchInformation();
            if (m.GetSegment() != segment || std::abs(m.GetProjectedCoordinate().GetLatitude() - lat) > 1e-6 ||
                m.m_nFlags != 0x45)
                ++wrong;
        }
    };
    // Longitude 13.0005 is halfway along the first of two equal segments: share 0.25, segment 0.
    // For south, 13.0015 gives 0.75 and segment 1.
    std::thread a(run, std::cref(north), 52.0, 13.0005, 0.25, 0u);
    std::thread b(run, std::cref(south), -33.0, 13.0015, 0.75, 1u);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace RDRouteLinkMatchThreads_test
} // namespace
