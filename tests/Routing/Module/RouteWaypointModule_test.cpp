#include <Routing/Module/RouteWaypointModule.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/RouteDescription.h>

#include "support/TownLinksFixture.h"

#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The route description's route links and the track, corridor and many-to-many steps are not
// here yet: these doubles take their place in this program and record what the module asks.
namespace {
namespace RouteWaypointModule_test {

struct TJournal {
    std::vector<std::string> calls;
    // What the special steps answer.
    bool stepResult = true;
    // The ratio the next match reports.
    double nextRatio = 0.25;
    void Clear() { *this = TJournal(); }
};

TJournal g_journal;
CRDMatchInformation g_match;

std::string Hex(uint64 v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(v));
    return text;
}

} // namespace RouteWaypointModule_test
} // namespace

pz::shared_ptr<IRDRouteLink> IRDRouteLink::Produce()
{
    RouteWaypointModule_test::g_journal.calls.push_back("Produce");
    return pz::make_shared<CRDRouteLink>();
}

bool IRDRouteLink::Assign(IRDRouteLink& link, CDBTools* tools, CLinkDD* drawData, uint64 linkId, double from, double to,
                          const IRCLink* calcLink, IRoutePreferencesData* preferences)
{
    char text[160];
    std::snprintf(text, sizeof(text), "Assign(%s,%s,%g,%g,%s)", RouteWaypointModule_test::Hex(linkId).c_str(),
                  tools ? "tools" : "none", from, to, drawData || calcLink || preferences ? "extra" : "-");
    RouteWaypointModule_test::g_journal.calls.push_back(text);
    static_cast<CRDRouteLink&>(link).m_uuid = linkId;
    return true;
}

bool CRDRouteLink::Match(const ICoordinate& coordinate, const CDBTools* tools, uint32 flags) const
{
    char text[160];
    std::snprintf(text, sizeof(text), "Match(%.5f,%.5f,%s,%u)", coordinate.GetLatitude(), coordinate.GetLongitude(),
                  tools ? "tools" : "none", flags);
    RouteWaypointModule_test::g_journal.calls.push_back(text);
    RouteWaypointModule_test::g_match.m_dRatio = RouteWaypointModule_test::g_journal.nextRatio;
    RouteWaypointModule_test::g_journal.nextRatio += 0.125;
    return true;
}

bool CRDRouteLink::Match(double, uint32) const { return false; }

const CRDMatchInformation& CRDRouteLink::GetMatchInformation() const { return RouteWaypointModule_test::g_match; }

bool CRouteWaypointModule::DoTransition_ManyToMany(const pz::shared_ptr<TRouteStateVector>&)
{
    RouteWaypointModule_test::g_journal.calls.push_back("ManyToMany");
    return RouteWaypointModule_test::g_journal.stepResult;
}

bool CRouteWaypointModule::DoTransition_OverTrack(const pz::shared_ptr<TRouteStateVector>&, bool reroute)
{
    RouteWaypointModule_test::g_journal.calls.push_back(std::string("OverTrack(") + (reroute ? "1)" : "0)"));
    return RouteWaypointModule_test::g_journal.stepResult;
}

bool CRouteWaypointModule::DoTransition_OverCorridor(const pz::shared_ptr<TRouteStateVector>&)
{
    RouteWaypointModule_test::g_journal.calls.push_back("OverCorridor");
    return RouteWaypointModule_test::g_journal.stepResult;
}

namespace {
namespace RouteWaypointModule_test {

using V = pz::Vec2<int>;
using qortest::TTownLink;
using Calls = std::vector<std::string>;

const V kCentre = qortest::TownCentre();
constexpr uint64 kNoCustomID = ~uint64(0);

// Opens the module's members to the tests.
class TestModule : public CRouteWaypointModule {
public:
    using CRouteWaypointModule::m_bPreciseLinkPositions;
    using CRouteWaypointModule::m_ctWaypoints;
    using CRouteWaypointModule::m_spDBTools;
};

class RouteWaypointModuleTest : public qortest::TownLinksTest {
protected:
    void SetUp() override
    {
        qortest::TownLinksTest::SetUp();
        g_journal.Clear();
        m_pModule.reset(new TestModule);
    }
    // Everything taken from the platform's heap goes before the platform stops.
    void TearDown() override
    {
        m_pState.reset();
        m_pModule.reset();
        qortest::TownLinksTest::TearDown();
    }
    static TTownLink Straight(const std::string& name, double east, double heading, int oneWay = 0)
    {
        return qortest::StraightTownLink(name, east, heading, oneWay);
    }
    static V East(double metres) { return Towards(ToolboxPlane(), kCentre, 90, metres); }
    // A waypoint at a map position, with a travel heading (-1: none).
    static pz::shared_ptr<IRouteWaypoint> Waypoint(const V& at, double heading = -1.0, uint64 customId = kNoCustomID)
    {
        pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(7);
        CCoordinate c;
        c.AssignN(at);
        w->SetCoordinate(c);
        w->SetHeadingOnLink(heading);
        w->SetCustomID(customId);
        return w;
    }
    static CRouteWaypoint& Of(const pz::shared_ptr<IRouteWaypoint>& w) { return static_cast<CRouteWaypoint&>(*w); }
    // A ready state over tools (the town's when none is given) and car preferences.
    void MakeState(pz::shared_ptr<CDBTools> tools = pz::shared_ptr<CDBTools>())
    {
        m_pState = TRouteStateVector::Produce(tools ? tools : m_pTools, nullptr);
        ASSERT_TRUE(m_pState);
        ASSERT_EQ(m_pState->GetState(), TRouteStateVector::kStateReady);
        ASSERT_TRUE(m_pState->m_pPreferences && m_pState->m_pWaypoints);
        m_pModule->m_spDBTools = m_pState->GetDBReader();
    }
    CRoutePreferencesData& Preferences() { return static_cast<CRoutePreferencesData&>(*m_pState->m_pPreferences); }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& Out() { return m_pState->m_pWaypoints->GetWaypoints(); }
    static pz::shared_ptr<CDBTools> ToolsWithoutReader()
    {
        return CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), pz::shared_ptr<DBReader::CDBReader>());
    }
    uint64 LinkOf(const std::string& name) const { return uint64(Tile()) << 32 | Offset(name); }
    bool Attach(const pz::shared_ptr<IRouteWaypoint>& w, unsigned int& count, bool ignoreCustomLink = false)
    {
        return m_pModule->ProcessWaypoint(&Of(w), nullptr, count, m_pState->m_pPreferences.get(), ignoreCustomLink,
                                          false);
    }
    bool Transition(const std::vector<pz::shared_ptr<IRouteWaypoint>>& waypoints, bool batch = false,
                    bool reroute = false)
    {
        for (const auto& w : waypoints)
            EXPECT_TRUE(m_pModule->AddWaypoint(w));
        const bool result = m_pModule->DoTransition(m_pState, batch, reroute);
        EXPECT_TRUE(m_pModule->m_ctWaypoints.empty()) << "the module keeps its list";
        return result;
    }

    std::unique_ptr<TestModule> m_pModule;
    pz::shared_ptr<TRouteStateVector> m_pState;
};

// ---- Access pairs ----

TEST(RouteWaypointModuleAccess, PairsByModeAndOverTrack)
{
    const struct {
        int mode;
        int calculation;
        bool ignoreOverTrack;
        uint64 pair;
    } cases[] = {
        {0, 0, false, 0x0000020000000200ull}, {1, 0, false, 0x0000008000000080ull},
        {2, 0, false, 0x0000000800000018ull}, {3, 0, false, 0x0000002000000060ull},
        {4, 0, false, 0},                     {9, 0, false, 0},
        // Ignoring restrictions only counts over a track.
        {0, 0, true, 0x0000020000000200ull},  {2, 3, false, 0x0000000800000018ull},
        {2, 3, true, 0x0000400000004000ull},  {3, 3, true, 0x0000400000004000ull},
        {0, 3, true, 0},                      {1, 3, true, 0},
    };
    for (const auto& c : cases) {
        CRoutePreferencesData preferences(nullptr);
        preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        preferences.m_calculationType = uint32(c.calculation);
        preferences.m_ignoreRestrictionsOverTrack = c.ignoreOverTrack;
        EXPECT_EQ(CRouteWaypointModule::GetAccessFlags(preferences), c.pair)
            << "mode " << c.mode << " type " << c.calculation << " ignore " << c.ignoreOverTrack;
    }
}

// ---- Heading window ----

TEST(RouteWaypointModuleHeading, WindowBoundsAndFrame)
{
    const CRouteWaypointModule::THeadingWindow w(350, 20);
    EXPECT_EQ(w.m_lo, 330);
    EXPECT_EQ(w.m_hi, 370);
    EXPECT_EQ(w.m_loW, 690);
    EXPECT_EQ(w.m_hiW, 10);
    // Bounds round half away from zero.
    const CRouteWaypointModule::THeadingWindow r(10.5, 20);
    EXPECT_EQ(r.m_lo, -10);
    EXPECT_EQ(r.m_hi, 31);

    const struct {
        double heading;
        int frame;
    } frames[] = {{355, 355}, {5, 5}, {359.6, 0}, {-10, 350}, {-0.4, 0}, {-179.5, 180}, {720.2, 0}, {-400, -40}};
    for (const auto& f : frames)
        EXPECT_EQ(CRouteWaypointModule::THeadingWindow::Frame(f.heading), f.frame) << f.heading;

    const struct {
        int h;
        bool in, reversedIn;
    } tests[] = {{355, true, false}, {5, true, false}, {15, false, false}, {330, true, false}, {10, false, false},
                 {170, false, true}, {150, false, true}, {190, false, false}, {200, false, false}};
    for (const auto& t : tests) {
        EXPECT_EQ(w.Contains(t.h), t.in) << t.h;
        EXPECT_EQ(w.ContainsReversed(t.h), t.reversedIn) << t.h;
    }
    // Accuracy 0 holds nothing.
    const CRouteWaypointModule::THeadingWindow none(350, 0);
    for (int h : {349, 350, 351, 170})
        EXPECT_FALSE(none.Contains(h) || none.ContainsReversed(h)) << h;
}

// One link of a heading and direction bits, a waypoint heading 350 with accuracy 20: the search
// takes the link through the filter (departure direction 1 in the window, 2 by the reversed test)
// or only through the unfiltered repeat (direction unchanged, 0).
TEST_F(RouteWaypointModuleTest, HeadingFilterOnLinkBits)
{
    const struct {
        double linkHeading;
        int oneWay; // bit 0: only along the points; bit 1: only against them
        int mode;
        int direction;
    } cases[] = {
        {355, 0, 0, 1}, {5, 0, 0, 1},   {15, 0, 0, 0},  {170, 0, 0, 2},
        // Both bits refuse; bit 1 alone takes only the reversed test; bit 0 alone refuses outside.
        {355, 3, 0, 0}, {170, 3, 0, 0}, {170, 2, 0, 2}, {355, 2, 0, 0}, {170, 1, 0, 0}, {355, 1, 0, 1},
        // A pedestrian ignores the bits and tries both ways.
        {355, 3, 2, 1}, {170, 3, 2, 2}, {170, 1, 2, 2}, {15, 3, 2, 0},
    };
    for (const auto& c : cases) {
        Put({Straight("l", 10, c.linkHeading, c.oneWay)});
        MakeState();
        Preferences().m_transportMode = qor::ERouteTransportMode(c.mode);
        Preferences().m_headingAccuracy = 20;
        Preferences().m_departureDirection = 0;
        const auto w = Waypoint(East(12), 350);
        unsigned int count = 1;
        ASSERT_TRUE(Attach(w, count)) << c.linkHeading;
        // Always attached: the repeat without filter finds the link.
        ASSERT_EQ(count, 1u) << c.linkHeading;
        EXPECT_EQ(w->GetLinkUUID(), LinkOf("l"));
        EXPECT_EQ(Preferences().GetDepartureDirection(), c.direction)
            << "link " << c.linkHeading << " bits " << c.oneWay << " mode " << c.mode;
    }
}

// Accuracy 0: the filtered search finds nothing, the repeat attaches the nearest link, and the
// departure direction set before stays.
TEST_F(RouteWaypointModuleTest, ZeroAccuracyAttachesNearestAndKeepsDirection)
{
    Put({Straight("near", 10, 350), Straight("far", 60, 350)});
    MakeState();
    Preferences().m_headingAccuracy = 0;
    Preferences().m_departureDirection = 2;
    const auto w = Waypoint(East(12), 350);
    unsigned int count = 1;
    ASSERT_TRUE(Attach(w, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(w->GetLinkUUID(), LinkOf("near"));
    EXPECT_EQ(Preferences().GetDepartureDirection(), 2);
}

// The access pattern reaches the search: beside a footway nearer than the street, the candidates of
// a car, a truck or a bicycle are the street alone, a pedestrian's the footway it prefers.
TEST_F(RouteWaypointModuleTest, AccessPatternChoosesTheModesLinks)
{
    TTownLink foot = Straight("foot", 5, 0);
    foot.attributes = 0x200 | 0x80 | 0x20 | 0x10; // closed to cars, trucks and bicycles; for walking
    Put({foot, Straight("street", 30, 0)});
    const struct {
        int mode;
        std::vector<std::string> links;
    } cases[] = {{0, {"street"}}, {1, {"street"}}, {3, {"street"}}, {2, {"foot"}}};
    for (const auto& c : cases) {
        MakeState();
        Preferences().m_transportMode = qor::ERouteTransportMode(c.mode);
        CDBTools::TMapObject candidates[4];
        unsigned int count = 4;
        ASSERT_TRUE(m_pModule->ProcessWaypoint(&Of(Waypoint(kCentre)), candidates, count,
                                               m_pState->m_pPreferences.get(), false, false))
            << c.mode;
        std::vector<std::string> links;
        for (unsigned int i = 0; i < count; ++i)
            links.push_back(NameAt(candidates[i].uiLinkOffset));
        EXPECT_EQ(links, c.links) << "mode " << c.mode;
    }
}

// ---- One candidate ----

TEST_F(RouteWaypointModuleTest, AttachWritesLinkPlaceAndNearestPoint)
{
    Put({Straight("west", -30, 0), Straight("l", 10, 90)});
    MakeState();
    const V at = Towards(ToolboxPlane(), East(40), 0, 5); // 5 m north of the east-running link
    const auto w = Waypoint(at);
    unsigned int count = 0;
    ASSERT_TRUE(Attach(w, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(w->GetLinkUUID(), LinkOf("l"));
    // 30 m past the link's middle of 200 m.
    EXPECT_NEAR(w->GetPositionOnLink(), 0.65, 0.01);
    EXPECT_NEAR(w->GetHeadingOnLink(), 90, 0.5);
    EXPECT_NE(w->GetOrientationOnLink(), 0);
    // The nearest point lies on the link, south of the waypoint.
    const V onLink = w->GetCoordinateOnLink().Vec2iN();
    EXPECT_TRUE(w->GetCoordinateOnLink().IsValid());
    EXPECT_NEAR(onLink.x, at.x, 40);
    EXPECT_LT(onLink.y, at.y);
    EXPECT_NEAR(CWGS84Utils::GetDistMFromWGS84(onLink, at), 5, 1);

    // The other side of the link gives the other side code.
    const auto south = Waypoint(Towards(ToolboxPlane(), East(40), 180, 5));
    count = 1;
    ASSERT_TRUE(Attach(south, count));
    EXPECT_EQ(south->GetLinkUUID(), LinkOf("l"));
    EXPECT_NE(south->GetOrientationOnLink(), 0);
    EXPECT_NE(south->GetOrientationOnLink(), w->GetOrientationOnLink());
}

TEST_F(RouteWaypointModuleTest, NothingWithinReachLeavesCountZero)
{
    Put({Straight("l", 0, 90)});
    MakeState();
    const auto w = Waypoint(Towards(ToolboxPlane(), kCentre, 0, 9000));
    unsigned int count = 1;
    ASSERT_TRUE(Attach(w, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(w->GetLinkUUID(), ~uint64(0));
}

// A custom id with count 1 is the link: nothing is read (the toolbox has no map), position and
// heading stay. Asked to ignore it, or with another count, the map is searched.
TEST_F(RouteWaypointModuleTest, CustomIdIsTheLink)
{
    MakeState(ToolsWithoutReader());
    const auto w = Waypoint(East(12), 123.0, 0x0000000500000009ull);
    w->SetPositionOnLink(0.375);
    Of(w).m_orientationOnLink = 2;
    unsigned int count = 1;
    ASSERT_TRUE(Attach(w, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(w->GetLinkUUID(), 0x0000000500000009ull);
    EXPECT_TRUE(w->GetCoordinateOnLink() == w->GetCoordinate());
    EXPECT_EQ(w->GetOrientationOnLink(), 0);
    EXPECT_EQ(w->GetPositionOnLink(), 0.375);
    EXPECT_EQ(w->GetHeadingOnLink(), 123.0);
    // These search, and a toolbox without a map fails the search.
    count = 1;
    EXPECT_FALSE(Attach(w, count, true));
    count = 0;
    EXPECT_FALSE(Attach(w, count));

    Put({Straight("l", 10, 0)});
    MakeState();
    const auto searched = Waypoint(East(12), -1.0, 0x0000000500000009ull);
    count = 1;
    ASSERT_TRUE(Attach(searched, count, true));
    EXPECT_EQ(searched->GetLinkUUID(), LinkOf("l"));
}

// ---- Several candidates ----

// Radii 200, 800 and 3,200 in turn: a try that finds nothing gives the asked count back for the
// next; the waypoint itself is never touched.
TEST_F(RouteWaypointModuleTest, CandidatesWidenThreeTimes)
{
    const struct {
        double metres; // from the waypoint to the only link
        bool found;
    } cases[] = {{50, true}, {500, true}, {2000, true}, {4500, false}};
    for (const auto& c : cases) {
        Put({Straight("l", c.metres, 0)});
        MakeState();
        const auto w = Waypoint(kCentre, 45.0);
        CDBTools::TMapObject candidates[4];
        for (auto& o : candidates)
            o.uiDistance = 77;
        unsigned int count = 4;
        const bool result = m_pModule->ProcessWaypoint(&Of(w), candidates, count, m_pState->m_pPreferences.get(), false,
                                                     true);
        EXPECT_EQ(result, c.found) << c.metres;
        if (c.found) {
            ASSERT_GE(count, 1u) << c.metres;
            EXPECT_EQ(candidates[0].uiLinkOffset, Offset("l"));
            EXPECT_EQ(candidates[0].uiTileId, Tile());
        } else {
            EXPECT_EQ(count, 4u);
            // Each try starts from empty candidates.
            EXPECT_EQ(candidates[0].uiDistance, 0xFFFFFFFFu);
        }
        EXPECT_EQ(w->GetLinkUUID(), ~uint64(0)) << c.metres;
        EXPECT_EQ(w->GetHeadingOnLink(), 45.0);
    }
}

// Asked to, the candidates are thinned: a point matched on a junction moves off it along its own
// link; not asked, it stays where the search put it.
TEST_F(RouteWaypointModuleTest, CandidateFilterOnlyWhenAsked)
{
    const V junction = East(0);
    TTownLink east, north;
    east.name = "east";
    east.points = {junction, Towards(ToolboxPlane(), junction, 90, 100)};
    north.name = "north";
    north.points = {junction, Towards(ToolboxPlane(), junction, 0, 100)};
    Put({east, north});
    MakeState();
    const V at = Towards(ToolboxPlane(), junction, 225, 4);
    for (const bool filter : {false, true}) {
        CDBTools::TMapObject candidates[2];
        unsigned int count = 2;
        ASSERT_TRUE(m_pModule->ProcessWaypoint(&Of(Waypoint(at)), candidates, count, m_pState->m_pPreferences.get(),
                                               false, filter));
        ASSERT_GE(count, 1u);
        const bool onJunction = CWGS84Utils::GetDistMFromWGS84(candidates[0].vPosition, junction) == 0;
        EXPECT_EQ(onJunction, !filter) << "filter " << filter;
    }
}

// ---- Transition ----

TEST_F(RouteWaypointModuleTest, TransitionRefusals)
{
    Put({Straight("l", 10, 0)});
    // Not ready: the state is left as it was.
    MakeState();
    m_pState->SetError(3);
    m_pState->m_state = TRouteStateVector::kStateNoTools;
    const auto kept = Waypoint(kCentre);
    Out().push_back(kept);
    EXPECT_FALSE(Transition({Waypoint(East(12))}));
    EXPECT_EQ(m_pState->GetError(), 3);
    ASSERT_EQ(Out().size(), 1u);
    EXPECT_EQ(Out()[0], kept);
    EXPECT_EQ(m_pState->m_pWaypoints->GetTimestamp().GetTime(), 0);

    // Nothing added.
    MakeState();
    EXPECT_FALSE(Transition({}));
    EXPECT_EQ(m_pState->GetError(), 20);

    // No map tools: the list goes too.
    MakeState();
    m_pState->m_pDBTools.reset();
    EXPECT_FALSE(Transition({Waypoint(East(12))}));
    EXPECT_EQ(m_pState->GetError(), 20);

    EXPECT_FALSE(m_pModule->AddWaypoint(pz::shared_ptr<IRouteWaypoint>()));
    EXPECT_TRUE(m_pModule->m_ctWaypoints.empty());
}

// Attached one by one, numbered in order, the state's old list replaced, stamped and error 0.
TEST_F(RouteWaypointModuleTest, TransitionAttachesAndNumbers)
{
    Put({Straight("a", -50, 0), Straight("b", 50, 0)});
    MakeState();
    Out().push_back(Waypoint(kCentre));
    const auto w0 = Waypoint(East(-48)), w1 = Waypoint(East(52)), w2 = Waypoint(East(-45));
    ASSERT_TRUE(Transition({w0, w1, w2}));
    EXPECT_EQ(m_pState->GetError(), 0);
    ASSERT_EQ(Out().size(), 3u);
    EXPECT_EQ(Out()[0], w0);
    EXPECT_EQ(Out()[2], w2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Out()[i]->GetEnumeration(), i);
    EXPECT_EQ(w0->GetLinkUUID(), LinkOf("a"));
    EXPECT_EQ(w1->GetLinkUUID(), LinkOf("b"));
    EXPECT_NE(m_pState->m_pWaypoints->GetTimestamp().GetTime(), 0);
    EXPECT_TRUE(m_pState->m_pWaypoints->IsValid());
    EXPECT_TRUE(g_journal.calls.empty());
}

TEST_F(RouteWaypointModuleTest, TransitionFailuresKeepWhatWasAppended)
{
    Put({Straight("l", 10, 0)});
    const V far = Towards(ToolboxPlane(), kCentre, 0, 9000);
    // A waypoint that finds no link: 15, the first one stays appended.
    MakeState();
    EXPECT_FALSE(Transition({Waypoint(East(12)), Waypoint(far), Waypoint(East(12))}));
    EXPECT_EQ(m_pState->GetError(), 15);
    EXPECT_EQ(Out().size(), 1u);

    // A search that cannot run keeps 20.
    MakeState(ToolsWithoutReader());
    EXPECT_FALSE(Transition({Waypoint(East(12))}));
    EXPECT_EQ(m_pState->GetError(), 20);
    EXPECT_TRUE(Out().empty());

    // An abort is seen after the first waypoint.
    MakeState();
    m_pState->m_pProgress->AbortOperation();
    EXPECT_FALSE(Transition({Waypoint(East(12)), Waypoint(East(11))}));
    EXPECT_EQ(m_pState->GetError(), 11);
    EXPECT_EQ(Out().size(), 1u);
    EXPECT_EQ(m_pState->m_pWaypoints->GetTimestamp().GetTime(), 0);
}

// Over-track and many-to-many requests go to their steps; a refusal there is 15. Two waypoints
// whose last carries the pair marker make an ordinary route with the custom ids ignored.
TEST_F(RouteWaypointModuleTest, TransitionHandsSpecialTypesOver)
{
    Put({Straight("l", 10, 0)});
    const struct {
        int calculation;
        bool accurate, reroute, stepResult;
        Calls calls;
    } cases[] = {
        {3, true, true, true, {"OverTrack(1)"}}, {3, true, false, false, {"OverTrack(0)"}},
        {3, false, true, true, {"OverCorridor"}}, {3, false, false, false, {"OverCorridor"}},
        {1, true, false, true, {"ManyToMany"}},  {1, true, true, false, {"ManyToMany"}},
    };
    for (const auto& c : cases) {
        MakeState();
        g_journal.Clear();
        g_journal.stepResult = c.stepResult;
        Preferences().m_calculationType = uint32(c.calculation);
        Preferences().m_accurateTrackMatch = c.accurate;
        EXPECT_EQ(Transition({Waypoint(East(12)), Waypoint(East(11))}, false, c.reroute), c.stepResult);
        EXPECT_EQ(g_journal.calls, c.calls);
        EXPECT_EQ(m_pState->GetError(), c.stepResult ? 0 : 15);
    }

    // The pair marker: attached on the map, not taken as link ids.
    for (const auto& ids : {std::vector<uint64>{kNoCustomID, 0x1FFFFFFFFull}, {0x5ull, 0x1FFFFFFFFull}}) {
        MakeState();
        g_journal.Clear();
        Preferences().m_calculationType = 1;
        const auto a = Waypoint(East(12), -1.0, ids[0]);
        const auto b = Waypoint(Towards(ToolboxPlane(), East(8), 0, 40), -1.0, ids[1]);
        ASSERT_TRUE(Transition({a, b}));
        EXPECT_TRUE(g_journal.calls.empty());
        EXPECT_EQ(a->GetLinkUUID(), LinkOf("l"));
        EXPECT_EQ(b->GetLinkUUID(), LinkOf("l"));
    }
    // Three waypoints, or another marker, are a many-to-many request.
    for (const auto& ids : {std::vector<uint64>{1, 2, 0x1FFFFFFFFull}, {1, 0x1FFFFFFFEull}}) {
        MakeState();
        g_journal.Clear();
        Preferences().m_calculationType = 1;
        std::vector<pz::shared_ptr<IRouteWaypoint>> list;
        for (uint64 id : ids)
            list.push_back(Waypoint(East(12), -1.0, id));
        EXPECT_TRUE(Transition(list));
        EXPECT_EQ(g_journal.calls, Calls{"ManyToMany"});
    }
    // Other calculation types take custom ids as links.
    MakeState(ToolsWithoutReader());
    Preferences().m_calculationType = 2;
    const auto linked = Waypoint(East(12), -1.0, 0x1FFFFFFFFull);
    ASSERT_TRUE(Transition({Waypoint(East(12), -1.0, 0x3ull), linked}));
    EXPECT_EQ(linked->GetLinkUUID(), 0x1FFFFFFFFull);
}

// Batch: one search per waypoint without headings; a public-transport stop without the walk flag
// is taken over as it is; the coordinate on link is the waypoint's own.
TEST_F(RouteWaypointModuleTest, BatchAttachment)
{
    Put({Straight("l", 10, 0)});
    MakeState();
    const int stop = 0;
    const auto* part = reinterpret_cast<const IPTSolutionPart*>(&stop);
    const V at = East(11);
    const auto plain = Waypoint(at, 200.0);
    const auto transit = Waypoint(at);
    transit->SetSolutionPart(part);
    const auto walk = Waypoint(at);
    walk->SetSolutionPart(part);
    walk->SetCustomFlag(IRouteWaypoint::EFNormalWalk);
    ASSERT_TRUE(Transition({plain, transit, walk}, true));
    EXPECT_EQ(m_pState->GetError(), 0);
    ASSERT_EQ(Out().size(), 3u);
    EXPECT_EQ(transit->GetLinkUUID(), ~uint64(0));
    EXPECT_EQ(transit->GetEnumeration(), 1);
    // What the batch search itself answers for the position.
    CDBTools::TMapObject direct;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(&at, 1, &direct, 0x200, 4));
    for (const auto& w : {plain, walk}) {
        EXPECT_EQ(w->GetLinkUUID(), LinkOf("l"));
        EXPECT_NEAR(w->GetPositionOnLink(), 0.5, 0.02);
        EXPECT_EQ(w->GetPositionOnLink(), direct.dPositionOnLink);
        EXPECT_EQ(w->GetHeadingOnLink(), direct.dHeading);
        EXPECT_EQ(w->GetOrientationOnLink(), int32(direct.uiSide));
        EXPECT_EQ(w->GetCoordinateOnLink().GetLatitude(), w->GetCoordinate().GetLatitude());
        EXPECT_EQ(w->GetCoordinateOnLink().GetLongitude(), w->GetCoordinate().GetLongitude());
    }
    EXPECT_EQ(walk->GetEnumeration(), 2);

    // A position that the batch search leaves empty is 15.
    MakeState();
    EXPECT_FALSE(Transition({Waypoint(at), Waypoint(Towards(ToolboxPlane(), kCentre, 0, 9000))}, true));
    EXPECT_EQ(m_pState->GetError(), 15);
    EXPECT_EQ(Out().size(), 1u);
    // A batch search that cannot run keeps 20.
    MakeState(ToolsWithoutReader());
    EXPECT_FALSE(Transition({Waypoint(at)}, true));
    EXPECT_EQ(m_pState->GetError(), 20);

    // One candidate per position, or no search: the search would write past the candidates.
    MakeState();
    pz::vector<pz::Vec2<int>> positions;
    positions.push_back(at);
    positions.push_back(at);
    pz::vector<CDBTools::TMapObject> candidates;
    candidates.push_back(CDBTools::TMapObject());
    EXPECT_FALSE(m_pModule->ProcessWaypoints(positions, candidates, m_pState->m_pPreferences.get()));
    candidates.push_back(CDBTools::TMapObject());
    ASSERT_TRUE(m_pModule->ProcessWaypoints(positions, candidates, m_pState->m_pPreferences.get()));
    EXPECT_EQ(candidates[1].uiLinkOffset, Offset("l"));
}

// Two consecutive waypoints at one place of one link switch the module to precise positions:
// both are measured again over the whole link, and so is every later one; the flag stays.
TEST_F(RouteWaypointModuleTest, CoincidentWaypointsSwitchToPrecisePositions)
{
    const uint64 link = 0x0000000400000010ull, other = 0x0000000400000020ull;
    const struct {
        std::vector<std::pair<uint64, double>> places;
        std::vector<size_t> measured; // in the order measured
    } cases[] = {
        {{{link, 0.50001}, {link, 0.50004}, {other, 0.9}}, {0, 1, 2}},
        {{{link, 0.2}, {link, 0.50001}, {link, 0.50004}, {link, 0.7}}, {1, 2, 3}},
        // 5000 against 5001, or another link: no switch.
        {{{link, 0.50001}, {link, 0.50006}}, {}},
        {{{link, 0.5}, {other, 0.5}}, {}},
    };
    for (const auto& c : cases) {
        MakeState(ToolsWithoutReader());
        g_journal.Clear();
        TestModule module;
        std::vector<pz::shared_ptr<IRouteWaypoint>> list;
        for (size_t i = 0; i < c.places.size(); ++i) {
            // Custom ids are links: the places stay as given unless measured.
            const auto w = Waypoint(qortest::TownTilePoint(1000 + int(i) * 320, 2000), -1.0, c.places[i].first);
            w->SetPositionOnLink(c.places[i].second);
            list.push_back(w);
            EXPECT_TRUE(module.AddWaypoint(w));
        }
        ASSERT_TRUE(module.DoTransition(m_pState, false, false));
        EXPECT_EQ(module.m_bPreciseLinkPositions, !c.measured.empty());
        Calls expected;
        for (size_t k = 0; k < c.measured.size(); ++k) {
            const auto& w = list[c.measured[k]];
            char match[96];
            std::snprintf(match, sizeof(match), "Match(%.5f,%.5f,tools,32)", w->GetCoordinate().GetLatitude(),
                          w->GetCoordinate().GetLongitude());
            expected.insert(expected.end(),
                            {"Produce", "Assign(" + Hex(w->GetLinkUUID()) + ",tools,0,100,-)", std::string(match)});
            EXPECT_EQ(w->GetPositionOnLink(), 0.25 + 0.125 * double(k)) << k;
        }
        EXPECT_EQ(g_journal.calls, expected);
        for (size_t i = 0; i < list.size(); ++i) {
            if (std::find(c.measured.begin(), c.measured.end(), i) == c.measured.end()) {
                EXPECT_EQ(list[i]->GetPositionOnLink(), c.places[i].second) << i;
            }
        }
    }
}

// On a street grid with many one-way links, a waypoint with a heading is never attached for
// travel against a link's one-way direction: with departure direction 1 the link's heading fits
// the window and the link may be travelled along its points, with 2 its reverse fits and it may be
// travelled against them.
TEST_F(RouteWaypointModuleTest, GridWaypointsLeaveOneWaysTheirWay)
{
    roadnet::TGridOptions options;
    options.rows = options.columns = 12;
    options.seed = 5;
    options.oneWayOneIn = 3;
    const roadnet::Grid grid(options);
    const roadnet::TNetwork& net = grid.Network();
    std::string error;
    const std::string json = roadnet::RoutingDescription(net, error);
    ASSERT_FALSE(json.empty()) << error;
    m_pTools.reset();
    m_Toolbox.Close();
    ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
    ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
    m_pTools = m_Toolbox.m_pTools;
    std::map<uint64, uint32_t> byId;
    for (uint32_t i = 0; i < net.links.size(); ++i)
        byId[uint64(m_Map.Id(net.links[i].name))] = i;
    int64_t left = INT64_MAX, right = INT64_MIN, bottom = INT64_MAX, top = INT64_MIN;
    for (const auto& p : net.nodes) {
        left = std::min(left, p.first), right = std::max(right, p.first);
        bottom = std::min(bottom, p.second), top = std::max(top, p.second);
    }
    MakeState();
    Preferences().m_headingAccuracy = 30;
    std::mt19937 random(296);
    std::uniform_int_distribution<int64_t> x(left, right), y(bottom, top);
    std::uniform_real_distribution<double> heading(0.0, 360.0);
    int along = 0, against = 0, unfiltered = 0;
    for (int i = 0; i < 300; ++i) {
        const double h = heading(random);
        const auto w = Waypoint(V(int(x(random)), int(y(random))), h);
        Preferences().m_departureDirection = 0;
        unsigned int count = 1;
        ASSERT_TRUE(Attach(w, count)) << i;
        ASSERT_EQ(count, 1u) << i;
        const auto found = byId.find(w->GetLinkUUID());
        ASSERT_NE(found, byId.end()) << i;
        const roadnet::TLink& link = net.links[found->second];
        const CRouteWaypointModule::THeadingWindow window(h, 30);
        const int onLink = CRouteWaypointModule::THeadingWindow::Frame(w->GetHeadingOnLink());
        switch (Preferences().GetDepartureDirection()) {
        case 1:
            ++along;
            EXPECT_TRUE(window.Contains(onLink)) << i;
            EXPECT_TRUE(link.Allows(true)) << i << " " << link.name;
            break;
        case 2:
            ++against;
            EXPECT_TRUE(window.ContainsReversed(onLink)) << i;
            EXPECT_TRUE(link.Allows(false)) << i << " " << link.name;
            break;
        default:
            ++unfiltered;
        }
    }
    // The draw covers both directions and the windowless repeat.
    EXPECT_GT(along, 50);
    EXPECT_GT(against, 50);
    EXPECT_LT(unfiltered, 30);
}

} // namespace RouteWaypointModule_test
} // namespace
