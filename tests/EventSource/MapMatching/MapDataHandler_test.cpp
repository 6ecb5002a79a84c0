/*
 * Checks LinksCache on its own, then MapDataHandler from the id of a link to the TLink it builds,
 * its shape, its elevation and the links around a position. Most tests take the fixture's written
 * map, name a link through Id and compare the handler's answer with a table, with a raw read that
 * bypasses the cache, or with the map record itself. The state they watch is what calls leave
 * behind: the links cache, the elevation cache, the car/truck choice and the set of tiles that
 * could not be read. Later fixtures swap in a damaged tile source, a map with elevation samples
 * and a generated street grid, so there the handler is rebuilt or the map reopened before the
 * first call.
 */
#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

#include "GridMapFixture.h"
#include "MapDataHandlerFixture.h"
#include "support/MovedSectionAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace MapDataHandler_test {

using esm::mm::LinksCache;
using esm::mm::MapDataHandler;
using esm::mm::TLatLon;
using esm::mm::TLink;
namespace dt = esm::datatypes;

// The id carried by an empty link. A read that fails hands back a link with this id and not a null
// pointer, so the tests below tell failure by the id.
constexpr uint64 kNoLink = TLink::kNoLink;

// Sets nothing but the id. That is enough for the cache, which files a link under its m_linkId.
pz::shared_ptr<TLink> Made(uint64 id)
{
    pz::shared_ptr<TLink> l = pz::make_shared<TLink>();
    l->m_linkId = id;
    return l;
}

// Copies a container into a std::vector, so that whole sequences can be compared in one
// expectation, order included, and printed when they differ.
template <class V> std::vector<typename V::value_type> Std(const V& v) { return std::vector<typename V::value_type>(v.begin(), v.end()); }

// ---- The links cache ----

class LinksCacheTest : public qortest::PlatformTest {};

// The cache holds up to 250 links. The addition that would make 251 forgets the 25 oldest, leaving
// 250 + 1 - 25 = 226.
TEST_F(LinksCacheTest, ForgetsByAgeOfInsertionTwentyFiveAtATime)
{
    LinksCache cache;
    for (uint64 id = 1; id <= 250; ++id)
        cache.AddLink(Made(id));
    // A hit makes nothing younger; a second object under a cached id is dropped.
    const pz::shared_ptr<TLink> first = cache.GetLink(1);
    // The pointer is kept to prove below that the object first stored under id 1 is still the one
    // handed out.
    ASSERT_TRUE(first);
    cache.AddLink(Made(1));
    EXPECT_EQ(cache.GetLink(1).get(), first.get());
    // Still 250: the repeated id neither grew the cache nor set off a trim.
    EXPECT_EQ(cache.Links().size(), 250u);
    cache.AddLink(Made(251));
    EXPECT_EQ(cache.Links().size(), 226u);
    // Id 1 goes with the others although it was looked up twice since, because age counts from
    // insertion and not from use.
    for (uint64 id = 1; id <= 25; ++id)
        EXPECT_FALSE(cache.GetLink(id)) << id;
    EXPECT_TRUE(cache.GetLink(26));
    EXPECT_TRUE(cache.GetLink(251));
    // Order runs from oldest to youngest, so its front is the next to be forgotten and must match
    // the smallest id that survived.
    EXPECT_EQ(cache.Order().front(), 26u);
    EXPECT_EQ(cache.Order().back(), 251u);
    cache.Reset();
    EXPECT_TRUE(cache.Links().empty());
    EXPECT_TRUE(cache.Order().empty());
}

// Compares the whole order with a computed one after up to 31 trims, which would show an order and
// a link map drifting apart.
TEST_F(LinksCacheTest, ManyTrimsKeepTheYoungestInOrderOfInsertion)
{
    // From the 251st addition on, every 25 additions forget the 25 oldest: the size runs 226..250.
    for (const uint64 added : {300ull, 476ull, 1000ull, 1013ull}) {
        // A new cache for each count; otherwise links left from the previous round would shift the
        // expected sizes.
        LinksCache cache;
        // Descending ids, so that age and id order disagree.
        for (uint64 i = 0; i < added; ++i)
            cache.AddLink(Made(10000 - i));
        // For 300 additions: (300 - 251) % 25 = 24, so 250 are kept, a full cache. For 476: 225 %
        // 25 = 0, so 226 are kept, just after a trim. For 1013: 762 % 25 = 12, so 238.
        const uint64 kept = 226 + (added - 251) % 25;
        // Ids fall with age, so the oldest link has the largest id. With 300 additions the
        // youngest is 10000 - 299 = 9701 and the oldest 9701 + 250 - 1 = 9950.
        const uint64 youngest = 10000 - (added - 1), oldest = youngest + kept - 1;
        EXPECT_EQ(cache.Links().size(), kept) << added;
        std::vector<uint64> expected;
        for (uint64 id = oldest; id >= youngest; --id)
            expected.push_back(id);
        EXPECT_EQ(Std(cache.Order()), expected) << added;
        EXPECT_TRUE(cache.GetLink(oldest)) << added;
        EXPECT_TRUE(cache.GetLink(youngest)) << added;
        // The link added just before the oldest one kept, so the last one forgotten: 9951 for 300
        // additions.
        EXPECT_FALSE(cache.GetLink(oldest + 1)) << added;
        // A repeated id is no addition: the oldest stays.
        cache.AddLink(Made(youngest));
        // The full caches (300 and 1000 additions, 250 links) are the telling cases: had the
        // repeated id counted as an addition, a trim would have taken the oldest.
        EXPECT_TRUE(cache.GetLink(oldest)) << added;
    }
}

// SetCache replaces the content outright. It is the one way past the limit of 250, and it leaves
// an order by id because links set together have no age among themselves.
TEST_F(LinksCacheTest, SetCacheCopiesAndOrdersIdsAscendingWithoutLimit)
{
    LinksCache cache;
    cache.AddLink(Made(7));
    LinksCache::TLinks links;
    for (uint64 id = 400; id >= 1; --id)
        links[id * 3] = Made(id * 3);
    cache.SetCache(links);
    // Link 7 was cached before and is not in the new set, so it must be gone: the call replaces
    // and does not merge.
    EXPECT_FALSE(cache.GetLink(7));
    EXPECT_EQ(cache.Links().size(), 400u);
    const std::vector<uint64> order = Std(cache.Order());
    ASSERT_EQ(order.size(), 400u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The map is copied but the link objects are shared, so the cache and the caller's map point
    // at the same TLink.
    EXPECT_EQ(cache.GetLink(9).get(), links[9].get());
    // The next addition trims the oldest, which are now the smallest ids.
    cache.AddLink(Made(1));
    EXPECT_FALSE(cache.GetLink(3));
    // Id 1 is smaller than the ids in the order and still survives the trim, since an added link
    // joins at the back whatever its id.
    EXPECT_TRUE(cache.GetLink(1));
}

// ---- Links by id, over the written map ----

using MapDataHandlerLinksTest = qortest::MapDataHandlerTest;

// The second argument of GetLink decides whether a link read from the map is stored. It does not
// decide whether the cache is looked at.
TEST_F(MapDataHandlerLinksTest, GetLinkCachesReadableLinksOnlyWhenAsked)
{
    MapDataHandler& h = *m_handler;
    const pz::shared_ptr<TLink> none = h.GetLink(kNoLink, true);
    // The answer is an object even for no link, so callers may read its fields without a null test
    // but must check the id.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->m_linkId, kNoLink);
    EXPECT_TRUE(h.Cache().Links().empty());

    const pz::shared_ptr<TLink> a1 = h.GetLink(Id("a"), false);
    const pz::shared_ptr<TLink> a2 = h.GetLink(Id("a"), false);
    EXPECT_EQ(a1->m_linkId, Id("a"));
    // Two reads without storing build two separate objects of the same link.
    EXPECT_NE(a1.get(), a2.get());
    EXPECT_TRUE(h.Cache().Links().empty());

    const pz::shared_ptr<TLink> b = h.GetLink(Id("b"), true);
    EXPECT_EQ(h.GetLink(Id("b"), true).get(), b.get());
    // With false the cached object is still handed out; the flag holds back storing alone.
    EXPECT_EQ(h.GetLink(Id("b"), false).get(), b.get());
    const pz::shared_ptr<TLink> raw = h.GetRawLink(Id("b"));
    // GetRawLink builds a new object even though b is cached, which makes it a fair reference for
    // comparisons with cached or walked links.
    EXPECT_NE(raw.get(), b.get());
    EXPECT_EQ(raw->m_points.size(), b->m_points.size());
    EXPECT_EQ(h.GetRawLink(Id("c"))->m_linkId, Id("c"));
    // Just b: neither the raw reads nor the reads of a with false left anything.
    EXPECT_EQ(h.Cache().Links().size(), 1u);
}

// Follows a tile that cannot be read from the failed link read, through the handler's set of
// missing tiles, to the single request made to the reader's tile source.
TEST_F(MapDataHandlerLinksTest, UnreadableTileIsRememberedAndHandedOverOnce)
{
    // A tile source that finds no tile and records which tiles were asked for, one inner vector
    // for each RequestTiles call.
    struct TRecordingAccess : DBReader::ITileAccess {
        bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
        const DBReader::TTileData* GetTile(uint32, bool& found, DBReader::TDBAccessSlot) override
        {
            found = false;
            return nullptr;
        }
        bool RequestTiles(const pz::vector<uint32>& tiles, DBReader::TDBAccessSlot) override
        {
            requests.push_back(Std(tiles));
            return true;
        }
        std::vector<std::vector<uint32>> requests;
    };
    // The reader's slot 3 hands out a tile source; it is also the process-wide reader.
    struct TReader : DBReader::CDBReader {
        // The base is built without a customization; the tile source comes in through
        // GetCustomRead below.
        TReader() : DBReader::CDBReader(nullptr) {}
        DBReader::TReaderCustomization GetCustomRead(DBReader::TDBAccessSlot slot) override
        {
            DBReader::TReaderCustomization c = DBReader::CDBReader::GetCustomRead(slot);
            // Counts the questions for each slot. The slot is used as an index, so it must stay
            // below the array's size of 5.
            ++asked[slot];
            if (slot == DBReader::eDBAccessShared)
                c.tileAccess = &access;
            return c;
        }
        TRecordingAccess access;
        int asked[5] = {};
    };
    pz::shared_ptr<TReader> reader = pz::make_shared<TReader>();
    ASSERT_TRUE(m_map->Open(*reader));
    m_map->Adopt(reader);
    // The handler built next gets its tile source through a reader, so the toolbox and the
    // process-wide registration both use this one. The registration outlives the test body unless
    // it is undone at the end.
    DBReader::RegisterDBReaderSingleton(reader);
    m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, reader.get());
    m_handler = MapDataHandler::BuildMapDataHandler(m_tools);
    MapDataHandler& h = *m_handler;
    // Setting up the reader and the toolbox may already have asked for the slot's customization,
    // so the checks below count from here and not from zero.
    const int before = reader->asked[3];

    const uint64 x = Id("x");
    // The read fails with an empty link, which is not cached even though storing was asked for.
    // Caching it would hide the link once its tile arrives.
    EXPECT_EQ(h.GetLink(x, true)->m_linkId, kNoLink);
    EXPECT_TRUE(h.Cache().Links().empty());
    pz::vector<TLatLon> points;
    points.push_back(TLatLon(1, 2));
    // A tile below x's, unknown to the map.
    const uint64 lower = x - (uint64(1) << 40);
    // The upper 32 bits of an id are the tile, so taking 2^40 away lowers the tile by 256 and
    // keeps the offset. The failed shape read leaves the caller's one point alone but still adds
    // the tile to the set.
    h.GetLinkGeometry(lower, points);
    EXPECT_EQ(points.size(), 1u);
    const std::vector<uint32> ascending{uint32(lower >> 32), uint32(x >> 32)};
    // x's tile was missed first yet comes last, so the set is handed out by tile number and not by
    // time of failure.
    EXPECT_EQ(Std(h.MissingTiles()), ascending);

    // Both tiles go out in one request and the customization is asked for once, after which the
    // set is empty.
    EXPECT_TRUE(h.HandleMissingTiles());
    ASSERT_EQ(reader->access.requests.size(), 1u);
    EXPECT_EQ(reader->access.requests[0], ascending);
    EXPECT_EQ(reader->asked[3], before + 1);
    EXPECT_TRUE(h.MissingTiles().empty());
    // With nothing missing the call succeeds without troubling the reader, so it can be repeated
    // at no cost.
    EXPECT_TRUE(h.HandleMissingTiles());
    EXPECT_EQ(reader->access.requests.size(), 1u);
    EXPECT_EQ(reader->asked[3], before + 1);
    // An empty pointer takes the registration back; otherwise the following tests would find this
    // reader as the process-wide one.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
}

// A handler built on a null toolbox must answer each question with the same defaults as for a link
// that cannot be read, and leave output arguments as they were.
TEST_F(MapDataHandlerLinksTest, WithoutToolboxReadsAnswerAsForAnUnreadableLink)
{
    const pz::shared_ptr<MapDataHandler> h = MapDataHandler::BuildMapDataHandler(pz::shared_ptr<CDBTools>());
    EXPECT_FALSE(h->IsInitialized());
    EXPECT_EQ(h->GetMapVersion(), 0u);
    EXPECT_EQ(h->GetMapProvider(), 0u);
    EXPECT_EQ(h->GetLink(Id("a"), true)->m_linkId, kNoLink);
    EXPECT_EQ(h->GetRawLink(Id("a"))->m_linkId, kNoLink);
    pz::vector<TLatLon> points;
    points.push_back(TLatLon(1, 2));
    h->GetLinkGeometry(Id("a"), points);
    EXPECT_EQ(points.size(), 1u);
    pz::vector<float> samples;
    EXPECT_FALSE(h->GetLinkElevation(Id("a"), samples));
    float e = -1.0f;
    EXPECT_FALSE(h->GetElevationOnLink(Id("a"), 50.0f, e));
    // The value set beforehand is untouched, so a caller has to look at the result before using
    // the elevation.
    EXPECT_EQ(e, -1.0f);
    const auto profile = h->GetElevationProfile(Id("a"));
    ASSERT_TRUE(profile);
    // A profile is handed out in this case too; being empty is what marks the failure.
    EXPECT_TRUE(profile->empty());
    MapDataHandler::TLinks links;
    links[5] = Made(5);
    h->GetNearbyLinks(TLatLon(0.8, 0.2), 100, links, false);
    // The caller's entry stays. This differs from a walk that starts and then fails, which empties
    // the map.
    EXPECT_EQ(links.size(), 1u);
    // This is failure, unlike the true that a handler with a toolbox gives when no tile is
    // missing.
    EXPECT_FALSE(h->HandleMissingTiles());
    EXPECT_TRUE(h->MissingTiles().empty());
    // The extraction builds the link without lanes.
    DBReader::TLinkAllDataEx draw(m_tools->GetReader());
    DBReader::TLinkRoutingDataEx route(m_tools->GetReader());
    // The records are read through the fixture's own toolbox. The draw data call takes the id in
    // halves, the lower 32 bits as the offset and the upper 32 bits as the tile; the routing call
    // takes it whole.
    ASSERT_TRUE(m_tools->GetLinkDrawData(uint32(Id("b")), &draw, uint32(Id("b") >> 32), 0x1423));
    ASSERT_TRUE(m_tools->ReadLinkRouteData(&route, int64(Id("b"))));
    const pz::shared_ptr<TLink> b = h->ExtractLinkFromDb(Id("b"), &draw, &route);
    EXPECT_EQ(b->m_linkId, Id("b"));
    // The same link has two lanes along it when a toolbox is present. The lanes are the part of a
    // link that the two records passed in do not supply.
    EXPECT_EQ(b->m_laneCountFwd, 0u);
    EXPECT_TRUE(b->m_laneArrowsFwd.empty());
}

// Each query reads its link through the cache and answers from its attributes; for no link or one
// that cannot be read it falls back to a default.
TEST_F(MapDataHandlerLinksTest, QueriesAnswerFromTheLinkOrTheirDefaults)
{
    MapDataHandler& h = *m_handler;
    struct TCase {
        const char* name;
        bool tunnel, roundabout;
        uint8 roadType;
        bool pedestrianPreferred, bicyclePreferred;
    };
    const TCase cases[] = {
        {"a", false, false, 0, false, false},
        {"b", true, false, 27, true, true},
        {"e", false, true, 3, false, false},
    };
    // The extraction test below finds e with an allowed mask of 0, and here e still allows all
    // four modes. A mask of 0 therefore does not forbid.
    for (const TCase& c : cases) {
        const uint64 id = Id(c.name);
        EXPECT_EQ(h.LinkIsTunnel(id), c.tunnel) << c.name;
        EXPECT_EQ(h.LinkIsRoundabout(id), c.roundabout) << c.name;
        EXPECT_EQ(h.LinkRoadType(id), c.roadType) << c.name;
        EXPECT_FALSE(h.LinkCountryLeftSideDrive(id)) << c.name;
        EXPECT_EQ(h.LinkPrefersTransportMode(id, dt::ETransportMode_Pedestrian), c.pedestrianPreferred) << c.name;
        EXPECT_EQ(h.LinkPrefersTransportMode(id, dt::ETransportMode_Bike), c.bicyclePreferred) << c.name;
        EXPECT_FALSE(h.LinkPrefersTransportMode(id, dt::ETransportMode_Car)) << c.name;
        for (dt::ETransportMode m : {dt::ETransportMode_Pedestrian, dt::ETransportMode_Bike, dt::ETransportMode_Car,
                                     dt::ETransportMode_Truck})
            EXPECT_TRUE(h.LinkAllowsTransportMode(id, m)) << c.name << " " << m;
    }
    // The links were read through the cache.
    EXPECT_EQ(h.Cache().Links().size(), 3u);
    // The defaults are permissive for allowing and preferring a mode and negative or 0 for the
    // rest. A car is preferred here though none of the real links above prefers it, so a true
    // answer does not prove that the link was read.
    for (uint64 id : {kNoLink, Id("x")}) {
        EXPECT_TRUE(h.LinkAllowsTransportMode(id, dt::ETransportMode_Car));
        EXPECT_TRUE(h.LinkPrefersTransportMode(id, dt::ETransportMode_Car));
        EXPECT_FALSE(h.LinkIsTunnel(id));
        EXPECT_FALSE(h.LinkIsRoundabout(id));
        EXPECT_EQ(h.LinkRoadType(id), 0u);
        EXPECT_FALSE(h.LinkCountryLeftSideDrive(id));
    }
}

// The handler knows two states, car and truck. Pedestrian and bicycle change neither the state nor
// the cache, so after Truck, Bike the handler is still in truck mode.
TEST_F(MapDataHandlerLinksTest, OnlyARealCarTruckSwitchEmptiesTheLinksCache)
{
    struct TStep {
        dt::ETransportMode mode;
        bool result, truck, cacheKept;
    };
    // The steps build on each other: each row's outcome depends on the state left by the row
    // before. The first row shows that a new handler starts in car mode, as asking for a car
    // switches nothing.
    const TStep steps[] = {
        {dt::ETransportMode_Car, false, false, true},        {dt::ETransportMode_Pedestrian, false, false, true},
        {dt::ETransportMode_Truck, true, true, false},       {dt::ETransportMode_Truck, false, true, true},
        {dt::ETransportMode_Bike, false, true, true},        {dt::ETransportMode_Pedestrian, false, true, true},
        {dt::ETransportMode_Car, true, false, false},
    };
    MapDataHandler& h = *m_handler;
    for (const TStep& step : steps) {
        // Puts one link in again before each step, so that a cache found empty afterwards was
        // emptied by this step.
        h.GetLink(Id("a"), true);
        ASSERT_EQ(h.Cache().Links().size(), 1u);
        EXPECT_EQ(h.SetDBTransportMode(step.mode), step.result) << step.mode;
        EXPECT_EQ(h.IsTruckMode(), step.truck) << step.mode;
        // The toolbox must follow the handler's choice, since it does the reading; links read
        // under the other choice are dropped for that reason.
        EXPECT_EQ(m_tools->GetRequestedTransportType(), step.truck ? 1u : 0u) << step.mode;
        EXPECT_EQ(h.Cache().Links().size(), step.cacheKept ? 1u : 0u) << step.mode;
    }
}

// ---- Links around a position ----

TEST_F(MapDataHandlerLinksTest, NearbyLinksFillTheCallersMapAndReplaceTheCache)
{
    // A walk adds to the caller's map without replacing what is there, and then makes the whole
    // map the new content of the links cache.
    MapDataHandler& h = *m_handler;
    const pz::shared_ptr<TLink> b = h.GetLink(Id("b"), true);
    h.GetLink(Id("d"), true);
    // A made link under a's real id. If the walk overwrote entries, the pointer found under that
    // id would change.
    const pz::shared_ptr<TLink> mine = Made(Id("a"));
    const pz::shared_ptr<TLink> other = Made(42);
    MapDataHandler::TLinks links;
    links[Id("a")] = mine;
    links[42] = other;
    // The middle of link a, in radians.
    const TLatLon first = h.GetRawLink(Id("a"))->m_points[0];
    const TLatLon at = first.toRad();
    h.GetNearbyLinks(at, 500, links, false);
    EXPECT_EQ(links[Id("a")].get(), mine.get());
    EXPECT_EQ(links[42].get(), other.get());
    ASSERT_TRUE(links.count(Id("b")));
    // b was in the cache, but the walk built it anew instead of taking the cached object.
    EXPECT_NE(links[Id("b")].get(), b.get());
    // The walk's links are those a single read builds, connections ordered alike.
    for (const char* name : {"b", "c"}) {
        ASSERT_TRUE(links.count(Id(name))) << name;
        const TLink& walked = *links[Id(name)];
        const pz::shared_ptr<TLink> read = h.GetRawLink(Id(name));
        EXPECT_EQ(walked.m_linkId, Id(name));
        EXPECT_EQ(Std(walked.m_startLinks), Std(read->m_startLinks)) << name;
        EXPECT_EQ(Std(walked.m_endLinks), Std(read->m_endLinks)) << name;
        EXPECT_EQ(walked.m_points.size(), read->m_points.size()) << name;
        EXPECT_EQ(walked.m_laneCountBwd, read->m_laneCountBwd) << name;
    }
    // x cannot be read on this map, and the walk leaves it out without failing as a whole.
    EXPECT_EQ(links.count(Id("x")), 0u);
    // Equal sizes and equal pointers together show a full replacement: the cache holds the
    // caller's own entries too, such as 42, which is on no map.
    const MapDataHandler::TLinks cached = h.Cache().Links();
    ASSERT_EQ(cached.size(), links.size());
    for (const auto& entry : links)
        EXPECT_EQ(cached.find(entry.first)->second.get(), entry.second.get());
    const std::vector<uint64> order = Std(h.Cache().Order());
    EXPECT_EQ(order.size(), links.size());
    // Ascending ids, as SetCache leaves them; the order in which the walk met the links is lost.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(MapDataHandlerEngineUnits, DegreesTimesThreeMillionTwoHundredThousandRoundedHalfAwayFromZero)
{
    // Radians of a given number of engine units.
    const auto rad = [](double units) { return units / 3200000.0 / 57.29577951308232; };
    struct TCase {
        double lat, lon;
        int x, y;
    };
    // Longitude gives x and latitude gives y, so each row's results stand the other way round from
    // its input. 0.5 units become 1 and -0.5 become -1; 50 degrees times 3200000 gives 160000000.
    // The bound of 1000000000 units is 312.5 degrees, outside any real position yet within an int,
    // and a latitude that is not a number lands on the upper bound.
    const TCase cases[] = {
        {rad(-0.5), rad(0.5), 1, -1},
        {rad(2.5), rad(-2.5), -3, 3},
        {rad(0.49), rad(-0.49), 0, 0},
        {0.8726646259971648, 0.17453292519943295, 32000000, 160000000},
        // Far outside the world (and not a number): held beyond it rather than overflowing.
        {1e6, -1e6, -1000000000, 1000000000},
        {std::nan(""), -std::numeric_limits<double>::infinity(), -1000000000, 1000000000},
    };
    for (const TCase& c : cases) {
        const pz::Vec2<int> p = MapDataHandler::EnginePoint(TLatLon(c.lat, c.lon));
        EXPECT_EQ(p.x, c.x) << c.lon;
        EXPECT_EQ(p.y, c.y) << c.lat;
    }
}

// ---- Extraction from the map records ----

TEST_F(MapDataHandlerLinksTest, ExtractionTurnsWrittenRecordsIntoMatchingAttributes)
{
    // Compares raw links with what was written to the map, attribute by attribute, then lanes and
    // connections for the two links that have the interesting ones.
    MapDataHandler& h = *m_handler;
    struct TCase {
        const char* name;
        uint8 roadType, oneWay, allowed, preferred;
        float fwd, bwd;
        bool tunnel, roundabout;
    };
    // Speeds are in metres per second: 100 km/h / 3.6 = 27.78 and 110 km/h / 3.6 = 30.56 for a.
    // The 1.388 of c is a fixed figure and not 5 / 3.6 = 1.3889; the float comparison is fine
    // enough to tell them apart.
    const TCase cases[] = {
        {"a", 0, 0, 15, 0, 27.777779f, 30.555557f, false, false},
        {"b", 27, 1, 15, 3, 0.2777778f, 0.2777778f, true, false},
        {"c", 30, 0, 15, 0, 1.388f, 1.388f, false, false},
        {"e", 3, 0, 0, 0, 40 / 3.6f, 40 / 3.6f, false, true},
    };
    for (const TCase& c : cases) {
        const pz::shared_ptr<TLink> l = h.GetRawLink(Id(c.name));
        ASSERT_EQ(l->m_linkId, Id(c.name)) << c.name;
        EXPECT_EQ(l->m_roadType, c.roadType) << c.name;
        EXPECT_EQ(l->m_oneWay, c.oneWay) << c.name;
        EXPECT_EQ(l->m_allowedModes, c.allowed) << c.name;
        EXPECT_EQ(l->m_preferredModes, c.preferred) << c.name;
        EXPECT_FLOAT_EQ(l->m_speedLimitFwd, c.fwd) << c.name;
        EXPECT_FLOAT_EQ(l->m_speedLimitBwd, c.bwd) << c.name;
        EXPECT_EQ(l->m_isTunnel, c.tunnel) << c.name;
        EXPECT_EQ(l->m_isRoundabout, c.roundabout) << c.name;
        EXPECT_TRUE(l->m_refsEmpty) << c.name;
        // The shape is the record's, in degrees.
        DBReader::TLinkAllDataEx draw(m_tools->GetReader());
        // Reads the record beside the handler, so the expected shape comes from the map and not
        // from the code under test.
        ASSERT_TRUE(m_tools->GetLinkDrawData(uint32(Id(c.name)), &draw, uint32(Id(c.name) >> 32), 0x1423));
        ASSERT_EQ(l->m_points.size(), size_t(draw.m_nNumPoints));
        // In the record y is the latitude and x the longitude, both in units of 1/3200000 degree.
        // Swapping them would put links in the wrong place without any error.
        EXPECT_DOUBLE_EQ(l->m_points[0].m_lat, draw.m_pPoints[0].y / 3200000.0);
        EXPECT_DOUBLE_EQ(l->m_points[0].m_lon, draw.m_pPoints[0].x / 3200000.0);
    }
    // Lanes of pattern 1 ("\x12\x01") with figures 1 (0x4005, 0x0005) along, pattern 2 with the one
    // figure 0x4001 against: counts of lanes and arrows differ and are kept as they come.
    const pz::shared_ptr<TLink> b = h.GetRawLink(Id("b"));
    EXPECT_EQ(b->m_laneCountFwd, 2u);
    EXPECT_EQ(Std(b->m_laneTypesFwd), (std::vector<uint8>{1, 0}));
    EXPECT_EQ(Std(b->m_laneMarksFwd), (std::vector<uint16>{1, 0}));
    EXPECT_EQ(Std(b->m_laneArrowsFwd), (std::vector<uint16>{0x4005, 0}));
    EXPECT_EQ(b->m_laneCountBwd, 3u);
    EXPECT_EQ(Std(b->m_laneTypesBwd), (std::vector<uint8>{4, 1, 0}));
    EXPECT_EQ(Std(b->m_laneMarksBwd), (std::vector<uint16>{2, 1, 0}));
    // One arrow entry for three lanes: a lane's index is not a valid index into the arrows unless
    // the size of that list is checked.
    EXPECT_EQ(Std(b->m_laneArrowsBwd), (std::vector<uint16>{0x4001}));
    // Connections, ordered by the connected links' shapes from one side to the other: a's end holds
    // b straight on between c and f (the record lists b first), b's start holds a.
    const pz::shared_ptr<TLink> a = h.GetRawLink(Id("a"));
    const std::vector<uint64> ends = Std(a->m_endLinks);
    // Which of c and f comes first is left open; the middle place of b is fixed, and the smaller
    // and larger of the outer two are compared as a pair.
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[1], Id("b"));
    EXPECT_EQ(std::min(ends[0], ends[2]), std::min(Id("c"), Id("f")));
    EXPECT_EQ(std::max(ends[0], ends[2]), std::max(Id("c"), Id("f")));
    EXPECT_EQ(Std(b->m_startLinks), (std::vector<uint64>{Id("a")}));
}

// Starts from a's real records and overwrites single fields, which leaves the remaining fields
// valid while reaching values the written map does not hold.
TEST_F(MapDataHandlerLinksTest, ExtractionOfHandMadeRecords)
{
    MapDataHandler& h = *m_handler;
    DBReader::TLinkAllDataEx draw(m_tools->GetReader());
    DBReader::TLinkRoutingDataEx route(m_tools->GetReader());
    ASSERT_TRUE(m_tools->GetLinkDrawData(uint32(Id("a")), &draw, uint32(Id("a") >> 32), 0x1423));
    ASSERT_TRUE(m_tools->ReadLinkRouteData(&route, int64(Id("a"))));
    // Either record being null gives the empty link; the id passed in is not kept.
    EXPECT_EQ(h.ExtractLinkFromDb(1, nullptr, &route)->m_linkId, kNoLink);
    EXPECT_EQ(h.ExtractLinkFromDb(1, &draw, nullptr)->m_linkId, kNoLink);
    draw.m_pPoints[0] = pz::Vec2<int>(32000000, 160000000);
    draw.m_nNumPoints = 1;
    // Type 30 gives the 1.388 m/s expected below although the speed field holds 0xFF.
    draw.m_ucDrawType = 30;
    draw.m_ucSpeed0 = 0xFF;
    // With these attribute bits the link ends up with no allowed mode at all.
    route.unAttributes = 0x2A8;
    route.nbConnStartCount = 1;
    route.nbConnEndCount = 1;
    // One array holds the connections of both ends, the start's first. With a start count of 1,
    // index 0 belongs to the start and index 1 is the first of the end.
    route.arrConnections[0].unOffset = 5;
    route.arrConnections[0].unTileId = 0x87654321u;
    route.arrConnections[1].unOffset = 0xFFFFFFFFu;
    route.arrConnections[1].unTileId = 0xFFFFFFFFu;
    const pz::shared_ptr<TLink> l = h.ExtractLinkFromDb(77, &draw, &route);
    EXPECT_EQ(l->m_linkId, 77u);
    ASSERT_EQ(l->m_points.size(), 1u);
    EXPECT_DOUBLE_EQ(l->m_points[0].m_lat, 50.0);
    EXPECT_DOUBLE_EQ(l->m_points[0].m_lon, 10.0);
    EXPECT_FLOAT_EQ(l->m_speedLimitFwd, 1.388f);
    EXPECT_EQ(l->m_allowedModes, 0u);
    // Tile and offset are joined as (tile << 32) | offset. The tile chosen has its top bit set, so
    // a signed step in the joining would show up here.
    EXPECT_EQ(Std(l->m_startLinks), (std::vector<uint64>{0x8765432100000005ull}));
    // A connection with all bits set becomes kNoLink and stays in the list. Code walking
    // m_endLinks has to expect that id.
    EXPECT_EQ(Std(l->m_endLinks), (std::vector<uint64>{kNoLink}));
    // No points: the empty link, the routing record complete.
    draw.m_nNumPoints = 0;
    // A link without a shape is of no use to matching, so it counts as unreadable even though both
    // records are there.
    EXPECT_EQ(h.ExtractLinkFromDb(77, &draw, &route)->m_linkId, kNoLink);
}

// ---- Shapes ----

TEST_F(MapDataHandlerLinksTest, GeometryReplacesFromTheCacheAndAppendsFromTheDatabase)
{
    // GetLinkGeometry treats the caller's vector differently by source: a cached link's points
    // replace its content, points read from the database are added behind it. A caller wanting the
    // shape alone must pass an empty vector.
    MapDataHandler& h = *m_handler;
    const TLatLon held(1, 2);
    pz::vector<TLatLon> points;
    points.push_back(held);
    h.GetLinkGeometry(kNoLink, points);
    // No link: the vector keeps its one point.
    EXPECT_EQ(points.size(), 1u);

    const pz::shared_ptr<TLink> a = h.GetLink(Id("a"), true);
    h.GetLinkGeometry(Id("a"), points);
    // The size equals a's own number of points, so the held point is gone.
    ASSERT_EQ(points.size(), a->m_points.size());
    EXPECT_EQ(points[0].m_lat, a->m_points[0].m_lat);

    points.clear();
    points.push_back(held);
    h.GetLinkGeometry(Id("b"), points);
    const pz::shared_ptr<TLink> b = h.GetRawLink(Id("b"));
    // One more than b has, as the held point stays in front and b's shape begins at index 1.
    ASSERT_EQ(points.size(), 1 + b->m_points.size());
    EXPECT_EQ(points[0].m_lat, held.m_lat);
    EXPECT_EQ(points[1].m_lon, b->m_points[0].m_lon);
    // Reading a shape does not bring the link into the cache, so a second call for b would append
    // again.
    EXPECT_FALSE(h.Cache().GetLink(Id("b")));
    // Neither the successful read nor the question about no link counts as a missing tile.
    EXPECT_TRUE(h.MissingTiles().empty());
}

// ---- A damaged tile: its links section is not where the tile says ----

class MapDataHandlerDamagedTest : public qortest::MapDataHandlerTest {
protected:
    // Puts the handler on a second toolbox whose tile source reports the links section at a wrong
    // place, for one tile or for all. The fixture's m_tools stays undamaged and can still read the
    // true records. A failed ASSERT leaves just this helper, and the calling test then runs on.
    void Damage(uint32 onlyTile = qortest::MovedSectionAccess::kEveryTile)
    {
        m_access = pz::make_shared<qortest::MovedSectionAccess>(m_map->Reader(), DBReader::eTileSectionLinks, onlyTile);
        ASSERT_TRUE(m_access->Init(0));
        m_damaged = CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization>(m_access));
        ASSERT_TRUE(m_damaged);
        m_handler = MapDataHandler::BuildMapDataHandler(m_damaged);
    }
    // Releases in the order of use: the handler before its toolbox, the toolbox before the tile
    // source it reads from, and the map behind them last.
    void TearDown() override
    {
        m_handler.reset();
        m_damaged.reset();
        m_access.reset();
        qortest::MapDataHandlerTest::TearDown();
    }
    pz::shared_ptr<qortest::MovedSectionAccess> m_access;
    pz::shared_ptr<CDBTools> m_damaged;
};

// A tile that is present but damaged is treated like an absent one: empty link, nothing cached,
// tile remembered.
TEST_F(MapDataHandlerDamagedTest, UnreadableRecordsGiveEmptyLinksAndTheirTile)
{
    Damage();
    MapDataHandler& h = *m_handler;
    const uint64 a = Id("a");
    EXPECT_EQ(h.GetLink(a, true)->m_linkId, kNoLink);
    EXPECT_TRUE(h.Cache().Links().empty());
    EXPECT_EQ(Std(h.MissingTiles()), (std::vector<uint32>{uint32(a >> 32)}));
    // Handing the tiles over empties the set whether or not the tile can be read afterwards.
    EXPECT_TRUE(h.HandleMissingTiles());
    EXPECT_TRUE(h.MissingTiles().empty());
    // Read again on the next request, and remembered again.
    EXPECT_EQ(h.GetLink(a, true)->m_linkId, kNoLink);
    EXPECT_EQ(h.MissingTiles().size(), 1u);
}

TEST_F(MapDataHandlerDamagedTest, FailedWalkEmptiesTheCallersMapAndTheCache)
{
    Damage();
    MapDataHandler& h = *m_handler;
    // One link in the cache and one in the caller's map, so that both being empty afterwards is
    // the doing of the failed walk.
    h.Cache().AddLink(Made(9));
    MapDataHandler::TLinks links;
    links[5] = Made(5);
    // The written tile's first link, through the undamaged toolbox.
    DBReader::TLinkAllDataEx draw(m_tools->GetReader());
    ASSERT_TRUE(m_tools->GetLinkDrawData(uint32(Id("a")), &draw, uint32(Id("a") >> 32), 0x1423));
    const TLatLon first = TLatLon(draw.m_pPoints[0].y / 3200000.0, draw.m_pPoints[0].x / 3200000.0).toRad();
    h.GetNearbyLinks(first, 500, links, false);
    // Even the caller's own entry 5 is dropped, so after a failure the map holds no partial result
    // that could pass for a full one.
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(h.Cache().Links().empty());
}

TEST_F(MapDataHandlerDamagedTest, WalkFailingPartWayKeepsTheTilesItsLinksCouldNotOrder)
{
    // a ends near the first tile's east edge, where b and y go on; y lies in the second tile,
    // whose links the walk reaches only after a's.
    m_secondTileAbsent = false;
    // a ends at x 46800 of the first tile and y starts at x 0 of the second. Both ends of a
    // connection are thus in different tiles, and ordering the links at a's end needs a shape from
    // the second.
    Open(R"({"name": "a", "points": [[46000, 400], [46800, 400]], "end": ["b", "y"]},
            {"name": "b", "points": [[46800, 400], [46800, 800]], "start": ["a"]})",
         R"({"name": "y", "points": [[0, 400], [400, 400]]})", false);
    const uint32 second = uint32(Id("y") >> 32);
    // The test depends on two tiles: in one tile the damage would keep a from being built at all.
    ASSERT_NE(second, uint32(Id("a") >> 32));
    DBReader::TLinkAllDataEx draw(m_tools->GetReader());
    ASSERT_TRUE(m_tools->GetLinkDrawData(uint32(Id("a")), &draw, uint32(Id("a") >> 32), 0x1423));
    // The second point of a, its end near the tile's edge, so that the square around it reaches
    // into both tiles.
    const TLatLon end = TLatLon(draw.m_pPoints[1].y / 3200000.0, draw.m_pPoints[1].x / 3200000.0).toRad();
    Damage(second);
    MapDataHandler& h = *m_handler;
    MapDataHandler::TLinks links;
    h.GetNearbyLinks(end, 500, links, false);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(h.Cache().Links().empty());
    // a was built, and its ordering read y's shape in vain.
    EXPECT_EQ(Std(h.MissingTiles()), (std::vector<uint32>{second}));
}

// ---- Elevation, over a map whose records carry samples ----

class MapDataHandlerElevationTest : public qortest::MapDataHandlerTest {
protected:
    // Calls PlatformTest's SetUp and passes over that of the direct base, because the map is
    // opened here, with the elevation samples in its records.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Open(true);
    }
};

TEST_F(MapDataHandlerElevationTest, SamplesAreAppendedAndInterpolated)
{
    MapDataHandler& h = *m_handler;
    pz::vector<float> samples;
    samples.push_back(99.0f);
    ASSERT_TRUE(h.GetLinkElevation(Id("a"), samples));
    EXPECT_EQ(Std(samples), (std::vector<float>{99, 10, 20, 30}));
    pz::vector<float> none;
    // Readable without samples is a success with nothing added, while a link that cannot be read
    // is a failure.
    EXPECT_TRUE(h.GetLinkElevation(Id("e"), none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(h.GetLinkElevation(Id("x"), none));

    struct TCase {
        const char* name;
        float percent;
        bool answered;
        float elevation;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Samples are spread evenly over the link. For a with 10, 20, 30, 25 percent lies halfway
    // between the first two and gives 15. Percentages outside 0 to 100 are held at the ends: -3
    // gives 10 for a, and 150 gives 20 for b. Not a number is refused.
    const TCase cases[] = {
        {"a", 0.0f, true, 10.0f},   {"a", 100.0f, true, 30.0f},  {"a", 50.0f, true, 20.0f},
        {"a", 25.0f, true, 15.0f},  {"b", 0.000001f, true, 10.0f}, {"b", 150.0f, true, 20.0f},
        {"a", -3.0f, true, 10.0f},  {"a", nan, false, 0},        {"d", 50.0f, false, 0},
        {"e", 50.0f, false, 0},     {"x", 50.0f, false, 0},
    };
    for (const TCase& c : cases) {
        // A value no sample has, to show that the output is left alone when there is no answer.
        float e = -7.0f;
        EXPECT_EQ(h.GetElevationOnLink(Id(c.name), c.percent, e), c.answered) << c.name << " " << c.percent;
        EXPECT_FLOAT_EQ(e, c.answered ? c.elevation : -7.0f) << c.name << " " << c.percent;
    }
    // Only links of two samples or more were cached.
    EXPECT_EQ(Std(h.ElevationOrder()), (std::vector<uint64>{Id("a"), Id("b")}));
}

TEST_F(MapDataHandlerElevationTest, ProfilesSpreadTheSamplesOverTheLink)
{
    MapDataHandler& h = *m_handler;
    const auto c = h.GetElevationProfile(Id("c"));
    ASSERT_TRUE(c);
    // Pairs of percent along the link and elevation. Five samples make four equal steps, 100 / 4 =
    // 25 percent apart.
    const std::vector<std::pair<float, float>> expected{{0, 0}, {25, 1}, {50, 2}, {75, 3}, {100, 4}};
    ASSERT_EQ(c->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*c)[i].first, expected[i].first) << i;
        EXPECT_EQ((*c)[i].second, expected[i].second) << i;
    }
    // Too few samples and an unreadable link look the same to the caller: a profile that exists
    // and is empty.
    for (const char* name : {"d", "e", "x"}) {
        const auto p = h.GetElevationProfile(Id(name));
        ASSERT_TRUE(p) << name;
        EXPECT_TRUE(p->empty()) << name;
    }
    // Profiles are built without entering their links in the elevation cache, which
    // GetElevationOnLink fills.
    EXPECT_TRUE(h.ElevationOrder().empty());
}

TEST_F(MapDataHandlerElevationTest, CacheKeepsTheFiftyLinksReadLastFirstInFirstOut)
{
    // Builds 51 links, one more than the cache holds. Link number i has the samples i and i + 1,
    // so an elevation shows which link it was read from.
    std::string links;
    for (int i = 0; i < 51; ++i)
        links += std::string(i ? ", " : "") + "{\"name\": \"l" + std::to_string(i) + "\", \"elevation\": [" +
                 std::to_string(i) + ", " + std::to_string(i + 1) + "], \"points\": [[" + std::to_string(10 * i) +
                 ", 0], [" + std::to_string(10 * i + 10) + ", 0]]}";
    // A thousand samples, the most a record holds.
    links += ", {\"name\": \"k\", \"elevation\": [0";
    // The first sample is already in the text, so the loop from 1 adds 999 and makes a thousand.
    for (int i = 1; i < 1000; ++i)
        links += ", " + std::to_string(i % 50);
    links += "], \"points\": [[0, 100], [500, 100]]}";
    Open(links, "", true);
    MapDataHandler& h = *m_handler;
    const auto id = [this](int i) { return Id(("l" + std::to_string(i)).c_str()); };
    float e = 0;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(h.GetElevationOnLink(id(i), 50.0f, e)) << i;
    // From l49, the last one read: halfway between 49 and 50.
    EXPECT_FLOAT_EQ(e, 49.5f);
    // A hit does not make l0 younger: the 51st link pushes it out.
    ASSERT_TRUE(h.GetElevationOnLink(id(0), 0.0f, e));
    ASSERT_TRUE(h.GetElevationOnLink(id(50), 0.0f, e));
    const std::vector<uint64> order = Std(h.ElevationOrder());
    ASSERT_EQ(order.size(), 50u);
    // l0 is gone in spite of the hit just before, so use does not protect a link here any more
    // than in the links cache.
    EXPECT_EQ(order.front(), id(1));
    EXPECT_EQ(order.back(), id(50));
    // l0 is read again from the database and enters as the youngest.
    ASSERT_TRUE(h.GetElevationOnLink(id(0), 100.0f, e));
    EXPECT_FLOAT_EQ(e, 1.0f);
    EXPECT_EQ(h.ElevationOrder().back(), id(0));
    // The return of l0 pushed out l1, the oldest at that moment.
    EXPECT_EQ(h.ElevationOrder().front(), id(2));
    // A car/truck switch leaves the samples alone.
    ASSERT_TRUE(h.SetDBTransportMode(dt::ETransportMode_Truck));
    // The links cache is emptied by this switch; samples do not depend on the vehicle and stay.
    EXPECT_EQ(h.ElevationOrder().size(), 50u);

    const auto k = h.GetElevationProfile(Id("k"));
    ASSERT_EQ(k->size(), 1000u);
    EXPECT_EQ(k->front().first, 0.0f);
    EXPECT_EQ(k->back().first, 100.0f);
    EXPECT_EQ((*k)[999].second, 999 % 50);
    // Compared exactly, so the step is worked out first in double and then multiplied: 100 / 999 *
    // 500 is about 50.05. Another order of the arithmetic could differ in the last bit.
    EXPECT_EQ((*k)[500].first, float(100.0 / 999 * 500));
}

// ---- Refused heap requests while links are built ----

TEST_F(MapDataHandlerLinksTest, RefusedHeapRequestsDropElementsButNeverCrash)
{
    MapDataHandler& h = *m_handler;
    // Moves the refused request one further each round, so that each of the first 400 requests
    // fails once at its own place in the reading, building and walking.
    for (uint64 k = 1; k <= 400; ++k) {
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            const pz::shared_ptr<TLink> a = h.GetLink(Id("a"), true);
            // A refused request may cost the link its content but not the object: callers rely on
            // a pointer that is not null.
            ASSERT_TRUE(a) << k;
            const pz::shared_ptr<TLink> b = h.GetRawLink(Id("b"));
            ASSERT_TRUE(b) << k;
            // b has two lanes along it. Elements may be dropped, so fewer is accepted, but more
            // would mean a broken list.
            EXPECT_LE(b->m_laneTypesFwd.size(), 2u) << k;
            EXPECT_TRUE(h.GetElevationProfile(Id("a"))) << k;
            MapDataHandler::TLinks links;
            // The link may have lost its points, so its first one is taken only after the test for
            // empty.
            h.GetNearbyLinks(a->m_points.empty() ? TLatLon() : a->m_points[0].toRad(), 200, links, false);
        }
        // Runs after the faults have ended. Without it a would come from the cache in the next
        // round and the requests made while building it would no longer be tried.
        h.Cache().Reset();
    }
}

// ---- A street grid (tools/RoadNet) ----

class MapDataHandlerGridTest : public qortest::GridMapTest {
protected:
    // Turns the network's link indices into map ids, sorted, as the network and the handler list
    // connections in different orders.
    std::vector<uint64> Ids(const std::vector<uint32_t>& links) const
    {
        std::vector<uint64> ids;
        for (uint32_t l : links)
            ids.push_back(m_map.Id(m_net.links[l].name));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(MapDataHandlerGridTest, EveryLinkIsReadWithTheNetworksConnections)
{
    MapDataHandler& h = *m_handler;
    for (uint32_t i = 0; i < m_net.links.size(); ++i) {
        const roadnet::TLink& l = m_net.links[i];
        const uint64 id = m_map.Id(l.name);
        const pz::shared_ptr<TLink> link = h.GetLink(id, true);
        ASSERT_EQ(link->m_linkId, id) << l.name;
        // Both end points and the points between them.
        EXPECT_EQ(link->m_points.size(), 2 + l.via.size()) << l.name;
        EXPECT_EQ(link->m_oneWay, l.oneWay) << l.name;
        std::vector<uint64> start = Std(link->m_startLinks), end = Std(link->m_endLinks);
        // Sorted copies compare the connections as sets; the handler's own order by shape is left
        // to other tests.
        std::sort(start.begin(), start.end());
        std::sort(end.begin(), end.end());
        EXPECT_EQ(start, Ids(m_net.Connections(i, false))) << l.name;
        EXPECT_EQ(end, Ids(m_net.Connections(i, true))) << l.name;
    }
    // The cache kept the last of them: more than 250 were added.
    ASSERT_GT(m_net.links.size(), 251u);
    // The same count as in ManyTrimsKeepTheYoungestInOrderOfInsertion: 226 after a trim, up to 250
    // before the next.
    EXPECT_EQ(h.Cache().Links().size(), 226 + (m_net.links.size() - 251) % 25);
    EXPECT_TRUE(h.MissingTiles().empty());
}

TEST_F(MapDataHandlerGridTest, PositionsOutsideTheWorldFindNoLinks)
{
    // A fix's coordinates are outside input: garbage or NaN must walk nowhere, not overflow.
    MapDataHandler& h = *m_handler;
    // One coordinate or both out of range, infinite or not a number. EnginePoint holds them at its
    // bounds, so the square lies outside the world and meets no tile.
    const TLatLon outside[] = {TLatLon(1e6, -1e6), TLatLon(std::nan(""), 0.2),
                               TLatLon(0.8, std::numeric_limits<double>::infinity())};
    for (const TLatLon& at : outside) {
        MapDataHandler::TLinks links;
        h.GetNearbyLinks(at, 500, links, false);
        EXPECT_TRUE(links.empty()) << at.m_lat << " " << at.m_lon;
    }
}

TEST_F(MapDataHandlerGridTest, WalksFindTheLinksOfTheSquareBuiltAsSingleReads)
{
    MapDataHandler& h = *m_handler;
    const uint64 middle = m_map.Id(m_net.links[m_net.links.size() / 2].name);
    const TLatLon at = h.GetRawLink(middle)->m_points[0].toRad();
    // Two separate maps, since a walk keeps what it finds in the caller's map and the larger
    // result would otherwise contain the smaller one by itself.
    MapDataHandler::TLinks near, far;
    h.GetNearbyLinks(at, 100, near, false);
    h.GetNearbyLinks(at, 500, far, false);
    ASSERT_TRUE(near.count(middle));
    // Strictly more links show that the radius is used; the loop below shows that the wider walk
    // loses none of the nearer ones.
    EXPECT_GT(far.size(), near.size());
    for (const auto& entry : near)
        EXPECT_TRUE(far.count(entry.first)) << entry.first;
    for (const auto& entry : far) {
        const pz::shared_ptr<TLink> read = h.GetRawLink(entry.first);
        ASSERT_EQ(entry.second->m_linkId, entry.first);
        EXPECT_EQ(Std(entry.second->m_startLinks), Std(read->m_startLinks)) << entry.first;
        EXPECT_EQ(Std(entry.second->m_endLinks), Std(read->m_endLinks)) << entry.first;
        EXPECT_EQ(entry.second->m_points.size(), read->m_points.size()) << entry.first;
        // Within the square's reach: 500 m and the length of a grid link.
        EXPECT_LT(entry.second->m_points[0].toRad().DistanceTo(at), 1200.0f) << entry.first;
    }
    // As many as the second walk found: the first walk's cache was replaced and not added to.
    EXPECT_EQ(h.Cache().Links().size(), far.size());
}

// Squares of every radius the callers use about points spread over the grid, each walked twice
// (the second walk meets tiles walked before): each walk holds exactly the links whose box, grown
// by one map unit, meets the toolbox's square (of the tiles that meet it grown by 700 map units),
// each built as a single read of another handler builds it, connections in the same order.
TEST_F(MapDataHandlerGridTest, EachWalkHoldsTheSquaresLinksBuiltAsSingleReads)
{
    // A second toolbox and handler on the same map give the reference reads, so that these leave
    // the caches and toolbox of the handler under test alone.
    qortest::CustomizationToolbox reads;
    ASSERT_TRUE(reads.Open(m_map.Reader()));
    const pz::shared_ptr<MapDataHandler> single = MapDataHandler::BuildMapDataHandler(reads.m_pTools);
    CDBTools& tools = *reads.m_pTools;
    const DBReader::CMapBaseValues* values = tools.GetReader()->MapBaseValues();
    // The box of each link is worked out once here and tested against every square later.
    std::vector<std::pair<uint64, pz::Envelope<int>>> boxes;
    {
        DBReader::TLinkAllDataEx draw(tools.GetReader());
        for (const roadnet::TLink& l : m_net.links) {
            const uint64 id = m_map.Id(l.name);
            ASSERT_TRUE(tools.GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x1423)) << l.name;
            pz::Envelope<int> box(draw.m_pPoints, uint32(draw.m_nNumPoints));
            box.Inflate(1, 1);
            boxes.push_back(std::make_pair(id, box));
        }
    }
    // Works out independently which links a walk has to find. The radius in metres is divided by
    // MAP_FACTOR and rounded to map units, and the toolbox itself makes the square from it.
    const auto inSquare = [&](const TLatLon& pos, uint32 radius) {
        pz::Envelope<int> square;
        tools.SetSearchRect(MapDataHandler::EnginePoint(pos), int(std::lround(radius / values->MAP_FACTOR)), true, square);
        pz::Envelope<int> grown = square;
        grown.Inflate(700, 700);
        std::set<uint64> ids;
        for (const auto& b : boxes) {
            pz::Envelope<int> tile;
            values->GetTileEnvelope(uint32(b.first >> 32), tile);
            // Both conditions are needed: a link may reach into the square from a tile that lies
            // too far off to be visited, and then it is not expected.
            if (b.second.Intersect(square) && tile.Intersect(grown))
                ids.insert(b.first);
        }
        return ids;
    };
    // Takes links 0, 37, 74 and so on, which spreads the positions over the grid without walking
    // around each link.
    for (size_t i = 0; i < m_net.links.size(); i += 37) {
        const pz::shared_ptr<TLink> centre = single->GetLink(m_map.Id(m_net.links[i].name), false);
        ASSERT_FALSE(centre->m_points.empty());
        const TLatLon pos = centre->m_points[0].toRad();
        for (uint32 radius : {100u, 200u, 250u, 500u}) {
            const std::set<uint64> expected = inSquare(pos, radius);
            for (int pass = 0; pass < 2; ++pass) {
                const std::string where = "link " + std::to_string(i) + ", " + std::to_string(radius) + " m, walk " +
                                          std::to_string(pass);
                // Empty for each pass; entries left from the first walk would be kept and hide a
                // second one that finds less.
                MapDataHandler::TLinks links;
                m_handler->GetNearbyLinks(pos, radius, links, false);
                std::set<uint64> ids;
                for (const auto& entry : links) {
                    ids.insert(entry.first);
                    const TLink& walked = *entry.second;
                    const pz::shared_ptr<TLink> read = single->GetLink(entry.first, false);
                    ASSERT_EQ(walked.m_linkId, entry.first) << where;
                    // The reference read is checked too, since an empty link on that side would
                    // make the comparisons below meaningless.
                    ASSERT_EQ(read->m_linkId, entry.first) << where;
                    const std::string at = where + ", link " + std::to_string(entry.first);
                    EXPECT_EQ(Std(walked.m_startLinks), Std(read->m_startLinks)) << at;
                    EXPECT_EQ(Std(walked.m_endLinks), Std(read->m_endLinks)) << at;
                    ASSERT_EQ(walked.m_points.size(), read->m_points.size()) << at;
                    for (size_t k = 0; k < walked.m_points.size(); ++k) {
                        // Exact equality is right here: both sides convert the same whole map
                        // units, so any difference means different points.
                        EXPECT_EQ(walked.m_points[k].m_lat, read->m_points[k].m_lat) << at;
                        EXPECT_EQ(walked.m_points[k].m_lon, read->m_points[k].m_lon) << at;
                    }
                    EXPECT_EQ(walked.m_roadType, read->m_roadType) << at;
                    EXPECT_EQ(walked.m_oneWay, read->m_oneWay) << at;
                    EXPECT_EQ(walked.m_allowedModes, read->m_allowedModes) << at;
                    EXPECT_EQ(walked.m_speedLimitFwd, read->m_speedLimitFwd) << at;
                    EXPECT_EQ(walked.m_speedLimitBwd, read->m_speedLimitBwd) << at;
                }
                // Comparing the sets catches both a link left out and one too many.
                EXPECT_EQ(ids, expected) << where;
            }
        }
    }
    EXPECT_TRUE(m_handler->MissingTiles().empty());
}

} // namespace MapDataHandler_test
} // namespace
