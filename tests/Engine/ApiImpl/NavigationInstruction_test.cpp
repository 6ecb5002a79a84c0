// The navigation instruction: its initial state, change tracking of every setter, the listener
// calls of the status, the icon table, streets, road numbers, lanes and signposts.
#include "support/InstructionRecordsSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/SenseRecordDoubles.h"

#include <API/NavigationInstruction.h>
#include <API/Route.h>
#include <DBReader/LinkName.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/NavigationInfo.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Routing/Description/RDSigns.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace NavigationInstruction_test {

using Instruction = qorImpl::CNavigationInstruction;

// Narrows each UTF-16 unit to one char, which holds for the ASCII texts these tests use, and lets
// gtest compare and print plain strings.
std::string Utf8(const qor::IString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetData()[i]);
    return out;
}

// Kind 0 marks a street name and the other kinds used here a road number. SetStreetName and
// SetRoadInformation can take the same list, and each picks its share.
DBReader::TLinkName Name(const char16_t* text, uint32 kind)
{
    DBReader::TLinkName name;
    name.m_strName = text;
    name.m_uiKind = kind;
    return name;
}

// Logs what it is told as short strings in one list, so a test can check the order of status,
// update and start notices with a single comparison.
class Heard : public qor::INavigationListener {
public:
    void onNavigationStarted() override { m_events.push_back("started"); }
    using qor::INavigationListener::onNavigationInstructionUpdated;
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    // The flags tell what changed: 1 for the instruction index, 2 for a new junction image of the
    // next turn, 4 for lanes, 0 for other values such as the icon. m_seen holds just the address,
    // to compare with the fixture's instruction.
    void onNavigationInstructionUpdated(const qor::NavigationInstruction& i, int flags) override
    {
        m_events.push_back("updated " + std::to_string(flags));
        m_seen = i.getConst();
    }
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onNotifyStatusChange(qor::ENavigationStatus status) override
    {
        m_events.push_back("status " + std::to_string(int(status)));
    }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
    std::vector<std::string> m_events;
    const qor::INavigationInstruction* m_seen = nullptr;
};


class Navigation : public CNavigationSys {
public:
    bool IsNavigationWithRoute() const override { return m_withRoute; }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    // Returns false before touching the outputs, so a caller that gets false must not read them.
    bool GetNextSpeedLimit(int checkDistance, pz::Vec2<int>& point, int& distance, double& limit) override
    {
        if (!m_hasLimit)
            return false;
        m_checked = checkDistance;
        // x is the longitude and y the latitude, in units of 1/3200000 degree: the test reads 1.0
        // and 2.0 degrees from these numbers.
        point = pz::Vec2<int>(3200000, 6400000);
        distance = 250;
        limit = m_limit;
        return true;
    }
    bool m_withRoute = false;
    pz::shared_ptr<CRouteSys> m_route;
    bool m_hasLimit = false;
    // The instruction hands a negative limit to its caller as 0.0.
    double m_limit = -1.0;
    int m_checked = 0;
};

class FollowedRoute : public CRouteSys {
public:
    FollowedRoute() = default;
};

class Service : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    // Wraps m_heard anew at each call, so a test can swap or remove the listener between two
    // calls; null stands for no listener.
    qor::Listener<qor::INavigationListener> GetListener() const override
    {
        return qor::Listener<qor::INavigationListener>(m_heard);
    }
    Navigation m_navigation;
    qor::INavigationListener* m_heard = nullptr;
};

// Lanes are told apart by their hash alone: SetLaneInfo takes an equal hash as the same lanes.
// With displayable false there is nothing to show, and the call clears the lanes held so far.
class Lanes : public esm::datatypes::ILanesData {
public:
    Lanes(uint64_t hash, bool displayable = true) : m_hash(hash), m_displayable(displayable) {}
    int GetLanesNumber() const override { return 0; }
    const esm::datatypes::ISingleLaneData& GetLaneAt(int) const override { return *static_cast<esm::datatypes::ISingleLaneData*>(nullptr); }
    bool IsSeparatorOnLeft() const override { return false; }
    bool IsDisplayable() const override { return m_displayable; }
    uint64_t GetHash() const override { return m_hash; }
    uint64_t m_hash;
    bool m_displayable;
};

// Signs of n items "S0", "S1", ... with a description.
std::unique_ptr<CRDSigns> Signs(int n, uint32 background = 0xFF00FF00u)
{
    auto signs = std::make_unique<CRDSigns>();
    for (int i = 0; i < n; ++i) {
        CRDSign* sign = new CRDSign();
        sign->m_strText = ("S" + std::to_string(i)).c_str();
        signs->m_signs.push_back(sign);
    }
    signs->m_nBackgroundColor = background;
    signs->m_strDescription1 = "Exit 12 Mainz";
    return signs;
}

// A junction model of n default arms.
struct Model : qor::IAbstractGeometry {
    qorImpl::TAbstractGeometryItems items;
    int Assign(const qor::IAbstractGeometry&) override { return 0; }
    int32_t GetAnchorType() const override { return 0; }
    int32_t GetDriveSide() const override { return 1; }
    const qor::IList<qor::IAbstractGeometryItem>& GetItems() const override { return items; }
    int32_t GetLeftIntermediateTurns() const override { return 0; }
    int32_t GetRightIntermediateTurns() const override { return 0; }
};
// The model m ends with this function; Assign gives g its own items, so it can be returned by
// value. The lists copy their items through the SDK, so qor::SDKPtr must be set before a call.
// Junction(0) gives a model without arms, which raises no image flag on a new instruction.
qorImpl::CAbstractGeometry Junction(int arms)
{
    Model m;
    for (int i = 0; i < arms; ++i)
        m.items.AppendItem(qorImpl::CAbstractGeometryItem());
    qorImpl::CAbstractGeometry g;
    g.Assign(static_cast<const qor::IAbstractGeometry&>(m));
    return g;
}

// With the other members at their defaults, clearing bWaitingRoute is enough for
// SetNavigationStatus to arrive at NS_Running.
TNavigationInfo Running()
{
    TNavigationInfo info;
    info.bWaitingRoute = false;
    return info;
}

// Gives each test one instruction wired to a fake service, which supplies its navigation and its
// listener. The setters only collect changes; SetNavigationStatus is what delivers them.
class NavigationInstruction : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        qor::SDKPtr = &m_sdk;
        m_registry.reset(new qortest::ScopedRegistry());
        m_pService = std::make_unique<Service>();
        m_registry->Lend(m_registry->m_pNavigationService, m_pService.get());
        m_pService->m_heard = &m_heard;
        m_instruction = new Instruction(&m_pService->m_navigation);
    }
    void TearDown() override
    {
        // The instruction goes first, while the navigation it points to and the SDK still exist.
        // The registry goes before the service that was lent to it, and the SDK's cleanups run
        // before SDKPtr is cleared.
        m_instruction->Release();
        m_registry.reset();
        m_pService.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    // Reports what is pending, then whether anything was.
    bool Report()
    {
        // Only events after this point count, so an update from an earlier step can't make the
        // answer true. The call below also sets the status to running, which can log a status
        // change and a start as well, so the loop looks for the prefix "updated".
        const size_t before = m_heard.m_events.size();
        m_instruction->SetNavigationStatus(Running());
        for (size_t i = before; i < m_heard.m_events.size(); ++i)
            if (m_heard.m_events[i].rfind("updated", 0) == 0)
                return true;
        return false;
    }
    // Shared by the fresh instruction and the one after Reset, so both have to meet the same
    // values. The icons are not part of it.
    void ExpectInitial(const Instruction& i)
    {
        EXPECT_EQ(i.GetNavigationStatus(), qor::NS_WaitingRoute);
        EXPECT_EQ(i.GetSpeedInMetersPerSecond(), 0.0f);
        EXPECT_EQ(i.GetCurrentStreetSpeedLimit(), 0.0);
        EXPECT_EQ(i.GetSegmentIndex(), -1);
        EXPECT_EQ(i.GetInstructionIndex(), -1);
        for (const qor::TimeDistance& td :
             {i.GetTimeDistanceToNextTurn(), i.GetTimeDistanceToNextNextTurn(), i.GetRemainingTravelTimeDistance(),
              i.GetRemainingTravelTimeDistanceToNextWaypoint(), i.GetTraveledTimeDistance()}) {
            EXPECT_EQ(td.unrestrictedTime + td.restrictedTime + td.unrestrictedDistance + td.restrictedDistance, 0u);
            EXPECT_EQ(td.restrictedBeginEndRatio, -1.0);
        }
        EXPECT_EQ(i.GetNextTurnDetails().GetRoundaboutExitNumber(), -1);
        EXPECT_EQ(i.GetNextNextTurnDetails().GetRoundaboutExitNumber(), -1);
        EXPECT_FALSE(i.HasNextTurnInfo());
        EXPECT_FALSE(i.HasSignpostInfo());
        EXPECT_EQ(i.GetUpdateFlags(), 0u);
        EXPECT_FALSE(i.IsUpdatePending());
        // 1 is the value while left drive has not been set; SetLeftDriveSide(true) turns it into
        // 0.
        EXPECT_EQ(i.GetDriveSide(), 1);
        EXPECT_EQ(Utf8(i.GetCurrentStreetName()), "");
        EXPECT_EQ(i.GetCurrentRoadInformation().GetCount(), 0);
        EXPECT_FALSE(i.GetCurrentPosition());
    }

    qortest::InstructionRecordsSdk m_sdk;
    std::unique_ptr<Service> m_pService;
    Heard m_heard;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    // A plain pointer to a reference-counted object. TearDown gives up the fixture's reference
    // with Release, so a test that calls AddRef must balance it itself.
    Instruction* m_instruction = nullptr;
};

TEST_F(NavigationInstruction, StartsAndResetsToItsInitialValues)
{
    Instruction& i = *m_instruction;
    ExpectInitial(i);
    EXPECT_EQ(i.GetNextTurnIcon().GetUid(), 0);
    EXPECT_EQ(i.GetNextNextTurnIcon().GetUid(), 0);

    i.SetSpeedInMetersPerSecond(13.0f);
    i.SetSpeedLimitMetersPerSecond(27.0f);
    i.SetCurrentSegmentIndex(2);
    i.SetCurrentInstructionIndex(5);
    // The third number is the unrestricted distance and the last one the ratio, whose initial
    // value is -1; the same order holds for the other time and distance setters.
    i.SetTDToNextNextTurn({10, 0, 300, 0, 0.5});
    i.SetLeftDriveSide(true);
    i.SetStreetName({Name(u"Hauptstrasse", 0)}, Instruction::eCurrent);
    i.SetRoadInformation({Name(u"B 9", 3)}, Instruction::eCurrent);
    i.UpdateTurnsDetails(2, Junction(1), 3, Junction(2));
    i.SetCurrentPosition(std::make_shared<qortest::FakeSensePosition>());
    // Proves that this setter took effect, so the check after Reset is not passing on a limit that
    // never changed.
    EXPECT_EQ(i.GetCurrentStreetSpeedLimit(), 27.0);
    EXPECT_EQ(i.Reset(), 0);
    ExpectInitial(i);
}

TEST_F(NavigationInstruction, OnlyAChangedValueMarksTheSnapshot)
{
    Instruction& i = *m_instruction;
    // NaN is unequal to itself, so a setter that compares old and new value sees a change on each
    // call. The NaN cases therefore have again set to true and are reported both times.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(Instruction&)> feed;
        bool again; // feeding it a second time is a change too
    } cases[] = {
        {"country", [](Instruction& x) { x.SetCountryCodeISO(u"DEU", true); }, false},
        {"next country", [](Instruction& x) { x.SetCountryCodeISO(u"FRA", false); }, false},
        {"street", [](Instruction& x) { x.SetStreetName({Name(u"A", 0)}, Instruction::eNext); }, false},
        {"roads", [](Instruction& x) { x.SetRoadInformation({Name(u"E 5", 2), Name(u"A 3", 1)}, Instruction::eNextNext); }, false},
        {"drive side", [](Instruction& x) { x.SetLeftDriveSide(true); }, false},
        {"speed", [](Instruction& x) { x.SetSpeedInMetersPerSecond(12.5f); }, false},
        {"NaN speed", [nan](Instruction& x) { x.SetSpeedInMetersPerSecond(nan); }, true},
        {"limit", [](Instruction& x) { x.SetSpeedLimitMetersPerSecond(33.0f); }, false},
        {"NaN limit", [nan](Instruction& x) { x.SetSpeedLimitMetersPerSecond(nan); }, true},
        {"td", [](Instruction& x) { x.SetTDToNextTurn({1, 2, 3, 4, -1.0}); }, false},
        {"td ratio only", [](Instruction& x) { x.SetTDToNextTurn({1, 2, 3, 4, 0.25}); }, false},
        {"NaN td", [](Instruction& x) { x.SetTDTraveled({0, 0, 0, 0, std::nan("")}); }, true},
        {"final", [](Instruction& x) { x.SetTDToFinalDestination({9, 0, 900, 0, -1.0}); }, false},
        {"waypoint", [](Instruction& x) { x.SetTDToIntermediateDestination({8, 0, 800, 0, -1.0}); }, false},
        {"icon", [](Instruction& x) { x.SetNextTurnIconUsingTypeAndNumber(0x8A849B69u, 1, false); }, false},
        {"next-next icon", [](Instruction& x) { x.SetNextNextTurnIconUsingTypeAndNumber(0x3DC6328Du, 0, true); }, false},
        {"message", [](Instruction& x) { x.SetNavigationMessage(u"Turn right", Instruction::eNext); }, false},
        {"segment", [](Instruction& x) { x.SetCurrentSegmentIndex(1); }, false},
        {"instruction", [](Instruction& x) { x.SetCurrentInstructionIndex(4); }, false},
    };
    // The cases share one instruction and run in order, each starting from what the earlier ones
    // left. "td ratio only" relies on this: "td" has just stored 1, 2, 3, 4, so the ratio, from -1
    // to 0.25, is the only difference.
    for (const auto& c : cases) {
        c.feed(i);
        EXPECT_TRUE(Report()) << c.name;
        c.feed(i);
        EXPECT_EQ(Report(), c.again) << c.name;
    }
    // Unknown kinds change nothing.
    i.SetStreetName({Name(u"B", 0)}, Instruction::TInfoType(7));
    // eCurrent is a valid kind for streets but not for messages, so it is ignored just as 7 is
    // above.
    i.SetNavigationMessage(u"x", Instruction::eCurrent);
    EXPECT_FALSE(Report());
}

TEST_F(NavigationInstruction, StatusChangesAreToldAndUpdatesWaitForRunning)
{
    Instruction& i = *m_instruction;
    TNavigationInfo noPosition;
    noPosition.bWaitingRoute = false;
    noPosition.bWaitingGPS = true;

    // Sets flag 1; the lanes below add 4, and both go out together as 5.
    i.SetCurrentInstructionIndex(3);
    i.SetNavigationStatus(noPosition);
    // Pending values and flags accumulate while not running.
    i.SetLaneInfo(pz::make_shared<Lanes>(7));
    i.SetNavigationStatus(noPosition);
    i.SetNavigationStatus(Running());
    i.SetNavigationStatus(Running());
    // The first call tells status 2 and holds the update back. The second has the same status and
    // tells nothing. The third tells status 0, then the collected update, then the start. The
    // fourth finds nothing pending and the start already told.
    EXPECT_EQ(m_heard.m_events, (std::vector<std::string> {"status 2", "status 0", "updated 5", "started"}));
    EXPECT_EQ(m_heard.m_seen, m_instruction);

    // After Reset the start is told again.
    m_heard.m_events.clear();
    // Reset puts the status back to waiting for a route, which makes running a change again.
    // Nothing is pending at this point, hence no update between the two events.
    i.Reset();
    i.SetNavigationStatus(Running());
    EXPECT_EQ(m_heard.m_events, (std::vector<std::string> {"status 0", "started"}));

    // Without a listener nothing is told and nothing fails.
    m_pService->m_heard = nullptr;
    // Leaves a change pending. The next running status clears it even though nobody hears it, so a
    // listener set later gets no old update.
    i.SetSpeedInMetersPerSecond(3.0f);
    i.SetNavigationStatus(TNavigationInfo());
    i.SetNavigationStatus(Running());
    EXPECT_EQ(i.GetNavigationStatus(), qor::NS_Running);
    EXPECT_FALSE(i.IsUpdatePending());
}

// A listener that keeps the interface's empty status handler is not called for it (the wrapper
// asks whether the handler is overridden, as the map view's holder does); the other notices come.
TEST_F(NavigationInstruction, AListenerKeepingTheEmptyStatusHandlerIsNotCalledForIt)
{
    // Written out in full instead of deriving from Heard, because Heard overrides
    // onNotifyStatusChange, the very handler that has to stay at its default here.
    class Quiet : public qor::INavigationListener {
    public:
        void onNavigationStarted() override { m_events.push_back("started"); }
        void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
        void onNavigationInstructionUpdated(const qor::NavigationInstruction&, int flags) override
        {
            m_events.push_back("updated " + std::to_string(flags));
        }
        void onWaypointReached(const qor::Landmark&) override {}
        void onDestinationReached(const qor::Landmark&) override {}
        void onNavigationError(int) override {}
        void onRouteUpdated(const qor::Route&) override {}
        void onNavigationSound(const qor::ISound&) override {}
        bool canPlayNavigationSound() override { return false; }
        void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
        std::vector<std::string> m_events;
    } quiet;
    // Heard overrides it and hears every change; the quiet one's status handler is the default.
    Instruction& i = *m_instruction;
    i.SetCurrentInstructionIndex(3);
    TNavigationInfo noPosition;
    noPosition.bWaitingRoute = false;
    noPosition.bWaitingGPS = true;
    i.SetNavigationStatus(noPosition);
    EXPECT_EQ(m_heard.m_events, (std::vector<std::string> {"status 2"}));
    // The index change is still pending, held back while the status was 2, so the new listener
    // receives it with flag 1. Status 0 is missing from its log, although the instruction's own
    // status does change.
    m_pService->m_heard = &quiet;
    i.SetNavigationStatus(Running());
    EXPECT_EQ(quiet.m_events, (std::vector<std::string> {"updated 1", "started"}));
    EXPECT_EQ(i.GetNavigationStatus(), qor::NS_Running);
    // quiet ends with this function while the service lives until TearDown, so the pointer is
    // taken back first.
    m_pService->m_heard = nullptr;
}

TEST_F(NavigationInstruction, SelectIconFollowsTheTable)
{
    // Type id and number together choose the icon: 0xEBAEE91A gives 16019 with 1 and 16017 with 5.
    // The last row is an id without an entry, which yields 0xFFFFFFFF.
    const struct {
        uint32_t id;
        int number;
        uint32_t icon;
    } cases[] = {
        {0x8A849B69u, 3, 16028}, {0x8A849B69u, 1, 16030}, {0x8A849B69u, 2, 16031}, {0x810DC9F7u, 4, 16044},
        {0xCEF5349Fu, 2, 16039}, {0x066A21B6u, 0, 6034},  {0xC6D9E12Eu, 0, 6036},  {0xEBAEE91Au, 1, 16019},
        {0xEBAEE91Au, 5, 16017}, {0x99EED325u, 2, 16042}, {0x3DC6328Du, 2, 16045}, {0xEE4D8A81u, 0, 16043},
        {0x12345678u, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Instruction::SelectIcon(c.id, c.number), c.icon) << std::hex << c.id << " " << c.number;

    Instruction& i = *m_instruction;
    // With the last argument true both setters show 6035, whether the id has an entry, like
    // 0x8A849B69, or none, like 0x12345678.
    i.SetNextTurnIconUsingTypeAndNumber(0x12345678u, 0, true);
    EXPECT_EQ(i.GetNextTurnIcon().GetUid(), 6035);
    i.SetNextNextTurnIconUsingTypeAndNumber(0x8A849B69u, 0, true);
    EXPECT_EQ(i.GetNextNextTurnIcon().GetUid(), 6035);
    // Clears what the two setters marked, so that the last check can show that the static
    // SetTurnIcon writes to the icon it is given and marks nothing on the instruction.
    Report();
    icon::IconImpl icon(0);
    EXPECT_EQ(Instruction::SetTurnIcon(icon, 0xE0949C9Cu, 0), 16015u);
    EXPECT_EQ(icon.GetUid(), 16015);
    EXPECT_FALSE(i.IsUpdatePending());
}

TEST_F(NavigationInstruction, StreetNamesAndRoadNumbers)
{
    Instruction& i = *m_instruction;
    // The first entry of kind 0 gives the street name: "A 3" is passed over as a road number,
    // "Ring" is taken and "Other" is ignored.
    i.SetStreetName({Name(u"A 3", 1), Name(u"Ring", 0), Name(u"Other", 0)}, Instruction::eCurrent);
    EXPECT_EQ(Utf8(i.GetCurrentStreetName()), "Ring");
    Report();

    // Road numbers only: the name empties, the numbers fill the road information in order.
    const pz::vector<DBReader::TLinkName> numbers {Name(u"A 3", 1), Name(u"E 35", 2)};
    i.SetStreetName(numbers, Instruction::eCurrent);
    i.SetRoadInformation(numbers, Instruction::eCurrent);
    EXPECT_EQ(Utf8(i.GetCurrentStreetName()), "");
    const qor::IList<qor::IRoadInfo>& roads = i.GetCurrentRoadInformation();
    ASSERT_EQ(roads.GetCount(), 2);
    EXPECT_EQ(Utf8(roads.GetItem(0)->GetRoadName()), "A 3");
    EXPECT_EQ(int(roads.GetItem(1)->GetShieldType()), 2);
    EXPECT_TRUE(Report());

    // The same names in the same order change nothing; another order or kind does.
    i.SetRoadInformation({Name(u"A 3", 1), Name(u"Ring", 0), Name(u"E 35", 2)}, Instruction::eCurrent);
    // "Ring" has kind 0 and is dropped before comparing, which leaves A 3 and E 35 as stored.
    EXPECT_FALSE(Report());
    i.SetRoadInformation({Name(u"E 35", 2), Name(u"A 3", 1)}, Instruction::eCurrent);
    EXPECT_TRUE(Report());
    i.SetRoadInformation({Name(u"E 35", 4), Name(u"A 3", 1)}, Instruction::eCurrent);
    EXPECT_TRUE(Report());
    i.SetRoadInformation({Name(u"Ring", 0)}, Instruction::eCurrent);
    EXPECT_EQ(i.GetCurrentRoadInformation().GetCount(), 0);
    EXPECT_TRUE(Report());
}

TEST_F(NavigationInstruction, JunctionImageAndLanesSetTheirFlags)
{
    Instruction& i = *m_instruction;
    // Gets the status and start events out of the way, so that the log checked at the end holds
    // updates only.
    i.SetNavigationStatus(Running());
    m_heard.m_events.clear();

    i.SetNextTurnIconUsingTypeAndNumber(0x8A849B69u, 0, false);
    i.UpdateTurnsDetails(-1, Junction(0), -1, Junction(0));
    EXPECT_TRUE(i.HasNextTurnInfo());
    Report();
    // A new junction model of the next turn gives its image a new uid; the next-next sets none.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const int before = i.GetRealisticNextTurnIcon().GetUid();
    i.UpdateTurnsDetails(-1, Junction(3), -1, Junction(0));
    EXPECT_NE(i.GetRealisticNextTurnIcon().GetUid(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    i.UpdateTurnsDetails(-1, Junction(3), 2, Junction(2));
    EXPECT_TRUE(i.IsUpdatePending());
    Report();
    i.UpdateTurnsDetails(-1, Junction(3), 2, Junction(2));
    EXPECT_FALSE(Report());

    // Lanes: the same hash keeps the image's uid; new lanes stamp a new one; clearing flags 0x4
    // without an update of its own.
    i.SetLaneInfo(pz::make_shared<Lanes>(1));
    Report();
    const int laneUid = i.GetLaneInfoIcon().GetUid();
    // Lets time pass, so that a new stamp would differ from laneUid. An equal uid after the same
    // hash then shows that no stamp was made, and the next lanes can be expected to have a greater
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    i.SetLaneInfo(pz::make_shared<Lanes>(1));
    EXPECT_EQ(i.GetLaneInfoIcon().GetUid(), laneUid);
    EXPECT_FALSE(Report());
    i.SetLaneInfo(pz::make_shared<Lanes>(2));
    EXPECT_GT(i.GetLaneInfoIcon().GetUid(), laneUid);
    Report();
    i.SetLaneInfo(pz::make_shared<Lanes>(2, false));
    // Clearing the lanes leaves flag 4 waiting without asking for an update. It goes out with the
    // next real change: the instruction index adds 1, and the last event is 5.
    EXPECT_FALSE(i.IsUpdatePending());
    EXPECT_EQ(i.GetUpdateFlags(), 0x4u);
    i.SetCurrentInstructionIndex(1);
    Report();
    // In order: the icon, the junction models, lanes 1, lanes 2, then the index together with the
    // cleared lanes. The repeated models and lanes leave no entry.
    EXPECT_EQ(m_heard.m_events, (std::vector<std::string> {"updated 0", "updated 2", "updated 4", "updated 4",
                                                           "updated 5"}));
}

TEST_F(NavigationInstruction, SignpostsShowEightItemsAndLeaveTheRoutesSigns)
{
    Instruction& i = *m_instruction;
    // The test owns the signs and passes a plain pointer, so the instruction has to limit its own
    // list to eight items and not the one it is given.
    std::unique_ptr<CRDSigns> signs = Signs(12);
    i.SetSignpostDetails(signs.get(), u"DEU");
    i.SetSignpostInformationInstruction(signs.get());
    EXPECT_TRUE(i.HasSignpostInfo());
    EXPECT_EQ(i.GetSignpostDetails().GetItems().GetCount(), 8);
    // The route description's signs keep every item for the route and its instructions.
    EXPECT_EQ(signs->GetSigns().size(), 12u);
    EXPECT_EQ(Utf8(i.GetSignpostInstruction()), "Exit 12 Mainz");
    EXPECT_TRUE(Report());

    // Equal items, colour and country change nothing; another item text, colour or country does.
    i.SetSignpostDetails(Signs(12).get(), u"DEU");
    // The new signs are other objects with the same content, so the comparison goes by value and
    // not by address.
    EXPECT_FALSE(Report());
    std::unique_ptr<CRDSigns> other = Signs(12);
    static_cast<CRDSign*>(other->m_signs[3])->m_strText = "Mainz";
    i.SetSignpostDetails(other.get(), u"DEU");
    EXPECT_TRUE(Report());
    i.SetSignpostDetails(Signs(12, 0xFF0000FFu).get(), u"DEU");
    EXPECT_TRUE(Report());
    // Keeps the colour of the previous call, so that the country is the only difference.
    i.SetSignpostDetails(Signs(12, 0xFF0000FFu).get(), u"AUT");
    EXPECT_TRUE(Report());

    i.SetSignpostDetails(nullptr, u"AUT");
    i.SetSignpostInformationInstruction(nullptr);
    EXPECT_FALSE(i.HasSignpostInfo());
    EXPECT_EQ(Utf8(i.GetSignpostInstruction()), "");
    EXPECT_TRUE(Report());
}

TEST_F(NavigationInstruction, NavigationQueriesAndAssign)
{
    Instruction& i = *m_instruction;
    Navigation& navigation = m_pService->m_navigation;
    qorImpl::CCoordinates position;
    int distance = 0;
    double limit = 5.0;
    EXPECT_EQ(i.GetNextSpeedLimit(500, position, distance, limit), -11);
    navigation.m_hasLimit = true;
    EXPECT_EQ(i.GetNextSpeedLimit(500, position, distance, limit), 0);
    EXPECT_EQ(navigation.m_checked, 500);
    EXPECT_EQ(distance, 250);
    EXPECT_EQ(limit, 0.0);
    EXPECT_NEAR(position.GetLatitude(), 2.0, 1e-9);
    EXPECT_NEAR(position.GetLongitude(), 1.0, 1e-9);
    navigation.m_limit = 13.9;
    EXPECT_EQ(i.GetNextSpeedLimit(500, position, distance, limit), 0);
    EXPECT_EQ(limit, 13.9);

    // Without a route, also while navigating without one; with one, the route it follows.
    {
        qorImpl::CRoute route;
        EXPECT_EQ(i.GetNavigationRoute(route), -11);
        navigation.m_route = pz::make_shared<FollowedRoute>();
        EXPECT_EQ(i.GetNavigationRoute(route), -11);
        navigation.m_withRoute = true;
        EXPECT_EQ(i.GetNavigationRoute(route), 0);
        EXPECT_EQ(route.GetRoutePtr().get(), navigation.m_route.get());
        navigation.m_route.reset();
    }

    i.SetLeftDriveSide(true);
    EXPECT_EQ(i.GetDriveSide(), 0);

    // A copy carries every value; one without a navigation answers -11.
    std::unique_ptr<CRDSigns> signs = Signs(3);
    i.SetStreetName({Name(u"Ring", 0)}, Instruction::eNext);
    i.SetRoadInformation({Name(u"A 1", 1)}, Instruction::eNext);
    i.SetSignpostDetails(signs.get(), u"DEU");
    i.SetSpeedInMetersPerSecond(9.0f);
    i.SetSpeedLimitMetersPerSecond(-1.0f);
    i.SetTDToFinalDestination({100, 0, 2000, 0, -1.0});
    i.SetNextTurnIconUsingTypeAndNumber(0x99EED325u, 1, false);
    i.SetCurrentSegmentIndex(1);
    i.SetNavigationStatus(Running());
    Instruction* copy = new Instruction(nullptr);
    // Raises the source's count above 1, so the count of 1 found on the copy shows that Assign
    // does not carry over reference counts.
    i.AddRef();
    EXPECT_EQ(copy->Assign(i), 0);
    EXPECT_EQ(copy->GetRefCount(), 1);
    i.Release();
    EXPECT_EQ(Utf8(copy->GetNextStreetName()), "Ring");
    EXPECT_EQ(copy->GetNextRoadInformation().GetCount(), 1);
    EXPECT_EQ(copy->GetSignpostDetails().GetItems().GetCount(), 3);
    EXPECT_EQ(copy->GetSpeedInMetersPerSecond(), 9.0f);
    EXPECT_EQ(copy->GetCurrentStreetSpeedLimit(), 0.0);
    EXPECT_EQ(copy->GetRemainingTravelTimeDistance().unrestrictedDistance, 2000u);
    EXPECT_EQ(copy->GetNextTurnIcon().GetUid(), 16041);
    EXPECT_EQ(copy->GetSegmentIndex(), 1);
    EXPECT_EQ(copy->GetDriveSide(), 0);
    EXPECT_EQ(copy->GetNavigationStatus(), qor::NS_Running);
    // The copy took the values but not the navigation: the fake still offers a limit, yet the copy
    // answers -11 because it was built with a null navigation.
    EXPECT_EQ(copy->GetNextSpeedLimit(500, position, distance, limit), -11);
    copy->Release();
}

} // namespace NavigationInstruction_test
} // namespace
