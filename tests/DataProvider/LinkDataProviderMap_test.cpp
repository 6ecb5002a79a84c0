/*
 * Checks link tiles from the stored record to the road an information tool would pick. The loading
 * tests encode records with the map writer, put them into a cache and let a link provider decode
 * them; one of them uses the controller's own map cache instead of the test one. The walk tests
 * replace decoded tiles with providers holding hand-made links, whose offsets serve as their names
 * in the results. The road choice tests pass the walk's callbacks on to the two passes of the
 * choice. The fixtures build on one another, so the base is set up first, and providers are
 * dropped before the base is torn down.
 */
#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/InfoToolRoadChoice.h>
#include <DataProvider/LinkDataProvider.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/UpperLinkWriter.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeDataProviderSdk.h"
#include "support/LinkProviderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LinkDataProviderMap_test {

using dp::CLinkDataProvider;
using CLinkTile = CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;
using mapwriter::TDetailedLinkDesc;
using qortest::HandLink;
using qortest::LinkProviderMap;
using qortest::LinkRecordDesc;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// Level 12, with the level as the last argument. kUpper below is one level up with both
// coordinates halved: 101 to 50 and 202 to 101.
const uint32 kDetailed = qttools::TTileIdOps::BuildID(101, 202, 12);
const uint32 kUpper = qttools::TTileIdOps::BuildID(50, 101, 11);
const Points kSix = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}, {60, 30}};

// Describes a link that takes its vertices from another one. With masterDistance 1 the master must
// be the record directly before it, and start and count choose a range of the master's vertices:
// Slave(2, 3) after kSix takes 3 of the 6.
TDetailedLinkDesc Slave(uint32 start, uint32 count)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 0;
    d.masterDistance = 1;
    d.start = start;
    d.count = count;
    return d;
}

// A link provider made by the controller over the test map cache, the map read by the real
// reader.
class LinkProviderTest : public qortest::LinkMapTest {
protected:
    void SetUp() override
    {
        LinkMapTest::SetUp();
        // A fatal failure in the base returns only from the base's own SetUp, so it has to be
        // asked for here before the controller is used.
        if (HasFatalFailure())
            return;
        m_pProvider = m_pController->GetDataProvider(1, 1);
        // Load casts tiles to CLinkTile without a check, which holds only if this provider is the
        // link provider.
        ASSERT_TRUE(dynamic_cast<CLinkDataProvider*>(m_pProvider.get()));
    }
    Bytes Encode(const TDetailedLinkDesc& d) const { return mapwriter::EncodeDetailedLink(d, m_pMap->Params()); }
    std::vector<Bytes> Encode(const std::vector<TDetailedLinkDesc>& links) const
    {
        std::vector<Bytes> records;
        for (const TDetailedLinkDesc& d : links)
            records.push_back(Encode(d));
        return records;
    }
    // The tile of the grid id, processed from what the cache serves.
    pz::shared_ptr<CLinkTile> Load(uint32 gridId)
    {
        dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(gridId));
        // Loads in this call, so the tile is finished when Load returns.
        m_pProvider->SyncLoadTile(tile, nullptr);
        // The result shares ownership with the tile pointer and points at the derived type, so it
        // alone keeps the tile alive.
        return pz::shared_ptr<CLinkTile>(tile, static_cast<CLinkTile*>(tile.get()));
    }
    // The link belongs to the tile: the reference must not be used after the tile has been
    // released.
    static const CLinkData& Link(CLinkTile& tile, uint32 i) { return static_cast<const CLinkData&>(*tile.GetItemAt(i, 0)); }
    // Copies the names into standard types that can be compared in one expectation. GetNames may
    // read the map, so the tests that count reads call this on purpose.
    static std::vector<std::pair<int, std::u16string>> Names(const CLinkData& link)
    {
        std::vector<std::pair<int, std::u16string>> out;
        for (const CLinkData::TName& n : link.GetNames())
            out.push_back({n.m_type, std::u16string(n.m_text.GetString())});
        return out;
    }
    // A running total since the map was made; tests compare it before and after a call.
    size_t Reads() const { return m_pMap->Storage().Reads().size(); }
};

TEST_F(LinkProviderTest, TheControllerMakesItForTheLinkParameters)
{
    for (dp::TParamId param : {5u, 6u, 9u}) {
        // While m_pProvider is held, asking for any of these parameters returns that same
        // provider.
        pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(1, param);
        EXPECT_EQ(made, m_pProvider) << param << " shares the links' slot";
    }
    // With the last holder gone the slot is free, and the next request makes a new provider.
    m_pProvider.reset();
    for (dp::TParamId param : {5u, 6u, 9u, 1u}) {
        // Released at the end of each round, so every parameter gets a provider of its own that
        // carries the parameter it was asked for.
        pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(1, param);
        ASSERT_TRUE(dynamic_cast<CLinkDataProvider*>(made.get())) << param;
        EXPECT_EQ(made->GetParamId(), param);
    }
    EXPECT_FALSE(dynamic_cast<CLinkDataProvider*>(m_pController->GetDataProvider(1, 2).get())) << "areas are not links";
}

// Runs with a restart, a master with its chain and its slave, names with kind digits.
TEST_F(LinkProviderTest, DetailedRecordThroughTheReader)
{
    // Two commas part the names, and a leading digit is taken off as the name's type: this text
    // gives (1, "abc") and (0, "Def"). The lone "5" below gives type 5 with an empty text.
    const uint32 twoNames = m_pMap->AddName(kDetailed, u"1abc,,Def");
    const uint32 digit = m_pMap->AddName(kDetailed, u"5");
    const uint32 empty = m_pMap->AddName(kDetailed, u"");
    TDetailedLinkDesc chain = LinkRecordDesc(kSix);
    chain.ownCountStored = true;
    // Two of the six vertices are the master's own, which leaves four for the rest of the chain.
    chain.ownCount = 2;
    chain.route.attrByte = 0x80;
    // The slave has to stay directly behind the chain, since it refers to the record before it.
    const std::vector<TDetailedLinkDesc> links = {LinkRecordDesc({{1, 1}, {2, 2}}, twoNames), LinkRecordDesc({{3, 3}, {4, 4}}, digit),
                                                  chain, Slave(2, 3), LinkRecordDesc({{5, 5}, {6, 6}}),
                                                  LinkRecordDesc({{7, 7}, {8, 8}}, empty)};
    // The runs cover 3 + 1 + 2 = 6 links, the number of records encoded.
    ASSERT_TRUE(m_pMap->Serve(m_Cache, LinkProviderMap::DetailedRecord(kDetailed, {{3, false}, {1, false}, {2, true}},
                                                                       Encode(links))));
    pz::shared_ptr<CLinkTile> tile = Load(kDetailed);
    ASSERT_EQ(tile->GetItemsCount(0), 6u);
    EXPECT_EQ(tile->GetStringTileId(), LinkProviderMap::StringTile(kDetailed));
    EXPECT_NE(tile->GetStringTileId(), kDetailed);
    // Here each entry has the run's link count in its upper four bits and the level in its lower
    // four. The level rises from run to run, 0 then 1, and the third run restarts it at 0, which
    // gives 0x30, 0x11 and 0x20.
    EXPECT_EQ(std::vector<uint32>(tile->GetZLevels().begin(), tile->GetZLevels().end()),
              (std::vector<uint32>{0x30, 0x11, 0x20}));
    // Record order, every link filed under its type.
    uint32 offset = 0;
    std::map<int, std::vector<uint32>> byType;
    for (uint32 i = 0; i < 6; ++i) {
        // A link's offset is the total size of the records encoded before it, counted from 0 for
        // the first.
        EXPECT_EQ(Link(*tile, i).GetDrawLink().m_uiOffset, offset) << i;
        // Compares addresses: the lookup by offset must lead to the very link the tile holds, not
        // to an equal one.
        EXPECT_EQ(tile->FindLink(offset), &Link(*tile, i).GetDrawLink());
        offset += uint32(Encode(links[i]).size());
        byType[Link(*tile, i).GetType()].push_back(i);
    }
    // The indices were collected in record order, so the tile's list for a type must also be in
    // that order, with none missing or repeated.
    for (const auto& entry : byType) {
        const pz::vector<uint32>* positions = tile->GetPositionsVectorOfLinksWithId(entry.first);
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(std::vector<uint32>(positions->begin(), positions->end()), entry.second);
    }
    // The master with the reversed chain stands for its six vertices, starting four before its own.
    const CLinkData& master = Link(*tile, 2);
    EXPECT_TRUE(master.IsMaster());
    EXPECT_EQ(master.GetVerticesCount(), 6u);
    // The six vertices less the two of its own give the step of 4 back from the master's own first
    // point.
    EXPECT_EQ(master.GetVertices(), master.GetDrawLink().m_pPoints - 4);
    EXPECT_EQ(Link(*tile, 3).GetVerticesCount(), 3u);

    // Names are not read while the tile loads but at the first call that asks for them, so the
    // count must rise here.
    size_t before = Reads();
    EXPECT_EQ(Names(Link(*tile, 0)), (std::vector<std::pair<int, std::u16string>>{{1, u"abc"}, {0, u"Def"}}));
    EXPECT_GT(Reads(), before);
    before = Reads();
    EXPECT_EQ(Names(Link(*tile, 0)).size(), 2u);
    EXPECT_EQ(Reads(), before) << "kept: the second call reads nothing";
    EXPECT_EQ(Names(Link(*tile, 1)), (std::vector<std::pair<int, std::u16string>>{{5, u""}}));
    EXPECT_EQ(Link(*tile, 1).GetNames()[0].m_text.GetCapacity(), 1u);
    before = Reads();
    EXPECT_TRUE(Link(*tile, 4).GetNames().empty());
    EXPECT_EQ(Reads(), before) << "no name, no read";
    EXPECT_TRUE(Link(*tile, 5).GetNames().empty());
    // The cost of one attempt is measured and not assumed; a second attempt must then bring the
    // total to exactly twice that.
    const size_t once = Reads() - before;
    EXPECT_GT(once, 0u);
    EXPECT_TRUE(Link(*tile, 5).GetNames().empty());
    EXPECT_EQ(Reads() - before, 2 * once) << "an empty text is read again";
}

TEST_F(LinkProviderTest, LevelAndUpperSectionChooseTheDecoder)
{
    // One upper link against three detailed ones: the number of links in the loaded tile tells
    // which section was decoded.
    const Bytes upper = mapwriter::EncodeUpperLinksSection(std::vector<mapwriter::TUpperLinkDesc>{{0, 0, 0, {{1, 1}, {2, 2}}}},
                                                           m_pMap->Params());
    const std::vector<Bytes> detailed = Encode(std::vector<TDetailedLinkDesc>{LinkRecordDesc({{1, 1}, {2, 2}}), LinkRecordDesc({{2, 2}, {3, 3}}),
                                                LinkRecordDesc({{3, 3}, {4, 4}})});
    struct Case {
        const char* name;
        uint32 grid;
        bool withUpper;
        uint32 links;
    };
    // The upper section wins wherever it is present, at level 12 too. The detailed links stay in
    // the record in all three rows, so a wrong choice would show as 3.
    const Case cases[] = {
        {"level 12, detailed only", kDetailed, false, 3},
        {"level 12 with an upper section", kDetailed, true, 1},
        {"level 11", kUpper, true, 1},
    };
    for (const Case& c : cases) {
        mapwriter::TTileRecordDesc record = LinkProviderMap::DetailedRecord(c.grid, {{3, false}}, detailed);
        if (c.withUpper) {
            // The flag 0x04 is bit 2 and announces the section at index 2; the flag and the bytes
            // have to be set together.
            record.sectionFlags |= 0x04;
            record.sections[2] = upper;
        }
        ASSERT_TRUE(m_pMap->Serve(m_Cache, record)) << c.name;
        EXPECT_EQ(Load(c.grid)->GetItemsCount(0), c.links) << c.name;
    }
}

TEST_F(LinkProviderTest, WithoutAHeaderTheTileStaysEmpty)
{
    {
        // The cache's state is shared with the code that loads tiles, so it is changed only under
        // its mutex. These bytes are put in directly, without a tile header to go with them.
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        m_Cache.State().tiles[qortest::ProviderTileId(kDetailed)] = "bytes";
    }
    // Must be in place before the load, or the assertion's line would not be caught.
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<CLinkTile> tile = Load(kDetailed);
    EXPECT_EQ(tile->GetItemsCount(0), 0u);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // Compared from the first bar on, so the text in front of it may change without breaking the
    // test.
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|tileData != nullptr");
}

TEST_F(LinkProviderTest, ARecordFailingHalfwayKeepsTheLinksBefore)
{
    // Three links counted, one record stored.
    Bytes upper = mapwriter::EncodeUpperLinksSection(std::vector<mapwriter::TUpperLinkDesc>{{0, 0, 0, {{1, 1}, {2, 2}}}},
                                                     m_pMap->Params());
    // Overwrites the link count at the front of the section, while the bytes behind it still hold
    // one link.
    upper[0] = 3;
    ASSERT_TRUE(m_pMap->Serve(m_Cache, LinkProviderMap::UpperRecord(kUpper, upper)));
    pz::shared_ptr<CLinkTile> tile = Load(kUpper);
    // Only the first link is certain, so the test asks for at least one and does not fix how many
    // are kept.
    ASSERT_GE(tile->GetItemsCount(0), 1u);
    EXPECT_EQ(Link(*tile, 0).GetVerticesCount(), 2u);
    // The table by type must hold the kept link as well: a load that breaks off still has to file
    // what it decoded.
    const pz::vector<uint32>* positions = tile->GetPositionsVectorOfLinksWithId(Link(*tile, 0).GetType());
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(std::vector<uint32>(positions->begin(), positions->end()), std::vector<uint32>{0});
}

// The reader takes the links' storage from the tile: a load's heap requests do not follow the links.
TEST_F(LinkProviderTest, LoadingTakesNoHeapRequestPerLink)
{
    auto requests = [this](uint32 count) {
        std::vector<Bytes> records;
        // The remainder keeps coordinates between 0 and 100 however many links are made.
        for (uint32 i = 0; i < count; ++i)
            records.push_back(Encode(LinkRecordDesc({{int32_t(i % 100), 1}, {int32_t(i % 100) + 1, 2}})));
        EXPECT_TRUE(m_pMap->Serve(m_Cache, LinkProviderMap::DetailedRecord(kDetailed, {{count, false}}, records)));
        // Counting starts after the records have been encoded and served, since those steps
        // allocate for each link and would hide what the load does.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        const uint64 before = counting.Requests();
        EXPECT_EQ(Load(kDetailed)->GetItemsCount(0), count);
        return counting.Requests() - before;
    };
    const uint64 few = requests(10);
    const uint64 many = requests(10000);
    // The second load has 9990 links more. A single heap request for each would go far beyond the
    // 100 allowed here, which leaves room for a few larger blocks.
    EXPECT_LT(many, few + 100) << "10 links: " << few << ", 10^4 links: " << many;
}

// The header comes with the record: a section it places beyond the bytes delivered is not read.
TEST_F(LinkProviderTest, ASectionBeyondTheDeliveredBytesIsNotRead)
{
    // A complete record of one link is served first, so the byte taken off below is the only thing
    // wrong with it.
    ASSERT_TRUE(m_pMap->Serve(m_Cache, LinkProviderMap::DetailedRecord(kDetailed, {{1, false}},
                                                                       Encode(std::vector<TDetailedLinkDesc>{LinkRecordDesc({{1, 1}, {2, 2}})}))));
    {
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        std::string& bytes = m_Cache.State().tiles[qortest::ProviderTileId(kDetailed)];
        // One byte less is enough to make the section end beyond the data; the load must then give
        // no link at all.
        bytes.pop_back();
    }
    EXPECT_EQ(Load(kDetailed)->GetItemsCount(0), 0u);
}

// The controller's own map cache, not a test one: it hands the links section to the provider,
// which decodes it whole.
class LinkProviderOverTheMapCache : public qortest::ApiThreadTest {
};

TEST_F(LinkProviderOverTheMapCache, TheSectionTheCacheReadsIsDecoded)
{
    // Made before the controller and so destroyed after it, which keeps the map in place for as
    // long as tiles may read it.
    LinkProviderMap map;
    ASSERT_TRUE(map.IsValid());
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Produce();
    ASSERT_TRUE(controller);
    // Makes sure that this test runs against the real map cache; with a test cache it would repeat
    // the ones above.
    ASSERT_TRUE(dynamic_cast<dp::cache::CMapCache*>(controller->GetMapCache()));
    pz::shared_ptr<dp::CDataProvider> provider = controller->GetDataProvider(1, 1);
    ASSERT_TRUE(provider);
    const TDetailedLinkDesc a = LinkRecordDesc({{1, 1}, {2, 2}}), b = LinkRecordDesc({{3, 3}, {4, 4}, {5, 5}});
    Bytes bytes;
    DBReader::TTileData header;
    ASSERT_TRUE(map.Put(LinkProviderMap::DetailedRecord(kDetailed, {{2, false}},
                                                         {mapwriter::EncodeDetailedLink(a, map.Params()),
                                                          mapwriter::EncodeDetailedLink(b, map.Params())}),
                        bytes, header));
    dp::TTilePtr tile = provider->CreateTile(qortest::ProviderTileId(kDetailed));
    provider->SyncLoadTile(tile, nullptr);
    auto* links = static_cast<CLinkTile*>(tile.get());
    ASSERT_EQ(links->GetItemsCount(0), 2u);
    // The second link has three vertices and the first two, so this also shows that decoding went
    // past the first record.
    EXPECT_EQ(static_cast<const CLinkData&>(*links->GetItemAt(1, 0)).GetVerticesCount(), 3u);
    // Provider and tile are let go before the controller they came from.
    provider.reset();
    tile.reset();
    controller.reset();
}

// Base for the walk tests: hand-made providers take the place of the decoded one, and each
// callback of the walk is written down for comparison.
class NearestLinkWalkTest : public LinkProviderTest {
protected:
    void SetUp() override
    {
        LinkProviderTest::SetUp();
        // The base's provider would otherwise hold the link slot and be the first link provider
        // the walk meets, ahead of the hand-made ones.
        m_pProvider.reset();
        m_pWgs.reset(new CWGS84Utils());
        m_pWgs->Init(0, 1.0);
    }
    void TearDown() override
    {
        // The providers go while the controller of the base still stands.
        m_Providers.clear();
        LinkProviderTest::TearDown();
    }
    // A provider of the pair with these tiles, loaded into its table.
    qortest::HandLinkProvider& Provide(dp::TSourceId source, dp::TParamId param, const std::map<dp::TTileId, std::vector<HandLink>>& tiles)
    {
        pz::shared_ptr<qortest::HandLinkProvider> provider = pz::make_shared<qortest::HandLinkProvider>();
        // The links and the string tile have to be in place before the provider is initialised and
        // its tiles are loaded.
        provider->m_Tiles = tiles;
        provider->m_StringTile = LinkProviderMap::StringTile(kDetailed);
        provider->Init(source, param);
        for (const auto& entry : tiles) {
            {
                // The cache has to have something for the tile; the single byte carries no link,
                // and the links come from m_Tiles.
                std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
                m_Cache.State().tiles[entry.first] = "x";
            }
            dp::TTilePtr tile = provider->LoadTile(entry.first, nullptr, nullptr).first;
            EXPECT_TRUE(tile);
            // Loading may still be under way when the tile is returned, and a walk must find the
            // tile complete. The check above is not fatal, hence the test for null.
            if (tile)
                tile->WaitForLoad();
        }
        // Holding the provider here keeps it alive for the walk and for the reference returned;
        // clearing the list takes it out of the next walk.
        m_Providers.push_back(provider);
        return *provider;
    }
    // One callback of the walk: the link's offset with the nearest point and distance as they
    // stood at that moment.
    struct Heard {
        uint32 offset;
        pz::Vec2<int> point;
        uint32 distance;
    };
    // The envelope is in map units, but the reference point is in projected pixels, as are the
    // points and distances heard.
    std::vector<Heard> Walk(bool namedOnly, const pz::Envelope<int>& envelope, const pz::Vec2<int>& reference)
    {
        std::vector<Heard> heard;
        // Starts with values no test expects, here and for the distance, so a link for which the
        // walk writes nothing would show up.
        pz::Vec2<int> nearest(7, 7);
        uint32 distance = 7;
        // The walk writes the point and distance before it calls back and uses the same variables
        // for the next link, so the callback has to copy them.
        dp::GetNearestLinkForInfoTool(*m_pController, *m_pWgs, namedOnly, envelope, reference, nearest, distance,
                                      [&](const CLinkData& link) {
                                          heard.push_back({link.GetDrawLink().m_uiOffset, nearest, distance});
                                      });
        return heard;
    }
    static pz::Envelope<int> EnvelopeOf(dp::TTileId id)
    {
        dp::ITile tile(id);
        return tile.GetTileEnvelope();
    }

    std::unique_ptr<CWGS84Utils> m_pWgs;
    std::vector<pz::shared_ptr<qortest::HandLinkProvider>> m_Providers;
};

TEST_F(NearestLinkWalkTest, OnlyTheFirstLinkProviderAndTilesMeetingTheEnvelope)
{
    const pz::Envelope<int> west = EnvelopeOf(0x80);
    const pz::Envelope<int> east = EnvelopeOf(0x81);
    const pz::Vec2<int> inWest((west.left + west.right) / 2, (west.top + west.bottom) / 2);
    // Lies on the left edge of the east tile, where that tile touches the western envelope.
    const pz::Vec2<int> onEdge(east.left, inWest.y);
    const pz::Envelope<int> far = EnvelopeOf(0x85);
    const pz::Vec2<int> inFar((far.left + far.right) / 2, inWest.y);
    // Parameters 5, 6 and 9 share the links' slot: a provider made for one of them and registered
    // first is the link provider, and the (1, 1) ones registered after it are not visited.
    for (dp::TParamId variant : {dp::TParamId(5), dp::TParamId(6), dp::TParamId(9), dp::TParamId(1)}) {
        // Offsets name the links: 1 in the west tile, 20 on the touching edge, 30 in the far tile,
        // and 40 and 50 in the providers registered later.
        Provide(1, variant,
                {{0x80, {{{inWest, inWest + pz::Vec2<int>(10, 0)}, 0, 1}}},
                 {0x81, {{{onEdge, onEdge + pz::Vec2<int>(10, 0)}, 0, 20}}},
                 {0x85, {{{inFar, inFar + pz::Vec2<int>(10, 0)}, 0, 30}}}});
        Provide(1, 1, {{0x80, {{{inWest, inWest + pz::Vec2<int>(10, 0)}, 0, 40}}}});
        Provide(1, 1, {{0x80, {{{inWest, inWest + pz::Vec2<int>(10, 0)}, 0, 50}}}});
        std::vector<uint32> offsets;
        // Queries with the west tile's envelope, so 1 and 20 are expected: 30 lies too far away,
        // and 40 and 50 lie in the right place but in the wrong providers.
        for (const Heard& h : Walk(false, west, m_pWgs->TransformWGS84ToPixel(inWest)))
            offsets.push_back(h.offset);
        EXPECT_EQ(offsets, (std::vector<uint32>{1, 20}))
            << "made for " << variant << ": the touching tile counts, the far one and the later providers not";
        // Frees the slot, so that in the next round the provider of the next variant is again the
        // first.
        m_Providers.clear();
    }
}

TEST_F(NearestLinkWalkTest, ProjectedSegmentsGiveTheNearestPoint)
{
    const uint32 named = m_pMap->AddName(kDetailed, u"Main");
    const pz::Envelope<int> tile = EnvelopeOf(0x80);
    const pz::Vec2<int> a(tile.left + 1000, tile.top + 1000);
    const pz::Vec2<int> b = a + pz::Vec2<int>(100000, 0);
    // 10 and 20 share their vertices, but only 10 has a name. 30 has a single vertex. 40 has none
    // and is given an envelope by hand, without which it could not meet the query. 50 lies 900000
    // units away from the others.
    Provide(1, 1, {{0x80,
                    {{{a, b}, 0, 10, named},
                     {{a, b}, 0, 20},
                     {{a}, 0, 30},
                     {{}, 0, 40, 0xFFFFFFFFu, 0, pz::Envelope<int>(a, b)},
                     {{a + pz::Vec2<int>(0, 900000), b + pz::Vec2<int>(0, 900000)}, 0, 50}}}});
    const pz::Vec2<int> pa = m_pWgs->TransformWGS84ToPixel(a);
    const pz::Vec2<int> pb = m_pWgs->TransformWGS84ToPixel(b);
    // The checks below need the projected segment to be level, so that the nearest point has the
    // segment's own y.
    ASSERT_EQ(pa.y, pb.y);
    // Opposite the middle of the segment, so the nearest point lies inside it and not at an end.
    const pz::Vec2<int> reference((pa.x + pb.x) / 2, pa.y - 1000);
    std::vector<Heard> heard = Walk(false, tile, reference);
    ASSERT_EQ(heard.size(), 5u);
    for (uint32 i : {0u, 1u}) {
        EXPECT_EQ(heard[i].point.y, pa.y);
        EXPECT_NEAR(heard[i].point.x, reference.x, 1);
        // Distances are squared pixels: 1000 * 1000 = 1000000.
        EXPECT_EQ(heard[i].distance, 1000000u);
    }
    // One vertex, none, and a link whose nearest segment lies beyond the distance's range.
    for (uint32 i : {2u, 3u, 4u}) {
        // The point is reset to (0, 0) for these links and does not keep the value of the link
        // before. The distance is the largest uint32, which a squared distance passes from 65536
        // pixels on.
        EXPECT_EQ(heard[i].point, pz::Vec2<int>(0, 0)) << heard[i].offset;
        EXPECT_EQ(heard[i].distance, 0xFFFFFFFFu) << heard[i].offset;
    }
    // Of the five, only the link with offset 10 was given a name.
    heard = Walk(true, tile, reference);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].offset, 10u);
    // A link whose envelope misses the query's is passed over.
    EXPECT_TRUE(Walk(false, pz::Envelope<int>(tile.left, tile.top, tile.left + 10, tile.top + 10, false), reference).empty());
}

TEST_F(NearestLinkWalkTest, TheNearestOfALinksSegmentsIsKept)
{
    // An L: a-b runs east, b-c south. The reference lies 1000 north of a-b and 3000 west of b, so
    // a-b is 1000 away and b-c 3000 and 1000 (at b).
    const pz::Envelope<int> tile = EnvelopeOf(0x80);
    const pz::Vec2<int> a(tile.left + 1000, tile.top + 1000);
    const pz::Vec2<int> b = a + pz::Vec2<int>(100000, 0);
    const pz::Vec2<int> c = b + pz::Vec2<int>(0, 100000);
    const pz::Vec2<int> pa = m_pWgs->TransformWGS84ToPixel(a);
    const pz::Vec2<int> pb = m_pWgs->TransformWGS84ToPixel(b);
    const pz::Vec2<int> pc = m_pWgs->TransformWGS84ToPixel(c);
    // These conditions keep the projected L square to the axes and a-b long enough for the point
    // 3000 before b to lie on it; the expected values are worked out on that basis.
    ASSERT_EQ(pa.y, pb.y);
    ASSERT_EQ(pb.x, pc.x);
    ASSERT_GT(pb.x - pa.x, 6000);
    ASSERT_GT(pc.y, pb.y);
    const pz::Vec2<int> reference(pb.x - 3000, pa.y - 1000);
    // The foot of the perpendicular from the reference to a-b, directly opposite it.
    const pz::Vec2<int> onAB(reference.x, pa.y);
    struct Case {
        const char* what;
        std::vector<pz::Vec2<int>> vertices;
        pz::Vec2<int> point;
        uint32 distance;
    };
    // On a-b the squared distance is 1000 * 1000 = 1000000. For b-c alone the nearest point is its
    // end b, at 3000 * 3000 + 1000 * 1000 = 10000000. The second row reverses the vertices, so the
    // nearer segment comes last, and keeping simply the first or the last segment would fail one
    // of the rows.
    const Case cases[] = {
        {"the first segment nearer", {a, b, c}, onAB, 1000000u},
        {"the second segment nearer", {c, b, a}, onAB, 1000000u},
        {"the far segment alone", {b, c}, pb, 10000000u},
    };
    for (const Case& k : cases) {
        Provide(1, 1, {{0x80, {{k.vertices, 0, 10}}}});
        const std::vector<Heard> heard = Walk(false, tile, reference);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(heard[0].point == k.point)
            << k.what << ": (" << heard[0].point.x << ", " << heard[0].point.y << ")";
        EXPECT_EQ(heard[0].distance, k.distance) << k.what;
        // Only the first link provider is visited, so the one of this row has to go before the
        // next is made.
        m_Providers.clear();
    }
}

// The information tool's road rules as the walk's callbacks.
class InfoToolRoadChoiceTest : public NearestLinkWalkTest {
protected:
    // Parallel roads north of a tile corner, offsets 10, 20, 30, 40 at 3000, 1000, 2000 and 1000
    // units, and 50 with one vertex (no candidate); the tap lies south of them all.
    void SetUp() override
    {
        NearestLinkWalkTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Tile = EnvelopeOf(0x80);
        const pz::Vec2<int> a(m_Tile.left + 1000, m_Tile.top + 1000);
        const pz::Vec2<int> east(100000, 0);
        // A road runs 100000 units along x from the corner point, moved by dy; a larger dy puts it
        // farther from the tap.
        auto road = [&](int dy, uint32 offset) {
            return HandLink({a + pz::Vec2<int>(0, dy), a + pz::Vec2<int>(0, dy) + east}, 0, offset);
        };
        Provide(1, 1, {{0x80, {road(3000, 10), road(1000, 20), road(2000, 30), road(1000, 40), {{a}, 0, 50}}}});
        const pz::Vec2<int> pa = m_pWgs->TransformWGS84ToPixel(a);
        // The tap is in pixels: 500 along the roads, so that the nearest points lie inside them,
        // and 500 to the side away from them.
        m_Tap = pz::Vec2<int>(pa.x + 500, pa.y - 500);
        for (const Heard& h : Walk(false, m_Tile, m_Tap))
            m_Distances.push_back(h.distance);
        m_Roads.clear();
        pz::Vec2<int> point;
        uint32 distance = 0;
        // A second walk over the same links collects the roads themselves. It visits them in the
        // same order, so m_Roads[i] and m_Distances[i] belong to the same link.
        dp::GetNearestLinkForInfoTool(*m_pController, *m_pWgs, false, m_Tile, m_Tap, point, distance,
                                      [&](const CLinkData& link) { m_Roads.push_back(&link); });
    }
    // Gives 0 for no road, an offset that none of the roads here has.
    uint32 OffsetOf(const CLinkData* road) const { return road ? road->GetDrawLink().m_uiOffset : 0u; }

    pz::Envelope<int> m_Tile;
    pz::Vec2<int> m_Tap;
    std::vector<uint32> m_Distances;
    // Plain pointers into the loaded tiles, usable only while m_Providers holds the provider.
    std::vector<const CLinkData*> m_Roads;
};

TEST_F(InfoToolRoadChoiceTest, FirstPassKeepsTheEarliestNearestRoad)
{
    // Fatal because the indices below, and the pointers taken with them, need all five roads.
    ASSERT_EQ(m_Roads.size(), 5u);
    // 1000 units nearer or farther than the rest; 20 and 40 lie alike.
    ASSERT_EQ(m_Distances[1], m_Distances[3]);
    ASSERT_LT(m_Distances[1], m_Distances[2]);
    ASSERT_LT(m_Distances[2], m_Distances[0]);
    ASSERT_EQ(m_Distances[4], dp::CInfoToolRoadChoice::kNoDistance);
    dp::CInfoToolRoadChoice choice;
    // The walk writes straight into the choice's candidate fields, and the callback then weighs
    // that candidate against the best so far.
    dp::GetNearestLinkForInfoTool(*m_pController, *m_pWgs, false, m_Tile, m_Tap, choice.m_Candidate,
                                  choice.m_CandidateDistance,
                                  [&](const CLinkData& link) { choice.NearestRoad(link); });
    // The roads come as 10, 20, 30, 40, 50. 20 replaces 10 because it is nearer, 30 is farther,
    // and 40 only equals 20: a road has to be strictly nearer to take over, so the earlier one
    // stays.
    EXPECT_EQ(OffsetOf(choice.GetRoad()), 20u);
    EXPECT_EQ(choice.GetNearestDistance(), m_Distances[1]);
    // The first pass must leave the second pass's distance at its starting value.
    EXPECT_EQ(choice.GetContinuationDistance(), dp::CInfoToolRoadChoice::kNoDistance);

    // A road without a candidate is never taken, even by an empty choice.
    dp::CInfoToolRoadChoice none;
    none.NearestRoad(*m_Roads[4]);
    EXPECT_EQ(none.GetRoad(), nullptr);
}

TEST_F(InfoToolRoadChoiceTest, SecondPassTakesOnlyANearlyStraightContinuation)
{
    ASSERT_EQ(m_Roads.size(), 5u);
    // N at the origin, T 1000 west of it: a straight continuation runs east.
    const pz::Vec2<int> n(0, 0), t(-1000, 0);
    // Half the distance from the tap to the candidate, rounded: for (1000, 0) it is 2000 from T,
    // and (2000 + 1) / 2 gives 1000.
    auto limitFor = [&](const pz::Vec2<int>& c) {
        return uint32((pz::Geometry2D<int>::Distance(t, c) + 1) / 2);
    };
    // The candidates off the line lie about 1000 from N, so the sine of the turn is their y over
    // 1000: 300 gives 0.3 and is taken, 500 gives 0.5 and is refused, on either side. A limit
    // exactly at the rounded half distance still passes, and one less refuses. Where the tap or
    // the candidate falls on N there is no direction to compare, and nothing is taken.
    const struct {
        const char* what;
        pz::Vec2<int> tap, candidate;
        int limitShift; // added to the rounded half distance T-C
        bool taken;
    } cases[] = {
        {"sine 0.3", t, {954, -300}, 0, true},
        {"sine -0.3", t, {954, 300}, 0, true},
        {"sine 0.5", t, {866, -500}, 0, false},
        {"sine -0.5", t, {866, 500}, 0, false},
        {"straight", t, {1000, 0}, 0, true},
        {"one beyond the limit", t, {954, -300}, -1, false},
        {"candidate at N", t, n, 0, false},
        {"tap at N", n, {1000, 0}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With one of the points on N there is no angle to check the row's sine against.
        if (!(c.candidate == n) && !(c.tap == n)) {
            ASSERT_NEAR(pz::Geometry2D<int>::PolyPointAngle_Sin(t, n, c.candidate), -c.candidate.y / 1000.0, 0.001);
        }
        dp::CInfoToolRoadChoice choice;
        // Plays the first pass by hand: N becomes the nearest point, at distance 50, with the
        // first road as the choice to fall back on.
        choice.m_Candidate = n;
        choice.m_CandidateDistance = 50;
        choice.NearestRoad(*m_Roads[0]);
        ASSERT_EQ(choice.GetRoad(), m_Roads[0]);
        // Adds in signed 64 bits, so a shift of -1 simply lowers the limit by one.
        choice.BeginContinuation(c.tap, uint32(int64(limitFor(c.candidate)) + c.limitShift));
        // This pass measures from its own start: a candidate farther than the first pass's is taken.
        choice.m_Candidate = c.candidate;
        choice.m_CandidateDistance = 1000;
        choice.ContinuingRoad(*m_Roads[1]);
        // A refused candidate changes nothing: the road of the first pass stays and the
        // continuation distance remains unset.
        EXPECT_EQ(choice.GetRoad(), c.taken ? m_Roads[1] : m_Roads[0]);
        EXPECT_EQ(choice.GetContinuationDistance(), c.taken ? 1000u : dp::CInfoToolRoadChoice::kNoDistance);
        EXPECT_EQ(choice.GetNearestPoint(), n);
    }
}

TEST_F(InfoToolRoadChoiceTest, SecondPassKeepsItsNearestCandidate)
{
    ASSERT_EQ(m_Roads.size(), 5u);
    dp::CInfoToolRoadChoice choice;
    choice.m_Candidate = pz::Vec2<int>(0, 0);
    choice.m_CandidateDistance = 5;
    choice.NearestRoad(*m_Roads[0]);
    // The limit is far above what these candidates need, so only their distances decide between
    // them.
    choice.BeginContinuation(pz::Vec2<int>(-1000, 0), 100000);
    // All four run almost straight on from N, so the angle rules none out. 900 is taken first and
    // 400 replaces it; the second 400 is not strictly nearer and 700 is farther.
    const struct {
        pz::Vec2<int> candidate;
        uint32 distance;
    } heard[] = {{{1000, 10}, 900}, {{1200, -20}, 400}, {{900, 0}, 400}, {{800, 5}, 700}};
    for (size_t i = 0; i < 4; ++i) {
        choice.m_Candidate = heard[i].candidate;
        choice.m_CandidateDistance = heard[i].distance;
        // Shifted by one because road 0 is the choice of the first pass; the winner, the second
        // entry, is therefore m_Roads[2].
        choice.ContinuingRoad(*m_Roads[i + 1]);
    }
    EXPECT_EQ(choice.GetRoad(), m_Roads[2]);
    EXPECT_EQ(choice.GetContinuationPoint(), pz::Vec2<int>(1200, -20));
    EXPECT_EQ(choice.GetContinuationDistance(), 400u);
    // The first pass's best stays N for the rest of the pass.
    EXPECT_EQ(choice.GetNearestPoint(), pz::Vec2<int>(0, 0));
}

} // namespace LinkDataProviderMap_test
} // namespace
