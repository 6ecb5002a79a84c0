// The regular module's route comparisons on link lists given as (id, direction, length): whether
// an alternative differs enough from the kept routes, the link by which each alternative leaves
// the others, and where a recalculated route is cut to join the route it replaces, from the old
// route's links (shape points read from a small map) or from its description.
#include <Routing/Module/RouteCalculationModule_Regular.h>

#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DescribedRouteFakes.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace RouteCalculationModuleRegularUnicity_test {

// One calculation link: id, travelled against the digitised direction, metres.
struct L {
    uint64 id;
    bool inverse;
    uint32 length;
};
// The default of 100 m a link lets a case's expected lengths be counted in hundreds: five links
// make 500 m.
L F(uint64 id, uint32 length = 100) { return {id, false, length}; }
L R(uint64 id, uint32 length = 100) { return {id, true, length}; }

// Hands over a bare new link. LinkList deletes its links itself and GeneratedLinks keeps them in
// unique_ptr; a new caller has to settle who frees the link as well.
CRCLink* MakeLink(const L& l)
{
    CRCLink* link = new CRCLink;
    link->m_uuid = l.id;
    link->m_bInverse = l.inverse;
    link->m_nLengthM = l.length;
    return link;
}

// A link deque that owns its links.
struct LinkList {
    explicit LinkList(const std::vector<L>& spec)
    {
        for (const L& l : spec)
            links.push_back(MakeLink(l));
    }
    ~LinkList()
    {
        for (IRCLink* l : links)
            delete l;
    }
    // A copy would hold the same pointers and delete each link a second time, so copying is ruled
    // out.
    LinkList(const LinkList&) = delete;
    LinkList& operator=(const LinkList&) = delete;
    pz::deque<IRCLink*> links;
};

// Fills in the links only. The route's length, travel time and delay totals are not derived from
// them here, so a test that reads totals sets them itself, as cutRoute does.
pz::shared_ptr<CBaseRoute> MakeRoute(const std::vector<L>& spec)
{
    pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
    for (const L& l : spec)
        route->GetRCData()->m_links.push_back(MakeLink(l));
    return route;
}

// Pairs each id with its direction, so that one comparison checks count, order and direction
// together. Each pointer is dereferenced, so the list must hold no null.
std::vector<std::pair<uint64, bool>> Ids(const pz::deque<IRCLink*>& links)
{
    std::vector<std::pair<uint64, bool>> out;
    for (const IRCLink* l : links)
        out.push_back({l->GetUUID(), l->GetInverse()});
    return out;
}

// The link id of a waypoint not on a link.
constexpr uint64 kNoLink = ~uint64(0);

uint32 Sum(const std::vector<L>& spec)
{
    uint32 sum = 0;
    for (const L& l : spec)
        sum += l.length;
    return sum;
}

// Six links of three shape points each along one row of a tile, and a module over a state on it.
class RegularUnicityTest : public qortest::PlatformTest {
protected:
    static constexpr int kLinks = 6;

    // Each step needs the one before: the tools read through the opened map, the state is produced
    // from the tools, and the module is initialised on the state. A failed ASSERT leaves SetUp at
    // once, and the test body does not run.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_pMap->OpenJson(Json())) << m_pMap->Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pMap->Reader());
        ASSERT_TRUE(m_pTools);
        m_state = TRouteStateVector::Produce(m_pTools, nullptr);
        ASSERT_TRUE(m_state);
        m_module = std::make_unique<CRouteCalculationModule_Regular>();
        ASSERT_TRUE(m_module->Init(m_state));
    }
    // Releases in the reverse of SetUp, so nothing outlives what it was built on: the module goes
    // before its state, the state before the tools, and the tools before the map whose reader they
    // use.
    void TearDown() override
    {
        m_module.reset();
        m_state.reset();
        m_pTools.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }

    static std::string Name(int i) { return "L" + std::to_string(i); }
    // Builds a chain in which each link ends where the next begins. Link 2 runs from (2000, 1000)
    // over (2400, 1300) to (3000, 1000), which is link 3's first point. The first link has an
    // empty start list and the last an empty end list.
    static std::string Json()
    {
        std::string links;
        for (int i = 0; i < kLinks; ++i) {
            const int x = i * 1000;
            links += std::string(i ? "," : "") + "{\"name\": \"" + Name(i) +
                     "\", \"level\": 0, \"drawType\": 6, \"length\": 100, \"points\": [[" + std::to_string(x) +
                     ", 1000], [" + std::to_string(x + 400) + ", 1300], [" + std::to_string(x + 1000) +
                     ", 1000]], \"start\": [" + (i ? "\"" + Name(i - 1) + "\"" : "") + "], \"end\": [" +
                     (i + 1 < kLinks ? "\"" + Name(i + 1) + "\"" : "") + "]}";
        }
        return qortest::OneTileRoutingJson(links);
    }
    uint64 Id(int i) const { return m_pMap->Id(Name(i)); }
    // The link's first or last shape point as the map gives it.
    pz::Vec2<int> ShapeEnd(int i, bool first) const
    {
        DBReader::TLinkAllDataEx shape(m_pTools->GetReaderPtr());
        // The id is passed in two halves, the low 32 bits first and the high 32 bits after the
        // output argument. The expectations only record a failure and the function goes on, hence
        // the guard on the point count below.
        EXPECT_TRUE(m_pTools->GetLinkDrawData(uint32(Id(i)), &shape, uint32(Id(i) >> 32), 0x402));
        EXPECT_EQ(shape.m_nNumPoints, 3);
        // With no points the index would be -1, so a default point is returned and the caller's
        // comparison goes on from there.
        return shape.m_nNumPoints > 0 ? shape.m_pPoints[first ? 0 : shape.m_nNumPoints - 1] : pz::Vec2<int>();
    }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }

    // Declared in the order of dependence, so that plain member destruction, which runs backwards,
    // would release them in the same order as TearDown.
    std::unique_ptr<qortest::RoutingMapTree> m_pMap;
    pz::shared_ptr<CDBTools> m_pTools;
    pz::shared_ptr<TRouteStateVector> m_state;
    std::unique_ptr<CRouteCalculationModule_Regular> m_module;
};

// The waypoint the cut made: the end of the merge link in travel direction, both coordinates at
// the point without altitude.
void ExpectCutAt(const CRouteWaypoint& to, uint64 id, bool inverse, const pz::Vec2<int>& point)
{
    EXPECT_EQ(to.GetLinkUUID(), id);
    // Positions follow the digitised direction: 1.0 is the last shape point, 0.0 the first. A link
    // travelled inverse ends at its first point, hence 0.0.
    EXPECT_EQ(to.GetPositionOnLink(), inverse ? 0.0 : 1.0);
    for (const ICoordinate* c : {&to.GetCoordinate(), &to.GetCoordinateOnLink()}) {
        EXPECT_TRUE(c->IsValid());
        EXPECT_FALSE(c->HasAltitude());
        EXPECT_EQ(c->GetAltitude(), -32640.0);
        // y gives the latitude and x the longitude. For the point (20, 41) that is 41 / 3200000 =
        // 0.0000128125 and 20 / 3200000 = 0.00000625. The comparison is exact, so the module has
        // to arrive at the very same doubles.
        EXPECT_EQ(c->GetLatitude(), point.y / 3200000.0);
        EXPECT_EQ(c->GetLongitude(), point.x / 3200000.0);
    }
}

// A candidate passes when the required minimum plus the metres it shares at the start, at the end
// and in the middle is no more than its length. For 1-11-12-13-5 against the main route that is
// 300 + 100 + 100 = 500 of 500 m, so 300 passes and 301 fails. A route that runs out while still
// shared fails even with a minimum of 0.
TEST_F(RegularUnicityTest, UnicityOfACandidateAgainstOneOrTwoReferences)
{
    // Main route 1-2-3-4-5 and a second alternative 1-6-7-8-5, 100 m a link.
    const std::vector<L> main = {F(1), F(2), F(3), F(4), F(5)};
    const std::vector<L> second = {F(1), F(6), F(7), F(8), F(5)};
    // The overlap cases turn on positions in the reference 1-2-3. For 1-2-9-2-3 the front walk
    // passes two links and the back walk also takes 3 and 2, so the reference's end (1) falls
    // before its beginning (2) and the candidate fails despite its 1,400 m. For 1-2-9-3 both stop
    // at 2, nothing overlaps, and 100 + 200 + 100 is well within 1,300 m.
    const struct {
        const char* what;
        std::vector<L> candidate;
        std::vector<L> reference1;
        // The second reference can lengthen a shared start or tail but adds nothing to the shared
        // middle. Candidate 1-9-7-8-5 shares only 5 with the main route's tail, but 7-8-5 with the
        // second's: 101 + 100 + 300 = 501 is more than 500, so it fails with the second and passes
        // without it.
        bool withSecond;
        // The 101 and 201 are chosen one metre over the limit, so that a single 100 m link counted
        // or not turns the answer. In 1-12-3-14-5 the shared 3 makes 201 + 100 + 100 + 100 = 501
        // of 500 m; with 3 travelled the other way the sum is 401 and the candidate passes.
        unsigned minUnique;
        bool unique;
        uint32 length; // 0: the candidate's links summed
    } cases[] = {
        {"empty candidate", {}, main, false, 0, false, 0},
        {"copy of the main route: the candidate runs out", main, main, false, 0, false, 0},
        {"the main route runs out from the front while shared", {F(1), F(2), F(3), F(4), F(5), F(9, 5000)}, main,
         false, 0, false, 0},
        {"the main route runs out from the back while shared", {F(9, 5000), F(1), F(2), F(3), F(4), F(5)}, main,
         false, 0, false, 0},
        {"the candidate runs out from the back", {F(2), F(3), F(4), F(5)}, main, false, 0, false, 0},
        {"first and last shared, the rest reaches the minimum", {F(1), F(11), F(12), F(13), F(5)}, main, false, 300,
         true, 0},
        {"first and last shared, one metre short", {F(1), F(11), F(12), F(13), F(5)}, main, false, 301, false, 0},
        {"the reference's end overlaps its beginning", {F(1), F(2), F(9, 1000), F(2), F(3)}, {F(1), F(2), F(3)},
         false, 100, false, 0},
        {"the reference's end touches its beginning", {F(1), F(2), F(9, 1000), F(3)}, {F(1), F(2), F(3)}, false, 100,
         true, 0},
        {"a middle link in the main route's middle counts", {F(1), F(12), F(3), F(14), F(5)}, main, false, 201, false,
         0},
        {"a middle link travelled the other way does not", {F(1), F(12), R(3), F(14), F(5)}, main, false, 201, true, 0},
        {"a middle link in the main route's shared start does not", {F(1), F(12), F(1), F(14), F(5)}, main, false, 201,
         true, 0},
        {"a middle link in the second reference's middle does not", {F(1), F(12), F(7), F(14), F(5)}, main, true, 201,
         true, 0},
        {"the longer shared tail of two references counts", {F(1), F(9), F(7), F(8), F(5)}, main, true, 101, false, 0},
        {"the same candidate against the main route alone", {F(1), F(9), F(7), F(8), F(5)}, main, false, 101, true, 0},
        // Its 4 runs the other way: only the tail walk, not the shared middle, can count it.
        {"the tail is walked with every reference active again", {F(1), F(6), F(10), R(4), F(5)}, main, true, 101,
         false, 0},
        {"lengths beyond the signed range", {F(1), F(11, 2999999800u), F(5)}, main, false, 2999999800u, true, 0},
        {"lengths beyond the signed range, one metre short", {F(1), F(11, 2999999800u), F(5)}, main, false,
         2999999801u, false, 0},
        {"the given length decides, not the links' sum", {F(1), F(11), F(12), F(13), F(5)}, main, false, 300, false,
         499},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkList candidate(c.candidate), reference1(c.reference1), reference2(second);
        // Zero stands for the sum, which is also right for the empty candidate, since its links
        // sum to 0.
        const uint32 length = c.length ? c.length : Sum(c.candidate);
        EXPECT_EQ(m_module->CheckRouteUnicity(candidate.links, length, &reference1.links,
                                              c.withSecond ? &reference2.links : nullptr, c.minUnique),
                  c.unique);
        // The comparison leaves the candidate as it was.
        EXPECT_EQ(candidate.links.size(), c.candidate.size());
    }
}

// The unique link is found from the back: the common tail is skipped by id, and the link before it
// is named with its own direction. Against 1-2-3-4-5, the route 1-6-7-4-5 sheds 5 and 4 and would
// name 7; a third route 1-8-7-4-5 also shares 7, so the longer tail decides and 6 is named. With
// nothing left before the tail the result is 0 and false.
TEST_F(RegularUnicityTest, UniqueLinkOfEveryAlternative)
{
    const std::vector<L> main = {F(1), F(2), F(3), F(4), F(5)};
    const struct {
        const char* what;
        std::vector<std::vector<L>> routes;
        std::vector<std::pair<uint64, bool>> unique;
    } cases[] = {
        {"the main route alone has none", {main}, {{0, false}}},
        {"the last link before the main route's tail, ids compared only",
         {main, {F(1), F(6), R(7), R(4), F(5)}},
         {{0, false}, {7, true}}},
        {"an alternative that is all a tail of the main route", {main, {F(3), F(4), F(5)}}, {{0, false}, {0, false}}},
        {"three routes: each alternative against the main route and the other",
         {main, {F(1), F(6), F(7), F(4), F(5)}, {F(1), F(8), F(7), F(4), F(5)}},
         {{0, false}, {6, false}, {8, false}}},
        {"an alternative longer than a reference's tail", {{F(4), F(5)}, {F(1), F(2), R(3), F(4), F(5)}},
         {{0, false}, {3, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The collection belongs to the state and outlives a case, so the routes of the case
        // before have to go first.
        Collection().GetRoutes().clear();
        for (const std::vector<L>& spec : c.routes) {
            pz::shared_ptr<CBaseRoute> route = MakeRoute(spec);
            // Whatever a route named before is replaced.
            route->m_linkUniqueUUID = 99;
            route->m_linkUniqueUUIDIsInverse = true;
            Collection().GetRoutes().push_back(route);
        }
        qortest::ScopedCaptureLog log;
        m_module->ComputeAlternativeRoutesUniqueIds();
        // Up to three routes are within the module's limit, so no case here may log an assertion;
        // the next test covers the fourth route.
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
        std::vector<std::pair<uint64, bool>> unique;
        for (const pz::shared_ptr<IBaseRoute>& route : Collection().GetRoutes())
            unique.push_back({route->GetLinkUniqueUUID(), route->GetLinkUniqueUUIDIsInverse()});
        EXPECT_EQ(unique, c.unique);
    }
}

TEST_F(RegularUnicityTest, FourRoutesAreReportedAndEachLaterAlternativeIsSetAgainstTheFirst)
{
    // The third alternative shares 9 with the second only: set against the first it leaves at 9.
    for (const std::vector<L>& spec : std::vector<std::vector<L>>{{F(1), F(2), F(3), F(4), F(5)},
                                                                  {F(1), F(6), F(7), F(4), F(5)},
                                                                  {F(1), F(8), F(9), F(4), F(5)},
                                                                  {F(1), F(10), F(9), F(4), F(5)}})
        Collection().GetRoutes().push_back(MakeRoute(spec));
    qortest::ScopedCaptureLog log;
    m_module->ComputeAlternativeRoutesUniqueIds();
    // The logged condition allows kAltRoutesRouting + 1 = 3 routes, so four break it. It is
    // reported once and the ids are still worked out, as the list below shows.
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"CRouteCalculationModule_Regular::ComputeAlternativeRoutesUniqueIds|"
                                       "kAltRoutesRouting == 2 && pRouteCollection->GetRoutes().size() <= "
                                       "kAltRoutesRouting + 1"});
    std::vector<uint64> unique;
    for (const pz::shared_ptr<IBaseRoute>& route : Collection().GetRoutes())
        unique.push_back(route->GetLinkUniqueUUID());
    // Each alternative shares 5 and 4 with the main route and so names the link before them: 7, 9
    // and 9. Had the third been set against the second, the shared tail would be 4, 5 and 9 as
    // well, and the answer 10.
    EXPECT_EQ(unique, (std::vector<uint64>{0, 7, 9, 9}));
}

// Both routes are walked back together from their last links while id and direction agree. Among
// the links passed, the one nearest the start that allows recalculation becomes the new end; if
// none allows it, the one nearest the start does. With old flags no, yes, yes, no on links 1 to 4,
// the walk reaches 1 but the cut falls at 2.
TEST_F(RegularUnicityTest, MergeWithTheOldRouteLinks)
{
    // (link index, inverse) of the new route; (link index, inverse, recalculation allowed) of the
    // old one; the merge link's index in the new route, -1 for no cut.
    struct N {
        int link;
        bool inverse;
    };
    struct O {
        int link;
        bool inverse;
        bool allowed;
    };
    const struct {
        const char* what;
        std::vector<N> route;
        std::vector<O> old;
        // An index, so a cut leaves merge + 1 links. With 4 in a route of five, no link is
        // dropped, yet the last link still gets its waypoint and the target is still filled in.
        int merge;
    } cases[] = {
        {"a route of one link", {{4, false}}, {{4, false, true}}, -1},
        {"a route that never meets the old one", {{0, false}, {1, false}, {2, false}}, {{4, false, true}, {5, false, true}},
         -1},
        {"the new route's first link is never compared",
         {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}},
         {{0, false, true}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, true}},
         1},
        {"the walk ends with the old links",
         {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}},
         {{3, false, true}, {4, false, true}},
         3},
        {"the earliest match that allows recalculation",
         {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}},
         {{1, false, false}, {2, false, true}, {3, false, true}, {4, false, false}},
         2},
        {"no match allows it: the earliest match",
         {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}},
         {{1, false, false}, {2, false, false}, {3, false, false}, {4, false, false}},
         1},
        {"a link travelled the other way ends the walk",
         {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}},
         {{2, false, true}, {3, true, true}, {4, false, true}},
         4},
        {"a merge link travelled inverse ends at its first point",
         {{0, false}, {1, false}, {2, true}, {3, false}},
         {{1, false, false}, {2, true, true}, {3, false, false}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<L> spec;
        for (const N& n : c.route)
            spec.push_back({Id(n.link), n.inverse, 100});
        pz::shared_ptr<CBaseRoute> route = MakeRoute(spec);
        pz::deque<IRouteCalculationModule::TOrigRouteData::TRouteLink> old;
        for (const O& o : c.old) {
            IRouteCalculationModule::TOrigRouteData::TRouteLink link;
            link.m_linkId = Id(o.link);
            // Bit 0 is the direction and bit 1 the permission to recalculate, so an inverse link
            // that allows it has 3 and a forward one 2.
            link.m_flags = uint8((o.inverse ? 1 : 0) | (o.allowed ? 2 : 0));
            old.push_back(link);
        }
        // Starts without a link or a valid coordinate. That lets the cases without a cut show that
        // the target was not touched.
        CRouteWaypoint to(0);
        m_module->SearchAndTruncateToMergePosition(old, *route, to);
        const pz::deque<IRCLink*>& links = route->GetRCData()->m_links;
        if (c.merge < 0) {
            EXPECT_EQ(links.size(), c.route.size());
            EXPECT_EQ(to.GetLinkUUID(), kNoLink);
            EXPECT_FALSE(to.GetCoordinate().IsValid());
            EXPECT_FALSE(links.back()->HasWaypoint());
            continue;
        }
        // Has to be an ASSERT: the lines below read the last link and compare the kept ids on the
        // strength of this size.
        ASSERT_EQ(links.size(), size_t(c.merge + 1));
        std::vector<std::pair<uint64, bool>> kept(size_t(c.merge + 1));
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i] = {spec[i].id, spec[i].inverse};
        EXPECT_EQ(Ids(links), kept);
        // The cut also marks the new last link as the place where waypoint 1 is reached; a route
        // left uncut has no such mark.
        EXPECT_EQ(links.back()->GetWaypointIndex(), 1);
        const N& merge = c.route[size_t(c.merge)];
        // The direction flag doubles as the choice of end: true picks the first shape point, where
        // an inverse link ends, and false the last.
        ExpectCutAt(to, Id(merge.link), merge.inverse, ShapeEnd(merge.link, merge.inverse));
    }
}

TEST_F(RegularUnicityTest, AMergeLinkWithoutDrawDataLeavesTheRouteUncut)
{
    // The last link's record lies beyond its tile's records: its shape cannot be read.
    const uint64 missing = (Id(0) >> 32) << 32 | 0xFFF000u;
    DBReader::TLinkAllDataEx probe(m_pTools->GetReaderPtr());
    // Makes sure of the precondition, with the same arguments ShapeEnd uses: if this id could be
    // read, the test would no longer exercise the failing read.
    ASSERT_FALSE(m_pTools->GetLinkDrawData(uint32(missing), &probe, uint32(missing >> 32), 0x402));
    pz::shared_ptr<CBaseRoute> route = MakeRoute({{Id(0), false, 100}, {Id(1), false, 100}, {missing, false, 100}});
    IRouteCalculationModule::TOrigRouteData::TRouteLink link;
    link.m_linkId = missing;
    // Forward and open to recalculation, so the link matches the route's last one in full and only
    // the unreadable shape can prevent the cut.
    link.m_flags = 2;
    pz::deque<IRouteCalculationModule::TOrigRouteData::TRouteLink> old;
    old.push_back(link);
    CRouteWaypoint to(0);
    m_module->SearchAndTruncateToMergePosition(old, *route, to);
    // The merge link is the last of three, so a cut would keep three links too. It is the missing
    // waypoint and the unset target below that tell the two outcomes apart.
    EXPECT_EQ(route->GetRCData()->m_links.size(), 3u);
    EXPECT_FALSE(route->GetRCData()->m_links.back()->HasWaypoint());
    EXPECT_EQ(to.GetLinkUUID(), kNoLink);
    EXPECT_FALSE(to.GetCoordinate().IsValid());
}

// The better-route filters read a cut route's totals: after the cut they are those of the links
// kept, in both forms of the merge; a delay that traffic left unknown stays unknown.
TEST_F(RegularUnicityTest, TheCutRouteKeepsTheTotalsOfItsOwnLinks)
{
    // Link i: 100 + 10 i metres, 20 + i seconds, 1,500 + 1,000 i ms of delay.
    const auto cutRoute = [](std::vector<L> spec, int32 delayTotal) {
        pz::shared_ptr<CBaseRoute> route = MakeRoute(spec);
        CBaseRoute::CRCData& data = *route->GetRCData();
        int32 time = 0, delay = 0;
        for (size_t i = 0; i < data.m_links.size(); ++i) {
            // The links come from MakeLink and so are CRCLink objects, which makes the downcast
            // valid; the time and delay fields are set through that type.
            CRCLink& link = static_cast<CRCLink&>(*data.m_links[i]);
            link.m_nTravelTimeS = int32(20 + i);
            link.m_nTrafficDelayMS = int32(1500 + 1000 * i);
            time += link.m_nTravelTimeS;
            delay += link.m_nTrafficDelayMS;
        }
        data.m_nLength = int32(Sum(spec));
        data.m_nTravelTime = time;
        // Zero asks for the links' own sum, 17,500 ms or 17 s for the five links, and other values
        // are stored as given, such as -1 for unknown.
        data.m_nTrafficDelay = delayTotal == 0 ? delay / 1000 : delayTotal;
        return route;
    };
    std::vector<L> spec;
    for (int i = 0; i < 5; ++i)
        spec.push_back({Id(i), false, uint32(100 + 10 * i)});
    // Kept: links 0 to 2, 330 m, 63 s, 1.5 + 2.5 + 3.5 = 7.5 s of delay.
    const auto expectKept = [](const CBaseRoute& route, int32 delay) {
        const CBaseRoute::CRCData& data = *route.GetRCData();
        ASSERT_EQ(data.m_links.size(), 3u);
        EXPECT_EQ(data.m_nLength, 330);
        EXPECT_EQ(data.m_nTravelTime, 63);
        // The delay is 7 because the milliseconds are summed before the division drops the
        // fraction: 7,500 / 1000. Rounding each link down first would give 1 + 2 + 3 = 6.
        EXPECT_EQ(data.m_nTrafficDelay, delay);
    };

    pz::deque<IRouteCalculationModule::TOrigRouteData::TRouteLink> old;
    // The old route is links 2, 3 and 4, all open to recalculation. The walk back from 4 passes
    // all three and ends with the old links, so the new route is cut at 2.
    for (int i = 2; i < 5; ++i) {
        IRouteCalculationModule::TOrigRouteData::TRouteLink link;
        link.m_linkId = Id(i);
        link.m_flags = 2;
        old.push_back(link);
    }
    for (int32 delay : {0, -1}) {
        SCOPED_TRACE(delay == 0 ? "old route's links" : "old route's links, delay unknown");
        pz::shared_ptr<CBaseRoute> route = cutRoute(spec, delay);
        CRouteWaypoint to(0);
        m_module->SearchAndTruncateToMergePosition(old, *route, to);
        expectKept(*route, delay == 0 ? 7 : -1);
    }

    qortest::described::DescribedRoute oldRoute;
    for (int i = 2; i < 5; ++i) {
        qortest::described::Link& link = oldRoute.description.AddLink();
        link.id = Id(i);
        link.recalculationAllowed = true;
        // The end point for the cut is taken from the described shape here, so each link needs
        // points; their values have no bearing on the totals.
        link.shape.push_back(pz::Vec2<int>(1, 1));
        link.shape.push_back(pz::Vec2<int>(2, 2));
    }
    SCOPED_TRACE("old route object");
    pz::shared_ptr<CBaseRoute> route = cutRoute(spec, 0);
    CRouteWaypoint to(0);
    // No seek is needed, since both routes end with link 4.
    m_module->SearchAndTruncateToMergePosition(oldRoute, *route, to, false);
    expectKept(*route, 7);
}

// The same rule as with the old route's links, but the end point comes from the old route's
// description. With seekEnd, old links are first skipped from the back until one has the id and
// direction of the new route's last link: in 1-2-3-4-5-6 that drops 6 and 5, then 4, 3 and 2 match
// and the cut falls at index 1. Without it a differing last link means no cut.
TEST_F(RegularUnicityTest, MergeWithTheOldRouteObject)
{
    // The old route's described links as (id, inverse, recalculation allowed), each with a shape
    // whose last point is (id * 10, id * 20 + 1); the new route runs 90-2-3-4.
    struct D {
        uint64 id;
        bool inverse;
        bool allowed;
    };
    const std::vector<L> fresh = {F(90), F(2), F(3), F(4)};
    const struct {
        const char* what;
        std::vector<D> old;
        bool seekEnd;
        int merge; // in the new route, -1 for no cut
    } cases[] = {
        {"the old route's end is sought back to the new route's last link",
         {{1, false, true}, {2, false, true}, {3, false, true}, {4, false, true}, {5, false, true}, {6, false, true}},
         true, 1},
        {"without the seek the walk starts at the old route's end",
         {{1, false, true}, {2, false, true}, {3, false, true}, {4, false, true}, {5, false, true}}, false, -1},
        {"the sought link has the last link's direction too",
         {{2, false, true}, {3, false, true}, {4, false, true}, {5, false, true}, {4, true, true}}, true, 1},
        {"nothing found by the seek", {{5, false, true}, {6, false, true}}, true, -1},
        {"the earliest match that allows recalculation",
         {{2, false, false}, {3, false, true}, {4, false, false}}, false, 2},
        {"no match allows it: the earliest match", {{2, false, false}, {3, false, false}, {4, false, false}}, false, 1},
        {"a link travelled the other way ends the walk", {{2, false, true}, {3, true, true}, {4, false, true}}, false,
         3},
        {"the new route's first link is never compared",
         {{90, false, true}, {2, false, true}, {3, false, true}, {4, false, true}}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qortest::described::DescribedRoute oldRoute;
        for (const D& d : c.old) {
            qortest::described::Link& link = oldRoute.description.AddLink();
            link.id = d.id;
            link.inverse = d.inverse;
            link.recalculationAllowed = d.allowed;
            link.shape.push_back(pz::Vec2<int>(1, 1));
            // Every id gets its own last point, and the first point is the same for all, so the
            // target's coordinates show which link and which end were read. Link 2 gives (20, 41).
            link.shape.push_back(pz::Vec2<int>(int(d.id) * 10, int(d.id) * 20 + 1));
        }
        pz::shared_ptr<CBaseRoute> route = MakeRoute(fresh);
        CRouteWaypoint to(0);
        m_module->SearchAndTruncateToMergePosition(oldRoute, *route, to, c.seekEnd);
        const pz::deque<IRCLink*>& links = route->GetRCData()->m_links;
        if (c.merge < 0) {
            EXPECT_EQ(links.size(), fresh.size());
            EXPECT_EQ(to.GetLinkUUID(), kNoLink);
            EXPECT_FALSE(links.back()->HasWaypoint());
            continue;
        }
        ASSERT_EQ(links.size(), size_t(c.merge + 1));
        EXPECT_EQ(links.back()->GetWaypointIndex(), 1);
        const uint64 id = fresh[size_t(c.merge)].id;
        EXPECT_EQ(links.back()->GetUUID(), id);
        ExpectCutAt(to, id, false, pz::Vec2<int>(int(id) * 10, int(id) * 20 + 1));
    }

    // A route of one link, and an old route without a description, stay as they are.
    qortest::described::DescribedRoute oldRoute;
    // The ids match on purpose: it is the route's single link, which is its first and so never
    // compared, that rules out a cut.
    oldRoute.description.AddLink().id = 4;
    pz::shared_ptr<CBaseRoute> single = MakeRoute({F(4)});
    CRouteWaypoint to(0);
    m_module->SearchAndTruncateToMergePosition(oldRoute, *single, to, true);
    EXPECT_FALSE(single->GetRCData()->m_links.front()->HasWaypoint());
    pz::shared_ptr<CBaseRoute> route = MakeRoute(fresh);
    m_module->SearchAndTruncateToMergePosition(*MakeRoute(fresh), *route, to, false);
    EXPECT_EQ(route->GetRCData()->m_links.size(), fresh.size());
    // The same target went through both calls above, so this one check shows that neither of them
    // set it.
    EXPECT_EQ(to.GetLinkUUID(), kNoLink);
}


// The unicity check as it was when its shared middle scanned the main route's middle for every
// candidate link, kept word for word: the check that replaced it must decide the same.
namespace scanned {

typedef pz::deque<IRCLink*> TLinks;

// After both walks, begin to end (end excluded) is the reference's middle, the part in neither the
// shared start nor the shared tail. For 1-2-3-4-5 with one link shared at each side that is 1 to
// 4, the links 2, 3 and 4. The flag tells whether the reference still follows the candidate in the
// current walk.
struct TReferenceWalk {
    const TLinks* links = nullptr;
    size_t begin = 0;
    size_t end = 0;
    bool active = false;
};

enum class EWalkEnd { eLeft, eLinksRanOut, eReferenceRanOut };

// Walks the candidate from one end while at least one reference keeps pace, and returns through
// shared and metres how far that went. A reference that differs once is out for the rest of the
// walk, so the result is the longest stretch shared with a single reference, not one pieced
// together from two.
EWalkEnd WalkCommonPart(const TLinks& links, TReferenceWalk* walks, size_t count, bool fromBack, bool runOutLeaves,
                        size_t& shared, uint32& metres)
{
    for (size_t r = 0; r < count; ++r) {
        walks[r].active = walks[r].links != nullptr;
        // Only the side being walked is reset. The begin found by the front walk therefore
        // survives the back walk, and the caller can compare the two afterwards.
        if (fromBack)
            walks[r].end = walks[r].active ? walks[r].links->size() : 0;
        else
            walks[r].begin = 0;
    }
    shared = 0;
    metres = 0;
    for (;;) {
        bool active = false;
        for (size_t r = 0; r < count; ++r)
            active = active || walks[r].active;
        // Inside the loop a kept link means a reference is still active, so this is reached only
        // when there was no reference at all to begin with.
        if (!active)
            return EWalkEnd::eLeft;
        if (shared == links.size())
            return EWalkEnd::eLinksRanOut;
        const IRCLink* link = links[fromBack ? links.size() - 1 - shared : shared];
        bool kept = false;
        for (size_t r = 0; r < count; ++r) {
            TReferenceWalk& walk = walks[r];
            if (!walk.active)
                continue;
            size_t& at = fromBack ? walk.end : walk.begin;
            const bool out = fromBack ? at == 0 : at == walk.links->size();
            // One reference running out ends the walk even if the other could go on. With
            // runOutLeaves set it would merely drop out like one that differs; both calls below
            // pass false.
            if (out && !runOutLeaves)
                return EWalkEnd::eReferenceRanOut;
            const IRCLink* other = out ? nullptr : (*walk.links)[fromBack ? at - 1 : at];
            // Ids alone decide here, so a link travelled the other way still counts as shared
            // start or tail. A null link on either side matches nothing.
            if (link && other && other->GetUUID() == link->GetUUID()) {
                fromBack ? --at : ++at;
                kept = true;
            } else {
                walk.active = false;
            }
        }
        if (!kept)
            return EWalkEnd::eLeft;
        // The link cannot be null at this point, because a null never sets kept.
        metres += link->GetLengthM();
        ++shared;
    }
}

// Stricter than the walks: the direction has to agree too. That is why 4 travelled the other way
// can count in a tail but not in the middle.
bool SameLink(const IRCLink* a, uint64 id, bool inverse)
{
    return a && a->GetUUID() == id && a->GetInverse() == inverse;
}

bool CheckRouteUnicity(pz::deque<IRCLink*>& candidate, unsigned length, const pz::deque<IRCLink*>* reference1,
                       const pz::deque<IRCLink*>* reference2, unsigned minUnique)
{
    if (candidate.empty())
        return false;
    TReferenceWalk walks[2];
    size_t count = 0;
    // Null references are skipped and the others packed to the front, so walks[0] is the main
    // reference only when reference1 is given; the shared middle checks for that.
    for (const TLinks* reference : {reference1, reference2})
        if (reference)
            walks[count++].links = reference;

    // Common beginning and common end, the end walked back with every reference active again. A
    // candidate or reference that runs out while shared is no new route.
    size_t first = 0, tail = 0;
    uint32 beginning = 0, ending = 0;
    if (WalkCommonPart(candidate, walks, count, false, false, first, beginning) != EWalkEnd::eLeft)
        return false;
    if (first == candidate.size() || length < minUnique + beginning)
        return false;
    if (WalkCommonPart(candidate, walks, count, true, false, tail, ending) != EWalkEnd::eLeft)
        return false;
    const size_t last = candidate.size() - tail;
    // When two references cover the candidate between them, its start and tail overlap and are
    // both counted in full. Candidate 1-2-3 against 1-2-9 and 8-2-3, 100 m a link, shares 200 m
    // each way: 400 is more than 300, so it fails even with a minimum of 0.
    if (length < minUnique + beginning + ending)
        return false;
    // A reference that loops back over its own start shares more than both walks can tell.
    for (size_t r = 0; r < count; ++r)
        if (walks[r].end < walks[r].begin)
            return false;

    // Shared middle: the candidate's links between both ends that the main reference's middle
    // also travels, in the same direction.
    uint32 middle = 0;
    if (reference1) {
        const TReferenceWalk& main = walks[0];
        for (size_t i = first; i < last; ++i) {
            const IRCLink* link = candidate[i];
            if (!link)
                continue;
            for (size_t j = main.begin; j < main.end; ++j) {
                if (SameLink((*main.links)[j], link->GetUUID(), link->GetInverse())) {
                    middle += link->GetLengthM();
                    // A candidate link counts once however often the main route's middle repeats
                    // it. A link repeated in the candidate itself counts each time.
                    break;
                }
            }
        }
    }
    return minUnique + beginning + ending + middle <= length;
}

} // namespace scanned

// Link lists that own their links, some of them null.
struct GeneratedLinks {
    // Holds only the links made through this list. The deque may also point to links of other
    // lists, so lists that borrow from each other have to live equally long, as the three of one
    // round do. Growing the vector moves the owners, not the links.
    std::vector<std::unique_ptr<CRCLink>> owned;
    pz::deque<IRCLink*> links;
    uint32 sum = 0;
    // Takes no ownership: a link is either made by Make on this list or borrowed. The sum follows
    // Add alone; a null adds 0.
    void Add(IRCLink* link)
    {
        links.push_back(link);
        sum += link ? link->GetLengthM() : 0;
    }
    IRCLink* Make(uint64 id, bool inverse, uint32 metres)
    {
        owned.emplace_back(MakeLink({id, inverse, metres}));
        return owned.back().get();
    }
};

class RegularUnicityPropertyTest : public qortest::PlatformTest {};

// Generated routes over a small pool of link ids, so that links repeat within and across routes:
// candidates that start and end along one reference or the other, with middles that take links
// of the main route (either way round, inside or outside its middle), and thresholds swept across
// the point where the decision turns, with lengths near the 32-bit limit now and then.
TEST_F(RegularUnicityPropertyTest, DecidesAsTheScanOfTheMainMiddleDid)
{
    // A fixed seed with plain remainders instead of library distributions makes a build repeat the
    // same rounds, so a failing round number can be run again. Adding or removing a draw changes
    // everything after it.
    std::mt19937_64 random(20270102);
    const auto below = [&random](uint64 n) { return n ? random() % n : 0; };
    // Used without Init, so the check has to get by on its arguments alone, without state or map.
    CRouteCalculationModule_Regular module;
    size_t decisions = 0, unique = 0;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        GeneratedLinks main, second, candidate;
        // Ids from a pool of 3 to 40, some of them in tiles beyond the first (high half set).
        const uint64 pool = 3 + below(38);
        // One round in 20 uses links of 2^28 to 2^31 m. Two of the longest already add up to 2^32,
        // past what the 32-bit sums can hold, and both checks have to agree there too.
        const bool huge = below(20) == 0;
        const auto link = [&](GeneratedLinks& into) -> IRCLink* {
            // About one link in 60 is null, to exercise the null handling in the walks and in the
            // middle.
            if (below(60) == 0)
                return nullptr;
            const uint64 id = below(pool) | (below(4) == 0 ? uint64(1 + below(3)) << 32 : 0);
            const uint32 metres = huge ? uint32(1) << (28 + below(4)) : uint32(50 * (1 + below(3)));
            return into.Make(id, below(3) == 0, metres);
        };
        const auto fill = [&](GeneratedLinks& route, size_t count) {
            for (size_t i = 0; i < count; ++i)
                route.Add(link(route));
        };
        // A quarter of the rounds have a main route of 0 to 3 links, so empty and very short
        // references come up as well.
        fill(main, below(4) == 0 ? below(4) : below(60));
        const bool withSecond = below(2) == 0;
        if (withSecond) {
            // Often the main route's start and end, its own links between.
            const size_t shared = main.links.empty() ? 0 : below(std::min<size_t>(main.links.size(), 5));
            for (size_t i = 0; i < shared; ++i)
                second.Add(main.links[i]);
            fill(second, below(40));
            const size_t ending = std::min(main.links.size(), size_t(below(5)));
            for (size_t i = main.links.size() - ending; i < main.links.size(); ++i)
                second.Add(main.links[i]);
        }
        // The candidate: a start of one reference, a middle, an end of one reference.
        const GeneratedLinks& head = withSecond && below(2) ? second : main;
        // Drawn separately from the start, so a candidate can begin along one reference and end
        // along the other, where the walk back needs every reference active again.
        const GeneratedLinks& foot = withSecond && below(2) ? second : main;
        for (size_t i = 0, n = below(std::min<size_t>(head.links.size() + 1, 8)); i < n; ++i)
            candidate.Add(head.links[i]);
        for (size_t i = 0, n = below(4) == 0 ? below(3) : below(50); i < n; ++i) {
            const uint64 from = below(3);
            if (from == 0 && !main.links.empty()) {
                // A main route link, now and then the other way round.
                IRCLink* taken = main.links[below(main.links.size())];
                candidate.Add(taken && below(4) == 0
                                  ? candidate.Make(taken->GetUUID(), !taken->GetInverse(), taken->GetLengthM())
                                  : taken);
            } else if (from == 1 && !candidate.links.empty()) {
                // Repeats a link the candidate already has, so that one link can lie in its shared
                // start and again in its middle, or count twice in the middle.
                candidate.Add(candidate.links[below(candidate.links.size())]);
            } else {
                candidate.Add(link(candidate));
            }
        }
        for (size_t i = foot.links.size() - std::min(foot.links.size(), size_t(below(8))); i < foot.links.size(); ++i)
            candidate.Add(foot.links[i]);
        // Now and then an exact copy of the main route, nulls included. The candidate's sum stays
        // that of the links added before.
        if (below(40) == 0)
            candidate.links = main.links;

        // One length in five is unrelated to the links; the others are the sum or 50 or 100 m
        // more, so the given length is seen to decide.
        const uint32 length = below(5) == 0 ? uint32(random()) : candidate.sum + uint32(below(3) * 50);
        std::vector<unsigned> thresholds = {0u, length, length + 1u, ~0u, unsigned(random())};
        // Steps down from the length to 2,000 m below it. Ordinary links are 50, 100 or 150 m
        // long, so the 50 m grid meets the exact turning point when the shared metres are within
        // that range. Below zero the subtraction wraps to very large minimums.
        for (uint32 step = 0; step <= 40; ++step)
            thresholds.push_back(length - step * 50u);
        const pz::deque<IRCLink*>* reference2 = withSecond ? &second.links : nullptr;
        for (const unsigned minUnique : thresholds) {
            const bool expected =
                scanned::CheckRouteUnicity(candidate.links, length, &main.links, reference2, minUnique);
            // Stops the whole test at the first disagreement; the round from the trace and the
            // values printed here identify the input.
            ASSERT_EQ(module.CheckRouteUnicity(candidate.links, length, &main.links, reference2, minUnique), expected)
                << "minUnique " << minUnique << ", length " << length << ", " << candidate.links.size()
                << " candidate links, " << main.links.size() << " main, " << second.links.size() << " second";
            ++decisions;
            unique += expected;
        }
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(unique, decisions / 20);
    // With 46 thresholds in each of 4,000 rounds there are 184,000 decisions, so each answer has
    // to come up more than 9,200 times.
    EXPECT_LT(unique, decisions - decisions / 20);
}

} // namespace RouteCalculationModuleRegularUnicity_test
} // namespace
