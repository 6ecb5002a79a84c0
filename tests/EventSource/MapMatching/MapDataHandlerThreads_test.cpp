// The map access of a published position runs on the consumer's thread while matching reads links
// on its own: every use of the one toolbox, of the tile set, the car/truck choice and the
// elevation cache is under the handler's read lock.
#include <EventSource/MapMatching/MapDataHandler.h>

#include "MapDataHandlerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace MapDataHandlerThreads_test {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;
namespace dt = esm::datatypes;

using MapDataHandlerThreadsTest = qortest::MapDataHandlerTest;

TEST_F(MapDataHandlerThreadsTest, MatchingAndConsumerThreadsShareTheHandler)
{
    MapDataHandler& h = *m_handler;
    const uint64 a = Id("a"), b = Id("b"), x = Id("x");
    const TLatLon at = h.GetRawLink(a)->m_points[0].toRad();
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        while (!done) {
            EXPECT_TRUE(h.GetElevationProfile(a));
            EXPECT_EQ(h.GetMapVersion(), m_tools->GetReader()->GetMapVer());
            h.LinkIsTunnel(b);
            h.LinkAllowsTransportMode(x, dt::ETransportMode_Car);
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(h.GetLink(a, true)->m_linkId, a);
        h.GetLink(x, true);
        MapDataHandler::TLinks links;
        h.GetNearbyLinks(at, 200, links, false);
        h.SetDBTransportMode(i % 2 ? dt::ETransportMode_Car : dt::ETransportMode_Truck);
        EXPECT_TRUE(h.HandleMissingTiles());
    }
    done = true;
    consumer.join();
    EXPECT_TRUE(h.HandleMissingTiles());
}

} // namespace MapDataHandlerThreads_test
} // namespace
