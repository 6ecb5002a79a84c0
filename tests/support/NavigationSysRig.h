#pragma once
// A navigation system under test: its clocks set by the test, the steps of the route following,
// speed and instruction pieces recorded instead of run, over a fake SDK (timers ticked by hand)
// with a position service whose provider type and registered source the test chooses, a voice
// prompt that records what it is asked, and positions built with their map-match result.
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/LegacyRouteBuilder.h"

#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <Routing/Description/RouteDescriptionImpl.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

using NavJournal = std::vector<std::string>;

class RecordingPrompt : public Sound::Prompt {
public:
    explicit RecordingPrompt(NavJournal& journal) : m_journal(journal) {}
    bool IsObserverBusy() const override { return m_busy; }
    void Add(unsigned short id) override
    {
        m_journal.push_back("prompt " + std::to_string(id));
        Sound::Prompt::Add(id);
    }
    void NotifyObserver() override
    {
        m_journal.push_back("notify " + std::to_string(GetItemsCount()));
        Sound::Prompt::NotifyObserver();
    }
    bool m_busy = false;
    NavJournal& m_journal;
};

// The position service of the test: its provider and the one source it counts as registered.
class NavPositionService : public FakePositionService {
public:
    bool IsRegisteredDataSource(const qor::sense::IDataSource* source) const override
    {
        return source && source == m_registered;
    }
    const qor::sense::IDataSource* m_registered = nullptr;
};

class NullDataSource : public qor::sense::IDataSource {
public:
    int addListener(qor::Listener<qor::sense::IDataSourceListener>, qor::sense::EDataType,
                    const qor::List<qor::Parameter>&, bool) override
    {
        return 0;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override {}
};

class TestNavigation : public CNavigationSys {
public:
    explicit TestNavigation(NavJournal& journal) : m_journal(journal) {}
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_RoutePtr;
    using CNavigationSys::m_dbTools;
    using CNavigationSys::m_scratchRouteLink;
    using CNavigationSys::CheckNavigationRouteStatus;
    using CNavigationSys::SkipNextWaypointProcess;

    pz::Time NowUtc() const override { return pz::Time(m_nowUs); }
    pz::Time NowLocal() const override { return pz::Time(m_nowUs); }
    uint32 PlatformMs() const override { return m_platformMs; }
    bool FillNavInfo() override { return Note("fill"), true; }
    bool HandleWaypointReached(pz::Geometry2D<int>::PPointPosToLine side) override
    {
        Note("waypoint " + std::to_string(int(side)));
        return m_followRoutes ? CNavigationSys::HandleWaypointReached(side) : m_finalDestination;
    }
    void SpeedAlarmProcess() override { Note("speed alarm"); }
    void SpeedLimitProcess() override { Note("speed limit"); }
    bool RetryRouteRecalculation() override
    {
        Note("retry");
        return m_followRoutes ? CNavigationSys::RetryRouteRecalculation() : true;
    }
    bool HandleRouteRecalculation() override
    {
        Note("recalculation");
        return m_followRoutes && CNavigationSys::HandleRouteRecalculation();
    }
    // Without a real route calculation the route's data are taken over as soon as it is set.
    bool LoadRouteData() override
    {
        if (m_followRoutes)
            return CNavigationSys::LoadRouteData();
        if (m_navInfo.bWaitingRoute && RouteReady())
            m_navInfo.bWaitingRoute = false;
        return true;
    }
    void UpdateNavigationTrackers(const std::shared_ptr<qor::sense::IPosition>&) override { Note("trackers"); }
    bool DestinationInRestrictedArea(const CRouteSys&) const override { return m_destinationRestricted; }
    bool DepartureInRestrictedArea(const CRouteSys&) const override { return m_departureRestricted; }
    void Note(const std::string& what) { m_journal.push_back(what); }

    NavJournal& m_journal;
    int64 m_nowUs = 1700000000000000;
    uint32 m_platformMs = 5000;
    bool m_finalDestination = false;
    // The route following's own steps run (recalculation, retry, waypoints, route data) instead
    // of being only recorded.
    bool m_followRoutes = false;
    bool m_destinationRestricted = false;
    bool m_departureRestricted = false;
};

// What an improved position's record says besides its coordinates; a negative speed or course is
// absent.
struct TFix {
    double speed = 10.0;
    double course = 90.0;
    int fixQuality = 1;
    long timestamp = 0;
    double altitude = 0.0;
};

// A matched improved position at (longitude, latitude) degrees with a fix, speed and course, as
// the sensor adapters hand it to the navigation.
inline std::shared_ptr<qor::sense::IPosition> ImprovedAt(double longitude, double latitude, bool withMatch = true,
                                                         const TFix& fix = TFix())
{
    auto record = pz::make_shared<esm::datatypes::Position>(
        fix.timestamp, 0L, esm::datatypes::LP_Provider1, latitude, longitude, fix.altitude, fix.course, fix.speed, -1.0,
        -1.0, -1.0, -1.0, esm::datatypes::EFixQuality(fix.fixQuality));
    if (withMatch) {
        auto m = pz::make_shared<esm::datatypes::MapMatchPosition>();
        m->m_positionTrust = 2;
        m->m_matchedLink = pz::make_shared<esm::datatypes::MapMatchedLink>(latitude, longitude, latitude, longitude);
        m->m_matchedLink->m_linkId = 0x0000000500000011ull;
        m->m_matchedLink->m_direction = true;
        m->m_matchedLink->m_progressOnLink = 50.0;
        record->SetMapMatchPosition(m);
    }
    return qor2esm::toQor(record, true);
}
// The map-match result behind an improved position, which map matching may still change.
inline esm::datatypes::MapMatchPosition& MatchOf(const std::shared_ptr<qor::sense::IPosition>& p)
{
    return static_cast<esm::datatypes::MapMatchPosition&>(*qor2esm::toEsm(p)->GetMapMatchPosition());
}
// The fix quality is the one value of a handed-on record that may change.
inline void SetFixQuality(const std::shared_ptr<qor::sense::IPosition>& p, int quality)
{
    static_cast<esm::datatypes::Position&>(*qor2esm::toEsm(p)).SetFixQuality(esm::datatypes::EFixQuality(quality));
}
// The road information the navigation published on an improved position.
inline const qorImpl::IImprovedPositionAdapter& RoadOf(const std::shared_ptr<qor::sense::IPosition>& p)
{
    return dynamic_cast<const qorImpl::IImprovedPositionAdapter&>(*p);
}

// A fake SDK with the navigation's services lent: a world map, the position service and, when
// asked, the recording prompt.
class NavigationSysTest : public FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        m_registry = std::make_unique<ScopedRegistry>();
        m_registry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
        m_registry->Lend(m_registry->m_pPositionService, &m_positions);
        m_positions.m_pProvider = &m_provider;
        m_provider.m_Type = 0;
    }
    void TearDown() override
    {
        m_navigation.reset();
        m_route.reset();
        m_provider.Release();
        acq::PendingProbes().clear();
        m_registry.reset();
        FakeSdkTimerTest::TearDown();
    }
    void WithPrompt() { m_registry->Lend(m_registry->m_pAudioPrompt, &m_prompt); }
    TestNavigation& Make(bool init = true)
    {
        m_navigation = std::make_unique<TestNavigation>(m_journal);
        if (init) {
            EXPECT_TRUE(m_navigation->Init(&m_positions));
        }
        return *m_navigation;
    }
    // A ready route of links ids 1..n (path link i carries route link index n-1-i), its data
    // loaded.
    pz::shared_ptr<FakeRouteSys> Route(int n)
    {
        m_route = FakeRouteSys::New();
        LegacyRouteBuilder builder(*m_route);
        builder.Links(LegacyRouteBuilder::Straight(std::vector<int32>(size_t(n), 100), 10));
        for (int i = 0; i < n; ++i) {
            TLinkPathData& link = m_route->m_pathLinks[size_t(i)];
            link.m_linkIdLow = 0x100 + (n - 1 - i);
            link.m_linkIdHigh = 5;
            link.m_routeLinkIndex = n - 1 - i;
        }
        return m_route;
    }
    void Follow(int n)
    {
        m_navigation->SetRoutingObj(Route(n));
        m_navigation->m_navInfo.bWaitingRoute = false;
    }
    // Feeds p after dtMs of UTC time.
    void Feed(const std::shared_ptr<qor::sense::IPosition>& p, int64 dtMs = 1000)
    {
        m_navigation->m_nowUs += dtMs * 1000;
        m_navigation->onNewPosition(std::weak_ptr<qor::sense::IDataSource>(m_source), p);
    }

    NavJournal m_journal;
    std::unique_ptr<ScopedRegistry> m_registry;
    NavPositionService m_positions;
    FakePositionProvider m_provider;
    RecordingPrompt m_prompt{m_journal};
    std::shared_ptr<NullDataSource> m_source = std::make_shared<NullDataSource>();
    pz::shared_ptr<FakeRouteSys> m_route;
    std::unique_ptr<TestNavigation> m_navigation;
};

} // namespace qortest
