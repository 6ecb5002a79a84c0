#pragma once
// A live route with its routing traffic session over a tile cache the test fills: the SDK's
// traffic service hands out a traffic manager whose stream reads come from that cache, the
// routing-and-navigation service hands out roadblocks the test files, the traffic parameters are
// the shipped ones and the timers' clock is a test clock. Cached tiles use a layout of these tests
// only (a count, then one record per affected link direction), read by the decoder installed on
// the routing session's hook.
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/Navigation/RouteSysTraffic.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>
#include <Traffic/UserRoadblocks.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qortest {

// One affected link direction of a cached tile.
struct TrafficTileLink {
    uint32 tile = 0;
    uint32 link = 0;
    bool direction = false;
    uint16 speed = 0;
    uint32 eventId = 0;
    uint16 flags = 0;
};

inline std::vector<uint8> EncodeTrafficTile(const std::vector<TrafficTileLink>& links)
{
    pz::BinMem out;
    out.Write(uint32(links.size()));
    for (const TrafficTileLink& l : links) {
        out.Write(l.tile);
        out.Write(l.link);
        out.Write(uint8(l.direction ? 1 : 0));
        out.Write(l.speed);
        out.Write(l.eventId);
        out.Write(l.flags);
    }
    out.SeekStart();
    std::vector<uint8> bytes(size_t(out.GetSize()));
    out.Read(bytes.data(), (unsigned long)bytes.size());
    return bytes;
}

inline bool DecodeTrafficTile(COpenLR_RoutingSession::TMaps& maps, COpenLR_RoutingSession::ETileKind,
                              unsigned int, pz::Stream& stream)
{
    uint32 count = 0;
    if (!stream.Read(count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint32 tile = 0, link = 0, eventId = 0;
        uint8 direction = 0;
        uint16 speed = 0, flags = 0;
        if (!stream.Read(tile) || !stream.Read(link) || !stream.Read(direction) || !stream.Read(speed) ||
            !stream.Read(eventId) || !stream.Read(flags))
            return false;
        COpenLR_RoutingSession::TAffectedLink record;
        record.m_eventId = eventId;
        record.m_speed = speed;
        record.m_flags = flags;
        maps.m_affectedLinks.insert(pz::make_pair(COpenLR_RoutingSession::LinkKey(tile, link, direction != 0), record));
        // Each event's word: class 1, the id as its code.
        maps.m_eventData.insert(pz::make_pair(eventId, COpenLR_RoutingSession::TEventData(0x00010000u | (eventId & 0xFFFFu))));
    }
    return true;
}

// The traffic manager's stream cache as the test fills it; counts the reads of every key.
class TestTileCache : public CTrafficManager {
public:
    struct Entry {
        std::vector<uint8> bytes;
        int64 stampUs = 0;
        bool shortRead = false;
    };
    bool GetInputStream(pz::BinMem& buffer, unsigned int key, bool& exists, pz::Time* stamp) override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        ++m_reads[key];
        const auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            exists = false;
            return true;
        }
        exists = true;
        if (found->second.shortRead)
            return false;
        buffer.Close();
        buffer.Write(found->second.bytes.data(), (unsigned long)found->second.bytes.size());
        if (stamp)
            *stamp = pz::Time(long(found->second.stampUs));
        return true;
    }
    void Put(unsigned int key, const std::vector<TrafficTileLink>& links, int64 stampUs)
    {
        Entry e;
        e.bytes = EncodeTrafficTile(links);
        e.stampUs = stampUs;
        PutEntry(key, e);
    }
    void PutEntry(unsigned int key, const Entry& entry)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_entries[key] = entry;
    }
    int Reads(unsigned int key)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_reads[key];
    }
    int TotalReads()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        int n = 0;
        for (const auto& r : m_reads)
            n += r.second;
        return n;
    }

private:
    std::mutex m_mutex;
    std::map<unsigned int, Entry> m_entries;
    std::map<unsigned int, int> m_reads;
};

class TestTrafficService : public qorImpl::CTraffic {
public:
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_cache; }
    pz::shared_ptr<CTrafficManager> m_cache;
};

// Roadblocks the test files; counts the walks.
class TestRoadblocks : public CUserRoadblocks {
public:
    bool Add(uint32 id, uint32 mode, const std::vector<uint64>& links)
    {
        TRoadblock r;
        r.m_id = id;
        r.m_transportMode = mode;
        for (uint64 l : links)
            r.m_links.push_back(l);
        return File(r);
    }
    bool GetAffectedLinks(const TOnEvent& onEvent, const TOnLink& onLink, unsigned int transportMode) override
    {
        ++m_walks;
        return CUserRoadblocks::GetAffectedLinks(onEvent, onLink, transportMode);
    }
    std::atomic<int> m_walks{0};
};

// Navigates m_route (when set) with the vehicle at m_gps.
class TestNavigationSys : public CNavigationSys {
public:
    bool IsNavigationWithRoute() const override { return bool(m_route); }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    pz::Vec2<int> GetGpsPos() const override { return m_gps; }
    pz::shared_ptr<CRouteSys> m_route;
    pz::Vec2<int> m_gps;
};

class TestNavigationService : public qorImpl::CNavigationService {
public:
    CUserRoadblocks* GetUserRoadblocks() override { return m_roadblocks; }
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    CUserRoadblocks* m_roadblocks = nullptr;
    TestNavigationSys m_navigation;
};

// The values of the traffic-and-routing parameters resource the engine ships with.
class ShippedTrafficParams : public CTrafficParamsEx {
public:
    ShippedTrafficParams() : CTrafficParamsEx(TReplace{})
    {
        m_settings.m_updateRadius = 60000;
        m_settings.m_minUpdateRadius = 20000;
        m_settings.m_radiusTranslateFactor = 0.37f;
        m_settings.m_routeLenToUpdateRadiusFactor = 1.3f;
        m_settings.m_roadblockPenaltyEntering = 3600;
        TAvoidTrafficProfile& p = m_avoidTrafficProfile;
        const unsigned penalty[5] = {20, 20, 5, 5, 5}, weight[5] = {70, 70, 85, 85, 85};
        for (int i = 0; i < 5; ++i) {
            p.m_enterPenaltyS[i] = penalty[i];
            p.m_trafficSpeedWeight[i] = weight[i];
        }
        p.m_minDetourLenM[0] = 5000;
        p.m_detourMaxTravelTimeFactor[0] = 1.5f;
    }
    TSettings& Settings() { return m_settings; }
    TAvoidTrafficProfile& Profile() { return m_avoidTrafficProfile; }
};

// A live route of the tests: its time and distance are the test's, its engine state reachable.
class TrafficRoute : public CRouteSys {
public:
    TrafficRoute() = default;
    using CRoutingEngine::m_AltRoutes;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_waypoints;
    using CRoutingEngine::m_gpsWaypoint;
    TTimeDistance GetTimeDistance(bool) const override { return m_timeDistance; }
    qor::TimeDistance m_timeDistance;
};

inline std::atomic<int64>& TrafficTestNow()
{
    static std::atomic<int64> now{0};
    return now;
}
inline int64 TrafficTestClock() { return TrafficTestNow().load(); }

class RoutingTrafficTest : public PlatformTest {
protected:
    // Munich, and the level-12 tile holding it.
    static constexpr int kLon = 11 * 3200000;
    static constexpr int kLat = 48 * 3200000;
    static constexpr int64 kNow = 1700000000LL * 1000000;

    void SetUp() override
    {
        PlatformTest::SetUp();
        TrafficTestNow() = kNow;
        pz::MultiTimer::SetNowFunc(&TrafficTestClock);
        m_sdk.reset(new ScopedFakeSdk());
        m_registry.reset(new ScopedRegistry());
        m_cache = pz::make_shared<TestTileCache>();
        TestTrafficService* traffic = new TestTrafficService();
        traffic->m_cache = m_cache;
        m_registry->m_pTraffic.reset(traffic);
        m_roadblocks.reset(new TestRoadblocks());
        m_navigation = new TestNavigationService();
        m_navigation->m_roadblocks = m_roadblocks.get();
        m_registry->m_pNavigationService.reset(m_navigation);
        m_params.reset(new ShippedTrafficParams());
        COpenLR_RoutingSession::TileDecoderHook() = &DecodeTrafficTile;
    }
    void TearDown() override
    {
        COpenLR_RoutingSession::TileDecoderHook() = nullptr;
        m_navigation->m_navigation.m_route.reset();
        m_registry.reset();
        m_sdk.reset();
        m_cache.reset();
        m_roadblocks.reset();
        m_params.reset();
        CRouteSys::ReleaseStaticData();
        pz::MultiTimer::SetNowFunc(nullptr);
        PlatformTest::TearDown();
    }

    static pz::Vec2<int> Centre() { return pz::Vec2<int>(kLon, kLat); }
    static uint32 Tile12(const pz::Vec2<int>& p) { return qttools::CQTOps::m_QTDefs.GetTileId(p, 12); }
    // Level-12 column and row of a level-12 tile grid id.
    static uint32 Column12(uint32 tile) { return tile & 0xFFFFu; }
    static uint32 Row12(uint32 tile) { return (tile & 0x7FFFFFFFu) >> 16; }
    static uint32 RoadblockKey(uint32 tile12) { return OpenLR_RBTileUniqueId(Column12(tile12) >> 6, Row12(tile12) >> 6); }

    // A route with waypoints at the positions; routeType 1 is the shortest route.
    static pz::shared_ptr<TrafficRoute> MakeRoute(const std::vector<pz::Vec2<int>>& waypoints, int routeType = 0)
    {
        pz::shared_ptr<TrafficRoute> route = pz::make_shared<TrafficRoute>();
        route->GetPreferences().SetRouteType(qor::ERouteType(routeType));
        for (size_t i = 0; i < waypoints.size(); ++i) {
            TWayPoint waypoint;
            waypoint.SetCoordinate(waypoints[i]);
            route->m_waypoints.InsertWaypoint(waypoint, int(i), false);
        }
        return route;
    }
    static CRouteSys::TRoutingTrafficSession& Session(CRouteSys& route)
    {
        return *static_cast<CRouteSys::TRoutingTrafficSession*>(route.GetRoutingTraffic());
    }

    std::unique_ptr<ScopedFakeSdk> m_sdk;
    std::unique_ptr<ScopedRegistry> m_registry;
    pz::shared_ptr<TestTileCache> m_cache;
    std::unique_ptr<TestRoadblocks> m_roadblocks;
    std::unique_ptr<ShippedTrafficParams> m_params;
    TestNavigationService* m_navigation = nullptr; // owned by the registry
};

} // namespace qortest
