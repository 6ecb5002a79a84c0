// The navigation system: Init and its failures, the shared last-matched record, the gate, the
// waypoint check, tunnels on the alarm services, probes, the match on the route and in free drive,
// the navigation and announcement states, and the queries.
#include "support/AGMapLinks.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/NavigationSysRig.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <DBTools/DBTools.h>
#include <DataAcquisition/DataAcquisition.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/Navigation/SpeakTurns.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {
namespace NavigationSys_test {

using qortest::ImprovedAt;
using qortest::MatchOf;
using qortest::RoadOf;
using qortest::SetFixQuality;
using qortest::TFix;
using qortest::NavJournal;
using qortest::NavigationSysTest;
using qortest::TestNavigation;

// A position matched on path link index (3 - 1 - r) of a three-link route, at route link r (a
// negative course: without one).
std::shared_ptr<qor::sense::IPosition> OnRoute(int r = 0, double course = 90.0)
{
    TFix fix;
    fix.course = course;
    auto p = ImprovedAt(1.0, 50.0, true, fix);
    // The id and the route link index are both built from r, so a lookup by id and one by index
    // name the same link. With r = 0 the id ends in 100 and the expected path link is 3 - 1 - 0 =
    // 2.
    MatchOf(p).m_matchedLink->m_linkId = 0x0000000500000100ull + uint64(r);
    MatchOf(p).m_routeProgress.m_routeLinkIndex = r;
    return p;
}

// Compares whole entries, so a search for "prompt 8" is not satisfied by an entry such as "prompt
// 60" or by a longer text that merely contains it.
bool Has(const NavJournal& journal, const std::string& what)
{
    return std::find(journal.begin(), journal.end(), what) != journal.end();
}
size_t Count(const NavJournal& journal, const std::string& what)
{
    return size_t(std::count(journal.begin(), journal.end(), what));
}

// --- Init ---

TEST_F(NavigationSysTest, InitWithoutMapDatabaseFailsAndSays)
{
    // The map has to be gone before Init runs, and Make(false) leaves the Init call to the test so
    // that its return value can be checked.
    m_registry->m_pWorldMap.reset();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Make(false).Init(&m_positions));
    EXPECT_EQ(log.Matching("Error initialization db reader!").size(), 1u);
}

TEST_F(NavigationSysTest, InitMakesTheDriverOnlyWithAVoicePrompt)
{
    TestNavigation& silent = Make();
    EXPECT_EQ(silent.GetSpeakTurns(), nullptr);
    EXPECT_NE(silent.GetCurrentInstruction(), nullptr);
    EXPECT_TRUE(m_positions.HasListener(&silent, qor::sense::ImprovedPosition));
    // The prompt must be in place before the second Make, because the speak turns driver is
    // created during Init. The first system, made without one, still has its instruction and is
    // registered as a position listener.
    WithPrompt();
    EXPECT_NE(Make().GetSpeakTurns(), nullptr);
}

// Init must either succeed with everything in place or return false. A round that returns true
// while the instruction or the shared record is absent fails here, so a refused object cannot pass
// unnoticed.
TEST_F(NavigationSysTest, InitReportsEveryRefusedObjectAsFailure)
{
    int failures = 0;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        TestNavigation& navigation = Make(false);
        bool ok;
        {
            // The refusal lives only for this inner block. The expectations below and the
            // destruction of the system need their own objects and must run after it has ended.
            auto refusing = sweep.Refusing();
            ok = navigation.Init(&m_positions);
        }
        if (ok) {
            EXPECT_NE(navigation.GetCurrentInstruction(), nullptr);
            EXPECT_TRUE(CNavigationSys::SharedLastMatchedInfo());
        } else {
            ++failures;
        }
        // Destroying the system in each round also lets the shared record go. If it stayed alive,
        // the next Init would find it ready made, and the refusal of that object would never be
        // exercised.
        m_navigation.reset();
    }
    // The toolbox, the scratch link, the instruction and the shared record each fail Init.
    EXPECT_GE(failures, 3);
}

TEST_F(NavigationSysTest, TwoSystemsShareOneLastMatchedRecordUntilTheLastGoes)
{
    Make();
    // The second system is owned by the test and not by the fixture, so both are alive at once and
    // can be destroyed in a chosen order.
    std::unique_ptr<TestNavigation> second = std::make_unique<TestNavigation>(m_journal);
    ASSERT_TRUE(second->Init(&m_positions));
    ASSERT_TRUE(CNavigationSys::SharedLastMatchedInfo());
    // The value 77 marks the record. Finding it again after the first system is gone shows that
    // the same record survived, and not that a fresh one was made.
    CNavigationSys::SharedLastMatchedInfo()->linkId = 77;
    m_navigation.reset();
    ASSERT_TRUE(CNavigationSys::SharedLastMatchedInfo());
    EXPECT_EQ(CNavigationSys::SharedLastMatchedInfo()->linkId, 77u);
    second.reset();
    EXPECT_FALSE(CNavigationSys::SharedLastMatchedInfo()) << "the last destructor let it go";
}

// --- the gate ---

struct GateCase {
    // dtMs is the clock step between the two positions and may be negative. previousFix says
    // whether the first position had a fix, providerType belongs to the second position, and
    // accepted is the outcome expected for that second one.
    const char* name;
    int64 dtMs;
    bool previousFix;
    int providerType;
    bool accepted;
};

TEST_F(NavigationSysTest, GateOnTimeFirstFixProviderAndClock)
{
    const GateCase cases[] = {
        {"999 ms later", 999, true, 0, false},
        {"1000 ms later", 1000, true, 0, true},
        {"first fix after a fix-less one", 10, false, 0, true},
        {"provider changed", 10, true, 2, true},
        {"clock set back", -60000, true, 0, true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNavigation& navigation = Make();
        Follow(3);
        m_provider.m_Type = 0;
        auto first = ImprovedAt(1.0, 50.0);
        SetFixQuality(first, c.previousFix ? 1 : 0);
        // The 5000 ms step lets the first position through the gate, which sets the reference time
        // and provider that the second position is measured against.
        Feed(first, 5000);
        m_provider.m_Type = c.providerType;
        // Entries of the first position must go, or its "fill" would be taken for one of the
        // second position and the refused case could not be told apart.
        m_journal.clear();
        Feed(ImprovedAt(1.0, 50.0), c.dtMs);
        EXPECT_EQ(Has(m_journal, "fill"), c.accepted);
        EXPECT_EQ(Has(m_journal, "speed alarm"), c.accepted);
        // The trackers run for refused positions too; only the fill and the speed alarm lie behind
        // the gate.
        EXPECT_TRUE(Has(m_journal, "trackers"));
        // A refused position must leave the acceptance time alone. Were it moved on each refusal,
        // positions arriving every 999 ms would be refused without end.
        EXPECT_EQ(navigation.m_gpsInfo.tLastAccepted.GetTime() == navigation.m_nowUs, c.accepted);
        m_provider.m_Type = 0;
    }
}

struct WaypointCase {
    const char* name;
    int r;
    int frontCounter;
    bool reached;
};

// A waypoint is passed when r is -1, whatever its counter, or when the front counter is below r.
// Counter 3 with r = 4 is removed from the queue, while counter 3 with r = 3 stays.
TEST_F(NavigationSysTest, WaypointCheckByRouteLinkIndex)
{
    const WaypointCase cases[] = {
        {"r -3 passes none", -3, 5, false},
        {"r -1 reaches", -1, 5, true},
        {"front counter below r", 4, 3, true},
        {"front counter at r", 3, 3, false},
    };
    for (const WaypointCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNavigation& navigation = Make();
        Follow(6);
        navigation.WaypointQueue().push_back(CNavigationSys::TWaypointEntry(c.frontCounter, pz::Geometry2D<int>::PosRightOfLine));
        // The second entry stays in all the cases. With r = -1 it shows that one position removes
        // a single entry and does not empty the queue.
        navigation.WaypointQueue().push_back(CNavigationSys::TWaypointEntry(9, pz::Geometry2D<int>::PosLeftOfLine));
        Feed(ImprovedAt(1.0, 50.0), 5000);
        m_journal.clear();
        auto p = ImprovedAt(1.0, 50.0);
        MatchOf(p).m_routeProgress.m_routeLinkIndex = c.r;
        // Only 100 ms after the last accepted position, so the gate would refuse this one on time
        // alone. A "fill" entry therefore has to come from the passage or from r = -3.
        Feed(p, 100);
        EXPECT_EQ(Has(m_journal, "waypoint " + std::to_string(int(pz::Geometry2D<int>::PosRightOfLine))), c.reached);
        EXPECT_EQ(navigation.WaypointQueue().size(), c.reached ? 1u : 2u);
        // A passage forces acceptance, so does r -3; else the gate refuses the early position.
        EXPECT_EQ(Has(m_journal, "fill"), c.reached || c.r == -3);
    }
}

TEST_F(NavigationSysTest, FinalDestinationStopsThePositionButNotTrackersAndStatus)
{
    TestNavigation& navigation = Make();
    Follow(3);
    // Set by hand before the position arrives. The waypoint check still runs first and records
    // "waypoint 0" with an empty queue, then the position is dropped before the match and the
    // instruction fill.
    navigation.m_finalDestination = true;
    const uint64 before = navigation.m_gpsInfo.nLinkUUID;
    auto p = ImprovedAt(1.0, 50.0);
    MatchOf(p).m_routeProgress.m_routeLinkIndex = -1;
    m_journal.clear();
    Feed(p);
    // The whole journal is compared, so both the order and the absence of further entries count:
    // no "fill" and no "speed alarm" may appear.
    EXPECT_EQ(m_journal, (NavJournal{"waypoint 0", "trackers"}));
    EXPECT_EQ(navigation.m_gpsInfo.nLinkUUID, before) << "no match";
    EXPECT_EQ(navigation.GetCurrentInstruction()->GetCurrentPosition(), nullptr) << "no instruction fill";
}

// --- tunnels, last-matched record, probes ---

class TunnelService : public qorImpl::CAlarmService {
public:
    // The journal is held by reference and must outlive the service, because both tunnel callbacks
    // write to it.
    explicit TunnelService(NavJournal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // Records the call first and then may release another service, which changes the list's
    // members while the navigation is still walking over them.
    void TunnelEntered() override
    {
        m_journal.push_back(m_name + " entered");
        if (m_releaseOnEntry)
            m_releaseOnEntry->Release();
    }
    void TunnelLeft() override { m_journal.push_back(m_name + " left"); }
    NavJournal& m_journal;
    std::string m_name;
    // The service to release from inside TunnelEntered, or null for none. This is a plain pointer
    // that owns nothing.
    CAlarmService* m_releaseOnEntry = nullptr;
};

TEST_F(NavigationSysTest, TunnelChangesReachEveryLiveAlarmServiceOnce)
{
    TestNavigation& navigation = Make();
    NavJournal heard;
    auto* a = new TunnelService(heard, "a");
    auto* b = new TunnelService(heard, "b");
    qorImpl::SDK::GetAlarmServiceList()->push_back(a);
    qorImpl::SDK::GetAlarmServiceList()->push_back(b);
    // Feeds one position that leads to the wanted state: 0 is unmatched, 1 is matched outside a
    // tunnel, 2 is matched inside one. The state is checked after each step, so a wrong transition
    // shows where it happens.
    const auto step = [&](int state) {
        auto p = ImprovedAt(1.0, 50.0, state != 0);
        if (state == 2)
            MatchOf(p).m_inTunnel = true;
        Feed(p);
        EXPECT_EQ(navigation.GetTunnelState(), state);
    };
    step(1);
    EXPECT_TRUE(heard.empty()) << "0 to 1 calls nothing";
    step(2);
    // The repeated state must stay silent; the expected list below holds one entry per service
    // although two tunnel positions were fed.
    step(2);
    EXPECT_EQ(heard, (NavJournal{"a entered", "b entered"}));
    heard.clear();
    step(1);
    EXPECT_EQ(heard, (NavJournal{"a left", "b left"}));
    step(2);
    heard.clear();
    // Losing the match inside a tunnel goes from 2 straight to 0 and counts as leaving it, just as
    // 2 to 1 does.
    step(0);
    EXPECT_EQ(heard, (NavJournal{"a left", "b left"}));
    heard.clear();

    // Released during the walk: skipped, deleted after it.
    step(1);
    // Service a stands before b in the list, so b is released before its turn comes. That is why b
    // is missing from the calls recorded next.
    a->m_releaseOnEntry = b;
    step(2);
    EXPECT_EQ(heard, (NavJournal{"a entered"}));
    Tick();
    // Only a is left for the test to delete. Service b was already given up through its Release
    // during the walk, and deleting it here as well would free it twice.
    qorImpl::SDK::DeleteAlarmService(a);
}

// Storing needs a route, a driving transport mode, a live provider and a match, all together. Each
// refused case breaks exactly one of these, so a dropped condition shows up in its own case.
TEST_F(NavigationSysTest, LastMatchedRecordOnlyForLiveDrivingMatches)
{
    struct Case {
        const char* name;
        bool route;
        qor::ERouteTransportMode mode;
        int provider;
        bool matched;
        bool stored;
    } cases[] = {
        {"live car match", true, qor::ERouteTransportMode_Car, 0, true, true},
        {"no route", false, qor::ERouteTransportMode_Car, 0, true, false},
        {"pedestrian", true, qor::ERouteTransportMode_Pedestrian, 0, true, false},
        {"simulation", true, qor::ERouteTransportMode_Car, 2, true, false},
        {"not matched", true, qor::ERouteTransportMode_Car, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        if (c.route) {
            Follow(2);
            // The mode is set on the preferences of the route that Follow has just provided, so it
            // has to come after that call and before the position is fed.
            m_route->GetPreferences().SetTransportMode(c.mode);
        }
        m_provider.m_Type = c.provider;
        // Zero marks the record as untouched, which lets the refused cases be recognised by the id
        // still being 0 after the position.
        CNavigationSys::SharedLastMatchedInfo()->linkId = 0;
        Feed(ImprovedAt(2.5, 48.25, c.matched));
        const auto record = CNavigationSys::SharedLastMatchedInfo();
        EXPECT_EQ(record->linkId, c.stored ? 0x0000000500000011ull : 0u);
        if (c.stored) {
            EXPECT_TRUE(record->fromReferenceNode);
            EXPECT_EQ(record->longitude, 2.5);
            EXPECT_EQ(record->latitude, 48.25);
        }
        m_navigation.reset();
    }
}

TEST_F(NavigationSysTest, LastMatchLinkInfoWithinTheValidityDistance)
{
    // This call must come before Make, while no system is alive and no shared record exists. The
    // answer is then 0, the same as for a point too far away.
    EXPECT_EQ(CNavigationSys::GetLastMatchLinkInfo(pz::Vec2<int>(0, 0)), 0u) << "no record";
    Make();
    auto record = CNavigationSys::SharedLastMatchedInfo();
    record->linkId = 42;
    record->longitude = 0.0;
    record->latitude = 45.0;
    // One map unit of latitude is about 0.0347 m: 250 units ~ 8.7 m, 300 ~ 10.4 m.
    const int y = 45 * 3200000;
    EXPECT_EQ(CNavigationSys::GetLastMatchLinkInfo(pz::Vec2<int>(0, y + 250)), 42u);
    EXPECT_EQ(CNavigationSys::GetLastMatchLinkInfo(pz::Vec2<int>(0, y + 300)), 0u);
}

TEST_F(NavigationSysTest, ProbeOnlyWithCoordinatesAndCourse)
{
    Make();
    // The pending probes live outside the fixture, so earlier leftovers are removed; otherwise the
    // counts of exactly one would depend on which tests ran before.
    acq::PendingProbes().clear();
    TFix fix;
    fix.timestamp = 1234567;
    fix.altitude = 120.0;
    auto p = ImprovedAt(3.0, 45.0, true, fix);
    Feed(p);
    ASSERT_EQ(acq::PendingProbes().size(), 1u);
    const acq::TProbeData& probe = acq::PendingProbes().back();
    // The timestamp goes from milliseconds to whole seconds by truncation: 1234567 gives 1234,
    // where rounding would give 1235.
    EXPECT_EQ(probe.timestamp, 1234);
    EXPECT_EQ(probe.latitude, 45.0);
    EXPECT_EQ(probe.altitude, 120.0);
    EXPECT_EQ(probe.course, 90.0f);
    EXPECT_EQ(probe.providerType, 0);
    TFix noCourse;
    noCourse.course = -1.0;
    Feed(ImprovedAt(3.0, 45.0, true, noCourse));
    // The pole counts as without coordinates.
    Feed(ImprovedAt(3.0, 90.0));
    // Still the one probe from the first position: neither the position with course -1 nor the one
    // at latitude 90 added another.
    EXPECT_EQ(acq::PendingProbes().size(), 1u);
}

// --- the match ---

struct LookupCase {
    const char* name;
    int r;
    int v;
    uint64 id;
    bool direction;
    int expected; // path link index, or kNavNone
};

TEST_F(NavigationSysTest, MatchLooksUpShortcutThenRouteIndexThenIdWithInverse)
{
    // Route of 5 links: path link i has id 5:0x100+(4-i) and route link index 4-i.
    const uint64 id2 = 0x0000000500000102ull; // path link 2
    // The shortcut v counts only if the id agrees: in the second case path link 2 has id ending in
    // 102, not 999, so route index 3 decides and gives 4 - 3 = 1 without an id check. An r of 9
    // lies outside the five links and leaves the search by id, where direction true belongs to a
    // link that is not inverse.
    const LookupCase cases[] = {
        {"shortcut v", 3, 2, id2, true, 2},
        {"shortcut with the wrong id: route index", 3, 2, 0x0000000500000999ull, true, 1},
        {"route index miss: id and inverse", 9, -1, id2, true, 2},
        {"id with the same inverse flag is not the link", 9, -1, id2, false, kNavNone},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNavigation& navigation = Make();
        Follow(5);
        qortest::ScopedCaptureLog log;
        auto p = ImprovedAt(1.0, 50.0);
        MatchOf(p).m_matchedLink->m_linkId = c.id;
        MatchOf(p).m_matchedLink->m_direction = c.direction;
        MatchOf(p).m_routeProgress.m_routeLinkIndex = c.r;
        MatchOf(p).m_routeProgress.m_revRouteLinkIndex = c.v;
        MatchOf(p).m_routeProgress.m_adjustedProgressOnLink = 30.0;
        // UpdateMatch is called directly, so the gate and the waypoint check play no part and the
        // return value can be examined.
        const bool processed = navigation.UpdateMatch(qor2esm::toEsm(p));
        EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), c.expected);
        if (c.expected != kNavNone) {
            EXPECT_TRUE(processed);
            EXPECT_EQ(navigation.m_gpsInfo.ndProgressOnPolyline, 30.0) << "the route's adjusted progress";
            // The index is stored as the position reported it, not recomputed from the link that
            // was found. In the third case it stays 9 although path link 2 is the match.
            EXPECT_EQ(navigation.m_gpsInfo.nRouteLinkIdx, uint32(c.r));
        } else {
            EXPECT_EQ(log.Matching("Matched link cannot be found in route links !").size(), 1u);
            EXPECT_FALSE(processed) << "the scratch link cannot be read without a map";
        }
        m_navigation.reset();
    }
}

TEST_F(NavigationSysTest, DrivingAgainstTheRouteActivatesTheUTurnOnce)
{
    TestNavigation& navigation = Make();
    Follow(3);
    qortest::ScopedCaptureLog log;
    auto p = ImprovedAt(1.0, 50.0);
    MatchOf(p).m_matchedLink->m_linkId = 0x0000000500000101ull;
    // Route link index -2 reports driving against the route. It cannot serve as an index, so the
    // link is found by its id: ending 101 on a three-link route gives path link 3 - 1 - 1 = 1.
    MatchOf(p).m_routeProgress.m_routeLinkIndex = -2;
    // A segment other than 0 is set so that the 0 expected below can only come from the reset done
    // when driving against the route.
    MatchOf(p).m_matchedLink->m_polylineSegmentIndex = 4;
    EXPECT_TRUE(navigation.UpdateMatch(qor2esm::toEsm(p)));
    EXPECT_EQ(navigation.m_gpsInfo.ndProgressOnPolyline, 0.0);
    EXPECT_EQ(navigation.m_gpsInfo.nPolylineSegment, 0u);
    EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), 1) << "found by id";
    EXPECT_EQ(navigation.m_gpsInfo.uturn.nCount, 1);
    EXPECT_TRUE(navigation.m_gpsInfo.uturn.bSpeakPending);
    EXPECT_EQ(navigation.m_gpsInfo.uturn.tLastActivation.GetTime(), navigation.m_nowUs);
    // The same state reported again must not count as a new U-turn, or the driver would be told
    // once per position. Counter and log both stay at one activation.
    navigation.UpdateMatch(qor2esm::toEsm(p));
    EXPECT_EQ(navigation.m_gpsInfo.uturn.nCount, 1) << "no second activation";
    EXPECT_EQ(log.Matching("Activate U-turn speak").size(), 1u);

    // Back on the route at link 1, the pending announcement is withdrawn before it was spoken.
    MatchOf(p).m_routeProgress.m_routeLinkIndex = 1;
    navigation.UpdateMatch(qor2esm::toEsm(p));
    EXPECT_FALSE(navigation.m_gpsInfo.uturn.bSpeakPending);
    EXPECT_EQ(log.Matching("Deactivate U-turn speak").size(), 1u);
}

TEST_F(NavigationSysTest, OutOfRouteIsLoggedOnlyWhenLeavingTheRoute)
{
    TestNavigation& navigation = Make();
    Follow(3);
    qortest::ScopedCaptureLog log;
    auto p = ImprovedAt(1.0, 50.0, true);
    MatchOf(p).m_matchedLink->m_linkId = ~uint64(0); // no matched link
    MatchOf(p).m_routeProgress.m_routeLinkIndex = -4;
    navigation.UpdateMatch(qor2esm::toEsm(p));
    EXPECT_TRUE(log.Matching("Out of route").empty()) << "not on the route before";
    // Puts the navigation on path link 1 by hand, so the same position now means leaving the
    // route. The first call logged nothing because there was no link to leave.
    navigation.m_gpsInfo.nNearestPathLinkID = 1;
    navigation.UpdateMatch(qor2esm::toEsm(p));
    EXPECT_EQ(log.Matching("Out of route: -4").size(), 1u);
    EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), kNavNone);
    int type = -1;
    EXPECT_EQ(navigation.GetCurrentNavigationMatchInfo(type), 0);
}

TEST_F(NavigationSysTest, MatchStoresAzimuthPointAndAssertsOnProgress)
{
    TestNavigation& navigation = Make();
    qortest::ScopedCaptureLog log;
    auto p = ImprovedAt(1.0, -2.0);
    // Azimuths are stored in the range around zero, so 190 becomes 190 - 360 = -170.
    MatchOf(p).m_matchedLink->m_polylineAzimuth = 190.0;
    // A progress of 120 is outside 0 to 100 and raises one assertion, but the value is neither
    // clamped nor dropped: the ratio is stored as 120 / 100 = 1.2.
    MatchOf(p).m_matchedLink->m_progressOnLink = 120.0;
    // Half a map unit each way.
    MatchOf(p).m_matchedLink->m_polylinePosition = esm::datatypes::GeoCoordinate(-0.00000015625, 0.00000015625);
    // The values are stored before the free drive looks the link up, which no map here holds.
    EXPECT_FALSE(navigation.UpdateMatch(qor2esm::toEsm(p)));
    EXPECT_FLOAT_EQ(navigation.m_gpsInfo.fAzimuth, -170.0f);
    // The coordinate takes latitude first while the point holds longitude in x. Each offset is
    // 0.00000015625 * 3200000 = 0.5 units, so longitude +0.5 gives 1 and latitude -0.5 gives -1.
    EXPECT_EQ(navigation.m_gpsInfo.ptOnLink, pz::Vec2<int>(1, -1)) << "half away from zero";
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|ndProgressOnPolyline >= 0 && ndProgressOnPolyline <= 100"), std::string::npos);
    EXPECT_EQ(navigation.m_gpsInfo.fProgressRatio, 1.2f) << "processing goes on";
    EXPECT_FALSE(navigation.UpdateMatch(qor2esm::toEsm(ImprovedAt(1.0, 1.0, false)))) << "no map-match result";
}

TEST_F(NavigationSysTest, TrustFromRouteProgressLinkAndTrust)
{
    // The result is 2 only for trust 2 and, once a route is loaded, only with route progress that
    // lies on the route. In other cases a matched link gives 1. Without a loaded route the trust
    // alone decides.
    struct Case {
        const char* name;
        bool loaded, progress, link;
        int r, trust;
        int info;
    } cases[] = {
        {"trusted on the route", true, true, true, 1, 2, 2},
        {"loaded without route progress", true, false, true, 1, 2, 1},
        {"not on the route", true, true, true, -4, 2, 1},
        {"trust 1", true, true, true, 1, 1, 1},
        {"free drive, trusted", false, false, true, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestNavigation& navigation = Make();
        navigation.m_navInfo.bWaitingRoute = !c.loaded;
        auto p = ImprovedAt(1.0, 50.0);
        if (!c.link)
            MatchOf(p).m_matchedLink->m_linkId = ~uint64(0);
        MatchOf(p).m_positionTrust = c.trust;
        // Route link index -5 stands for a position without route progress, as opposed to -4,
        // which has progress but is off the route.
        MatchOf(p).m_routeProgress.m_routeLinkIndex = c.progress ? c.r : -5;
        navigation.UpdateMatch(qor2esm::toEsm(p));
        int type = -1;
        EXPECT_EQ(navigation.GetCurrentNavigationMatchInfo(type), c.info);
        EXPECT_EQ(type, 3) << "no position yet: no provider type stored";
        m_navigation.reset();
    }
}

TEST_F(NavigationSysTest, FreeDriveDescribesTheWholeMatchedLinkInItsDirection)
{
    // One named link of 100 m written by the routing map writer; the toolbox reads it.
    qortest::RoutingMapTree map;
    const qortest::TAGMapLink main{"n", {{0, 0}, {50, 0}, {100, 0}}, {}, {}, "\"label\": \"Main\", "};
    ASSERT_TRUE(map.OpenJson(qortest::OneTileRoutingJson(qortest::AGLinksJson({main})))) << map.Error();
    TestNavigation& navigation = Make();
    // Replaces the toolbox made by Init with one that reads the small test map, so the free drive
    // can find the link by its id.
    navigation.m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    for (bool fromReference : {true, false}) {
        SCOPED_TRACE(fromReference);
        auto p = ImprovedAt(1.0, 50.0);
        MatchOf(p).m_matchedLink->m_linkId = map.Id("n");
        MatchOf(p).m_matchedLink->m_direction = fromReference;
        EXPECT_TRUE(navigation.UpdateMatch(qor2esm::toEsm(p)));
        EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), kNavNone) << "free drive";
        const IRDRouteLink& link = *navigation.m_scratchRouteLink;
        EXPECT_EQ(link.GetInverse(), !fromReference) << "0 to 100 from the reference node, else 100 to 0";
        EXPECT_EQ(link.GetGeometryRaw().size(), 3u) << "the whole link";
        // Still one name in the second round, so the names are replaced with each match and do not
        // pile up.
        ASSERT_EQ(navigation.m_gpsInfo.vLinkNames.size(), 1u);
        EXPECT_STREQ(pz::StringA(navigation.m_gpsInfo.vLinkNames[0].m_strName).GetPtr(), "Main");
    }
    // The toolbox reads through the map's reader, and the map is a local that dies at the end of
    // this test. The navigation belongs to the fixture and would live longer, so both are released
    // here first.
    navigation.m_dbTools.reset();
    m_navigation.reset();
}

// The set function changes one attribute of an otherwise default link. The bits are compared for
// equality, so a case also fails when a second modifier bit appears beside the expected one.
struct ModifierCase {
    const char* name;
    void (*set)(CRDRouteLinkAttributes&);
    bool inverse;
    uint16 bits;
};

TEST_F(NavigationSysTest, RoadInformationBitsForALiveRegisteredSource)
{
    const ModifierCase cases[] = {
        {"tunnel", [](CRDRouteLinkAttributes& a) { a.m_bTunnel = 1; }, false, 0x001},
        {"bridge", [](CRDRouteLinkAttributes& a) { a.m_bBridge = 1; }, false, 0x002},
        {"ramp", [](CRDRouteLinkAttributes& a) { a.m_bRamp = 1; }, false, 0x004},
        {"tollway", [](CRDRouteLinkAttributes& a) { a.m_bTollway = 1; }, false, 0x008},
        {"roundabout", [](CRDRouteLinkAttributes& a) { a.m_bCircular = 1; }, false, 0x010},
        {"one way", [](CRDRouteLinkAttributes& a) { a.m_bOneWay = 1; }, false, 0x020},
        {"no U-turn", [](CRDRouteLinkAttributes& a) { a.m_bNoUturn = 1; }, true, 0x040},
        {"left drive side", [](CRDRouteLinkAttributes& a) { a.m_eDriveSide = IRDRouteLinkAttributes::eDriveLeft; }, false, 0x080},
        {"motorway", [](CRDRouteLinkAttributes& a) { a.m_eClass = IRDRouteLinkAttributes::EClass(0); }, false, 0x100},
        {"motorway link", [](CRDRouteLinkAttributes& a) { a.m_eClass = IRDRouteLinkAttributes::EClass(1); }, false, 0x200},
    };
    for (const ModifierCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNavigation& navigation = Make();
        // Road information is written only while the source of the position is registered, so the
        // registration has to be there before the link is processed.
        m_positions.m_registered = m_source.get();
        auto p = ImprovedAt(1.0, 50.0, false);
        Feed(p);
        const pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        link->m_inverse = c.inverse;
        link->m_attributes.m_region = "FRA";
        c.set(link->m_attributes);
        navigation.ProcessMatchingLink(link);
        EXPECT_TRUE(RoadOf(p).hasRoadLocalization());
        EXPECT_EQ(RoadOf(p).getRoadModifier(), c.bits);
        EXPECT_EQ(qorImpl::CString(RoadOf(p).getRoadAddress()->GetFieldName(qor::AF_CountryCode)).ConvertToString(0, -1),
                  "FRA");
        // The mask 0x18 covers two flag bits; the expected 0x10 means that the upper one is set
        // and the lower one, 0x08, is clear.
        if (c.inverse) {
            EXPECT_EQ(navigation.m_gpsInfo.nFlags & 0x18, 0x10) << "no U-turn on the inverse direction";
        }

        navigation.ProcessMatchingLink(pz::shared_ptr<IRDRouteLink>());
        EXPECT_FALSE(RoadOf(p).hasRoadLocalization()) << "reset for a live source";
        // The null link before this has cleared the road information, so if the next call still
        // wrote to the unregistered source, the localization would turn up again.
        m_positions.m_registered = nullptr;
        navigation.ProcessMatchingLink(link);
        EXPECT_FALSE(RoadOf(p).hasRoadLocalization()) << "a source no longer registered hears nothing";
        m_navigation.reset();
    }
}

// --- states ---

TEST_F(NavigationSysTest, FirstUsablePositionStartsTheRouteAndGuides)
{
    WithPrompt();
    TestNavigation& navigation = Make();
    Follow(3);
    // Only the destination is restricted, so the notice is due at the start of the route while the
    // separate warning stays pending.
    navigation.m_destinationRestricted = true;
    m_journal.clear();
    qortest::ScopedCaptureLog log;
    Feed(OnRoute());
    EXPECT_EQ(log.Matching("First valid position for navigation").size(), 1u);
    EXPECT_EQ(navigation.GetCurrentNavigationLinkId(), 2);
    EXPECT_EQ(navigation.m_gpsInfo.nNavState, CNavigationSys::eNavGuiding);
    EXPECT_TRUE(Has(m_journal, "prompt 8"));
    EXPECT_TRUE(Has(m_journal, "notify 1"));
    EXPECT_EQ(navigation.m_gpsInfo.nRestrictedNoticePending, 0);
    EXPECT_EQ(navigation.m_gpsInfo.nRestrictedWarnPending, 1) << "departure not restricted";
    EXPECT_EQ(navigation.m_gpsInfo.nTurnResetTimeMs, 5000u) << "the long reset";
    // The long reset set announcement 2; the car phraser spoke the route's first announcement in
    // the same position (4), which the end of the position turned to 5.
    EXPECT_EQ(navigation.m_gpsInfo.nRouteAnnounceState, CNavigationSys::eAnnounceDone);
    // The first position's entries are removed so that a second "prompt 8" would be seen.
    m_journal.clear();
    Feed(OnRoute());
    EXPECT_FALSE(Has(m_journal, "prompt 8")) << "the notice is given once";
}

TEST_F(NavigationSysTest, NoCourseOrNotReadyKeepsTheStateIdle)
{
    TestNavigation& navigation = Make();
    Follow(3);
    auto p = OnRoute(0, -1.0);
    Feed(p);
    EXPECT_EQ(navigation.m_gpsInfo.nNavState, CNavigationSys::eNavIdle);
    // A usable course is now given, so the route not being ready is the only thing left that holds
    // the state at idle. The navigation then retries the route and does not ask for a
    // recalculation.
    m_route->SetReady(false);
    m_journal.clear();
    Feed(OnRoute());
    EXPECT_EQ(navigation.m_gpsInfo.nNavState, CNavigationSys::eNavIdle);
    EXPECT_TRUE(Has(m_journal, "retry"));
    EXPECT_FALSE(Has(m_journal, "recalculation"));
}

TEST_F(NavigationSysTest, AnnouncementStates)
{
    TestNavigation& navigation = Make();
    Follow(3);
    for (int state : {CNavigationSys::eNavOnRoute, CNavigationSys::eNavGuiding}) {
        navigation.m_gpsInfo.nNavState = state;
        navigation.m_gpsInfo.nRouteAnnounceState = 0;
        navigation.UpdateNavigation();
        EXPECT_EQ(navigation.m_gpsInfo.nRouteAnnounceState, CNavigationSys::eAnnouncePending) << state;
    }
    navigation.m_gpsInfo.nNavState = CNavigationSys::eNavOffRoute;
    navigation.m_gpsInfo.nRouteAnnounceState = 0;
    navigation.UpdateNavigation();
    EXPECT_EQ(navigation.m_gpsInfo.nRouteAnnounceState, 0);

    // The end of a position: 2 becomes 5 within 4 s of a U-turn, else 3; 4 becomes 5.
    struct Case {
        int before;
        int64 sinceUturnUs;
        int after;
    } cases[] = {{2, 3999999, 5}, {2, 4000000, 3}, {4, 10000000, 5}, {3, 0, 3}};
    for (const Case& c : cases) {
        auto p = ImprovedAt(1.0, 50.0);
        // A position without a fix brings no match with it, which leaves the step at the end of
        // the position to decide the announcement state.
        SetFixQuality(p, 0);
        navigation.m_gpsInfo.nRouteAnnounceState = c.before;
        // Feed moves the clock on by one second by default, so that second is added here. When the
        // position is processed the U-turn is then exactly sinceUturnUs old: 3999999 still gives
        // 5, and 4000000 already gives 3.
        navigation.m_gpsInfo.uturn.tLastActivation = pz::Time(navigation.m_nowUs + 1000000 - c.sinceUturnUs);
        Feed(p);
        EXPECT_EQ(navigation.m_gpsInfo.nRouteAnnounceState, c.after) << c.before << " " << c.sinceUturnUs;
    }
}

TEST_F(NavigationSysTest, RestartFromTheShortResetWhenAnnounced)
{
    TestNavigation& navigation = Make();
    Follow(3);
    navigation.m_gpsInfo.nNavState = CNavigationSys::eNavRouteStarted;
    navigation.m_gpsInfo.nRouteAnnounceState = CNavigationSys::eAnnounceDone;
    // The value 1 is a marker. The long reset would overwrite the time, so finding 1 afterwards
    // shows that only the short one ran, which clears the next turn but keeps time and
    // announcement state.
    navigation.m_gpsInfo.nTurnResetTimeMs = 1;
    navigation.m_gpsInfo.nNextTurnSegID = 4;
    navigation.UpdateNavigation();
    EXPECT_EQ(navigation.m_gpsInfo.nNavState, CNavigationSys::eNavGuiding);
    EXPECT_EQ(navigation.m_gpsInfo.nNextTurnSegID, kNavNone);
    EXPECT_EQ(navigation.m_gpsInfo.nTurnResetTimeMs, 1u) << "short reset only";
    EXPECT_EQ(navigation.m_gpsInfo.nRouteAnnounceState, CNavigationSys::eAnnounceDone);
}

TEST_F(NavigationSysTest, FixLossClearsTheMatchAndWaitsForGps)
{
    TestNavigation& navigation = Make();
    Feed(ImprovedAt(1.0, 50.0));
    // Makes sure a link was matched first; otherwise the cleared id expected below would prove
    // nothing.
    ASSERT_NE(navigation.m_gpsInfo.nLinkUUID, ~uint64(0));
    m_journal.clear();
    auto lost = ImprovedAt(1.0, 50.0);
    SetFixQuality(lost, 0);
    Feed(lost);
    EXPECT_EQ(navigation.m_gpsInfo.nLinkUUID, ~uint64(0));
    EXPECT_TRUE(navigation.NavInfo().bWaitingGPS);
    EXPECT_EQ(Count(m_journal, "fill"), 1u) << "idle: the status is filled";
    // A null position must be accepted too and leaves the navigation waiting for GPS.
    Feed(nullptr);
    EXPECT_TRUE(navigation.NavInfo().bWaitingGPS);
}

// --- queries ---

TEST_F(NavigationSysTest, Queries)
{
    TestNavigation& navigation = Make();
    EXPECT_EQ(navigation.GetGpsPos(), pz::Vec2<int>(0, 0));
    EXPECT_FALSE(navigation.IsGpsPosValid());
    // Starts at 1.0 to show that the direction is set to 0 even when the call returns false.
    double radians = 1.0;
    EXPECT_FALSE(navigation.GetGpsDirection(radians));
    EXPECT_EQ(radians, 0.0);
    EXPECT_FALSE(navigation.CheckInGPSView(pz::Vec2<int>(0, 10)));
    EXPECT_FALSE(navigation.IsNavigatingRouteValid());

    TFix north;
    north.course = 0.0;
    auto p = ImprovedAt(-0.00000015625, 0.00000015625, true, north);
    MatchOf(p).m_matchedLink->m_polylineAzimuth = 0.0;
    Feed(p);
    // Longitude -0.5 units becomes -1 and latitude +0.5 becomes 1. The view checks below therefore
    // look from (-1, 1): y = 100 is 99 units north, y = -100 is 101 units south.
    EXPECT_EQ(navigation.GetGpsPos(), pz::Vec2<int>(-1, 1)) << "half away from zero";
    EXPECT_TRUE(navigation.IsGpsPosValid());
    EXPECT_TRUE(navigation.GetGpsDirection(radians));
    // The speed is kept in metres per second and converted for this query: 36 km/h is 10 m/s times
    // 3.6.
    EXPECT_FLOAT_EQ(navigation.GetCurrentSpeedKmh(), 36.0f);
    pz::Vec2<int> at;
    int heading = 0, type = -1;
    uint64 id = 0;
    ASSERT_TRUE(navigation.GetCurrentNavigationMatchInfo(at, heading, id, type));
    EXPECT_EQ(heading, 360) << "azimuth 0 reads 360";
    EXPECT_EQ(id, 0x0000000500000011ull);
    EXPECT_EQ(type, 0);

    // Course 0 (north): a point north is ahead, south is not; course 90 turns the view east.
    EXPECT_TRUE(navigation.CheckInGPSView(pz::Vec2<int>(-1, 100)));
    EXPECT_FALSE(navigation.CheckInGPSView(pz::Vec2<int>(-1, -100)));

    navigation.m_gpsInfo.nNextTurnSegID = 4;
    EXPECT_EQ(navigation.GetArrowID(), 4);
    // While a turn is held, its own segment supplies the arrow, so the answer changes from 4 to 2
    // although the next turn is still 4.
    navigation.m_gpsInfo.nHoldTurn = 1;
    navigation.m_gpsInfo.nHeldTurnSegID = 2;
    EXPECT_EQ(navigation.GetArrowID(), 2);

    Follow(2);
    EXPECT_TRUE(navigation.IsNavigatingRouteValid());
    m_route->SetReady(false);
    EXPECT_FALSE(navigation.IsNavigatingRouteValid());
    EXPECT_TRUE(navigation.IsNavigationEnabled());
}

TEST_F(NavigationSysTest, NextTurnDistanceAndSpeedFromTheInstruction)
{
    double metres = -1.0, speed = -1.0;
    {
        // This system never runs Init, so it has no instruction and the query must return false
        // instead of reading one.
        TestNavigation unbound(m_journal);
        EXPECT_FALSE(unbound.GetNextTurnDistanceAndSpeed(metres, speed)) << "no instruction before Init";
    }
    TestNavigation& navigation = Make();
    qor::TimeDistance td;
    td.unrestrictedDistance = 300;
    td.restrictedDistance = 20;
    // The getter hands out a const pointer, and the cast lets the test put in known values without
    // feeding positions.
    qorImpl::CNavigationInstruction* instruction = const_cast<qorImpl::CNavigationInstruction*>(navigation.GetCurrentInstruction());
    instruction->SetTDToNextTurn(td);
    instruction->SetSpeedInMetersPerSecond(12.5f);
    ASSERT_TRUE(navigation.GetNextTurnDistanceAndSpeed(metres, speed));
    // The distance is the sum of both parts, 300 unrestricted plus 20 restricted. The speed 12.5
    // is exact as a float, so comparing it as a double needs no tolerance.
    EXPECT_EQ(metres, 320.0);
    EXPECT_EQ(speed, 12.5);
}

TEST_F(NavigationSysTest, UTurnSpeakAndResetTurnAnnouncedReachThePromptOnlyWhenFree)
{
    WithPrompt();
    TestNavigation& navigation = Make();
    navigation.m_gpsInfo.uturn.bSpeakPending = true;
    // A busy prompt must not use up the announcement: the flag stays set, and a later call speaks
    // it once the prompt is free.
    m_prompt.m_busy = true;
    navigation.CheckAndUpdateUTurnSpeak();
    EXPECT_TRUE(navigation.m_gpsInfo.uturn.bSpeakPending) << "busy: later";
    m_prompt.m_busy = false;
    m_journal.clear();
    navigation.CheckAndUpdateUTurnSpeak();
    // The prompt comes first and its notification second, and nothing else is recorded.
    EXPECT_EQ(m_journal, (NavJournal{"prompt 60", "notify 1"}));
    EXPECT_FALSE(navigation.m_gpsInfo.uturn.bSpeakPending);

    // Both marks start at 1, so the sum of 0 expected at the end means that each of them was
    // cleared.
    navigation.m_gpsInfo.nNearStageDone = navigation.m_gpsInfo.nLaneHintDone = 1;
    navigation.m_gpsInfo.nTurnAnnouncedReset = 0;
    // The reset takes its time from the platform clock, and 777 is chosen so that the copied value
    // can be recognised.
    navigation.m_platformMs = 777;
    navigation.ResetTurnAnnounced();
    EXPECT_EQ(navigation.m_gpsInfo.nTurnAnnouncedReset, 1);
    EXPECT_EQ(navigation.m_gpsInfo.nTurnResetTimeMs, 777u);
    EXPECT_EQ(navigation.m_gpsInfo.nNearStageDone + navigation.m_gpsInfo.nLaneHintDone, 0);
}

} // namespace NavigationSys_test
} // namespace
