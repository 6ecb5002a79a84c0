// The many-to-many module: the result keys and their tolerant lookup, the group cases of the
// calculation, and on road network grids the pair route beside the graph search and Boost.Graph.
#include <Routing/Module/RouteCalculationModule_ManyToMany.h>

#include <Platform/Math/Math.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoadNetSearchFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteCalculationModuleManyToMany_test {

using qortest::RoadNetOracle;
using TResult = TRouteStateVector::TManyToManyResult;
// A custom ID holds its group in the high 32 bits. A low word of all ones marks a candidate:
// origin with high word 0, destination with high word 1. Fixed waypoints carry another low word,
// so kSecondGroup | 5 is 0x100000005, fixed waypoint 5 of the second group.
constexpr uint64 kOrigin = 0xFFFFFFFFull;
constexpr uint64 kDestination = 0x1FFFFFFFFull;
constexpr uint64 kSecondGroup = 1ull << 32;

// A waypoint at (lon, lat) degrees, on link with the attachment's facts derived from it.
pz::shared_ptr<CRouteWaypoint> Wpt(uint64 customId, double lon, double lat, uint64 link)
{
    pz::shared_ptr<CRouteWaypoint> wp = pz::make_shared<CRouteWaypoint>(0);
    CCoordinate c;
    c.SetLongitude(lon);
    c.SetLatitude(lat);
    wp->SetCoordinate(c);
    wp->SetCoordinateOnLink(c);
    wp->SetCustomID(customId);
    wp->SetLinkUUID(link);
    // The attachment's facts follow from the link number, so a test can tell which waypoint they
    // came from: link 202 gives position 0.2, heading 202 and orientation 1.
    wp->SetPositionOnLink(double(link % 10) / 10.0);
    wp->SetHeadingOnLink(double(link));
    wp->m_orientationOnLink = int32(link % 3);
    return wp;
}

SRutDjkHitLink Hit(CRouteWaypoint* first, CRouteWaypoint* second, uint32 index)
{
    SRutDjkHitLink h;
    // The weight differs per hit, 100 for index 0 and 103 for index 3. The first argument becomes
    // the target side and the second the source side.
    h.m_distance = 100 + index;
    h.m_targetIndex = index;
    h.m_targetWaypoint = first;
    h.m_sourceWaypoint = second;
    return h;
}

class KeysTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Fixed waypoints of the first group reached from origin candidates, and one fixed
        // waypoint of the second group reached from a destination candidate.
        m_fixed = {Wpt(7, 13.40000, 52.50000, 101), Wpt(8, 13.30000, 52.60000, 102), Wpt(9, 13.35000, 52.40000, 103)};
        m_candidates = {Wpt(kOrigin, 13.10000, 52.10000, 201), Wpt(kOrigin, 13.10010, 52.10000, 202)};
        m_lateFixed = Wpt(kSecondGroup | 5, 13.50000, 52.70000, 104);
        m_destCandidate = Wpt(kDestination, 13.60000, 52.80000, 203);
        // The hits hold raw pointers into the shared waypoints above, so those waypoints must live
        // for as long as the hits, or keys prepared from them, are read.
        m_hits = {Hit(m_fixed[0].get(), m_candidates[0].get(), 0), Hit(m_fixed[1].get(), m_candidates[1].get(), 1),
                  Hit(m_fixed[2].get(), m_candidates[0].get(), 2),
                  Hit(m_lateFixed.get(), m_destCandidate.get(), 3)};
    }
    void TearDown() override
    {
        // Swapping with an empty temporary gives the storage back at once, while clearing may keep
        // it. The hits go before the waypoints they point to, and everything is released before
        // the base fixture is torn down.
        pz::vector<SRutDjkHitLink>().swap(m_hits);
        m_fixed.clear();
        m_candidates.clear();
        m_lateFixed.reset();
        m_destCandidate.reset();
        PlatformTest::TearDown();
    }
    std::vector<pz::shared_ptr<CRouteWaypoint>> m_fixed, m_candidates;
    pz::shared_ptr<CRouteWaypoint> m_lateFixed, m_destCandidate;
    pz::vector<SRutDjkHitLink> m_hits;
};

TEST_F(KeysTest, PairsAreStoredSwappedByTheSecondWaypointsGroupAndSortedByPosition)
{
    TResult result;
    result.Prepare(m_hits);
    ASSERT_EQ(result.m_keys.size(), 4u);
    // Hits 0 and 2 share candidate 0 at longitude 13.10000, so their second longitude decides: hit
    // 2 (13.35) comes before hit 0 (13.40). Hit 1 follows with 13.10010 and hit 3 with 13.50000.
    // Equal pairs are allowed, hence the <= on the second position.
    for (size_t i = 1; i < result.m_keys.size(); ++i) {
        const TResult::TWptsKey& a = result.m_keys[i - 1];
        const TResult::TWptsKey& b = result.m_keys[i];
        EXPECT_TRUE(a.m_firstPos.x < b.m_firstPos.x ||
                    (a.m_firstPos.x == b.m_firstPos.x && a.m_secondPos.x <= b.m_secondPos.x));
    }
    for (const TResult::TWptsKey& key : result.m_keys) {
        SCOPED_TRACE("hit " + std::to_string(key.m_hitIndex));
        // Sorting moves the keys away from the order of the hits, so each key is traced back to
        // its pair by the hit index it carries and not by its place in the list.
        const SRutDjkHitLink& hit = m_hits[key.m_hitIndex];
        // An origin candidate (high word 0) as the second waypoint: the pair is kept reversed.
        const bool swapped = key.m_hitIndex != 3;
        EXPECT_EQ(key.m_bSwapped, swapped);
        const CRouteWaypoint& first = swapped ? *hit.m_sourceWaypoint : *hit.m_targetWaypoint;
        const CRouteWaypoint& second = swapped ? *hit.m_targetWaypoint : *hit.m_sourceWaypoint;
        EXPECT_EQ(key.m_firstWpt.GetLinkUUID(), first.GetLinkUUID());
        EXPECT_EQ(key.m_secondWpt.GetLinkUUID(), second.GetLinkUUID());
        // Positions are whole hundred-thousandths of a degree. The expectation repeats the same
        // truncating conversion, because a rounded value could differ by one unit where the
        // product falls just below a whole number.
        EXPECT_EQ(key.m_firstPos.x, int(first.GetCoordinateOnLink().GetLongitude() * 100000.0));
        EXPECT_EQ(key.m_firstPos.y, int(first.GetCoordinateOnLink().GetLatitude() * 100000.0));
        EXPECT_EQ(key.m_secondPos.x, int(second.GetCoordinateOnLink().GetLongitude() * 100000.0));
    }
    // A second Prepare replaces the keys.
    pz::vector<SRutDjkHitLink> one;
    one.push_back(m_hits[0]);
    // The object still holds four keys at this point, so a Prepare that appended would end with
    // five.
    result.Prepare(one);
    EXPECT_EQ(result.m_keys.size(), 1u);
}

TEST_F(KeysTest, LookupMatchesCoordinatesWithinTwoUnitsAndCopiesTheAttachments)
{
    TResult result;
    result.Prepare(m_hits);
    struct TCase {
        // An offset of 3.2 units is used for the misses because positions are truncated to whole
        // units: the remaining difference is then still at least 3, clear of the tolerance of 2.
        // One coordinate out of range is enough for a miss.
        double dFromLon, dFromLat, dToLon, dToLat; // in hundred-thousandths of a degree
        bool found;
    };
    // Candidate 0 and candidate 1 lie 10 units apart in longitude: each keeps its own pairs.
    const TCase cases[] = {{0, 0, 0, 0, true},   {2, 2, -2, -2, true}, {-2, 1, 2, 0, true},
                           {3.2, 0, 0, 0, false}, {0, -3.2, 0, 0, false}, {0, 0, 0, 3.2, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.dFromLon) + "," + std::to_string(c.dFromLat) + " / " +
                     std::to_string(c.dToLon) + "," + std::to_string(c.dToLat));
        // Looked up in key order: candidate 0 first, then fixed waypoint 0 (hit 0).
        pz::shared_ptr<CRouteWaypoint> from = Wpt(kOrigin, 13.10000 + c.dFromLon * 1e-5, 52.10000 + c.dFromLat * 1e-5, 1);
        pz::shared_ptr<CRouteWaypoint> to = Wpt(7, 13.40000 + c.dToLon * 1e-5, 52.50000 + c.dToLat * 1e-5, 2);
        // The coordinate on link plays no part in the lookup.
        CCoordinate elsewhere;
        from->SetCoordinateOnLink(elsewhere);
        CBaseRoute route;
        // The search object never ran: a found pair has no route to give either.
        EXPECT_FALSE(result.GetRouteLinks(from.get(), to.get(), &route));
        // The return value is false for hits and misses alike here, so the link tells them apart.
        // Links 1 and 2 belong to no fixture waypoint: 201 and 101 can only come from the matched
        // key, and a miss must leave the caller's own links.
        EXPECT_EQ(from->GetLinkUUID(), c.found ? 201u : 1u);
        EXPECT_EQ(to->GetLinkUUID(), c.found ? 101u : 2u);
        if (c.found) {
            EXPECT_EQ(from->GetPositionOnLink(), m_candidates[0]->GetPositionOnLink());
            EXPECT_EQ(from->GetHeadingOnLink(), m_candidates[0]->GetHeadingOnLink());
            EXPECT_EQ(from->m_orientationOnLink, m_candidates[0]->m_orientationOnLink);
            EXPECT_EQ(to->m_orientationOnLink, m_fixed[0]->m_orientationOnLink);
        }
    }
}

TEST_F(KeysTest, ARefusedReservationLeavesNoKeys)
{
    TResult result;
    {
        // Only the reservation is refused: keys appended one by one after it would find room.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        // The injected fault ends with this block, so the waypoints and the route built afterwards
        // allocate normally.
        result.Prepare(m_hits);
    }
    EXPECT_TRUE(result.m_keys.empty());
    // The vector must not be left in its failed state either, so that the lookup below meets an
    // ordinary empty list and simply finds nothing.
    EXPECT_FALSE(result.m_keys.is_alloc_failed());
    pz::shared_ptr<CRouteWaypoint> from = Wpt(kOrigin, 13.1, 52.1, 1), to = Wpt(7, 13.4, 52.5, 2);
    CBaseRoute route;
    EXPECT_FALSE(result.GetRouteLinks(from.get(), to.get(), &route));
    // The waypoint lies exactly on candidate 0, which would be a match if a key had survived; its
    // link staying 1 shows that nothing was attached.
    EXPECT_EQ(from->GetLinkUUID(), 1u);
}

// ---- The calculation on road network grids ----

class ManyToManyGridTest : public qortest::RoadNetSearchTest {
protected:
    void SetUp() override
    {
        RoadNetSearchTest::SetUp();
        Open(PlainGrid(12, 12, 5));
        m_state = TRouteStateVector::Produce(m_pTools, m_params.get());
        ASSERT_TRUE(m_state);
        // The reference prices every link with the evaluator of the module's own preferences.
        CRoutingDijkstra probe;
        // The probe never computes a route. SetInfo is called so that its link evaluator can be
        // handed to the oracle, which then prices links by the same preferences as the module.
        ASSERT_TRUE(probe.SetInfo(&m_start, &m_dest, m_state->m_pPreferences.get(), &m_collection, m_pTools.get(),
                                  m_progressInfo, nullptr, nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0,
                                  false));
        m_oracle.reset(new RoadNetOracle(Net(), m_graph, *probe.GetLinkEval()));
        m_module.reset(new CRouteCalculationModule_ManyToMany());
        ASSERT_TRUE(m_module->Init(m_state));
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the module first, then the state it was
        // initialised with, and last the base fixture whose tools the state was produced from.
        m_module.reset();
        m_state.reset();
        RoadNetSearchTest::TearDown();
    }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& List() { return m_state->m_pWaypoints->GetWaypoints(); }
    // The cast holds because Add is what fills the list in these tests, and it appends objects of
    // this concrete type.
    CRouteWaypoint& At(size_t i) { return static_cast<CRouteWaypoint&>(*List()[i]); }
    // Appends a waypoint with its enumeration as the waypoint module gives it.
    CRouteWaypoint& Add(uint64 customId, uint32 link, double position)
    {
        pz::shared_ptr<CRouteWaypoint> wp = pz::make_shared<CRouteWaypoint>(0);
        PlaceOn(*wp, link, position);
        wp->SetCustomID(customId);
        // Read before the push, the list's size is the new waypoint's own index, so the first one
        // gets 0. The calculation reports waypoints by this number.
        wp->m_enumeration = int32(List().size());
        List().push_back(wp);
        return *wp;
    }
    // The same search the module runs, on the list as it stands.
    bool DirectHits(uint32 o, uint32 d, uint32 f0, uint32 f1, pz::vector<SRutDjkHitLink>& hits)
    {
        // The arguments are list indices of the first origin candidate, the first destination
        // candidate and the first fixed waypoint of each group, with 0xFFFFFFFF for a part that is
        // absent. One of o and d and one of f0 and f1 must be present, or the index below runs
        // past the list.
        pz::vector<pz::shared_ptr<CRouteWaypoint>> waypoints;
        // The typed pointers share ownership with the list's entries. The waypoints therefore
        // outlive this local vector, and the pointers in the returned hits stay usable while the
        // list is unchanged.
        for (auto& wp : List())
            waypoints.push_back(pz::shared_ptr<CRouteWaypoint>(wp, static_cast<CRouteWaypoint*>(wp.get())));
        CRouteCollectionData collection;
        CRoutingDijkstra search;
        return search.SetInfo(waypoints[o != 0xFFFFFFFF ? o : d].get(), waypoints[f0 != 0xFFFFFFFF ? f0 : f1].get(),
                              m_state->m_pPreferences.get(), &collection, m_pTools.get(), m_progressInfo, nullptr,
                              nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0, false) &&
               search.ComputeRouteToTargetLinks(waypoints, o, d, f0, f1, false,
                                                m_state->m_pPreferences->GetManyToManyMaxWeight(), hits);
    }
    // Boost's cheapest cost between two waypoints placed on grid links, and the route's cost as the
    // reference prices its links.
    uint64_t Cheapest(const CRouteWaypoint& from, const CRouteWaypoint& to)
    {
        RoadNetOracle::TEnds targets;
        const uint32_t link = m_byId[to.GetLinkUUID()];
        // The destination's link may be entered from either end, so both of its directed vertices
        // are targets, each with its own cost up to the waypoint's position on the link.
        for (bool forward : {true, false}) {
            const uint32_t v = roadnet::TEdgeGraph::Vertex(link, forward);
            targets.emplace_back(v, m_oracle->DestinationCost(v, to.GetPositionOnLink()));
        }
        return m_oracle->Cheapest(StartEnds(m_byId[from.GetLinkUUID()], from.GetPositionOnLink()), targets);
    }
    uint64_t Priced(const CBaseRoute& route, const CRouteWaypoint& from, const CRouteWaypoint& to)
    {
        std::vector<uint32_t> path;
        for (const IRCLink* link : route.GetRCData()->m_links) {
            SEdgeDirID id;
            // A link's UUID carries the tile in its high word and the link number in its low word.
            // The direction bit is set for forward travel: UUID 0x500000007 driven forward becomes
            // tile 5 with link 7 plus the bit, and driven inversely just link 7.
            id.m_tileId = uint32(link->GetUUID() >> 32);
            id.m_linkDir = uint32(link->GetUUID()) | (link->GetInverse() ? 0 : SEdgeDirID::kDirBit);
            uint32_t v = 0;
            EXPECT_TRUE(Vertex(id, v));
            path.push_back(v);
        }
        // Both positions go along because a route may begin and end part of the way along a link,
        // and the whole links would then cost too much.
        return m_oracle->PathCost(path, {from.GetPositionOnLink(), to.GetPositionOnLink()});
    }
    const CBaseRoute& Route(size_t i) const
    {
        return static_cast<const CBaseRoute&>(*m_state->GetRouteCollection()->GetRoutes()[i]);
    }

    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<CRouteCalculationModule_ManyToMany> m_module;
};

TEST_F(ManyToManyGridTest, PairsBecomeLinkPairsWithTheSearchesWeightsAndTheWalkToTheLink)
{
    const uint32_t n = uint32_t(Net().links.size());
    // Three origin candidates take list indices 0 to 2, on links 40 to 42 at positions 0.2, 0.5
    // and 0.8. The fixed waypoints therefore start at index 3.
    for (uint32 c = 0; c < 3; ++c)
        Add(kOrigin, 40 + c, 0.2 + 0.3 * c);
    for (uint32 k = 0; k < 12; ++k) {
        // Steps of 23 links spread the waypoints over the grid (7, 30, 53 and so on, wrapped at
        // n), and the position grows from 0.1 to 0.87.
        CRouteWaypoint& wp = Add(100 + k, (7 + k * 23) % n, 0.1 + 0.07 * k);
        // Waypoint k sits at list index k + 3, so k % 3 == 0 picks the same waypoints as the test
        // of the enumeration at the end.
        if (k % 3 == 0) {
            // Off the road: the first waypoint's walk to its link is added to the weight.
            CCoordinate off;
            // 0.0007 degrees of latitude is about 78 m, so the shift runs from about 78 m for k =
            // 0 to about 780 m for k = 9. The coordinate on the link stays where it was, which is
            // what makes the walk.
            off.SetLatitude(wp.GetCoordinate().GetLatitude() + 0.0007 * (k + 1));
            off.SetLongitude(wp.GetCoordinate().GetLongitude());
            wp.SetCoordinate(off);
        }
    }
    pz::vector<SRutDjkHitLink> expected;
    ASSERT_TRUE(DirectHits(0, 0xFFFFFFFF, 3, 0xFFFFFFFF, expected));
    // Keeps the comparison below from passing on an empty or nearly empty list of pairs.
    ASSERT_GT(expected.size(), 8u);

    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_NE(m_state->GetRouteCollection()->GetTimestamp().GetTime(), 0);
    EXPECT_EQ(m_state->GetProgress()->m_dNumericProgress, 100.0);
    // The flag that keeps the result is not set in this test, so none may be left on the state.
    EXPECT_EQ(m_state->m_pManyToManyResult, nullptr);
    ASSERT_EQ(m_state->GetRouteCollection()->GetRoutes().size(), 1u);
    const pz::deque<IRCLink*>& links = Route(0).GetRCData()->m_links;
    // Each hit becomes two neighbouring links, hit 0 at places 0 and 1, hit 1 at 2 and 3. They
    // name no map link: their UUID is a waypoint's enumeration, the source on the even place and
    // the target on the odd one.
    ASSERT_EQ(links.size(), 2 * expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const SRutDjkHitLink& hit = expected[i];
        const CRouteWaypoint& first = *hit.m_targetWaypoint;
        SCOPED_TRACE("pair " + std::to_string(i));
        EXPECT_EQ(links[2 * i]->GetUUID(), uint64(hit.m_sourceWaypoint->GetEnumeration()));
        EXPECT_EQ(links[2 * i + 1]->GetUUID(), uint64(first.GetEnumeration()));
        EXPECT_EQ(links[2 * i]->GetLengthM(), 0u);
        double walk = 0.0;
        pz::Math<double>::GetDistWGS84(first.GetCoordinate().GetLatitude(), first.GetCoordinate().GetLongitude(),
                                       first.GetCoordinateOnLink().GetLatitude(),
                                       first.GetCoordinateOnLink().GetLongitude(), walk);
        // The sum is rounded once, not its parts: a weight of 1000 with a walk of 77.8 m gives
        // 1078. The source's link carries length 0, so the pair's weight is stored once.
        EXPECT_EQ(links[2 * i + 1]->GetLengthM(), uint32(std::round(double(hit.m_distance) + walk)));
        if (first.GetEnumeration() % 3 == 0) {
            EXPECT_GT(walk, 50.0);
        }
    }
}

TEST_F(ManyToManyGridTest, AKeptResultRebuildsEachPairsRouteAtTheReferencesCost)
{
    const uint32_t n = uint32_t(Net().links.size());
    Add(kOrigin, 30, 0.5);
    Add(kOrigin, 31, 0.4);
    for (uint32 k = 0; k < 6; ++k)
        Add(100 + k, (11 + k * 31) % n, 0.3 + 0.1 * k);
    // The flag is read by the calculation, so it has to be set before DoTransition.
    m_state->m_bKeepManyToManyResult = true;
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    // This pointer is good only until the next calculation, which replaces the result; nothing
    // below may read it after the second DoTransition.
    TResult* result = m_state->m_pManyToManyResult;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_pPreferences.get(), m_state->m_pPreferences.get());
    // The kept search holds what the pairs' routes read, not its records or queues.
    EXPECT_EQ(result->m_search.GetLinkRecords().HeldBytes(), 0u);
    EXPECT_EQ(result->m_search.GetQueue(true).Capacity(), 0u);
    EXPECT_EQ(result->m_search.GetQueue(false).Capacity(), 0u);
    const size_t pairs = Route(0).GetRCData()->m_links.size() / 2;
    ASSERT_GT(pairs, 3u);
    EXPECT_EQ(result->m_keys.size(), pairs);
    size_t rebuilt = 0;
    for (uint32 k = 2; k < List().size(); ++k) {
        for (uint32 c = 0; c < 2; ++c) {
            // Fresh waypoints at the request's coordinates, attached by the lookup.
            pz::shared_ptr<CRouteWaypoint> from = pz::make_shared<CRouteWaypoint>(0);
            pz::shared_ptr<CRouteWaypoint> to = pz::make_shared<CRouteWaypoint>(0);
            from->SetCoordinate(At(c).GetCoordinate());
            to->SetCoordinate(At(k).GetCoordinate());
            CBaseRoute route;
            // A candidate and a fixed waypoint that the search did not pair have no key and are
            // skipped. The count after the loops keeps this from hiding recorded pairs that yield
            // no route.
            if (!result->GetRouteLinks(from.get(), to.get(), &route))
                continue;
            SCOPED_TRACE("fixed " + std::to_string(k) + " from candidate " + std::to_string(c));
            EXPECT_EQ(from->GetLinkUUID(), At(c).GetLinkUUID());
            EXPECT_EQ(to->GetLinkUUID(), At(k).GetLinkUUID());
            ASSERT_NE(route.GetRCData(), nullptr);
            ASSERT_FALSE(route.GetRCData()->m_links.empty());
            // The left side uses the positions the lookup copied and the right side the original
            // waypoints, so the costs agree only if the attachment is right and the rebuilt path
            // is optimal.
            EXPECT_EQ(Priced(route, *from, *to), Cheapest(At(c), At(k)));
            ++rebuilt;
        }
    }
    EXPECT_GE(rebuilt, pairs);
    // The next calculation replaces the result; without the flag none is kept.
    m_state->m_bKeepManyToManyResult = false;
    // The module is initialised again before it is run a second time on the same state.
    ASSERT_TRUE(m_module->Init(m_state));
    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    EXPECT_EQ(m_state->m_pManyToManyResult, nullptr);
}

TEST_F(ManyToManyGridTest, OneToOneLegIsOneLinkOfTheOptimalWeight)
{
    Add(kOrigin, 20, 0.5);
    Add(kDestination, 90, 0.5);
    pz::vector<pz::shared_ptr<CRouteWaypoint>> waypoints;
    for (auto& wp : List())
        waypoints.push_back(pz::shared_ptr<CRouteWaypoint>(wp, static_cast<CRouteWaypoint*>(wp.get())));
    CRouteCollectionData collection;
    CRoutingDijkstra search;
    SRutDjkHitLink hit;
    ASSERT_TRUE(search.SetInfo(waypoints[0].get(), waypoints[1].get(), m_state->m_pPreferences.get(), &collection,
                               m_pTools.get(), m_progressInfo, nullptr, nullptr, 1, false,
                               IRoutePreferencesModule::eAccessBoth, 0, false));
    // The same one-to-one search is run directly first, on the same waypoints and preferences, to
    // get the weight the module has to report.
    ASSERT_TRUE(search.ComputeRoute(waypoints, 0, 1, hit));
    ASSERT_NE(hit.m_distance, 0xFFFFFFFFu);

    ASSERT_TRUE(m_module->DoTransition(m_state, nullptr));
    const pz::deque<IRCLink*>& links = Route(0).GetRCData()->m_links;
    // Without fixed waypoints the module returns the leg as a single link instead of a link pair.
    // Its length field holds the search's weight, and it stands for no map link.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->GetLengthM(), hit.m_distance);
    EXPECT_FALSE(links[0]->IsValid());
}

TEST_F(ManyToManyGridTest, GroupCasesThatCannotSearchFailWithoutSearching)
{
    struct TCase {
        const char* name;
        std::vector<uint64> markers;
        bool searches;
    };
    // The first group needs an origin candidate and the second a destination candidate. A fixed
    // waypoint of one group beside the other group's candidate leaves nothing to search, as in the
    // third and fourth rows.
    const TCase cases[] = {
        {"fixed only", {7, 8}, false},
        {"origin only", {kOrigin, kOrigin}, false},
        {"no origin before the destination", {7, kDestination}, false},
        {"second group only, no destination", {kOrigin, kSecondGroup | 3}, false},
        {"second group before the destination", {kSecondGroup | 3, kDestination}, true},
        {"origin and fixed", {kOrigin, 7}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        List().clear();
        for (size_t i = 0; i < c.markers.size(); ++i)
            Add(c.markers[i], uint32(10 + 17 * i), 0.5);
        // Init is repeated for each row because a refused row is recognised by the error value
        // that Init leaves behind.
        ASSERT_TRUE(m_module->Init(m_state));
        qortest::ScopedCaptureLog log;
        const bool done = m_module->DoTransition(m_state, nullptr);
        EXPECT_EQ(done, c.searches);
        // A failure keeps the calculation's own 8 from Init.
        EXPECT_EQ(m_state->GetError(), c.searches ? 0 : 8);
        EXPECT_EQ(m_state->GetProgress()->m_dNumericProgress, 100.0);
        EXPECT_EQ(m_state->GetRouteCollection()->GetRoutes().size(), c.searches ? 1u : 0u);
        // A search that ran and failed would have logged this text, so its absence shows that the
        // refused rows never got that far.
        EXPECT_TRUE(log.Matching("Path finding failed").empty());
    }
}

TEST_F(ManyToManyGridTest, AFailedSearchLogsAndAnAbortEndsWithEleven)
{
    Add(kOrigin, 10, 0.5);
    Add(7, 40, 0.5);
    // A start off the map: the search cannot be prepared.
    At(0).SetLinkUUID(0x7777777777ull);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_module->DoTransition(m_state, nullptr));
        EXPECT_EQ(log.Matching("<Routing><CRouteCalculationModule_ManyToMany::Calculate> Path finding failed").size(), 1u);
        EXPECT_TRUE(m_state->GetRouteCollection()->GetRoutes().empty());
    }
    // The search writes its own error; a list that never searches leaves the one set before.
    struct TCase {
        bool searches;
        TAlgErrors before;
        bool abort;
        TAlgErrors after;
    };
    // Without an abort, an unset error becomes 1 and a 5 set earlier survives a list that never
    // searches. An abort ends with 11 whatever was there before, whether the list searches or not.
    const TCase cases[] = {{false, 0, false, 1}, {false, 5, false, 5}, {true, 0, false, 1},
                           {false, 0, true, 11}, {true, 8, true, 11}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.searches ? "search" : "no search") + ", error " + std::to_string(c.before) +
                     (c.abort ? ", aborted" : ""));
        // With ID 7 the origin has a first-group partner and the search is tried, failing on the
        // start that is still off the map. With the second-group ID there is no destination
        // candidate, so no search is tried.
        At(1).SetCustomID(c.searches ? 7 : kSecondGroup | 7);
        m_state->SetError(c.before);
        // Nothing in this loop clears an abort and the progress object is shared by all rows, so
        // the aborting rows stand last. A new row without an abort belongs before them.
        if (c.abort)
            m_state->GetProgress()->AbortOperation();
        EXPECT_FALSE(m_module->DoTransition(m_state, nullptr));
        EXPECT_EQ(m_state->GetError(), c.after);
        EXPECT_EQ(m_state->GetProgress()->m_dNumericProgress, 100.0);
    }
}

} // namespace RouteCalculationModuleManyToMany_test
} // namespace
