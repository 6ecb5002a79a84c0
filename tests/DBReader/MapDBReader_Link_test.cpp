#include <DBReader/DrawLink.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/LinksProvider.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapDBReader_Link_test {

using DBReader::TDrawLink;
using mapwriter::TDetailedLinkDesc;
using mapwriter::TZLevelGroupDesc;
using qortest::DetailedLinksTile;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using qortest::VectorLinksProvider;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

// A master of the given points (record order, stored relative to the tile's left and bottom).
TDetailedLinkDesc Master(const Points& points, uint32 own = 0)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.points = points;
    if (own) {
        d.ownCountStored = true;
        d.ownCount = own;
    }
    return d;
}

TDetailedLinkDesc Slave(uint32 start, uint32 count, uint8 attr = 0)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 0;
    d.route.attrByte = attr;
    d.masterDistance = 40;
    d.start = start;
    d.count = count;
    return d;
}

const Points kSix = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}, {60, 30}};

class DetailedLinksTest : public qortest::PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Make(TRouteMapOptions{GetParam()});
    }
    void TearDown() override
    {
        m_pTile.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(const TRouteMapOptions& options)
    {
        m_pTile.reset();
        m_pMap.reset(new LinkRouteMap(options));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTile.reset(new DetailedLinksTile(*m_pMap));
    }
    bool Bits() const { return GetParam(); }
    Bytes Encode(const TDetailedLinkDesc& d) const { return mapwriter::EncodeDetailedLink(d, m_pMap->Params()); }
    // A section of one group holding the records; true when it loads.
    bool Load(const std::vector<TDetailedLinkDesc>& links, const Bytes& admin = {})
    {
        std::vector<Bytes> records;
        for (const TDetailedLinkDesc& d : links)
            records.push_back(Encode(d));
        return LoadSection(qortest::DetailedLinksSection({{uint32(links.size()), false}}, records), admin);
    }
    bool LoadSection(const Bytes& section, const Bytes& admin = {})
    {
        EXPECT_TRUE(m_pTile->Put(section, admin));
        return m_pTile->Load(m_Links);
    }
    const pz::Envelope<int>& Tile() const { return m_pTile->Data().m_Envelope; }
    pz::Vec2<int> Placed(std::pair<int32_t, int32_t> p) const { return pz::Vec2<int>(Tile().left + p.first, Tile().bottom - p.second); }
    std::vector<pz::Vec2<int>> PointsOf(const TDrawLink& l, int from = 0, int count = -1) const
    {
        return std::vector<pz::Vec2<int>>(l.m_pPoints + from, l.m_pPoints + from + (count < 0 ? l.m_uiNumPoints : count));
    }
    std::vector<pz::Vec2<int>> PlacedAll(const Points& p, size_t from, size_t to) const
    {
        std::vector<pz::Vec2<int>> out;
        for (size_t i = from; i < to; ++i)
            out.push_back(Placed(p[i]));
        return out;
    }
    const qortest::FakeDBStorage::TCounts& Counts() const { return m_pMap->Counts(); }

    std::unique_ptr<LinkRouteMap> m_pMap;
    std::unique_ptr<DetailedLinksTile> m_pTile;
    VectorLinksProvider m_Links;
};

INSTANTIATE_TEST_SUITE_P(Codings, DetailedLinksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Bits" : "Bytes"; });

// Typed from the record layout, byte form: short header code 3 (one link at each end), master,
// name; w1 0x1001 (one-way from-to, tollway), class 5, length 10, connections 1 and 2, speed 50,
// point 0x10 0x20; master value 0x8000 (bridge), P 0 (two points), (5, 7) then deltas 3 and 4
// placed (zigzag 6, 8), name 0x80 (offset 0x40), country field 0.
class DetailedLinksGolden : public qortest::PlatformTest {};

TDetailedLinkDesc GoldenByteRecord()
{
    TDetailedLinkDesc d;
    d.route.connectionCode = 3;
    d.route.kind = 2;
    d.route.attrByte = 0x20;
    d.route.w1 = 0x1001;
    d.route.classByte = 5;
    d.route.length = 10;
    d.route.connections = {1, 2};
    d.route.cost.speed = 50;
    d.route.cost.x1 = 0x10;
    d.route.cost.y1 = 0x20;
    d.masterValue = 0x8000;
    d.points = {{5, 7}, {8, 3}};
    d.nameField = 0x80;
    return d;
}

// The drawn fields of a golden record's link; a slave has no point total or slave count.
struct TGoldenLink {
    uint32 flags, offset;
    uint8 type;
    uint32 nameOffset, countryRef;
    uint8 countryId;
    uint16 numPoints;
    uint8 lanes;
    bool master;
    uint16 numAllPoints;
    uint8 slaves;
};

void ExpectGoldenLink(const TDrawLink& l, const TGoldenLink& x)
{
    EXPECT_EQ(l.m_uiFlags, x.flags);
    EXPECT_EQ(l.m_uiOffset, x.offset);
    EXPECT_EQ(l.m_uiTileID, DetailedLinksTile::Tile());
    EXPECT_EQ(l.m_ucType, x.type);
    EXPECT_EQ(l.m_uiNameOffset, x.nameOffset);
    EXPECT_EQ(l.m_uiCountryRef, x.countryRef);
    EXPECT_EQ(l.m_ucCountryId, x.countryId);
    EXPECT_EQ(l.m_uiNumPoints, x.numPoints);
    EXPECT_EQ(l.m_ucLanesCount, x.lanes);
    EXPECT_EQ(l.m_uiAddrPointsPos, 0xFFFFFFFFu);
    if (x.master) {
        EXPECT_EQ(l.m_uiNumAllPoints, x.numAllPoints);
        EXPECT_EQ(l.m_ucSlavesCount, x.slaves);
    }
}

TEST_F(DetailedLinksGolden, ByteRecordBothWays)
{
    const Bytes golden = {0x86, 0x20, 0x01, 0x10, 0x05, 0x28, 0x01, 0x02, 0x32, 0x10, 0x20,
                          0x80, 0x80, 0x02, 0x00, 0x05, 0x07, 0x06, 0x08, 0x80, 0x01, 0x00};
    EXPECT_EQ(mapwriter::EncodeDetailedLink(GoldenByteRecord(), nullptr), golden);

    LinkRouteMap map(TRouteMapOptions{false});
    ASSERT_TRUE(map.IsValid());
    DetailedLinksTile tile(map);
    Bytes section = {0x04};
    section.insert(section.end(), golden.begin(), golden.end());
    // The country record of reference 1: country 7.
    ASSERT_TRUE(tile.Put(section, mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{7})));
    VectorLinksProvider links;
    ASSERT_TRUE(tile.Load(links));
    ASSERT_EQ(links.m_Links.size(), 1u);
    const TDrawLink& l = links.m_Links[0];
    const pz::Envelope<int>& e = tile.Data().m_Envelope;
    ExpectGoldenLink(l, {0x189, 0, 5, 0x40, 1, 7, 2, 0, true, 2, 0});
    EXPECT_EQ(l.m_pPoints[0], pz::Vec2<int>(e.left + 5, e.bottom - 7));
    EXPECT_EQ(l.m_pPoints[1], pz::Vec2<int>(e.left + 8, e.bottom - 3));
    EXPECT_EQ(l.m_rcEnvelope, pz::Envelope<int>(e.left + 5, e.bottom - 7, e.left + 8, e.bottom - 3, true));
}

// The golden record with lane pattern ids (attribute 0x21): pattern 3 with figure 4 for the
// digitising direction, pattern 5 with figure 0 for the other; a one-way code leaves out the pair
// of the closed direction, code 3 neither.
TEST_F(DetailedLinksGolden, LaneIdsPerDirectionBothWays)
{
    struct Case {
        uint8 code;
        Bytes laneIds;
    };
    const Case cases[] = {{1, {0x03, 0x04}}, {2, {0x05, 0x00}}, {3, {0x03, 0x04, 0x05, 0x00}}};
    LinkRouteMap map(TRouteMapOptions{false});
    ASSERT_TRUE(map.IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        Bytes golden = {0x86, 0x21, c.code, 0x10, 0x05, 0x28, 0x01, 0x02, 0x32, 0x10, 0x20,
                        0x80, 0x80, 0x02, 0x00, 0x05, 0x07, 0x06, 0x08, 0x80, 0x01, 0x00};
        golden.insert(golden.end(), c.laneIds.begin(), c.laneIds.end());
        TDetailedLinkDesc d = GoldenByteRecord();
        d.route.attrByte = 0x21;
        d.route.w1 = uint16(0x1000 | c.code);
        d.laneIds[0] = {3, 4};
        d.laneIds[1] = {5, 0};
        EXPECT_EQ(mapwriter::EncodeDetailedLink(d, nullptr), golden);

        Bytes section = {0x04};
        section.insert(section.end(), golden.begin(), golden.end());
        for (const bool whole : {true, false}) {
            DetailedLinksTile tile(map);
            ASSERT_TRUE(tile.Put(whole ? section : Bytes(section.begin(), section.end() - 1),
                                 mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{7})));
            VectorLinksProvider links;
            qortest::ScopedCaptureLog log;
            ASSERT_EQ(tile.Load(links), whole) << whole;
            if (!whole)
                continue;
            ASSERT_EQ(links.m_Links.size(), 1u);
            EXPECT_EQ(links.m_Links[0].m_uiFlags, 0x188u | c.code);
            EXPECT_EQ(links.m_Links[0].m_ucCountryId, 7);
        }
    }
}

// Typed from the record layout, bit form with the test map's codes (p = 4, c = 12; selector
// widths 8 and 16), bits least significant first. Class codes: 0 + 4 bits up to 15, 10 + 5 bits
// up to 47; byte groups: 8 bits, bit 0 for more.
//   master (168 bits): header 0x86 (code 3, master); attribute 0x21 (lane ids, name); w1 3 (both
//     one-way bits); class 5; length 10, flags 0; connections 1, 2; speed 12; point 0x10 0x20;
//     master value 0; P 5 (four points, own count follows); own count 2 (stored 0); points (5, 7)
//     as two 8-bit fields, deltas +3 -4, then from the prediction 0 +1 and 0 +5, that is (8, 3),
//     (11, 0), (14, 2); name 0x22; country 0; lane ids 3 figure 4, 5 figure 0 (code 3: both).
//   slave (106 bits): header 0x06 (code 3, slave); attribute 0x02 (lanes); w1 0; class 5; length
//     10; connections 1, 2; speed 12; point 0x10 0x20; master distance 21; s - 1 = 0, k - 2 = 1;
//     one lane (1, 2).
TEST_F(DetailedLinksGolden, BitRecordBothWays)
{
    const Bytes master = {0x86, 0x45, 0x03, 0x45, 0x11, 0x20, 0xC0, 0x10, 0x20, 0x40, 0x01,
                          0x05, 0x0E, 0x98, 0x04, 0x04, 0x50, 0x22, 0x60, 0x90, 0x02};
    const Bytes slave = {0x06, 0x04, 0x40, 0x51, 0x04, 0x08, 0x30, 0x04, 0x88, 0x0A, 0x10, 0x42, 0x80, 0x00};
    // The byte golden's routing block, speed 12.
    TDetailedLinkDesc m = GoldenByteRecord();
    m.route.cost.speed = 12;
    TDetailedLinkDesc s = m;
    m.route.attrByte = 0x21;
    m.route.w1 = 3;
    m.masterValue = 0;
    m.points = {{5, 7}, {8, 3}, {11, 0}, {14, 2}};
    m.ownCountStored = true;
    m.ownCount = 2;
    m.nameField = 0x22;
    m.laneIds[0] = {3, 4};
    m.laneIds[1] = {5, 0};
    s.route.kind = 0;
    s.route.attrByte = 0x02;
    s.route.w1 = 0;
    s.masterDistance = 21;
    s.start = 1;
    s.count = 3;
    s.lanes = {{1, 2}};
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    EXPECT_EQ(mapwriter::EncodeDetailedLink(m, &params), master);
    EXPECT_EQ(mapwriter::EncodeDetailedLink(s, &params), slave);
    EXPECT_EQ(mapwriter::DetailedLinkBitCount(s, params), 106u);

    LinkRouteMap map(TRouteMapOptions{true});
    ASSERT_TRUE(map.IsValid());
    DetailedLinksTile tile(map);
    Bytes section = {0x08};
    section.insert(section.end(), master.begin(), master.end());
    section.insert(section.end(), slave.begin(), slave.end());
    // The country record of reference 1: country 7.
    ASSERT_TRUE(tile.Put(section, mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{7})));
    VectorLinksProvider links;
    ASSERT_TRUE(tile.Load(links));
    ASSERT_EQ(links.m_Links.size(), 2u);
    const pz::Envelope<int>& e = tile.Data().m_Envelope;
    const pz::Vec2<int> placed[] = {{e.left + 5, e.bottom - 7}, {e.left + 8, e.bottom - 3}, {e.left + 11, e.bottom},
                                    {e.left + 14, e.bottom - 2}};
    const TDrawLink& a = links.m_Links[0];
    ExpectGoldenLink(a, {0x083, 0, 5, 0x11, 1, 7, 2, 0, true, 4, 1});
    EXPECT_EQ(std::vector<pz::Vec2<int>>(a.m_pPoints, a.m_pPoints + 4), std::vector<pz::Vec2<int>>(placed, placed + 4));
    EXPECT_EQ(a.m_rcEnvelope, pz::Envelope<int>(placed, 2));
    // The slave: its master's name and country, points 1..3 of the master's record order.
    const TDrawLink& b = links.m_Links[1];
    ExpectGoldenLink(b, {0x000, 21, 5, 0x11, 1, 7, 3, 1, false, 0, 0});
    EXPECT_EQ(std::vector<pz::Vec2<int>>(b.m_pPoints, b.m_pPoints + 3), std::vector<pz::Vec2<int>>(placed + 1, placed + 4));
}

// The z-level blocks of the examples, both ways; the groups are told after ResetZ and before the
// links, whose first offset is 0.
TEST_P(DetailedLinksTest, ZLevelGroups)
{
    struct Case {
        const char* name;
        std::vector<TZLevelGroupDesc> groups;
        Bytes golden;
        std::vector<std::pair<unsigned char, unsigned int>> told;
    };
    const Case cases[] = {
        {"one group", {{2, false}}, {0x08}, {{0, 2}}},
        {"restart at level 0", {{3, false}, {2, true}}, {0x0D, 0x0A}, {{0, 3}, {0, 2}}},
        {"running level", {{3, false}, {2, false}}, {0x0D, 0x08}, {{0, 3}, {1, 2}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mapwriter::EncodeZLevels(c.groups), c.golden) << c.name;
        uint32 total = 0;
        std::vector<Bytes> records;
        for (const TZLevelGroupDesc& g : c.groups)
            total += g.count;
        for (uint32 i = 0; i < total; ++i)
            records.push_back(Encode(Master({{i, 1}, {i + 1, 2}})));
        Bytes section = c.golden;
        for (const Bytes& r : records)
            section.insert(section.end(), r.begin(), r.end());
        m_Links.m_ZLevels = {{9, 9}};
        ASSERT_TRUE(LoadSection(section)) << c.name;
        EXPECT_EQ(m_Links.m_ZLevels, c.told) << c.name;
        EXPECT_EQ(m_Links.m_uiResized, total) << c.name;
        ASSERT_EQ(m_Links.m_Links.size(), total);
        uint32 offset = 0;
        for (uint32 i = 0; i < total; ++i) {
            EXPECT_EQ(m_Links.m_Links[i].m_uiOffset, offset) << c.name << " link " << i;
            EXPECT_EQ(m_Links.m_Links[i].m_pPoints[0], Placed({int32_t(i), 1}));
            offset += uint32(records[i].size());
        }
    }
}

// Header forms: the long header's counts with and without an extension byte, and the attribute
// word taken from the predefined table.
TEST_P(DetailedLinksTest, HeaderForms)
{
    TRouteMapOptions options{Bits()};
    options.headerTriples[3 * 8 + 1] = 0x2002; // row 8 (long header), column 2: tunnel, one-way to-from
    Make(options);
    struct Case {
        const char* name;
        uint32 a, b;
        uint8 selector;
        uint16 w1;
        uint32 flags;
    };
    const Case cases[] = {
        {"A 15 with an extension byte", 17, 2, 0, 0x0001, 0x081},
        {"A 14 without one", 14, 15, 0, 0x0000, 0x080},
        {"w1 from the table", 2, 2, 2, 0x2002, 0x086},
        // The drawing record has no connection limit: more than a routing record holds still draws.
        {"A 40 and B 30", 40, 30, 0, 0x0000, 0x080},
    };
    std::vector<TDetailedLinkDesc> links;
    for (const Case& c : cases) {
        TDetailedLinkDesc d = Master({{1, 1}, {2, 2}});
        d.route.longHeader = true;
        d.route.countA = c.a;
        d.route.countB = c.b;
        d.route.selector = c.selector;
        d.route.w1 = c.w1;
        d.route.connections.assign(c.a + c.b, 1);
        d.route.cost.costsA.assign((c.w1 & 3) == 1 ? 0 : c.a, 1);
        d.route.cost.costsB.assign((c.w1 & 3) == 2 ? 0 : c.b, 1);
        links.push_back(d);
    }
    ASSERT_TRUE(Load(links));
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(m_Links.m_Links[i].m_uiFlags, cases[i].flags) << cases[i].name;
}

// The drawing record walks conditional manoeuvres by their size rules: more entries, and more
// date-times in one, than a routing record holds still draw.
TEST_P(DetailedLinksTest, ManoeuvresBeyondTheRoutingLimitsDraw)
{
    TDetailedLinkDesc d = Master(kSix);
    d.route.w1 = 0x0004;
    d.route.hasCdm = true;
    d.route.cdm.resize(DBReader::kLinkMaxCdm + 1);
    d.route.cdm[0].flags = 0x100;
    d.route.cdm[0].dateTimes.resize(DBReader::kLinkMaxCdmDateTimes + 1);
    for (mapwriter::TCdmDateTimeDesc& dt : d.route.cdm[0].dateTimes) {
        dt.presence = 0x82;
        dt.fields[0] = 600;
        dt.dayMask = 0x1F;
    }
    ASSERT_TRUE(Load({d, Master({{1, 1}, {5, 5}})}));
    EXPECT_EQ(m_Links.m_Links[0].m_uiFlags, 0x080u);
    EXPECT_EQ(PointsOf(m_Links.m_Links[1]), PlacedAll({{1, 1}, {5, 5}}, 0, 2));
}

// Where each flag comes from.
TEST_P(DetailedLinksTest, FlagTable)
{
    struct Case {
        const char* name;
        uint16 w1, w2;
        uint8 attr;
        uint32 masterValue;
        uint32 flags;
    };
    const Case cases[] = {
        {"one-way from-to", 0x0001, 0, 0, 0, 0x081},
        {"one-way to-from", 0x0002, 0, 0, 0, 0x082},
        {"tunnel", 0x2000, 0, 0, 0, 0x084},
        {"tollway", 0x1000, 0, 0, 0, 0x088},
        {"bridge", 0, 0, 0, 0x8000, 0x180},
        {"under construction", 0, 2, 4, 0, 0x280},
        {"roundabout", 0, 1, 4, 0, 0x480},
        {"road code", 0, 0, 0x20, 0, 0x0C0},
    };
    std::vector<TDetailedLinkDesc> links;
    for (const Case& c : cases) {
        TDetailedLinkDesc d = Master({{1, 1}, {2, 2}});
        d.route.w1 = c.w1;
        d.route.w2 = c.w2;
        d.route.attrByte = c.attr;
        d.masterValue = c.masterValue;
        d.nameField = 1;
        if (c.w1 & 1)
            d.route.cost.costsA.clear();
        if (c.w1 & 2)
            d.route.cost.costsB.clear();
        links.push_back(d);
    }
    // Reversed points (0x010 with 0x020) need a stored own count.
    TDetailedLinkDesc reversed = Master({{1, 1}, {2, 2}}, 2);
    reversed.route.attrByte = 0x80;
    links.push_back(reversed);
    ASSERT_TRUE(Load(links));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(m_Links.m_Links[i].m_uiFlags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(m_Links.m_Links.back().m_uiFlags, 0x0B0u);
}

TEST_P(DetailedLinksTest, MasterPointLayouts)
{
    // P even with reversed points and no own count: nothing could share them.
    TDetailedLinkDesc strange = Master(kSix);
    strange.route.attrByte = 0x80;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Load({strange}));
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Strange link 0:" + std::to_string(DetailedLinksTile::Tile()) +
                                                                       ". Points are inverted and no slave links exist"});
        EXPECT_EQ(Counts().corruptReports, std::vector<uint32>{DetailedLinksTile::Tile()});
    }
    // P odd, own count 2, reversed: the own points end the array, the tail runs back from before
    // them to the array start, where the pool points.
    TDetailedLinkDesc reversed = Master(kSix, 2);
    reversed.route.attrByte = 0x80;
    ASSERT_TRUE(Load({reversed, Slave(2, 3)}));
    const TDrawLink& m = m_Links.m_Links[0];
    EXPECT_EQ(m.m_uiNumPoints, 2);
    EXPECT_EQ(m.m_uiNumAllPoints, 6);
    EXPECT_EQ(m.m_ucSlavesCount, 1);
    const pz::Vec2<int>* all = m.m_pPoints - 4;
    std::vector<pz::Vec2<int>> whole(all, all + 6), expected = PlacedAll(kSix, 0, 6);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(m.m_rcEnvelope, pz::Envelope<int>(m.m_pPoints, 2));
    // The slave's points 2..4 of the record order.
    EXPECT_EQ(PointsOf(m_Links.m_Links[1]), PlacedAll(kSix, 2, 5));
}

// A master's first point at the limits of its fields (8 and 16 bits here): in the bit form a
// coordinate that the narrow field cannot hold goes into the wide one unasked, so the record is
// the one written with that selector set; each comes back where it was written. Beyond the wide
// field, or below 0, the bit form refuses the record, while the byte form's numbers hold it.
TEST_P(DetailedLinksTest, FirstPointAtTheLimitsOfItsFields)
{
    struct Case {
        Points points;
        bool wideX, wideY;
    };
    const Case cases[] = {
        {{{0, 0}, {5, 5}}, false, false},
        {{{255, 255}, {250, 260}}, false, false},
        {{{256, 255}, {250, 250}}, true, false},
        {{{255, 256}, {1000, 3}}, false, true},
        {{{1024, 40000}, {1030, 39990}, {2000, 30000}}, true, true},
        {{{65535, 65535}, {65530, 65534}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points[0].first << ", " << c.points[0].second);
        TDetailedLinkDesc asked = Master(c.points);
        asked.selectorX = c.wideX;
        asked.selectorY = c.wideY;
        ASSERT_FALSE(Encode(asked).empty());
        EXPECT_EQ(Encode(Master(c.points)), Encode(asked));
        ASSERT_TRUE(Load({Master(c.points)}));
        EXPECT_EQ(PointsOf(m_Links.m_Links.back()), PlacedAll(c.points, 0, c.points.size()));
        // A wide field asked for a small value is kept and reads the same.
        TDetailedLinkDesc wide = Master(c.points);
        wide.selectorX = wide.selectorY = true;
        ASSERT_TRUE(Load({wide}));
        EXPECT_EQ(PointsOf(m_Links.m_Links.back()), PlacedAll(c.points, 0, c.points.size()));
    }
    // The last: a change beyond the largest class code (p 4, c 12) from the point before.
    for (const Points& beyond : {Points{{65536, 0}, {0, 0}}, Points{{0, 65536}, {0, 0}}, Points{{-1, 0}, {0, 0}},
                                 Points{{65535, 0}, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << beyond[0].first << ", " << beyond[0].second);
        if (Bits()) {
            EXPECT_TRUE(Encode(Master(beyond)).empty());
        } else if (beyond[0].first >= 0) {
            ASSERT_TRUE(Load({Master(beyond)}));
            EXPECT_EQ(PointsOf(m_Links.m_Links.back()), PlacedAll(beyond, 0, 2));
        }
    }
}

// The byte form's slave of S = k - 2 << 1 | 1 then s - 1 reads as the one-number form does.
TEST_P(DetailedLinksTest, SlaveLongForm)
{
    for (const bool longForm : {false, true}) {
        SCOPED_TRACE(longForm);
        TDetailedLinkDesc slave = Slave(2, 3);
        slave.longForm = longForm;
        const Bytes record = Encode(slave);
        if (!Bits()) {
            EXPECT_EQ(Bytes(record.end() - 2, record.end()), (longForm ? Bytes{0x03, 0x01} : Bytes{0x82, 0x02}));
        }
        m_Links = VectorLinksProvider();
        ASSERT_TRUE(Load({Master(kSix, 3), slave}));
        EXPECT_EQ(PointsOf(m_Links.m_Links[1]), PlacedAll(kSix, 2, 5));
    }
}

TEST_P(DetailedLinksTest, SlavesTakeTheirMastersPoints)
{
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Load({Slave(1, 2), Master(kSix)}));
        EXPECT_EQ(qortest::ReaderErrors(log),
                  std::vector<std::string>{"Invalid slave road record: Pos = 40 - could not find master"});
    }
    TDetailedLinkDesc master = Master(kSix, 3);
    master.route.attrByte = 0x20;
    master.nameField = 0x22;
    master.countryField = 4;
    const Bytes admin = mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{0});
    Bytes withCountry = admin;
    withCountry.resize(2, 0);
    withCountry.push_back(9); // reference 5: country 9 at offset 2
    TDetailedLinkDesc tunnel = Slave(2, 3);
    tunnel.route.w1 = 0x2000;
    ASSERT_TRUE(Load({master, tunnel, Slave(4, 2, 0x80), Slave(1, 4)}, withCountry));
    const TDrawLink& m = m_Links.m_Links[0];
    EXPECT_EQ(m.m_ucSlavesCount, 3);
    EXPECT_EQ(m.m_ucCountryId, 9);
    // s = own count - 1: the master's last own point, then into the tail.
    const TDrawLink& a = m_Links.m_Links[1];
    EXPECT_EQ(PointsOf(a), PlacedAll(kSix, 2, 5));
    EXPECT_EQ(a.m_uiFlags, 0x004u);
    EXPECT_EQ(a.m_uiNameOffset, 0x11u);
    EXPECT_EQ(a.m_uiCountryRef, 5u);
    EXPECT_EQ(a.m_ucCountryId, 9);
    EXPECT_EQ(a.m_rcEnvelope, pz::Envelope<int>(a.m_pPoints, 3));
    // Reversed slave: its points in reverse.
    EXPECT_EQ(PointsOf(m_Links.m_Links[2]), (std::vector<pz::Vec2<int>>{Placed(kSix[5]), Placed(kSix[4])}));
    EXPECT_EQ(m_Links.m_Links[2].m_uiFlags, 0x030u);
    // s below the last own point: the first point is still the master's last own one.
    EXPECT_EQ(PointsOf(m_Links.m_Links[3]),
              (std::vector<pz::Vec2<int>>{Placed(kSix[2]), Placed(kSix[2]), Placed(kSix[3]), Placed(kSix[4])}));
}

// A slave whose points run past its master's, or a master that keeps no points to share, fails
// the load without reading or writing past the arrays.
TEST_P(DetailedLinksTest, SlavePointsOutsideTheirMasterFail)
{
    struct Case {
        const char* name;
        TDetailedLinkDesc master, slave;
    };
    const Case cases[] = {
        {"points past the master's", Master(kSix, 3), Slave(3, 4)},
        {"start past the master's", Master(kSix, 3), Slave(7, 2)},
        {"master without a tail", Master(kSix), Slave(4, 2)},
        {"own count above the points", Master(kSix, 7), Slave(1, 2)},
    };
    for (const Case& c : cases) {
        m_pMap->Storage().ClearReads();
        EXPECT_FALSE(Load({c.master, c.slave})) << c.name;
    }
    EXPECT_TRUE(Load({Master(kSix, 3), Slave(3, 3)}));
}

TEST_P(DetailedLinksTest, NamesAndCountries)
{
    const uint32 tile = DetailedLinksTile::Tile();
    for (uint32 field : {0x2000000u, 0x1FFFFFFu}) {
        TDetailedLinkDesc d = Master(kSix);
        d.route.attrByte = 0x20;
        d.nameField = field;
        qortest::ScopedCaptureLog log;
        const bool loaded = Load({d});
        if (field == 0x2000000u) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(qortest::ReaderErrors(log),
                      std::vector<std::string>{"LoadDetailedLevelStreets - string offset(16777216) > 0x00FFFFFF !"});
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(m_Links.m_Links[0].m_uiNameOffset, 0xFFFFFFu);
        EXPECT_EQ(m_Links.m_Links[0].m_uiFlags & 0x040, 0x040u);
    }
    // Countries 3 (reference 1) and 4 (reference 3).
    const Bytes admin = {0x03, 0x04};
    auto named = [](uint32 country) {
        TDetailedLinkDesc d = Master(kSix);
        d.route.attrByte = 0x20;
        d.nameField = 0x10;
        d.countryField = country;
        return d;
    };
    auto reads = [&](const std::vector<TDetailedLinkDesc>& links) {
        EXPECT_TRUE(m_pTile->Put(qortest::DetailedLinksSection({{uint32(links.size()), false}}, [&] {
            std::vector<Bytes> r;
            for (const TDetailedLinkDesc& d : links)
                r.push_back(Encode(d));
            return r;
        }()),
                                 admin));
        m_pMap->Storage().ClearReads();
        EXPECT_TRUE(m_pTile->Load(m_Links));
        return m_pMap->Storage().Reads().size();
    };
    const size_t one = reads({named(0)});
    EXPECT_GT(one, 0u);
    EXPECT_EQ(reads({named(0), named(0)}), one);
    EXPECT_EQ(reads({named(0), named(2)}), 2 * one);
    EXPECT_EQ(m_Links.m_Links[0].m_ucCountryId, 3);
    EXPECT_EQ(m_Links.m_Links[1].m_ucCountryId, 4);
    // An unnamed link keeps the country of the link before it, and reads none.
    EXPECT_EQ(reads({named(0), Master(kSix)}), one);
    EXPECT_EQ(m_Links.m_Links[1].m_ucCountryId, 3);
    EXPECT_EQ(m_Links.m_Links[1].m_uiCountryRef, 1u);
    EXPECT_EQ(m_Links.m_Links[1].m_uiNameOffset, 0xFFFFFFFFu);
    (void)tile;
}

// Names and administrative data stored at level 10: a named link's country comes from the
// ancestor tile of that level, the link's own tile holding none.
TEST_P(DetailedLinksTest, CountryFromTheStringTile)
{
    TRouteMapOptions options{Bits()};
    options.stringLevels = 1u << 10;
    Make(options);
    const uint32 ancestor = qttools::TTileIdOps::BuildParentId(DetailedLinksTile::Tile(), 10);
    mapwriter::TTileRecordDesc record;
    record.id = ancestor;
    record.sectionFlags = 0x20;
    record.sections[5] = mapwriter::EncodeAdminRecord(mapwriter::TAdminRecordDesc{11});
    m_pMap->Storage().Put(ancestor, mapwriter::EncodeTileRecord(record, false));

    TDetailedLinkDesc named = Master(kSix);
    named.route.attrByte = 0x20;
    named.nameField = 0x10;
    ASSERT_TRUE(Load({named}));
    EXPECT_EQ(m_Links.m_Links[0].m_uiCountryRef, 1u);
    EXPECT_EQ(m_Links.m_Links[0].m_ucCountryId, 11);
}

// Lane ids are read per direction: the digitising one unless the code is 2, the other unless it
// is 1, so code 3 carries both; then lanes and signs are walked.
TEST_P(DetailedLinksTest, LaneIdsLanesAndSigns)
{
    std::vector<TDetailedLinkDesc> links;
    for (uint16 direction = 0; direction < 4; ++direction) {
        TDetailedLinkDesc d = Master(kSix);
        d.route.w1 = direction;
        d.route.attrByte = 0x43;
        // Turn costs are left out for one-way codes 1 and 2 only.
        if (direction == 1)
            d.route.cost.costsA.clear();
        if (direction == 2)
            d.route.cost.costsB.clear();
        d.laneIds[0] = {3, 4};
        d.laneIds[1] = {5, 0};
        d.lanes = {{1, 2}, {3, 4}, {5, 6}};
        d.signs = {{0x11, 7, 300}, {0x10, 0, 2}};
        links.push_back(d);
    }
    links.push_back(Master(kSix));
    ASSERT_TRUE(Load(links));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_Links.m_Links[i].m_ucLanesCount, 3) << i;
        EXPECT_EQ(m_Links.m_Links[i].m_uiFlags & 3, i) << i;
    }
    EXPECT_EQ(PointsOf(m_Links.m_Links[4]), PlacedAll(kSix, 0, 6));
}

// Records walk to their ends: a bit record ends on the next byte; a byte record with speed groups
// or address points fails (a bit record walks its address points); records that stop short of the
// section fail after the last one.
TEST_P(DetailedLinksTest, RecordEndsAndSectionLength)
{
    const Bytes first = Encode(Master(kSix));
    if (Bits()) {
        // A record that ends within a byte: the next starts on the byte after.
        const uint32 bits = mapwriter::DetailedLinkBitCount(Master(kSix), *m_pMap->Params());
        ASSERT_NE(bits % 8, 0u);
        ASSERT_EQ(first.size(), (bits + 7) / 8);
    }
    ASSERT_TRUE(Load({Master(kSix), Master({{1, 1}, {5, 5}})}));
    EXPECT_EQ(m_Links.m_Links[1].m_uiOffset, first.size());

    Bytes section = qortest::DetailedLinksSection({{1, false}}, {first});
    section.push_back(0);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(LoadSection(section));
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Error parsing detailed links for tile : " +
                                                                       std::to_string(int(DetailedLinksTile::Tile()))});
        EXPECT_EQ(Counts().corruptReports.back(), DetailedLinksTile::Tile());
    }
    // Cut short: the record fails.
    section.resize(section.size() - 3);
    EXPECT_FALSE(LoadSection(section));

    TDetailedLinkDesc addressed = Master(kSix);
    addressed.route.attrByte = 0x10;
    EXPECT_EQ(Load({addressed}), Bits());
}

TEST_P(DetailedLinksTest, ProviderCalls)
{
    m_Links.m_bFailResize = true;
    const size_t reports = Counts().corruptReports.size();
    EXPECT_FALSE(Load({Master(kSix)}));
    EXPECT_EQ(Counts().corruptReports.size(), reports);
    m_Links.m_bFailResize = false;

    qortest::FinishingLinksProvider finishing;
    ASSERT_TRUE(m_pTile->Put(qortest::DetailedLinksSection({{2, false}}, {Encode(Master(kSix, 3)), Encode(Slave(1, 2))})));
    ASSERT_TRUE(m_pTile->Load(finishing));
    EXPECT_EQ(finishing.m_Finished, (std::vector<TDrawLink*>{&finishing.m_Links[0], &finishing.m_Links[1]}));
    EXPECT_EQ(finishing.m_nResets, 1);

    // Without an allocator the points cannot be had.
    m_pTile->Arena().m_bFail = true;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pTile->Load(m_Links));
        EXPECT_EQ(qortest::ReaderErrors(log),
                  (std::vector<std::string>{"ProcessStreetPoints: Memory allocation failed!",
                                            "Points reading for link 0:" +
                                                std::to_string(DetailedLinksTile::Tile()) + " failed!"}));
    }
    // The master's points had, the slave's refused.
    m_pTile->Arena().m_bFail = false;
    m_pTile->Arena().m_nAllowed = 1;
    const size_t before = Counts().corruptReports.size();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_pTile->Load(m_Links));
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Memory allocation failed!"});
    ASSERT_EQ(m_Links.m_Links.size(), 2u);
    EXPECT_NE(m_Links.m_Links[0].m_pPoints, nullptr);
    EXPECT_EQ(m_Links.m_Links[1].m_pPoints, nullptr);
    EXPECT_EQ(Counts().corruptReports.size(), before + 1);
}

// Link ids count from the end of the z-level block, routing ids from the tile's records offset:
// a tile whose two differ is corrupt.
TEST_P(DetailedLinksTest, RecordsOffsetDiffersFromZLevelBlock)
{
    const Bytes section = qortest::DetailedLinksSection({{1, false}}, {Encode(Master(kSix))});
    ASSERT_EQ(section[0], 0x04);
    for (const int offset : {1, 3}) {
        SCOPED_TRACE(offset);
        m_Links = VectorLinksProvider();
        ASSERT_TRUE(m_pTile->Put(section, {}, offset));
        const size_t reports = Counts().corruptReports.size();
        EXPECT_EQ(m_pTile->Load(m_Links), offset == 1);
        ASSERT_EQ(Counts().corruptReports.size(), reports + (offset == 1 ? 0 : 1));
    }
    EXPECT_EQ(Counts().corruptReports.back(), DetailedLinksTile::Tile());
    // A group of 40 links takes a two-byte block whose first byte carries the group bits.
    std::vector<Bytes> records(40, Encode(Master(kSix)));
    ASSERT_TRUE(m_pTile->Put(qortest::DetailedLinksSection({{40, false}}, records)));
    m_Links = VectorLinksProvider();
    EXPECT_TRUE(m_pTile->Load(m_Links));
    EXPECT_EQ(m_Links.m_Links.size(), 40u);
}

// The bit-form point reader on its own: a null link skips the points to where they end.
TEST_F(DetailedLinksGolden, StreetPointsSkippedOrRead)
{
    LinkRouteMap map(TRouteMapOptions{true});
    ASSERT_TRUE(map.IsValid());
    mapwriter::CBitWriter bits;
    bits.Bits(5, 3);
    mapwriter::WritePoints(bits, kSix, false, true, qortest::RouteCodeParams());
    const uint32 end = bits.BitCount();
    bits.Align();
    Bytes record = bits.Bytes();
    qortest::ArenaAllocator arena;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &arena, nullptr};
    const pz::Envelope<int> tile(1000, 2000, 3000, 4000, false);
    unsigned char* cursor = record.data();
    unsigned int pos = 3;
    ASSERT_TRUE(map.Reader().ProcessStreetPoints(nullptr, cursor, tile, 6, nullptr, custom, pos, uint32(record.size())));
    EXPECT_EQ(pos, end);

    TDrawLink link = TDrawLink();
    link.m_uiNumPoints = 4;
    pos = 3;
    ASSERT_TRUE(map.Reader().ProcessStreetPoints(&link, cursor, tile, 6, nullptr, custom, pos, uint32(record.size())));
    EXPECT_EQ(pos, end);
    std::vector<pz::Vec2<int>> got(link.m_pPoints, link.m_pPoints + 6), expected;
    for (const auto& p : kSix)
        expected.push_back(pz::Vec2<int>(1000 + p.first, 4000 - p.second));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(link.m_rcEnvelope, pz::Envelope<int>(link.m_pPoints, 4));
    // A seventh point lies past the record.
    pos = 3;
    EXPECT_FALSE(map.Reader().ProcessStreetPoints(nullptr, cursor, tile, 7, nullptr, custom, pos, uint32(record.size())));
}

// Maps with speed groups end the routing block with a terrain profile: bit-coded records decode
// through it, their speed groups and conditional-speed groups walked; a byte-coded record cannot
// hold speed groups at all.
// A conditional speed of 30 on days 0x1F (qualifier 1), from quarter hour 30 for 8 of them.
mapwriter::TCondSpeedDesc SlowOnWorkdays()
{
    mapwriter::TCondSpeedDesc slow;
    slow.speed = 30;
    slow.qualifier = 1;
    slow.dayMask = 0x1F;
    slow.unit = 1;
    slow.start = 30;
    slow.duration = 8;
    return slow;
}

// The master's speeds are walked one value per set bit of its mask and a conditional group per
// speed group: with two groups, mask 0x0D (three values) and an entry in the second group as well.
TEST_P(DetailedLinksTest, SpeedGroupMapsReadTheTerrainProfile)
{
    const mapwriter::TCondSpeedDesc slow = SlowOnWorkdays();
    struct Case {
        uint8_t groups;
        uint32_t mask;
        std::vector<uint8_t> values;
        std::vector<std::vector<mapwriter::TCondSpeedDesc>> condGroups;
    };
    const Case cases[] = {{1, 1, {40}, {{mapwriter::TCondSpeedDesc()}}}, {2, 0x0D, {40, 50, 60}, {{}, {slow}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.groups));
        TRouteMapOptions options{Bits()};
        options.speedGroups = c.groups;
        options.speedsAndExtraInfo = true;
        Make(options);
        TDetailedLinkDesc d = Master(kSix);
        d.route.cost.speedBlock = true;
        d.route.cost.condGroups.resize(c.groups);
        d.route.hasTerrain = true;
        d.route.terrain.flags = 0x0A;
        d.route.terrain.surface = 4;
        d.route.terrain.count = 2;
        d.route.terrain.deltas = {{false, 7}};
        d.countryField = 1;
        d.speedGroupsStored = true;
        d.speedGroups.speedMask = c.mask;
        d.speedGroups.speedValues = c.values;
        d.speedGroups.condGroups = c.condGroups;
        TDetailedLinkDesc next = Master({{70, 40}, {75, 44}});
        next.route = d.route;
        next.countryField = 1;
        next.speedGroupsStored = true;
        next.speedGroups.speedMask = 0;
        next.speedGroups.condGroups.resize(c.groups);
        const bool loaded = Load({d, next});
        EXPECT_EQ(loaded, Bits());
        if (!loaded)
            continue;
        ASSERT_EQ(m_Links.m_Links.size(), 2u);
        EXPECT_EQ(PointsOf(m_Links.m_Links[0]), PlacedAll(kSix, 0, 6));
        EXPECT_EQ(m_Links.m_Links[1].m_uiOffset, Encode(d).size());
        EXPECT_EQ(PointsOf(m_Links.m_Links[1]), (std::vector<pz::Vec2<int>>{Placed({70, 40}), Placed({75, 44})}));
    }
}

// Typed from the record layout, bit form (p = 4, c = 12), a map with one speed group and so a
// terrain profile. Routing block: header 0x86 (code 3, master); attribute 0 (class code 0 0000);
// w1 0 (one byte group); class 5; length 10, flags 0; connections 1, 2; the speed block: mask 1
// (group 0 forward), speed 50 (110 + 6 bits of 2); one conditional speed: speed 30, qualifier 1,
// days 0x1F, unit 1 (quarter hours), start 30, duration 8; point 0x10 0x20; terrain profile F 2
// (0x04), surface 3. Master: value 0; P 0 (two points); (5, 7) as two selector-0 fields, deltas
// +3 -4; country field 1 (the speeds follow): mask 1, speed 40 (10 + 5 bits of 24), no
// conditional speeds. 190 bits.
TEST_F(DetailedLinksGolden, SpeedGroupsAndTerrainBitRecordBothWays)
{
    const Bytes golden = {0x86, 0x00, 0x40, 0x51, 0x04, 0x08, 0xC4, 0x04, 0x91, 0xAB, 0x57, 0x0E,
                          0x42, 0x80, 0x10, 0x0C, 0x00, 0xA0, 0xC0, 0x01, 0x93, 0x42, 0x84, 0x01};
    TDetailedLinkDesc d;
    d.route.connectionCode = 3;
    d.route.kind = 2;
    d.route.classByte = 5;
    d.route.length = 10;
    d.route.connections = {1, 2};
    d.route.cost.speedBlock = true;
    d.route.cost.speedMask = 1;
    d.route.cost.speedValues = {50};
    const mapwriter::TCondSpeedDesc slow = SlowOnWorkdays();
    d.route.cost.condGroups = {{slow}};
    d.route.cost.x1 = 0x10;
    d.route.cost.y1 = 0x20;
    d.route.hasTerrain = true;
    d.route.terrain.flags = 2;
    d.route.terrain.surface = 3;
    d.points = {{5, 7}, {8, 3}};
    d.countryField = 1;
    d.speedGroupsStored = true;
    d.speedGroups.speedMask = 1;
    d.speedGroups.speedValues = {40};
    d.speedGroups.condGroups = {{}};
    TRouteMapOptions options;
    options.speedsAndExtraInfo = true;
    options.speedGroups = 1;
    LinkRouteMap map(options);
    ASSERT_TRUE(map.IsValid());
    ASSERT_EQ(mapwriter::EncodeDetailedLink(d, map.Params()), golden);

    DetailedLinksTile tile(map);
    Bytes section = {0x08};
    section.insert(section.end(), golden.begin(), golden.end());
    section.insert(section.end(), golden.begin(), golden.end());
    ASSERT_TRUE(tile.Put(section));
    VectorLinksProvider links;
    ASSERT_TRUE(tile.Load(links));
    ASSERT_EQ(links.m_Links.size(), 2u);
    const pz::Envelope<int>& e = tile.Data().m_Envelope;
    for (const TDrawLink& l : links.m_Links) {
        EXPECT_EQ(l.m_uiFlags, 0x080u);
        EXPECT_EQ(l.m_ucType, 5);
        EXPECT_EQ(l.m_uiCountryRef, 1u);
        ASSERT_EQ(l.m_uiNumPoints, 2);
        EXPECT_EQ(l.m_pPoints[0], pz::Vec2<int>(e.left + 5, e.bottom - 7));
        EXPECT_EQ(l.m_pPoints[1], pz::Vec2<int>(e.left + 8, e.bottom - 3));
    }
    EXPECT_EQ(links.m_Links[1].m_uiOffset, golden.size());

    // The routing reader takes the cost section's speeds and the profile, the draw reader the
    // master's speeds.
    auto route = qortest::FilledRouting();
    route->pElvSamples = nullptr;
    ASSERT_TRUE(map.Reader().ReadLinkRoute(DetailedLinksTile::Tile(), uint32(golden.size()), nullptr, route.get(), 0,
                                           tile.Custom(), 0));
    EXPECT_EQ(route->nbSpeed, 50);
    ASSERT_EQ(route->nbCondSpeedCount, 1);
    EXPECT_EQ(route->arrCondSpeeds[0].nbSpeed, 30);
    EXPECT_EQ(route->arrCondSpeeds[0].nbDayMask, 0x1F);
    EXPECT_EQ(route->arrCondSpeeds[0].unTimeStart, 450);
    EXPECT_EQ(route->arrCondSpeeds[0].unTimeEnd, 570);
    EXPECT_TRUE(route->unAttributes & (1u << 24));
    DBReader::TLinkAllData data;
    std::vector<pz::Vec2<int>> points(4);
    data.m_pPoints = points.data();
    EXPECT_EQ(map.Reader().ReadLinkDraw(DetailedLinksTile::Tile(), 0, nullptr, &data, 0x0002, nullptr, tile.Custom(), 0),
              int(golden.size()));
    EXPECT_EQ(data.m_ucSpeed0, 40);
    EXPECT_EQ(data.m_ucSpeed1, 40);
    EXPECT_EQ(data.m_ucCondSpeedsCount, 0);
    data.m_pPoints = nullptr;
}

} // namespace MapDBReader_Link_test
} // namespace
