// The route instruction over a counting live route: each item asked once and kept until the
// instruction is pointed elsewhere, the turn text of the navigated route's first instruction asked
// on every call, the road-information image, the entry point, the stop's values, and what an
// instruction without a route answers.
#include "support/CountingRouteSys.h"
#include "support/ForeignRouteInstruction.h"
#include "support/SdkObjectTest.h"

#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/Navigation/NavigationSys.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace RouteInstructionImpl_test {

using qortest::CountingRouteSys;

// Converts the whole text, from position 0 to its length, so that the tests can compare it with
// ordinary strings.
std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, text.GetLength()); }

// Answers whatever route a test has placed in m_route. While that is null, no route is being
// navigated, which is the state each test starts in.
class Navigation : public CNavigationSys {
public:
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    pz::shared_ptr<CRouteSys> m_route;
};

// Holds the navigation by value, so the pointer it hands out stays valid for as long as the
// fixture that owns the service.
class Service : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    Navigation m_navigation;
};

// Fixture with one counting route and a lent navigation service. Tests point instructions at the
// route, then read from its counters how often it was asked.
class RouteInstruction : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        // The registry comes from the base fixture, so this follows its SetUp. The service stays a
        // member here and is only lent.
        Registry().Lend(Registry().m_pNavigationService, &m_service);
        m_route = pz::make_shared<CountingRouteSys>();
    }
    void TearDown() override
    {
        // Both references held by the fixture are dropped before the static route data is released
        // and before the base fixture takes its environment down.
        m_service.m_navigation.m_route.reset();
        m_route.reset();
        CRouteSys::ReleaseStaticData();
        SdkObjectTest::TearDown();
    }
    // The same object as m_route under its base type, so questions asked through it show in the
    // counters of m_route.
    pz::shared_ptr<CRouteSys> Sys() const { return m_route; }

    Service m_service;
    pz::shared_ptr<CountingRouteSys> m_route;
};

// One kept item: what reads it and the route query behind it.
struct Item {
    // Key under which the counting route files the call. It also names the item in failure
    // messages.
    const char* query;
    std::function<void(const qorImpl::CRouteInstruction&)> read;
};

// Pairs each kept item with a getter that needs it. The first entry reads three flags in one go
// and still counts as a single query, since the flags share one answer. GetTurnDetails is matched
// with the geometry query, although it asks for the icon index as well.
std::vector<Item> KeptItems()
{
    using I = const qorImpl::CRouteInstruction&;
    return {
        {"GetValidInstructions", [](I i) { (void)i.HasTurnInfo(), (void)i.HasFollowRoadInfo(), (void)i.HasSignpostInfo(); }},
        {"GetInstructionIconIndex", [](I i) { (void)i.GetTurnIcon(); }},
        {"GetAbstractGeometry", [](I i) { (void)i.GetTurnDetails(); }},
        {"GetTurnInstruction", [](I i) { (void)i.GetTurnInstruction(); }},
        {"GetFollowRoadInstruction", [](I i) { (void)i.GetFollowRoadInstruction(); }},
        {"GetSignpostDetails", [](I i) { (void)i.GetSignpostDetails(); }},
        {"GetSignpostInstruction", [](I i) { (void)i.GetSignpostInstruction(); }},
        {"GetEntryInfo", [](I i) { (void)i.GetCoordinates(); }},
        {"GetCountryCodeISO", [](I i) { (void)i.GetCountryCodeISO(); }},
        {"GetRoadInfo", [](I i) { (void)i.GetRoadInfo(); }},
    };
}

// Walks through the life of one kept item. On the first route the count goes 1, 1, 2, 3: first
// read, same pair set again, new index, then Assign. The read on the second route is counted there
// instead.
TEST_F(RouteInstruction, EachItemIsAskedOnceUntilTheInstructionIsPointedElsewhere)
{
    for (const Item& item : KeptItems()) {
        qorImpl::CRouteInstruction instruction;
        // Before the first SetValues no item is marked stale. Pointing the instruction at a route
        // sets the full mask, so each item has a bit waiting to be cleared by its first read.
        EXPECT_EQ(instruction.GetStaleItems(), 0u);
        instruction.SetValues(Sys(), 1);
        EXPECT_EQ(instruction.GetStaleItems(), 0xFFFFFFFFu);
        // The route is shared by all rounds of the loop, so counts left by the previous item have
        // to go first.
        m_route->ResetCalls();
        item.read(instruction);
        item.read(instruction);
        EXPECT_EQ(m_route->Calls(item.query), 1) << item.query;

        // The pair it has already keeps what it computed.
        instruction.SetValues(Sys(), 1);
        item.read(instruction);
        EXPECT_EQ(m_route->Calls(item.query), 1) << item.query;

        // Another index, another route, or an Assign: everything again.
        instruction.SetValues(Sys(), 2);
        EXPECT_EQ(instruction.GetStaleItems(), 0xFFFFFFFFu);
        item.read(instruction);
        EXPECT_EQ(m_route->Calls(item.query), 2) << item.query;
        // A new route object starts with no calls, so one read must bring its own count to 1 while
        // the first route stays at 2.
        const pz::shared_ptr<CountingRouteSys> other = pz::make_shared<CountingRouteSys>();
        instruction.SetValues(other, 2);
        item.read(instruction);
        EXPECT_EQ(other->Calls(item.query), 1) << item.query;
        qorImpl::CRouteInstruction source;
        source.SetValues(Sys(), 2);
        // The source names the first route with index 2, a pair this instruction held earlier.
        // Nothing kept from then may come back, so the next read raises the count from 2 to 3.
        ASSERT_EQ(instruction.Assign(source), 0);
        item.read(instruction);
        EXPECT_EQ(m_route->Calls(item.query), 3) << item.query;
        // Reading one item leaves the others stale.
        EXPECT_NE(instruction.GetStaleItems(), 0u) << item.query;
    }
}

// The kept items live in a block made on the first ask: refused, the instruction reads the
// initial values without asking the route, and asks once the heap gives the block.
TEST_F(RouteInstruction, ARefusedItemBlockReadsTheInitialValuesAndAsksLater)
{
    for (const Item& item : KeptItems()) {
        if (std::string(item.query) == "GetValidInstructions")
            continue; // kept beside the route, in no block
        qorImpl::CRouteInstruction instruction;
        instruction.SetValues(Sys(), 1);
        m_route->ResetCalls();
        {
            // Refuses the first allocation made while the inner scope lasts. Refused() being 1
            // proves that the read really tried to get its block. Leaving the scope lets the heap
            // serve the later reads.
            const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::Kth(1);
            qortest::ScopedHeapFaults faults(plan);
            item.read(instruction);
            EXPECT_EQ(faults.Refused(), 1u) << item.query;
        }
        EXPECT_EQ(m_route->Calls(item.query), 0) << item.query;
        // A read that failed must not clear its stale bit. Otherwise the initial value would be
        // taken for the route's answer and the route would not be asked again.
        EXPECT_EQ(instruction.GetStaleItems(), 0xFFFFFFFFu) << item.query;
        item.read(instruction);
        item.read(instruction);
        EXPECT_EQ(m_route->Calls(item.query), 1) << item.query;
    }
}

// Bit 0 stands for turn, bit 1 for follow-road and bit 3 for signpost information. Bit 2 belongs
// to none of the three flags: 0x4 alone gives three times false, while 0xF gives three times true.
TEST_F(RouteInstruction, AvailableInformationIsBitsZeroOneAndThree)
{
    const struct {
        uint8 valid;
        bool turn, followRoad, signpost;
    } cases[] = {{0x0, false, false, false}, {0x1, true, false, false}, {0x2, false, true, false},
                 {0x4, false, false, false}, {0x8, false, false, true},  {0xF, true, true, true}};
    for (const auto& c : cases) {
        m_route->valid = c.valid;
        // A new instruction for each case, so no flags kept from the case before can answer.
        qorImpl::CRouteInstruction instruction;
        instruction.SetValues(Sys(), unsigned(c.valid));
        EXPECT_EQ(instruction.HasTurnInfo(), c.turn) << int(c.valid);
        EXPECT_EQ(instruction.HasFollowRoadInfo(), c.followRoad) << int(c.valid);
        EXPECT_EQ(instruction.HasSignpostInfo(), c.signpost) << int(c.valid);
    }
    // Six cases with three flags read in each make six queries, not eighteen: the three flags come
    // from one kept answer.
    EXPECT_EQ(m_route->Calls("GetValidInstructions"), 6);
}

// The icon's id is not the route's index itself: index 16003 gives id 16005, and the turn event is
// derived from that id.
TEST_F(RouteInstruction, TurnIconAndDetailsComeFromTheIconIndexAndJunctionModel)
{
    m_route->icon = 16003;
    m_route->exitNumber = 3;
    qorImpl::CRouteInstruction instruction;
    instruction.SetValues(Sys(), 2);
    EXPECT_EQ(instruction.GetTurnIcon().GetUid(), 16005);
    // Both calls must give the same object, so a caller's reference is not replaced by a second
    // read.
    EXPECT_EQ(&instruction.GetTurnIcon(), &instruction.GetTurnIcon());
    const qor::ITurnDetails& details = instruction.GetTurnDetails();
    EXPECT_EQ(details.GetRoundaboutExitNumber(), 3);
    EXPECT_EQ(details.GetEvent(), qorImpl::CTurnDetails::EventOf(16005));
    EXPECT_NE(details.GetEvent(), 0);
    EXPECT_EQ(m_route->order, std::vector<std::string>{"model"});
    // The junction image shown for the next turn is the details' own.
    EXPECT_EQ(&instruction.GetRealisticNextTurnIcon(), &details.GetAbstractGeometryIcon());
    EXPECT_EQ(m_route->Calls("GetInstructionIconIndex"), 2) << "once for the icon, once for the details";

    // An icon index that sets no exit leaves the preset -1.
    m_route->writesExit = false;
    // A second instruction is needed here, because the first one has already kept its details with
    // exit 3.
    qorImpl::CRouteInstruction plain;
    plain.SetValues(Sys(), 0);
    EXPECT_EQ(plain.GetTurnDetails().GetRoundaboutExitNumber(), -1);
}

// The text of index 0 is kept only when the route is not the one being navigated. Three reads
// therefore cost three queries for the navigated route's first instruction and one query in the
// other two cases.
TEST_F(RouteInstruction, TheNavigatedRoutesFirstTurnTextIsAskedOnEveryCall)
{
    // Navigated in the third case, so that some route is being navigated, just not the one the
    // instruction points at.
    const pz::shared_ptr<CountingRouteSys> other = pz::make_shared<CountingRouteSys>();
    const struct {
        const char* name;
        bool navigated;
        unsigned index;
        int calls;
    } cases[] = {{"navigated, first", true, 0, 3},
                 {"navigated, second", true, 1, 1},
                 {"not navigated, first", false, 0, 1}};
    for (const auto& c : cases) {
        m_service.m_navigation.m_route = c.navigated ? Sys() : pz::shared_ptr<CRouteSys>(other);
        m_route->ResetCalls();
        qorImpl::CRouteInstruction instruction;
        instruction.SetValues(Sys(), c.index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Utf8(instruction.GetTurnInstruction()), "GetTurnInstruction " + std::to_string(c.index))
                << c.name;
        EXPECT_EQ(m_route->Calls("GetTurnInstruction"), c.calls) << c.name;
    }
    // The text follows the route while it changes.
    m_service.m_navigation.m_route = Sys();
    // No SetValues comes between the two reads below, so the changed text can reach the caller
    // only because the route is asked again.
    qorImpl::CRouteInstruction first;
    first.SetValues(Sys(), 0);
    EXPECT_EQ(Utf8(first.GetTurnInstruction()), "GetTurnInstruction 0");
    // Replaces the text the counting route gives for this query, which until now was the query's
    // name followed by the index.
    m_route->texts["GetTurnInstruction"] = pz::StringW(u"Head north.");
    EXPECT_EQ(Utf8(first.GetTurnInstruction()), "Head north.");
}

// Counts the calls of the virtual slots the road-information image goes through.
class Spied : public qorImpl::CRouteInstruction {
public:
    // Counts the call and then passes it on, so the image is still built from real data. Only
    // calls made through the virtual slot are seen here.
    const qor::IList<qor::IRoadInfo>& GetRoadInfo() const override { return ++roads, CRouteInstruction::GetRoadInfo(); }
    const qor::IString& GetCountryCodeISO() const override
    {
        return ++countries, CRouteInstruction::GetCountryCodeISO();
    }
    // Mutable because the getters that raise them are const.
    mutable int roads = 0, countries = 0;
};

// The first request for the image reads the road list and the country once each. The second
// returns the same icon and touches neither.
TEST_F(RouteInstruction, RoadInformationImageIsBuiltOnceFromTheRoadsAndTheCountry)
{
    m_route->roads = {qorImpl::TRoadInfo(pz::StringW(u"A 7"), qor::ERoadShieldType::Federal),
                      qorImpl::TRoadInfo(pz::StringW(u"E 45"), qor::ERoadShieldType::Interstate)};
    Spied instruction;
    // Asked before there is a route, and the null must not be kept, since the same object gives an
    // icon after SetValues. The counters checked further down also require that this call did not
    // go through either slot.
    EXPECT_EQ(instruction.GetRoadInfoIcon(), nullptr) << "no route";
    instruction.SetValues(Sys(), 4);
    const qor::IIcon* icon = instruction.GetRoadInfoIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(instruction.GetRoadInfoIcon(), icon);
    EXPECT_EQ(instruction.roads, 1);
    EXPECT_EQ(instruction.countries, 1);
    EXPECT_EQ(m_route->Calls("GetRoadInfo"), 1);
    EXPECT_EQ(m_route->Calls("GetCountryCodeISO"), 1);

    // HasRoadInfo reads the list through its slot too.
    EXPECT_TRUE(instruction.HasRoadInfo());
    // Checked before the next lines, which call GetRoadInfo themselves and would raise the count
    // further.
    EXPECT_EQ(instruction.roads, 2);
    ASSERT_EQ(instruction.GetRoadInfo().GetCount(), 2);
    EXPECT_EQ(Utf8(instruction.GetRoadInfo().GetItem(1)->GetRoadName()), "E 45");
    m_route->roads.clear();
    // Clearing the route's roads does not reach the list already kept. The new index makes the
    // instruction ask again and find it empty.
    instruction.SetValues(Sys(), 5);
    EXPECT_FALSE(instruction.HasRoadInfo());
}

// Without an entry point, latitude and longitude both read 2147483647, the largest signed 32-bit
// value, and the altitude is 0.
TEST_F(RouteInstruction, CoordinatesAreTheEntryPoint)
{
    qorImpl::CRouteInstruction instruction;
    EXPECT_EQ(instruction.GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(instruction.GetCoordinates().GetLongitude(), 2147483647.0);
    EXPECT_EQ(instruction.GetCoordinates().GetAltitude(), 0.0);

    // (x, height in 1/32 m, y).
    m_route->entry = pz::Vec3<int>(32000000, 320, 144000000);
    instruction.SetValues(Sys(), 1);
    EXPECT_DOUBLE_EQ(instruction.GetCoordinates().GetLatitude(), 45.0);
    EXPECT_DOUBLE_EQ(instruction.GetCoordinates().GetLongitude(), 10.0);
    EXPECT_DOUBLE_EQ(instruction.GetCoordinates().GetAltitude(), 10.0);

    // The route now refuses the entry point. The new index forces the question, and the answer
    // must be the initial values, not the 45, 10 and 10 read before.
    m_route->hasEntry = false;
    instruction.SetValues(Sys(), 9);
    EXPECT_EQ(instruction.GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(instruction.GetCoordinates().GetAltitude(), 0.0);
}

// The counting route marks its answers: the time is the query's tag, and the distance is 100 times
// the tag plus the index. With index 7 the first query gives 107 and the fourth 407, so a mixed-up
// query or a wrong index shows.
TEST_F(RouteInstruction, TimesDistancesAndRouteFlagsAreAskedOnEveryCall)
{
    m_route->ferry = m_route->toll = m_route->common = true;
    qorImpl::CRouteInstruction instruction;
    instruction.SetValues(Sys(), 7);
    const struct {
        const char* query;
        std::function<qor::TimeDistance()> read;
        uint32 tag;
    } cases[] = {{"GetTimeDistanceToNextTurn", [&] { return instruction.GetTimeDistanceToNextTurn(); }, 1},
                 {"GetRemainingTravelTimeDistance", [&] { return instruction.GetRemainingTravelTimeDistance(); }, 2},
                 {"GetRemainingTravelTimeDistanceToNextWaypoint",
                  [&] { return instruction.GetRemainingTravelTimeDistanceToNextWaypoint(); }, 3},
                 {"GetTraveledTimeDistance", [&] { return instruction.GetTraveledTimeDistance(); }, 4}};
    for (const auto& c : cases) {
        // This result is dropped on purpose. It is there so that the second read brings the count
        // to 2, which proves that nothing was kept.
        c.read();
        const qor::TimeDistance td = c.read();
        EXPECT_EQ(td.unrestrictedTime, c.tag) << c.query;
        EXPECT_EQ(td.unrestrictedDistance, 100 * c.tag + 7) << c.query;
        EXPECT_EQ(m_route->Calls(c.query), 2) << c.query;
    }
    EXPECT_TRUE(instruction.IsFerry());
    EXPECT_TRUE(instruction.IsTollRoad());
    EXPECT_TRUE(instruction.IsCommon());
}

// The object is const and has not been given a route, so each getter has to cope with both. The
// ratio starts at -1, while times and distances start at 0.
TEST_F(RouteInstruction, WithoutARouteTheInitialValues)
{
    const qorImpl::CRouteInstruction instruction;
    for (const qor::TimeDistance& td :
         {instruction.GetTimeDistanceToNextTurn(), instruction.GetRemainingTravelTimeDistance(),
          instruction.GetRemainingTravelTimeDistanceToNextWaypoint(), instruction.GetTraveledTimeDistance()}) {
        EXPECT_EQ(td.unrestrictedTime, 0u);
        EXPECT_EQ(td.restrictedTime, 0u);
        EXPECT_EQ(td.unrestrictedDistance, 0u);
        EXPECT_EQ(td.restrictedDistance, 0u);
        EXPECT_EQ(td.restrictedBeginEndRatio, -1.0);
    }
    EXPECT_FALSE(instruction.IsFerry());
    EXPECT_FALSE(instruction.IsTollRoad());
    EXPECT_FALSE(instruction.IsCommon());
    EXPECT_FALSE(instruction.HasTurnInfo());
    EXPECT_FALSE(instruction.HasRoadInfo());
    EXPECT_EQ(instruction.GetTurnIcon().GetUid(), 0);
    EXPECT_EQ(Utf8(instruction.GetTurnInstruction()), "");
    EXPECT_EQ(Utf8(instruction.GetName()), "");
    EXPECT_FALSE(instruction.GetArrivalTime().IsValid());
    // The instruction serves as its own stop object, so even without a route the caller gets a
    // usable pointer.
    EXPECT_EQ(instruction.GetPTInformationBase(), &instruction);
    // Both variables start with real values, so the null route and the index 0xFFFFFFFF must have
    // been written by GetValues.
    pz::shared_ptr<CRouteSys> route = Sys();
    unsigned index = 0;
    instruction.GetValues(route, index);
    EXPECT_EQ(route, nullptr);
    EXPECT_EQ(index, 0xFFFFFFFFu);
}

// Equality needs the same route object and the same index. Index 4 on the same route differs from
// index 3, and so does index 3 on another route.
TEST_F(RouteInstruction, AssignAndEqualsGoByTheRouteAndIndex)
{
    qorImpl::CRouteInstruction a, b;
    a.SetValues(Sys(), 3);
    EXPECT_FALSE(b.Equals(a));
    ASSERT_EQ(b.Assign(a), 0);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_EQ(b.GetRoutePtr(), Sys());
    // Assign takes over the pair but none of the kept items, so the copy asks the route for
    // itself.
    EXPECT_EQ(b.GetStaleItems(), 0xFFFFFFFFu);
    b.SetValues(Sys(), 4);
    EXPECT_FALSE(b.Equals(a));
    b.SetValues(pz::make_shared<CountingRouteSys>(), 3);
    EXPECT_FALSE(b.Equals(a));

    // An instruction of another class cannot give its route and index, so Assign refuses it with
    // -15 and Equals answers false.
    const qortest::ForeignRouteInstruction foreign;
    EXPECT_EQ(b.Assign(foreign), -15);
    EXPECT_FALSE(b.Equals(foreign));
    EXPECT_EQ(b.Assign(b), 0);
}

TEST_F(RouteInstruction, TheStopIsReadOnceTheRouteAnswers)
{
    m_route->ptReady = false;
    qorImpl::CRouteInstruction instruction;
    instruction.SetValues(Sys(), 2);
    EXPECT_EQ(Utf8(instruction.GetName()), "");
    EXPECT_FALSE(instruction.GetHasWheelchairSupport());
    // Two getters cost two queries because an answer that was not ready is not kept. Once the
    // route is ready, the stop appears without another SetValues.
    EXPECT_EQ(m_route->Calls("GetPTInformationBase"), 2) << "asked again while not ready";

    m_route->ptReady = true;
    const qor::IPTInformationBase& stop = *instruction.GetPTInformationBase();
    EXPECT_EQ(Utf8(stop.GetName()), "Central");
    EXPECT_EQ(Utf8(stop.GetPlatformCode()), "4b");
    qorImpl::CTime arrival;
    arrival.FromInt(1000);
    EXPECT_EQ(stop.GetArrivalTime().AsInt(), arrival.AsInt());
    EXPECT_LT(stop.GetArrivalTime().AsInt(), stop.GetDepartureTime().AsInt());
    EXPECT_TRUE(stop.GetHasWheelchairSupport());
    // A single further query, from 2 to 3, serves the name, the platform, the times and the
    // wheelchair flag together.
    EXPECT_EQ(m_route->Calls("GetPTInformationBase"), 3);
    // Pointed elsewhere, the stop is read again.
    instruction.SetValues(Sys(), 3);
    EXPECT_EQ(Utf8(instruction.GetPlatformCode()), "4b");
    EXPECT_EQ(m_route->Calls("GetPTInformationBase"), 4);
}

} // namespace RouteInstructionImpl_test
} // namespace
