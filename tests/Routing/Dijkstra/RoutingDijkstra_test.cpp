#include <Routing/Dijkstra/RoutingDijkstra.h>

#include "support/DijkstraTestSupport.h"

#include <gtest/gtest.h>

namespace qortest {
namespace {

using SearchFixtureTest = DijkstraTest;

// The fixture's town is read as written: named links with their speeds, and a search prepared
// over it.
TEST_F(SearchFixtureTest, PreparesASearchOverTheTown)
{
    const std::unique_ptr<DBReader::TLinkRoutingData> b = Route("b");
    EXPECT_EQ(Id("b"), b->ullLinkId);
    EXPECT_EQ(200u, b->unLength);
    EXPECT_EQ(50u, b->nbSpeed);
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Prepare());
    EXPECT_NE(nullptr, m_search->GetLinkEval());
    EXPECT_NE(nullptr, m_search->GetCDMEval());
    EXPECT_NE(nullptr, m_search->GetAStar());
}

} // namespace
} // namespace qortest
