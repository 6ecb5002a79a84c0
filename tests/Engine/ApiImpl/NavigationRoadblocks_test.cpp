// Roadblocks during navigation: placing temporary roadblocks on a route instruction and on the
// navigated route (with the retries of a missing route or position), removing them, persistent
// roadblocks turned on and off as their windows open and close with the application told, the
// traffic event of a new persistent roadblock, and the change notices with their order. The
// navigated route is decoded from an online answer the payload writer makes; the single shots run
// on the routing traffic fixture's test clock, ticked by hand.
#include "support/BetterRouteRig.h"
#include "support/CaptureLog.h"
#include "support/EngineStatics.h"
#include "support/TranslationsResource.h"

#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationRoadblocks_test {

using Journal = std::vector<std::string>;
using Route = pz::shared_ptr<qortest::TrafficEventsRoute>;
using Service = qorImpl::CNavigationService;

constexpr int kNoLink = 0x7FFFFFFF;

Journal& Events()
{
    static Journal events;
    return events;
}

std::string Text(const pz::StringW& text) { return QString::fromUtf16(text.GetString()).toStdString(); }

// Roadblocks that record what they are asked and answer as the test says; removal by id and the
// unscheduled removal are the real ones.
class RecordingRoadblocks : public qortest::TestRoadblocks {
public:
    bool Add(CRouteSys&, unsigned first, unsigned last) override
    {
        Events().push_back("add " + std::to_string(first) + ".." + std::to_string(last));
        return m_accept;
    }
    bool Add(CRouteSys&, unsigned link, const pz::Vec2<int>& position, int length) override
    {
        Events().push_back("add at " + std::to_string(link) + " (" + std::to_string(position.x) + "," +
                           std::to_string(position.y) + ") " + std::to_string(length) + " m");
        return m_accept;
    }
    int AddPersistent(const pz::vector<pz::Vec2<int>>& coordinates, const pz::Time&, const pz::Time&, unsigned* ids,
                      unsigned mode) override
    {
        Events().push_back("add persistent " + std::to_string(coordinates.size()) + " mode " + std::to_string(mode));
        ids[0] = m_ids[0];
        ids[1] = m_ids[1];
        return m_persistentError;
    }
    bool RemovePersistent(const pz::Vec2<int>& position) override
    {
        Events().push_back("remove persistent at " + std::to_string(position.x));
        return m_removesPersistent;
    }
    void CheckPersistentRoadblock(pz::vector<unsigned>& activated, pz::vector<unsigned>& expired) override
    {
        for (unsigned id : m_activated)
            activated.push_back(id);
        for (unsigned id : m_expired)
            expired.push_back(id);
    }
    unsigned GetEventLength(unsigned id) const override { return id == m_lengthId ? 1234u : 0u; }
    pz::Envelope<int> GetEventEnvelope(unsigned) const override { return m_envelope; }
    bool IsEventActive(unsigned id) const override { return id == m_activeId; }

    bool m_accept = true;
    unsigned m_ids[2] = {0, 0};
    int m_persistentError = 0;
    bool m_removesPersistent = true;
    std::vector<unsigned> m_activated, m_expired;
    unsigned m_lengthId = 0, m_activeId = 0;
    pz::Envelope<int> m_envelope;
};

class RecordingNavigation : public qortest::SteeredNavigation {
public:
    void UserRoadblocksOnRouteUpdated() override { Events().push_back("navigation told"); }
};

class RecordingOverlay : public qortest::TestTileCache {
public:
    void UserRoadblockConfigUpdated() override { Events().push_back("overlay told"); }
};

class UsedTraffic : public qortest::TestTrafficService {
public:
    int GetUseTraffic() const override { return m_use; }
    int m_use = 1;
};

class RoadblockService : public qortest::TestNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_recording; }
    void RefreshMapViews() override { Events().push_back("views"); }
    RecordingNavigation m_recording;
};

// The interface localization over a translations file of the test.
class FileLocalization : public qorImpl::CLocalization {
public:
    explicit FileLocalization(std::string path) : m_path(std::move(path)) {}
    bool GetResPath(pz::StringW& path) override
    {
        return path.SetString(QString::fromStdString(m_path).toStdU16String().c_str());
    }
    std::string m_path;
};

class PersistentListener : public qor::IPersistentRoadblockListener {
public:
    void onRoadblockExpired(unsigned id) override { Events().push_back("expired " + std::to_string(id)); }
    void onRoadblockActivated(unsigned id) override { Events().push_back("activated " + std::to_string(id)); }
};

class NavigationRoadblocks : public qortest::RoutingTrafficTest {
protected:
    void SetUp() override
    {
        RoutingTrafficTest::SetUp();
        m_recording = new RecordingRoadblocks();
        m_roadblocks.reset(m_recording);
        m_service = new RoadblockService();
        m_service->m_roadblocks = m_recording;
        m_registry->m_pNavigationService.reset(m_service);
        m_navigation = m_service;
        m_overlay = pz::make_shared<RecordingOverlay>();
        m_cache = m_overlay;
        m_traffic = new UsedTraffic();
        m_traffic->m_cache = m_overlay;
        m_registry->m_pTraffic.reset(m_traffic);
        m_savedCheck = Service::LiveRouteOps().m_checkTrafficOnAllRoutes;
        Service::LiveRouteOps().m_checkTrafficOnAllRoutes = [] { Events().push_back("traffic checked"); };
        m_list = CRouteSys::TRoutesListSingleton::Get(true);
        ASSERT_TRUE(m_list);
        // Single shots need the main timer to be there when they are posted.
        pz::Platform::GetMainTimer(true);
        Events().clear();
    }
    void TearDown() override
    {
        Service::LiveRouteOps().m_checkTrafficOnAllRoutes = m_savedCheck;
        m_service->SetPersistentRoadblockListener(qor::Listener<qor::IPersistentRoadblockListener>());
        m_service->m_recording.m_route.reset();
        m_service->m_recording.m_toFinal.reset();
        m_routes.clear();
        m_list.reset();
        m_overlay.reset();
        Events().clear();
        RoutingTrafficTest::TearDown();
    }

    // A listed ready route of ten 100 m links.
    Route Listed()
    {
        std::string error;
        Route route = qortest::MakeLegsRoute({qortest::NumberedLinks(1, 10)}, error);
        EXPECT_EQ(error, "");
        m_list->m_routes.push_back(pz::weak_ptr<CRouteSys>(route));
        m_routes.push_back(route);
        return route;
    }
    // Navigates a listed route with the vehicle at (7, 9) on path link link.
    Route Navigated(int link = 4)
    {
        Route route = Listed();
        m_service->m_recording.m_route = route;
        m_service->m_recording.m_link = link;
        m_service->m_recording.m_lastValidLink = link;
        m_service->m_recording.m_gps = pz::Vec2<int>(7, 9);
        return route;
    }
    // Runs the single shots that are due after advanceMs; what they did.
    Journal Tick(int64 advanceMs)
    {
        Events().clear();
        qortest::BetterRouteTest::RunTimers(advanceMs * 1000);
        return Taken();
    }
    Journal Taken()
    {
        Journal taken = Events();
        Events().clear();
        return taken;
    }

    RoadblockService* m_service = nullptr; // owned by the registry
    RecordingRoadblocks* m_recording = nullptr; // owned by the fixture
    UsedTraffic* m_traffic = nullptr;           // owned by the registry
    pz::shared_ptr<RecordingOverlay> m_overlay;
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> m_list;
    std::vector<Route> m_routes;
    decltype(Service::TLiveRouteOps::m_checkTrafficOnAllRoutes) m_savedCheck = nullptr;
};

// Placing needs traffic: without it nothing is asked of the roadblocks, nothing posted.
TEST_F(NavigationRoadblocks, WithoutTrafficNothingIsPlaced)
{
    const Route route = Navigated();
    qorImpl::CRouteInstruction instruction;
    instruction.SetValues(route, 0);
    m_traffic->m_use = 0;
    EXPECT_EQ(m_service->SetRouteRoadBlock(instruction), -2);
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, -1, qor::Listener<qor::INavigationListener>()), -2);
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, 250, qor::Listener<qor::INavigationListener>()), -2);
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(Tick(5000).empty());
    // With no traffic service at all, likewise.
    m_registry->m_pTraffic.reset();
    EXPECT_EQ(m_service->SetRouteRoadBlock(instruction), -2);
}

// The instruction's stretch runs from the link of the next path segment (0 after the last) to its
// own; a placed roadblock tells the navigation and the views at once and checks the traffic of
// every route at the next tick; a refused one is logged.
TEST_F(NavigationRoadblocks, OnARouteInstruction)
{
    // Three legs: path segments at path links 9, 5, 5, 2, 2, 0.
    std::string error;
    const Route route = qortest::MakeLegsRoute(
        {qortest::NumberedLinks(1, 4), qortest::NumberedLinks(10, 3), qortest::NumberedLinks(20, 3)}, error);
    ASSERT_EQ(error, "");
    struct Case {
        unsigned index;
        bool accept;
        int result;
        Journal now;
    };
    const Case cases[] = {
        {0, true, 0, {"add 5..9", "navigation told", "views"}},
        {3, true, 0, {"add 2..2", "navigation told", "views"}},
        {5, true, 0, {"add 0..0", "navigation told", "views"}},
        {6, true, -18, {}},
        {1, false, -1, {"add 5..5"}},
    };
    for (const Case& c : cases) {
        qorImpl::CRouteInstruction instruction;
        instruction.SetValues(route, c.index);
        m_recording->m_accept = c.accept;
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(m_service->SetRouteRoadBlock(instruction), c.result) << c.index;
        EXPECT_EQ(Taken(), c.now) << c.index;
        EXPECT_EQ(Tick(0), c.result == 0 ? Journal{"traffic checked"} : Journal{}) << c.index;
        size_t refusals = 0;
        for (const qortest::LogLine& line : log.lines())
            refusals += line.text.find("<SDK><SetRouteRoadBlock> Error adding simulation roadblock") != std::string::npos;
        EXPECT_EQ(refusals, c.accept ? 0u : 1u) << c.index;
    }
    qorImpl::CRouteInstruction unset;
    EXPECT_EQ(m_service->SetRouteRoadBlock(unset), -18) << "an instruction of no route";
    EXPECT_TRUE(Taken().empty());
}

// At the vehicle before the first fix: answered 0 and placed once a tick a second later finds the
// position; a route not ready yet waits likewise. Each call keeps its own chain, which ends once
// the roadblock is placed.
TEST_F(NavigationRoadblocks, AtTheVehicleOnceThePositionIsKnown)
{
    const Route route = Navigated(kNoLink);
    route->m_state = CRoutingEngine::Calculating;
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, -1, qor::Listener<qor::INavigationListener>()), 0);
    EXPECT_EQ(m_service->SetNavigationRoadBlock(300, -1, qor::Listener<qor::INavigationListener>()), 0);
    EXPECT_TRUE(Taken().empty());
    EXPECT_TRUE(Tick(999).empty()) << "not yet a second";
    EXPECT_TRUE(Tick(1).empty()) << "the route is not ready: both retried";
    route->m_state = CRoutingEngine::Ready;
    EXPECT_TRUE(Tick(1000).empty()) << "ready, but no position yet";
    m_service->m_recording.m_lastValidLink = 6;
    // The traffic checks they post run after them, within the same tick.
    EXPECT_EQ(Tick(1000), (Journal{"add at 6 (7,9) 500 m", "navigation told", "views", "add at 6 (7,9) 300 m",
                                   "navigation told", "views", "traffic checked", "traffic checked"}));
    EXPECT_TRUE(Tick(5000).empty()) << "both chains ended";
}

// A start distance is looked up on the route: off the route its answer comes back; within it the
// roadblock is placed at that link at once.
TEST_F(NavigationRoadblocks, AtADistanceFromTheStart)
{
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, 250, qor::Listener<qor::INavigationListener>()), -18)
        << "nothing navigated";
    Navigated();
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, 1500, qor::Listener<qor::INavigationListener>()), -12);
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, -5, qor::Listener<qor::INavigationListener>()), -12);
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(m_service->SetNavigationRoadBlock(500, 250, qor::Listener<qor::INavigationListener>()), 0);
    EXPECT_EQ(Taken(), (Journal{"add at 2 (7,9) 500 m", "navigation told", "views"}));
    EXPECT_EQ(Tick(0), Journal{"traffic checked"});
}

// A chain ends when its retry is refused or finds nothing navigated any more.
TEST_F(NavigationRoadblocks, RetriesEndWhenRefusedOrWithoutRoute)
{
    for (bool dropRoute : {false, true}) {
        const Route route = Navigated(kNoLink);
        EXPECT_EQ(m_service->SetNavigationRoadBlock(500, -1, qor::Listener<qor::INavigationListener>()), 0);
        m_service->m_recording.m_lastValidLink = 3;
        m_recording->m_accept = false;
        if (dropRoute)
            m_service->m_recording.m_route.reset();
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Tick(1000), dropRoute ? Journal{} : Journal{"add at 3 (7,9) 500 m"}) << dropRoute;
        EXPECT_TRUE(Tick(3000).empty()) << dropRoute;
        m_recording->m_accept = true;
    }
}

// Activation tells the navigation for its route, then the overlay, then checks the traffic at the
// next tick; removal tells the overlay first and checks only when some live route was visited.
TEST_F(NavigationRoadblocks, TheChangeNoticesAndTheirOrder)
{
    const unsigned ids[2] = {4, 0};
    // No live route yet, and nothing navigated.
    m_service->UserRoadblockActivated(ids, 2);
    EXPECT_EQ(Taken(), Journal{"overlay told"});
    EXPECT_EQ(Tick(0), Journal{"traffic checked"});
    m_service->UserRoadblockRemoved();
    EXPECT_EQ(Taken(), Journal{"overlay told"});
    EXPECT_TRUE(Tick(0).empty()) << "no live route";

    // A live route besides the navigated one: the navigation is told once.
    Listed();
    Navigated();
    m_service->UserRoadblockActivated(ids, 2);
    EXPECT_EQ(Taken(), (Journal{"navigation told", "overlay told"}));
    EXPECT_EQ(Tick(0), Journal{"traffic checked"});
    m_service->UserRoadblockRemoved();
    EXPECT_EQ(Taken(), (Journal{"overlay told", "navigation told"}));
    EXPECT_EQ(Tick(0), Journal{"traffic checked"});

    // Without a traffic overlay the overlay is not told.
    m_traffic->m_cache.reset();
    m_service->UserRoadblockRemoved();
    EXPECT_EQ(Taken(), Journal{"navigation told"});
}

// The removals tell the change only when something went.
TEST_F(NavigationRoadblocks, RemovalsTellOnlyWhatWent)
{
    Navigated();
    const Journal removed = {"overlay told", "navigation told"};
    m_service->RemoveUserRoadblock(7);
    m_service->ResetRouteRoadBlocks();
    m_service->RemoveAllPersistentRoadblocks();
    EXPECT_TRUE(Taken().empty()) << "none stored";
    m_recording->m_removesPersistent = false;
    m_service->RemovePersistentRoadblock(pz::Vec2<int>(11, 0));
    EXPECT_EQ(Taken(), Journal{"remove persistent at 11"});

    ASSERT_TRUE(m_recording->TestRoadblocks::Add(7, 0, {1}));
    ASSERT_TRUE(m_recording->TestRoadblocks::Add(8, 0, {2}));
    m_service->RemoveUserRoadblock(9);
    EXPECT_TRUE(Taken().empty()) << "an unknown id";
    m_service->RemoveUserRoadblock(7);
    EXPECT_EQ(Taken(), removed);
    m_service->ResetRouteRoadBlocks();
    EXPECT_EQ(Taken(), removed) << "the temporary roadblock 8";
    EXPECT_FALSE(m_recording->HasRoadblocks(0));
    m_recording->m_removesPersistent = true;
    m_service->RemovePersistentRoadblock(pz::Vec2<int>(12, 0));
    Journal persistent = {"remove persistent at 12"};
    persistent.insert(persistent.end(), removed.begin(), removed.end());
    EXPECT_EQ(Taken(), persistent);
    EXPECT_EQ(Tick(0), (Journal{"traffic checked", "traffic checked", "traffic checked"}));
}

// Expired roadblocks are told as removed, activated ones as activated; then the listener hears
// each activated id in order, then each expired one, through its weak reference while that lives,
// else its raw pointer, else not at all. The traffic manager's timer runs the same check.
TEST_F(NavigationRoadblocks, PersistentWindowsOpenAndClose)
{
    Navigated();
    m_recording->m_activated = {3, 4};
    m_recording->m_expired = {5, 6};
    const Journal notices = {"overlay told", "navigation told", "navigation told", "overlay told"};
    const Journal heard = {"activated 3", "activated 4", "expired 5", "expired 6"};
    PersistentListener raw;
    std::shared_ptr<PersistentListener> kept = std::make_shared<PersistentListener>();
    struct Case {
        const char* name;
        qor::Listener<qor::IPersistentRoadblockListener> listener;
        bool heard;
    };
    std::vector<Case> cases = {
        {"weak reference", qor::Listener<qor::IPersistentRoadblockListener>(kept), true},
        {"raw pointer", qor::Listener<qor::IPersistentRoadblockListener>(&raw), true},
        {"none", qor::Listener<qor::IPersistentRoadblockListener>(), false},
    };
    {
        std::shared_ptr<PersistentListener> gone = std::make_shared<PersistentListener>();
        cases.push_back({"weak reference gone", qor::Listener<qor::IPersistentRoadblockListener>(gone), false});
    }
    for (const Case& c : cases) {
        m_service->SetPersistentRoadblockListener(c.listener);
        m_service->CheckPersistentRoadblocks();
        Journal expected = notices;
        if (c.heard)
            expected.insert(expected.end(), heard.begin(), heard.end());
        EXPECT_EQ(Taken(), expected) << c.name;
        EXPECT_EQ(Tick(0), (Journal{"traffic checked", "traffic checked"})) << c.name;
    }

    m_recording->m_activated = {};
    m_recording->m_expired = {8};
    m_service->SetPersistentRoadblockListener(qor::Listener<qor::IPersistentRoadblockListener>(kept));
    m_overlay->TimerEvent();
    EXPECT_EQ(Taken(), (Journal{"overlay told", "navigation told", "expired 8"})) << "from the traffic timer";
    m_recording->m_expired = {};
    m_service->CheckPersistentRoadblocks();
    EXPECT_TRUE(Taken().empty()) << "no window changed";
}

// The roadblocks' error comes back unchanged, the event untouched.
TEST_F(NavigationRoadblocks, APersistentRoadblockRefusedLeavesTheEvent)
{
    m_recording->m_persistentError = -7;
    qorImpl::CTrafficEvent event;
    event.m_event.m_eventCode = 55;
    const pz::vector<pz::Vec2<int>> points = {pz::Vec2<int>(1, 2)};
    EXPECT_EQ(m_service->AddPersistentRoadblock(points, pz::Time(), pz::Time(), event, 0), -7);
    EXPECT_EQ(event.m_event.m_eventCode, 55u);
    EXPECT_EQ(Taken(), Journal{"add persistent 1 mode 0"});
}

class IconParams : public qortest::ShippedTrafficParams {
public:
    uint32 GetIconId(uint32 eventClass, uint32 eventCode) const override { return eventClass * 1000 + eventCode; }
};

// A new persistent roadblock is described in the caller's event; its id is the first non-zero of
// the pair; a window already open activates it at once without the listener; the views redraw.
TEST_F(NavigationRoadblocks, APersistentRoadblockIsDescribed)
{
    Navigated();
    m_params.reset();
    m_params.reset(new IconParams());
    std::shared_ptr<PersistentListener> listener = std::make_shared<PersistentListener>();
    m_service->SetPersistentRoadblockListener(qor::Listener<qor::IPersistentRoadblockListener>(listener));
    m_recording->m_envelope = pz::Envelope<int>(pz::Vec2<int>(3200000, 160000000), pz::Vec2<int>(6400000, 163200000));
    struct Case {
        unsigned first, second;
        bool active;
    };
    for (const Case& c : {Case{9, 4, false}, Case{0, 9, true}}) {
        m_recording->m_ids[0] = c.first;
        m_recording->m_ids[1] = c.second;
        m_recording->m_lengthId = 9;
        m_recording->m_activeId = c.active ? 9 : 0;
        qorImpl::CTrafficEvent event;
        event.m_previewUrl = pz::StringW(u"http://old");
        const pz::vector<pz::Vec2<int>> points = {pz::Vec2<int>(32000000, 160000000), pz::Vec2<int>(1, 1)};
        ASSERT_EQ(m_service->AddPersistentRoadblock(points, pz::Time(10), pz::Time(20), event, 1), 0);
        Journal expected = {"add persistent 2 mode 1"};
        if (c.active)
            expected.insert(expected.end(), {"navigation told", "overlay told"});
        expected.push_back("views");
        EXPECT_EQ(Taken(), expected) << c.active;
        EXPECT_EQ(Tick(0), c.active ? Journal{"traffic checked"} : Journal{}) << c.active;

        const qorImpl::CTrafficEvent::TValues& v = event.m_event;
        EXPECT_EQ(v.m_userRoadblockId, 9u);
        EXPECT_EQ(v.m_eventClass, 100u);
        EXPECT_EQ(v.m_eventCode, 401u);
        EXPECT_EQ(v.m_icon, 100401u);
        EXPECT_EQ(v.m_delay, -1);
        EXPECT_EQ(v.m_severity, 0u);
        EXPECT_EQ(v.m_length, 1234u);
        EXPECT_DOUBLE_EQ(event.m_referencePoint.GetLongitude(), 10.0);
        EXPECT_DOUBLE_EQ(event.m_referencePoint.GetLatitude(), 50.0);
        // The envelope 1 E 50 N to 2 E 51 N, north-west first.
        EXPECT_DOUBLE_EQ(event.m_topLeft.GetLatitude(), 51.0);
        EXPECT_DOUBLE_EQ(event.m_topLeft.GetLongitude(), 1.0);
        EXPECT_DOUBLE_EQ(event.m_bottomRight.GetLatitude(), 50.0);
        EXPECT_DOUBLE_EQ(event.m_bottomRight.GetLongitude(), 2.0);
        qorImpl::CCoordinates corner;
        event.m_boundingBox.GetTopLeft(corner);
        EXPECT_DOUBLE_EQ(corner.GetLatitude(), 51.0);
        event.m_boundingBox.GetBottomRight(corner);
        EXPECT_DOUBLE_EQ(corner.GetLongitude(), 2.0);
        EXPECT_EQ(Text(event.m_description), "Lorry");
        EXPECT_TRUE(event.m_previewUrl.IsEmpty());
    }
}

// The interface language's names of the transport modes, "Lorry" in every language, "Unknown"
// beyond the modes; without translations, the English names.
TEST_F(NavigationRoadblocks, TransportModeNamesInTheInterfaceLanguage)
{
    EXPECT_EQ(Text(Service::GetTransportModeName(0)), "Car") << "no localization";

    resourcewriter::TTranslations r;
    r.ids = {0x4ee59be7u, 0x730f1ca8u, 0xeed4218du};
    resourcewriter::TTranslation deu{"deu", "Deutsch", {"Fu\xc3\x9fg\xc3\xa4nger", "Auto", "Fahrrad"}};
    resourcewriter::TTranslation eng{"eng", "English - British", {"Pedestrian", "Car", "Bike"}};
    r.translations = {deu, eng};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Translations.proto").toStdString();
    qortest::WriteTranslationsFile(path, r);
    struct Case {
        const char* language;
        const char* names[5];
    };
    const Case cases[] = {
        {"eng", {"Car", "Lorry", "Pedestrian", "Bike", "Unknown"}},
        {"deu", {"Auto", "Lorry", "Fu\xc3\x9fg\xc3\xa4nger", "Fahrrad", "Unknown"}},
    };
    for (const Case& c : cases) {
        auto* strings = new FileLocalization(path);
        m_registry->m_pLocalization.reset(strings);
        ASSERT_TRUE(strings->SetCurrentLanguage(pz::TLanguageCode(c.language, pz::TLanguageCode::eNormalizeDefault)));
        for (unsigned mode = 0; mode < 5; ++mode)
            EXPECT_EQ(Text(Service::GetTransportModeName(mode)), c.names[mode]) << c.language << " " << mode;
        EXPECT_EQ(Text(Service::GetTransportModeName(99)), "Unknown");
    }
    m_registry->m_pLocalization.reset();
}

} // namespace NavigationRoadblocks_test
} // namespace
