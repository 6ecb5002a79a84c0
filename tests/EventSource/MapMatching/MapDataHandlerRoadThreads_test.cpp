// The map access's questions about the road run on the threads of whoever holds a matched
// position while matching reads links on its own: their record reads share the one toolbox.
#include <EventSource/DataTypes/MapAccessor.h>
#include <EventSource/MapMatching/MapDataHandler.h>

#include "RoadLayoutFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace MapDataHandlerRoadThreads_test {

using esm::mm::MapDataHandler;
using esm::mm::TLatLon;
using qortest::road::L;

using RoadThreadsTest = qortest::road::RoadTest;

TEST_F(RoadThreadsTest, AccessorQuestionsBesideMatchingReads)
{
    std::vector<L> links = qortest::road::Motorway(8);
    links[2].extra = R"(, "cdm": [{"flags": 20, "to": "m2"}])";
    Write(links);
    MapDataHandler& h = *m_handler;
    const uint64 m1 = Id("m1"), m2 = Id("m2"), e = Id("e"), k = Id("k");
    const TLatLon at = On("m1");
    const TLatLon onK = On("k");
    const pz::shared_ptr<esm::datatypes::IMapAccessor> access = m_handler;
    std::atomic<bool> done{false};
    const auto ask = [&] {
        while (!done) {
            EXPECT_FALSE(h.IsCdmProgressAllowed(m1, m2));
            EXPECT_TRUE(access->GetNearRampInfo(at.m_lat, at.m_lon, m1, true, 1000));
            access->GetIsIntersectionBetween(m1, e);
            access->GetIsNearSplit(at.m_lat, at.m_lon, m1, 50, 100);
            access->GetReverseGeocode(onK.m_lat, onK.m_lon);
        }
    };
    std::thread first(ask), second(ask);
    for (int i = 0; i < 200; ++i) {
        MapDataHandler::TLinks near;
        h.GetNearbyLinks(at.toRad(), 300, near, false);
        EXPECT_EQ(h.GetLink(k, true)->m_linkId, k);
    }
    done = true;
    first.join();
    second.join();
}

} // namespace MapDataHandlerRoadThreads_test
} // namespace
