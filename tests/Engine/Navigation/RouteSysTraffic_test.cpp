// The live route's routing traffic: the avoid and request rectangles, the download preparation,
// lazy tiles with their freshness, affected speeds, penalties, user roadblocks and the download
// handshake.
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/RoutingTrafficFixture.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <MapWriter/WorldMapWriter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
namespace RouteSysTraffic_test {

using qortest::RoutingTrafficTest;
using qortest::TrafficRoute;
using qortest::TrafficTileLink;
using TSession = CRouteSys::TRoutingTrafficSession;

// The answer for no usable traffic on a link. It differs from 0, which the tests below expect for
// a closed link, so the two must not be mixed up.
constexpr unsigned kNone = ITrafficHelper::kNoTraffic;

// Turns a rectangle in engine units into level 12 tile indices. The expected values go through the
// same conversion as the route's answers, so the comparisons are made in whole tiles. The right
// and bottom edges are exclusive.
pz::Envelope<int> Grid(const pz::Envelope<int>& rectangle)
{
    pz::Envelope<int> grid;
    qttools::CQTOps::m_QTDefs.GetGridEnvelope(rectangle, 12, grid);
    return grid;
}

// The way back from level 12 tiles to engine units. It is needed for the remembered rectangles,
// which are stored in engine units while the route's methods answer in tiles.
pz::Envelope<int> Wgs(const pz::Envelope<int>& grid)
{
    pz::Envelope<int> out;
    qttools::CQTOps::m_QTDefs.GetWgsEnvelope(grid, 12, out);
    return out;
}

// Spells the edges as left, top, right, bottom, so that a failing comparison prints both
// rectangles instead of raw bytes.
std::string Text(const pz::Envelope<int>& e)
{
    return std::to_string(e.left) + "," + std::to_string(e.top) + "," + std::to_string(e.right) + "," +
           std::to_string(e.bottom);
}

// Counts log lines that contain the text, a line once however often the text occurs in it. A
// negative level accepts lines of whatever level.
size_t Logged(const qortest::ScopedCaptureLog& log, const std::string& text, int level = -1)
{
    size_t n = 0;
    // The conditional operator binds weaker than the && chain, so the whole condition selects the
    // 1 or 0 that is added.
    for (const qortest::LogLine& line : log.lines())
        n += line.text.find(text) != std::string::npos && (level < 0 || line.level == level) ? 1 : 0;
    return n;
}

// ---- Rectangles ----

TEST_F(RoutingTrafficTest, AvoidRectangleCoversTheRadiiAndRoadblockGridsWholeLevel6Tiles)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    // The session is made before the rectangles are remembered, because they are expected to
    // vanish together with it at the end of the test.
    Session(*route);
    const pz::Envelope<int> detailed = route->GetAvoidTrafficGridRect(Centre(), false, true);
    // Detailed traffic reaches 60 km to each side of the reference point, roadblocks 300 km.
    EXPECT_EQ(Text(detailed), Text(Grid(CWGS84Utils::GetWGSRectangle(Centre(), 60000, 60000))));
    const pz::Envelope<int> raw = Grid(CWGS84Utils::GetWGSRectangle(Centre(), 300000, 300000));
    const pz::Envelope<int> roadblocks = route->GetAvoidTrafficGridRect(Centre(), true, true);
    // Going from level 12 to level 6 is six halvings, so a level 6 tile spans 64 level 12 tiles.
    // Clearing the low six bits moves the edge out to such a border: 2175 becomes 2112.
    EXPECT_EQ(roadblocks.left, raw.left & ~63);
    EXPECT_EQ(roadblocks.top, raw.top & ~63);
    // The right edge is exclusive, so the last tile inside is rounded down and a whole block is
    // added. An edge of 2177 becomes 2240, while an aligned 2176 stays 2176; without the minus one
    // it would grow by a block.
    EXPECT_EQ(roadblocks.right, ((raw.right - 1) & ~63) + 64);
    EXPECT_EQ(roadblocks.bottom, ((raw.bottom - 1) & ~63) + 64);
    // The aligned edge contributes 0 here, so this demands that the raw edge is off a multiple of
    // 64. On an aligned raw edge the rounding checks above would pass without rounding having been
    // done.
    EXPECT_NE(roadblocks.right % 64 + raw.right % 64, 0) << "the fixture's grid is not already aligned";
    // Remembered in engine units for the traffic layer, until the storing session goes.
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectHD(true)), Text(Wgs(detailed)));
    // Roadblocks have a slot of their own: storing them has left the detailed rectangle checked
    // just before in place.
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectRB(true)), Text(Wgs(roadblocks)));
    // Without remember nothing is stored.
    route->GetAvoidTrafficGridRect(pz::Vec2<int>(0, 0), false, false);
    // The call above used a different centre, (0, 0), so an accidental store would show up as a
    // changed rectangle.
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectHD(true)), Text(Wgs(detailed)));
    route.reset();
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectHD(true)), "0,0,0,0");
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectRB(true)), "0,0,0,0");
}

TEST_F(RoutingTrafficTest, RequestRectangleMovesTowardsTheTargetAndKnownLengthsBoundTheRadius)
{
    // The target 100 km east on the same latitude: the shift is all along x.
    CWGS84Utils plane;
    // The plane is set to the fixture's latitude because the number of longitude units in a metre
    // depends on it.
    plane.Init(kLat, 0.0);
    const pz::Vec2<int> east = plane.Translate(Centre(), 100000, 0);
    // One row sets the length known to the route itself, whether it has a parent route, and
    // whether that parent is ready. The radius is what should come out of the combination.
    struct Case {
        const char* name;
        unsigned routeMetres; // 0: not ready
        bool parent, parentReady;
        unsigned radius;      // expected R
    };
    // A known length can only shrink the radius: 2 km brings it down to 2600 m, while 100 km
    // leaves it at 60000 m. If there is a parent, its length decides and the route's own 2000 m is
    // ignored, even when the parent is not ready and so offers none.
    const Case cases[] = {
        {"no known length", 0, false, false, 60000},
        {"100 km route", 100000, false, false, 60000},
        {"2 km route", 2000, false, false, 2600},
        {"parent not ready hides this route's length", 2000, true, false, 60000},
        {"the ready parent's length counts", 0, true, true, 2600},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<TrafficRoute> parent;
        if (c.parent) {
            parent = MakeRoute({Centre(), east});
            // The parent's 2000 m is split into 1500 and 500, so the expected 2600 m comes out
            // only if both parts are added.
            parent->m_timeDistance.unrestrictedDistance = 1500;
            parent->m_timeDistance.restrictedDistance = 500;
            parent->m_state = c.parentReady ? CRoutingEngine::Ready : CRoutingEngine::Idle;
        }
        pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre(), east});
        // The getter hands out a const reference, so the cast is how the test plants a parent
        // after construction.
        if (parent)
            const_cast<pz::shared_ptr<CRouteSys>&>(route->GetPreviousRoute()) = parent;
        // The length is split again: 2000 becomes 1000 unrestricted and 1000 restricted. Rows with
        // 0 skip the block, which leaves the route not ready and keeps the unsigned subtraction
        // from wrapping.
        if (c.routeMetres) {
            route->m_timeDistance.unrestrictedDistance = c.routeMetres - 1000;
            route->m_timeDistance.restrictedDistance = 1000;
            route->m_state = CRoutingEngine::Ready;
        }
        // For 60000 m the centre moves 22200 m and the half width shrinks to 37800 m. The edge
        // ahead thus stays exactly 60000 m from the departure, and the one behind is 15600 m away.
        // For 2600 m the figures are 962 and 1638.
        const int shift = int(std::lround(0.37 * c.radius));
        const pz::Vec2<int> centre = plane.Translate(Centre(), shift, 0);
        const pz::Envelope<int> expected =
            Grid(CWGS84Utils::GetWGSRectangle(centre, c.radius - unsigned(shift), c.radius));
        EXPECT_EQ(Text(route->GetRequestTrafficGridRect(Centre(), false, false)), Text(expected)) << c.name;
        // Roadblocks always use their own radius.
        const int rbShift = int(std::lround(0.37 * 300000));
        // With 300000 m the shift is 111000 m and the half width 189000 m. Neither depends on the
        // row, so a short route does not shrink the roadblock area.
        pz::Envelope<int> rb = Grid(CWGS84Utils::GetWGSRectangle(plane.Translate(Centre(), rbShift, 0),
                                                                 300000 - unsigned(rbShift), 300000));
        const pz::Envelope<int> rbGot = route->GetRequestTrafficGridRect(Centre(), true, false);
        EXPECT_EQ(rbGot.left, rb.left & ~63) << c.name;
        EXPECT_EQ(rbGot.right, ((rb.right - 1) & ~63) + 64) << c.name;
    }
}

TEST_F(RoutingTrafficTest, RequestRectangleStaysCentredWhenTheDepartureIsTheVehicle)
{
    CWGS84Utils plane;
    plane.Init(kLat, 0.0);
    // The target lies 50 km to the east, so a rectangle that did move towards it would be 22200 m
    // off the expected one.
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre(), plane.Translate(Centre(), 50000, 0)});
    // The vehicle's own waypoint, put into navigation mode at the departure, is what marks the
    // departure as the vehicle.
    route->m_gpsWaypoint.SetCoordinate(Centre());
    route->m_gpsWaypoint.GetRouteWpt()->SetNavigationMode(true);
    Session(*route);
    const pz::Envelope<int> got = route->GetRequestTrafficGridRect(Centre(), false, true);
    EXPECT_EQ(Text(got), Text(Grid(CWGS84Utils::GetWGSRectangle(Centre(), 60000, 60000))));
    // The flag picks the slot: false reads the request rectangle, true the avoid rectangle of the
    // earlier test.
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectHD(false)), Text(Wgs(got)));
    route.reset();
    EXPECT_EQ(Text(CRouteSys::GetLastTrafficRectHD(false)), "0,0,0,0");
}

TEST_F(RoutingTrafficTest, DownloadPreparationLogsAndListsThisSessionThenTheAlternatives)
{
    // One alternative already has a session and the other has none. Both must be listed, so the
    // preparation has to make the second one itself.
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    pz::shared_ptr<TrafficRoute> withSession = MakeRoute({Centre()});
    Session(*withSession);
    pz::shared_ptr<TrafficRoute> without = MakeRoute({Centre()});
    route->m_AltRoutes.push_back(withSession);
    route->m_AltRoutes.push_back(without);

    qortest::ScopedCaptureLog log;
    pz::Envelope<int> detailed, upper, rb6, rb12;
    COpenLR_Downloader::TListenerList list = route->GetTrafficForRoutingSession(detailed, upper, rb6, rb12);
    ASSERT_EQ(list.size(), 3u);
    // The cast selects the listener base of the session, so both sides compare the address of the
    // same subobject.
    EXPECT_EQ(list[0].get(), static_cast<COpenLR_Downloader::IListener*>(&Session(*route)));
    EXPECT_EQ(list[1].get(), static_cast<COpenLR_Downloader::IListener*>(&Session(*withSession)));
    EXPECT_EQ(list[2].get(), static_cast<COpenLR_Downloader::IListener*>(&Session(*without)));
    EXPECT_EQ(Text(detailed), Text(route->GetRequestTrafficGridRect(Centre(), false, false)));
    // No open map: no level step.
    EXPECT_EQ(Text(upper), Text(detailed));
    EXPECT_EQ(Text(rb12), Text(route->GetRequestTrafficGridRect(Centre(), true, false)));
    // The level 6 rectangle is the level 12 one divided by 64, with the exclusive edge handled
    // through the last tile inside: 2240 gives (2239 >> 6) + 1 = 35.
    EXPECT_EQ(Text(rb6), Text(pz::Envelope<int>(rb12.left >> 6, rb12.top >> 6, ((rb12.right - 1) >> 6) + 1,
                                                 ((rb12.bottom - 1) >> 6) + 1, false)));
    EXPECT_EQ(Logged(log, "<SDK><CRouteSys::GetTrafficForRoutingSession> Around (11.000000 48.000000 60000 m)",
                     pz::Log::eInfo),
              1u);
    // The search area was prepared around the departure.
    ASSERT_TRUE(Session(*route).GetSearchArea());
    EXPECT_EQ(Session(*route).GetSearchArea()->m_centre, Centre());

    // The navigated route measures from the vehicle.
    CWGS84Utils plane;
    plane.Init(kLat, 0.0);
    const pz::Vec2<int> vehicle = plane.Translate(Centre(), 30000, 0);
    // Making this the navigated route, with a position 30 km east of the departure, has to move
    // the centre of the next search area to that position.
    m_navigation->m_navigation.m_route = route;
    m_navigation->m_navigation.m_gps = vehicle;
    route->GetTrafficForRoutingSession(detailed, upper, rb6, rb12);
    EXPECT_EQ(Session(*route).GetSearchArea()->m_centre, vehicle);
    m_navigation->m_navigation.m_route = withSession;
    route->GetTrafficForRoutingSession(detailed, upper, rb6, rb12);
    EXPECT_EQ(Session(*route).GetSearchArea()->m_centre, Centre()) << "another route is navigated";
    m_navigation->m_navigation.m_route.reset();

    // The session made for an alternative names this route: it serves on when the alternative goes.
    TSession* madeForAlternative = static_cast<TSession*>(list[2].get());
    // The list still owns the session, while these two statements drop the references the test
    // holds to the alternative.
    route->m_AltRoutes.clear();
    without.reset();
    // Holding the old area keeps its memory in use, so a new area cannot get the same address and
    // the pointer comparison below means something.
    const pz::shared_ptr<TSession::TSearchArea> prepared = madeForAlternative->GetSearchArea();
    madeForAlternative->InitSearchArea(vehicle, false);
    EXPECT_NE(madeForAlternative->GetSearchArea(), prepared);
    // A session whose route is gone keeps its area.
    pz::shared_ptr<TrafficRoute> lone = MakeRoute({Centre()});
    // The returned list keeps the session alive beyond its route. That is the situation of a
    // download still running when a route is dropped.
    const COpenLR_Downloader::TListenerList held = lone->GetTrafficForRoutingSession(detailed, upper, rb6, rb12);
    ASSERT_EQ(held.size(), 1u);
    TSession* orphan = static_cast<TSession*>(held.front().get());
    const pz::shared_ptr<TSession::TSearchArea> keptArea = orphan->GetSearchArea();
    lone.reset();
    orphan->InitSearchArea(vehicle, false);
    EXPECT_EQ(orphan->GetSearchArea(), keptArea);

    // A departure outside the map: an empty list, the rectangles as they were.
    pz::shared_ptr<TrafficRoute> outside = MakeRoute({pz::Vec2<int>(kLon, qttools::CQTDef::Qtree_Bottom)});
    pz::Envelope<int> kept(1, 2, 3, 4, false);
    // The same rectangle is passed for all four outputs, so a write through whichever of them
    // would destroy the 1,2,3,4.
    EXPECT_TRUE(outside->GetTrafficForRoutingSession(kept, kept, kept, kept).empty());
    EXPECT_EQ(Text(kept), "1,2,3,4");
    // The text is matched literally: here the latitude comes before the longitude, the other way
    // round from the message about the prepared area.
    EXPECT_EQ(Logged(log, "<SDK><CRouteSys::GetTrafficForRoutingSession> Invalid ref (90.019200 11.000000)",
                     pz::Log::eError),
              1u);
}

// ---- Tiles and speeds ----

TEST_F(RoutingTrafficTest, TilesAreFreshUpToTheMaximumValidityAndStayUnavailableUntilTheNextArea)
{
    // The link records below hold tile, link number, direction, speed, event number and flags, in
    // this order.
    const uint32 tile = Tile12(Centre());
    struct Case {
        const char* name;
        bool cached;
        int64 ageS;
        bool empty, shortRead;
        unsigned expected;
    };
    // The border is inclusive: 240 s still counts, 241 s does not. The other rows are a tile that
    // is not cached, one cached without bytes and one whose read comes up short. They give no
    // traffic, just like a stale tile.
    const Case cases[] = {
        {"240 s old", true, 240, false, false, 30},  {"241 s old", true, 241, false, false, kNone},
        {"missing", false, 0, false, false, kNone},  {"empty", true, 0, true, false, kNone},
        {"short read", true, 0, false, true, kNone},
    };
    for (const Case& c : cases) {
        // A new cache per row starts the read counter at zero. The traffic service has its own
        // pointer to the cache, so that is replaced too.
        m_cache = pz::make_shared<qortest::TestTileCache>();
        static_cast<qortest::TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache = m_cache;
        if (c.cached) {
            qortest::TestTileCache::Entry entry;
            if (!c.empty)
                entry.bytes = qortest::EncodeTrafficTile({{tile, 5, true, 30, 1, 0}});
            // Stamps are in microseconds, so an age of 240 s puts the stamp 240000000 before kNow.
            entry.stampUs = kNow - c.ageS * 1000000;
            entry.shortRead = c.shortRead;
            m_cache->PutEntry(tile, entry);
        }
        pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
        Session(*route).InitSearchArea(Centre(), false);
        EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), c.expected) << c.name;
        // The second query must be answered from what the first one found. This holds for failures
        // too: a missing tile is remembered as missing and not looked up again.
        EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), c.expected) << c.name;
        EXPECT_EQ(m_cache->Reads(tile), 1) << c.name << ": read once per search";
    }
    // A stale tile stays unavailable when refreshed during the search, until the next area.
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    m_cache->Put(tile, {{tile, 5, true, 30, 1, 0}}, kNow - 241 * 1000000LL);
    Session(*route).InitSearchArea(Centre(), false);
    EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), kNone);
    m_cache->Put(tile, {{tile, 5, true, 30, 1, 0}}, kNow);
    // The cache now holds a fresh tile, but the outcome of the first read stands for the whole
    // search, so one search does not mix two states of a tile.
    EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), kNone);
    Session(*route).InitSearchArea(Centre(), false);
    EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), 30u);
    // The clock moves the border: 241 s later the same stamp is stale for a new search.
    qortest::TrafficTestNow() += 241 * 1000000LL;
    Session(*route).InitSearchArea(Centre(), false);
    EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), kNone);
}

TEST_F(RoutingTrafficTest, ShortestRoutesReadRoadblockTilesOnlyAndTilesOutsideTheGridsNothing)
{
    const uint32 tile = Tile12(Centre());
    m_cache->Put(tile, {{tile, 5, true, 30, 1, 0}}, kNow);
    // The same tile has a second entry under its roadblock key. Link 6 is closed there, with speed
    // 0 and in the other direction, so each answer shows which entry it came from.
    m_cache->Put(RoadblockKey(tile), {{tile, 6, false, 0, 2, 0}}, kNow);
    pz::shared_ptr<TrafficRoute> shortest = MakeRoute({Centre()}, 1);
    Session(*shortest).InitSearchArea(Centre(), false);
    EXPECT_EQ(Session(*shortest).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), kNone);
    EXPECT_EQ(Session(*shortest).GetAffectedSpeed(6, tile, false, 0, nullptr, Centre()), 0u);
    // The missing answer for link 5 comes from not looking at the detailed tile at all, not from
    // finding it unusable. Two queries cost one read of the roadblock tile.
    EXPECT_EQ(m_cache->Reads(tile), 0);
    EXPECT_EQ(m_cache->Reads(RoadblockKey(tile)), 1);

    // The control: the same cache gives the 30 to a fastest route, so the shortest route's answer
    // is due to its type.
    pz::shared_ptr<TrafficRoute> fastest = MakeRoute({Centre()});
    Session(*fastest).InitSearchArea(Centre(), false);
    EXPECT_EQ(Session(*fastest).GetAffectedSpeed(5, tile, true, 0, nullptr, Centre()), 30u);
    // Beyond the 300 km roadblock grid nothing is read at all.
    CWGS84Utils plane;
    plane.Init(kLat, 0.0);
    const uint32 far = Tile12(plane.Translate(Centre(), 0, 400000));
    // The total is taken before the query because the searches above have already read tiles.
    const int before = m_cache->TotalReads();
    EXPECT_EQ(Session(*fastest).GetAffectedSpeed(5, far, true, 0, nullptr, Centre()), kNone);
    EXPECT_EQ(m_cache->TotalReads(), before);
}

TEST_F(RoutingTrafficTest, UpperLevelTilesUseTheOpenMapsLevelStepAndTheirOwnCacheKeys)
{
    // A map whose upper routing level lies two levels above the detailed tiles.
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    mapwriter::TBaseValuesDesc values = qortest::PlainBaseValues();
    mapwriter::TDataTypeRecord upperLevel;
    upperLevel.type = 2;
    // The parameter value is 2 << 2 | 1, that is 9. The map has to report it as a level shift of
    // 2, which is asserted below before anything relies on it.
    upperLevel.params = {{0, 2u << 2 | 1u}};
    values.dataTypes.push_back(upperLevel);
    mapwriter::CWorldMapWriter writer;
    writer.Section(0, mapwriter::EncodeBaseValues(values));
    m_registry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    ASSERT_TRUE(m_registry->m_pWorldMap->DBReader::CDBReader::Create(
        folder.Write("WM_1.map", writer.Bytes()).c_str(), nullptr));
    ASSERT_EQ(m_registry->m_pWorldMap->MapBaseValues()->UF_LEVEL_SHIFT, 2u);

    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    Session(*route).InitSearchArea(Centre(), false);
    const pz::shared_ptr<TSession::TSearchArea> area = Session(*route).GetSearchArea();
    ASSERT_TRUE(area);
    // A shift of 2 makes one upper tile span four detailed ones each way. A left edge of 2175
    // becomes 543, and an exclusive right edge of 2177 becomes (2176 >> 2) + 1 = 545.
    const pz::Envelope<int>& d = area->m_detailed;
    EXPECT_EQ(Text(area->m_detailedUpper), Text(pz::Envelope<int>(d.left >> 2, d.top >> 2, ((d.right - 1) >> 2) + 1,
                                                                  ((d.bottom - 1) >> 2) + 1, false)));
    // A level-10 tile: marker at bit 27, 14 bits of column.
    const uint32 tile10 = qttools::CQTOps::m_QTDefs.GetTileId(Centre(), 10);
    // The first mask keeps the low 14 bits, the column. The second keeps the low 27 bits, which
    // drops the marker, and the shift by 14 then leaves the row.
    const uint32 column = tile10 & (0xFFFFFFFFu >> 18), row = (tile10 & (0xFFFFFFFFu >> 5)) >> 14;
    const uint32 key = OpenLR_UFTileUniqueId(column, row);
    m_cache->Put(key, {{tile10, 4, true, 25, 1, 0}}, kNow);
    EXPECT_EQ(Session(*route).GetAffectedSpeed(4, tile10, true, 0, nullptr, Centre()), 25u);
    // Link 5 is not in the tile. The answer comes from the tile already loaded, which is why the
    // count below is still one read.
    EXPECT_EQ(Session(*route).GetAffectedSpeed(5, tile10, true, 0, nullptr, Centre()), kNone);
    EXPECT_EQ(m_cache->Reads(key), 1);
    // Looking the tile up under its plain id would be the wrong key, and the count shows that it
    // was not tried.
    EXPECT_EQ(m_cache->Reads(tile10), 0);
    // The map reads from a file in the folder above, so it is let go before the folder and the
    // storage are destroyed at the end of the test.
    m_registry->m_pWorldMap.reset();
}

TEST_F(RoutingTrafficTest, SpeedsBlendWithTheFreeFlowAndCountOnlyInsideTheRadius)
{
    const uint32 tile = Tile12(Centre());
    // Link 1 is slow, link 2 is closed and link 3 is slow but marked not to be blended. The event
    // numbers 1 to 3 tell them apart in the event queries.
    m_cache->Put(tile,
                 {{tile, 1, true, 30, 1, 0}, {tile, 2, true, 0, 2, 0}, {tile, 3, true, 30, 3, 1 /* no blend */}},
                 kNow);
    CWGS84Utils plane;
    plane.Init(kLat, 0.0);
    // One kilometre outside the 60 km radius for detailed traffic.
    const pz::Vec2<int> beyond = plane.Translate(Centre(), 0, 61000);
    // Weight 60 at profile index 4 of the test; 100 at index 3.
    m_params->Profile().m_trafficSpeedWeight[4] = 60;
    m_params->Profile().m_trafficSpeedWeight[3] = 100;
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    session.InitSearchArea(Centre(), false);
    unsigned free = 90;
    // The weight is the share of the traffic speed in percent: (30 * 60 + 90 * 40) / 100 = 54.
    // With weight 100 the free flow drops out and 30 remains.
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, true, 4, &free, Centre()), 54u);
    // The argument is also an output, so it is set again before each use.
    free = 90;
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, true, 3, &free, Centre()), 30u);
    // A zero free-flow argument takes the cached one.
    free = 0;
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, true, 4, &free, Centre()), 54u);
    // The value is handed back through the argument, so the caller learns which free flow speed
    // was used.
    EXPECT_EQ(free, 90u);
    // Without a free flow argument there is nothing to blend with, and the plain traffic speed
    // comes back.
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, true, 4, nullptr, Centre()), 30u);
    free = 90;
    EXPECT_EQ(session.GetAffectedSpeed(3, tile, true, 4, &free, Centre()), 30u) << "no-blend bit";
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, false, 4, nullptr, Centre()), kNone) << "other direction";
    // Closed beyond the radius; slow beyond it is no traffic.
    EXPECT_EQ(session.GetAffectedSpeed(2, tile, true, 4, nullptr, beyond), 0u);
    // The slow link is dropped outside the radius, while the closed one still answers 0, since a
    // closure matters at whatever distance.
    EXPECT_EQ(session.GetAffectedSpeed(1, tile, true, 4, nullptr, beyond), kNone);
    EXPECT_TRUE(session.PointInAvoidanceArea(Centre()));
    EXPECT_FALSE(session.PointInAvoidanceArea(beyond));

    // The event form: no blending, the event and its data; the radius only when asked.
    pz::shared_ptr<TrafficRoute> shortest = MakeRoute({Centre()}, 1);
    // A shortest route is used on purpose: its normal queries skip detailed tiles, but the event
    // form must find them all the same.
    TSession& events = Session(*shortest);
    events.InitSearchArea(Centre(), false);
    unsigned id = 0;
    COpenLR_RoutingSession::TEventData data = 0;
    EXPECT_EQ(events.GetAffectedSpeed(1, tile, true, id, &data, beyond, false), 30u) << "route type ignored";
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(data, 0x00010001u);
    // The last argument switches the radius test on, which turns the 30 from the same point into
    // no traffic.
    EXPECT_EQ(events.GetAffectedSpeed(1, tile, true, id, nullptr, beyond, true), kNone);
    EXPECT_EQ(events.GetAffectedSpeed(2, tile, true, id, nullptr, beyond, true), 0u);
    EXPECT_EQ(id, 2u);
}

TEST_F(RoutingTrafficTest, EnteringAndRoadblockPenalties)
{
    // The default profile: 10 s at every index.
    m_params->Profile() = CTrafficParams::TAvoidTrafficProfile();
    struct Case {
        unsigned before, after;
        bool proportional;
        unsigned seconds;
    };
    // The flat 10 s is due when the value falls from 100, even to 99, but not when it starts at
    // 90. In proportional mode the drop scales it: 10 * (100 - 40) / 100 = 6. An equal or rising
    // value costs nothing.
    const Case cases[] = {{100, 40, false, 10}, {90, 40, false, 0}, {100, 99, false, 10}, {100, 40, true, 6},
                          {40, 40, false, 0},   {40, 100, true, 0}, {100, 100, true, 0}};
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    for (const Case& c : cases) {
        // The flag changes between queries of the same session, so the profile must be read at the
        // time of the call. The roadblock penalties further down are fixed when the session is
        // made.
        m_params->Profile().m_proportionalPenalty = c.proportional;
        EXPECT_EQ(Session(*route).GetEnterTrafficPenalty(c.before, c.after, 2), c.seconds)
            << c.before << " -> " << c.after << (c.proportional ? " proportional" : "");
    }
    EXPECT_EQ(Session(*route).GetMinDetourLenM(0), 10000u);
    EXPECT_EQ(Session(*route).GetMinDetourTimeGainS(0), 300u);
    EXPECT_FLOAT_EQ(Session(*route).GetDetourMaxTravelTimeFactor(0), 0.5f);

    // Roadblock penalties are taken at construction by the route type; the first argument is ignored.
    pz::shared_ptr<TrafficRoute> shortest = MakeRoute({Centre()}, 1);
    // The second argument picks between the larger and the smaller penalty of the route's type.
    // The first differs between the two routes and has no effect.
    EXPECT_EQ(Session(*route).GetRoadblockPenalty(true, true), 3600u);
    EXPECT_EQ(Session(*route).GetRoadblockPenalty(true, false), 300u);
    EXPECT_EQ(Session(*shortest).GetRoadblockPenalty(false, true), 100000u);
    EXPECT_EQ(Session(*shortest).GetRoadblockPenalty(false, false), 5000u);
    // With the parameters gone, a session made from now on has to fall back on built-in penalties.
    // The 36000 differs from the configured 3600, so the two sources cannot be confused.
    m_params.reset();
    pz::shared_ptr<TrafficRoute> defaults = MakeRoute({Centre()});
    EXPECT_EQ(Session(*defaults).GetRoadblockPenalty(false, true), 36000u);
    EXPECT_EQ(Session(*defaults).GetRoadblockPenalty(false, false), 300u);
}

TEST_F(RoutingTrafficTest, BetterRouteComparisonUsesTheTimeGainParameters)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    int gain = 0;
    // The gain is the current time less the better one, 1000 - 700 = 300, and is handed back
    // through the last argument.
    EXPECT_TRUE(Session(*route).CompareRouteVsBetterRoute(1000, 0, 700, 0, gain));
    EXPECT_EQ(gain, 300);
    // Both thresholds go above the gain of 300, so the same pair of routes is no longer worth a
    // switch.
    m_params->Settings().m_betterRouteTimeGain = 601;
    m_params->Settings().m_betterRouteMinTimeGain = 601;
    EXPECT_FALSE(Session(*route).CompareRouteVsBetterRoute(1000, 0, 700, 0, gain));
}

// ---- User roadblocks ----

TEST_F(RoutingTrafficTest, UserRoadblocksAreReadOncePerSearch)
{
    const uint32 tile = Tile12(Centre());
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    // Preparing a search area also arms the reading of the user roadblocks. The first query then
    // walks the list once, and an empty result is remembered too.
    session.InitSearchArea(Centre(), false);
    // None: one walk, then no more until re-armed.
    EXPECT_FALSE(session.IsUserRoadblock(5, tile, true, 0));
    EXPECT_FALSE(session.IsUserRoadblock(6, tile, true, 0));
    EXPECT_EQ(m_roadblocks->m_walks, 1);
    // The key includes the direction, so the roadblock covers link 5 one way only. It is not seen
    // until the reading is armed again.
    ASSERT_TRUE(m_roadblocks->Add(77, 0, {COpenLR_RoutingSession::LinkKey(tile, 5, true)}));
    EXPECT_FALSE(session.IsUserRoadblock(5, tile, true, 0));
    route->InitUserRoadblocks();
    EXPECT_TRUE(session.IsUserRoadblock(5, tile, true, 0));
    EXPECT_FALSE(session.IsUserRoadblock(5, tile, false, 0));
    EXPECT_FALSE(session.IsUserRoadblock(6, tile, true, 0));
    // Three queries since the re-arming cost one walk.
    EXPECT_EQ(m_roadblocks->m_walks, 2);
    // The event data is filed under the roadblock's number, and the link map leads from the link
    // key to that number.
    const pz::shared_ptr<COpenLR_RoutingSession::TMaps> maps = session.GetMaps();
    ASSERT_EQ(maps->m_eventData.count(77), 1u);
    EXPECT_EQ(maps->m_eventData.find(77)->second, 0x01640191u);
    EXPECT_EQ(maps->m_userRoadblockLinks.find(COpenLR_RoutingSession::LinkKey(tile, 5, true))->second.m_eventId, 77u);
    // A new search walks again.
    session.InitSearchArea(Centre(), false);
    EXPECT_TRUE(session.IsUserRoadblock(5, tile, true, 0));
    EXPECT_EQ(m_roadblocks->m_walks, 3);
}

// ---- Download handshake ----

TEST_F(RoutingTrafficTest, WaitResponseAnswersTheDownloadResultOrTimesOut)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    // The time is taken because the result alone would not reveal a call that sat out its 5 s
    // before answering.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.WaitResponse(5000), 0) << "no download";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));

    session.Started();
    // The time-out does not end the download: the next wait still waits for the result of the same
    // one.
    EXPECT_EQ(session.WaitResponse(30), TSession::kWaitTimedOut);
    std::thread download([&session] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        session.Finished(-24, nullptr);
    });
    // The result of Finished is what the waiter returns, negative codes included.
    EXPECT_EQ(session.WaitResponse(5000), -24);
    download.join();
    // Here the download ends before the wait begins. The result must be kept for a late caller,
    // and the new 0 replaces the -24.
    session.Started();
    session.Finished(0, nullptr);
    EXPECT_EQ(session.WaitResponse(5000), 0);
}

TEST_F(RoutingTrafficTest, WaitResponseTimeOutBoundsTheWholeCallWhenStartedWakesIt)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    TSession& session = Session(*route);
    session.Started();
    // Written by the test thread and read by the other one, hence atomic.
    std::atomic<bool> done{false};
    // Each Started wakes the waiter without ending the download.
    std::thread download([&] {
        // A wake comes about every 10 ms. If each one restarted the 200 ms, the wait would not end
        // while this thread runs, and the thread runs until the wait has ended.
        while (!done) {
            session.Started();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(session.WaitResponse(200), TSession::kWaitTimedOut);
    const auto took = std::chrono::steady_clock::now() - start;
    // The flag has to be set before the join, which would otherwise block on the endless loop.
    done = true;
    download.join();
    // The lower bound leaves 10 ms for timer inaccuracy. The upper one is wide enough for a busy
    // machine.
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

TEST_F(RoutingTrafficTest, DownloadCallbacksFlagTheAvoidedAreaWithoutLockingTheRoute)
{
    pz::shared_ptr<TrafficRoute> parent = MakeRoute({Centre()});
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    const_cast<pz::shared_ptr<CRouteSys>&>(route->GetPreviousRoute()) = parent;
    TSession& session = Session(*route);
    struct Case {
        uint32 id;
        bool f1, f2;
        bool changes;
    };
    // For a detailed tile either flag is enough, and without one nothing changes. An upper level
    // key changes nothing even with both flags, nor does the id just below the roadblock range,
    // while a roadblock key does.
    const Case cases[] = {
        {Tile12(Centre()), true, false, true}, {Tile12(Centre()), false, true, true},
        {Tile12(Centre()), false, false, false}, {OpenLR_UFTileUniqueId(3, 4), true, true, false},
        {COpenLR_RoutingSession::m_nRBMinTileId - 1, true, false, false}, {OpenLR_RBTileUniqueId(3, 4), true, false, true},
    };
    const pz::Time stamp;
    for (const Case& c : cases) {
        // Started clears the flag, so each row is judged by its own tile update and not by an
        // earlier one.
        session.Started();
        ASSERT_FALSE(session.AvoidAreaChanged());
        session.TileUpdated(c.id, nullptr, 0, c.f1, c.f2, true, true, 0, stamp);
        EXPECT_EQ(session.AvoidAreaChanged(), c.changes) << std::hex << c.id;
    }
    // The parent's flag is read when the download is prepared and taken over by Started.
    parent->SetAvoidAreaChanged(true);
    session.Started();
    EXPECT_FALSE(session.AvoidAreaChanged()) << "not read on the download thread";
    pz::Envelope<int> a, b, c, d;
    // The preparation is where the parent's flag is read. The next Started merely takes over the
    // value noted here, so the download thread need not touch the parent.
    ASSERT_EQ(route->GetTrafficForRoutingSession(a, b, c, d).size(), 1u);
    session.Started();
    EXPECT_TRUE(session.AvoidAreaChanged());
    // The flag must also be able to go back: a new preparation followed by Started replaces the
    // true by false.
    parent->SetAvoidAreaChanged(false);
    route->GetTrafficForRoutingSession(a, b, c, d);
    session.Started();
    EXPECT_FALSE(session.AvoidAreaChanged());

    // A session whose route is gone changes nothing.
    parent->SetAvoidAreaChanged(true);
    // The list keeps the session alive after the route is reset. The parent's flag is set at this
    // point, so a session that still took it over would be noticed.
    const COpenLR_Downloader::TListenerList held = route->GetTrafficForRoutingSession(a, b, c, d);
    TSession* orphan = static_cast<TSession*>(held.front().get());
    route.reset();
    held.front()->Started();
    EXPECT_FALSE(orphan->AvoidAreaChanged());
    // The same tile with a flag set did change the area in the rows above. Here there is no route
    // left for which it could count.
    held.front()->TileUpdated(Tile12(Centre()), nullptr, 0, true, true, true, true, 0, stamp);
    EXPECT_FALSE(orphan->AvoidAreaChanged());
}

TEST_F(RoutingTrafficTest, SpeedAdjustIsStoredInSixteenSixteen)
{
    pz::shared_ptr<TrafficRoute> route = MakeRoute({Centre()});
    struct Case {
        float factor;
        uint32 fixed;
    };
    // The factor is multiplied by 65536: 0.5 gives 32768. The last row gives exactly 0.5 before
    // conversion and is expected as 1, so the value is rounded and not cut off.
    for (const Case& c : {Case{0.5f, 32768}, Case{1.0f, 65536}, Case{0.25f, 16384}, Case{1.0f / 131072, 1}}) {
        Session(*route).RoutingSpeedAdjustReceived(c.factor);
        EXPECT_EQ(COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.load(), c.fixed) << c.factor;
    }
    // The value is static and outlives the route, so a final call with 0 replaces what the last
    // row left behind.
    Session(*route).RoutingSpeedAdjustReceived(0);
}

} // namespace RouteSysTraffic_test
} // namespace
