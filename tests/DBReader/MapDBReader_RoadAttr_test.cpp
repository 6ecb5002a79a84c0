#include <DBReader/LinkAddressPoints.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkCommons.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/LinkRouteWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {
namespace MapDBReader_RoadAttr_test {

using DBReader::TLinkAllData;
using mapwriter::TDetailedLinkDesc;
using qortest::EDrawRead;
using qortest::LinkDrawTile;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

const Points kEight = {{10, 10}, {20, 12}, {30, 15}, {40, 15}, {50, 20}, {60, 30}, {70, 31}, {80, 40}};

TDetailedLinkDesc Master(const Points& points, uint32 own = 0, uint8 attr = 0)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.attrByte = attr;
    d.points = points;
    if (own) {
        d.ownCountStored = true;
        d.ownCount = own;
    }
    return d;
}

TDetailedLinkDesc Slave(uint32 distance, uint32 start, uint32 count, uint8 attr = 0)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 0;
    d.route.attrByte = attr;
    d.masterDistance = distance;
    d.start = start;
    d.count = count;
    return d;
}

std::unique_ptr<TLinkAllData> NewData()
{
    return std::unique_ptr<TLinkAllData>(new TLinkAllData);
}

// Coding (bit form?) and the way the record is read.
class RoadAttrTest : public qortest::PlatformTest, public ::testing::WithParamInterface<std::tuple<bool, EDrawRead>> {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        if (!Bits() && How() == EDrawRead::eChunked)
            GTEST_SKIP() << "the chunked read is bit form only";
        Make(TRouteMapOptions{Bits()});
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
        m_pTile.reset(new LinkDrawTile(*m_pMap));
    }
    bool Bits() const { return std::get<0>(GetParam()); }
    EDrawRead How() const { return std::get<1>(GetParam()); }
    int Read(TLinkAllData& data, size_t record, uint16 mask = 0x0002)
    {
        return m_pTile->Read(data, m_pTile->Offset(record), mask, How());
    }
    // The length a successful read answers.
    int Length(size_t record) const { return How() == EDrawRead::eChunked ? 1 : int(m_pTile->Length(record)); }
    pz::Vec2<int> Placed(std::pair<int32_t, int32_t> p) const
    {
        const pz::Envelope<int>& e = m_pTile->Tile().Data().m_Envelope;
        return pz::Vec2<int>(e.left + p.first, e.bottom - p.second);
    }
    std::vector<pz::Vec2<int>> PlacedRange(const Points& p, size_t from, size_t count, bool reversed = false) const
    {
        std::vector<pz::Vec2<int>> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(Placed(p[from + (reversed ? count - 1 - i : i)]));
        return out;
    }
    static std::vector<pz::Vec2<int>> PointsOf(const TLinkAllData& d)
    {
        return std::vector<pz::Vec2<int>>(d.m_pPoints, d.m_pPoints + d.m_nNumPoints);
    }

    std::unique_ptr<LinkRouteMap> m_pMap;
    std::unique_ptr<LinkDrawTile> m_pTile;
};

std::string FormName(const ::testing::TestParamInfo<std::tuple<bool, EDrawRead>>& i)
{
    static const char* const kHow[] = {"Buffer", "NoBuffer", "Chunked"};
    return std::string(std::get<0>(i.param) ? "Bits" : "Bytes") + kHow[int(std::get<1>(i.param))];
}

INSTANTIATE_TEST_SUITE_P(Forms, RoadAttrTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(EDrawRead::eBuffer, EDrawRead::eNoBuffer, EDrawRead::eChunked)),
                         FormName);

TEST_P(RoadAttrTest, MasterPointCounts)
{
    const Points five(kEight.begin(), kEight.begin() + 5);
    ASSERT_TRUE(m_pTile->Put({Master(five), Master(five, 0, 0x80), Master(five, 5), Master(five, 4)}));
    auto data = NewData();
    // P = 6: five points, all the link's own.
    ASSERT_EQ(Read(*data, 0), Length(0));
    EXPECT_EQ(data->m_nNumPoints, 5);
    EXPECT_EQ(PointsOf(*data), PlacedRange(five, 0, 5));
    {
        // Reversed points without slaves: refused, without a line of its own.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Read(*data, 1), -1);
        EXPECT_TRUE(log.Matching("Road points").empty());
    }
    {
        // P = 7, Q = 3: five own points of five carried.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Read(*data, 2), -1);
        EXPECT_EQ(log.Matching("Road points are exceeding the polyline capability at offset " +
                               std::to_string(m_pTile->Offset(2)) + ", tile " +
                               std::to_string(qortest::DetailedLinksTile::Tile()))
                      .size(),
                  1u);
    }
    // Q = 2: four own points.
    ASSERT_EQ(Read(*data, 3), Length(3));
    EXPECT_EQ(data->m_nNumPoints, 4);
    EXPECT_EQ(PointsOf(*data), PlacedRange(five, 0, 4));
}

TEST_P(RoadAttrTest, CountryFieldAndSpeeds)
{
    TDetailedLinkDesc plain = Master(kEight, 0, 0x20);
    plain.nameField = 0x31;
    plain.countryField = 6;
    TDetailedLinkDesc fast = plain;
    fast.countryField = 7;
    // Bit form two codes; byte form one number, low five bits the first.
    fast.linkSpeeds[0] = Bits() ? 9 : 9 | 6 << 5;
    fast.linkSpeeds[1] = 6;
    ASSERT_TRUE(m_pTile->Put({plain, fast}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 0), Length(0));
    EXPECT_EQ(data->m_uiCountryRef, 7u);
    EXPECT_EQ(data->m_uiNameOffset, 0x18u);
    EXPECT_EQ(data->m_ucSpeed0, 0xFF);
    EXPECT_EQ(data->m_ucSpeed1, 0xFF);
    ASSERT_EQ(Read(*data, 1), Length(1));
    EXPECT_EQ(data->m_uiCountryRef, 7u);
    EXPECT_EQ(data->m_ucSpeed0, 9);
    EXPECT_EQ(data->m_ucSpeed1, 6);
}

TEST_P(RoadAttrTest, ComposedAttributesOnlyWithTheirMask)
{
    TDetailedLinkDesc d = Master(kEight, 0, 0x08);
    d.masterValue = (1u << 13) | (1u << 6) | 0x15;
    d.secondValue = 0x2A;
    d.route.w1 = 0x3003;
    d.route.classByte = 8;
    ASSERT_TRUE(m_pTile->Put({d}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 0), Length(0));
    EXPECT_EQ(data->m_uiComposedAttr, 0u);
    EXPECT_EQ(data->m_uiComposedAttrEx, 0u);
    EXPECT_EQ(data->m_uiMasterBit13, 0u);
    ASSERT_EQ(Read(*data, 0, 0x0402), Length(0));
    uint32 draw = 0, routing = 0;
    DBReader::CDBReader::ComposeAttr(0x3003, 0, uint16(d.masterValue), 0x2A, &draw, &routing);
    EXPECT_EQ(data->m_uiComposedAttr, draw);
    // Draw type 8 adds 0x4000 to the routing word.
    EXPECT_EQ(data->m_uiComposedAttrEx, routing | 0x4000u);
    EXPECT_EQ(data->m_uiMasterBit13, 1u);
    EXPECT_EQ(data->m_uiMasterBit12, 0u);
    EXPECT_EQ(data->m_uiMasterBit6, 1u);
    EXPECT_EQ(data->m_ucDrawType, 8);
}

TEST_P(RoadAttrTest, SlaveTakesItsRangeOfTheMaster)
{
    TDetailedLinkDesc master = Master(kEight, 3, 0x20);
    master.nameField = 0x40;
    master.countryField = 5;
    master.masterValue = 1u << 6;
    const uint32 masterLength = uint32(mapwriter::EncodeDetailedLink(master, m_pMap->Params()).size());
    // Start 4, count 4: in byte form the one number 0x0304.
    ASSERT_TRUE(m_pTile->Put({master, Slave(masterLength, 4, 4)}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 1), Length(1));
    EXPECT_EQ(data->m_nNumPoints, 4);
    EXPECT_EQ(PointsOf(*data), PlacedRange(kEight, 4, 4));
    // Name, country and speeds are the master's.
    EXPECT_EQ(data->m_uiNameOffset, 0x20u);
    EXPECT_EQ(data->m_uiCountryRef, 5u);
    // The master is decoded with its own mask, which composes the master bits whatever the
    // slave's mask asks.
    EXPECT_EQ(data->m_uiMasterBit6, 1u);
}

TEST_P(RoadAttrTest, ReversedSlaveGetsItsPointsBackwards)
{
    const TDetailedLinkDesc master = Master(kEight, 3);
    const uint32 masterLength = uint32(mapwriter::EncodeDetailedLink(master, m_pMap->Params()).size());
    // The master's own reversed bit does not reach the slave: only the slave's counts.
    ASSERT_TRUE(m_pTile->Put({master, Slave(masterLength, 2, 5, 0x80)}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 1), Length(1));
    EXPECT_EQ(data->m_nNumPoints, 5);
    EXPECT_EQ(PointsOf(*data), PlacedRange(kEight, 2, 5, true));
}

TEST_P(RoadAttrTest, MasterLookupFailures)
{
    // 0: a master without slaves (P even), 1: a slave of it, 2: a master, 3: a slave of the slave
    // 1, 4: a distance past the records' start, 5: a range past the master's eight points.
    const std::vector<std::pair<TDetailedLinkDesc, int>> chain = {
        {Master(kEight), -1}, {Slave(0, 1, 2), 0}, {Master(kEight, 3), -1},
        {Slave(0, 1, 2), 1},  {Slave(0, 1, 2), -2}, {Slave(0, 5, 4), 2}};
    std::vector<Bytes> records;
    std::vector<uint32> offsets;
    uint32 at = 0;
    for (const auto& link : chain) {
        TDetailedLinkDesc d = link.first;
        if (link.second >= 0)
            d.masterDistance = at - offsets[size_t(link.second)];
        else if (link.second == -2)
            d.masterDistance = at + 1;
        offsets.push_back(at);
        records.push_back(mapwriter::EncodeDetailedLink(d, m_pMap->Params()));
        at += uint32(records.back().size());
    }
    ASSERT_TRUE(m_pTile->Put(records));
    const std::string tile = ", tile " + std::to_string(qortest::DetailedLinksTile::Tile());
    struct {
        size_t record;
        std::string line;
    } const cases[] = {
        {1, "Lookup of master link pointed to an orphan master record at offset 0" + tile},
        {3, "Lookup of master link pointed to a slave record at offset " + std::to_string(offsets[1]) + tile},
        {4, "Corrupt master link position " + std::to_string(offsets[4] + 1) + " for offset " + std::to_string(offsets[4]) +
                tile},
        {5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        auto data = NewData();
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Read(*data, c.record), -1);
        if (!c.line.empty()) {
            EXPECT_EQ(log.Matching(c.line).size(), 1u);
        }
    }
}

TEST_P(RoadAttrTest, LanePatternsFollowTheDirection)
{
    TDetailedLinkDesc both = Master(kEight, 0, 0x01);
    both.route.w1 = 3;
    both.laneIds[0] = {3, 4};
    both.laneIds[1] = {5, 0};
    TDetailedLinkDesc against = both;
    against.route.w1 = 2;
    // No costs at the end that cannot be left.
    against.route.cost.costsB.clear();
    against.laneIds[0] = {};
    against.laneIds[1] = {7, 8};
    ASSERT_TRUE(m_pTile->Put({both, against}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 0), Length(0));
    EXPECT_EQ(std::vector<uint16>(data->m_arrLanePatterns, data->m_arrLanePatterns + 4), (std::vector<uint16>{3, 5, 4, 0}));
    // Direction code 2: only the pair against the digitising direction is stored.
    ASSERT_EQ(Read(*data, 1), Length(1));
    EXPECT_EQ(std::vector<uint16>(data->m_arrLanePatterns, data->m_arrLanePatterns + 4), (std::vector<uint16>{0, 7, 0, 8}));
}

TEST_P(RoadAttrTest, PointsBeyondTheLinkLimitFail)
{
    // The map allows 100 shape points a link.
    Points many;
    for (int i = 0; i < 101; ++i)
        many.push_back({i, i % 3});
    const Points hundred(many.begin(), many.begin() + 100);
    ASSERT_TRUE(m_pTile->Put({Master(hundred), Master(many)}));
    auto data = NewData();
    EXPECT_EQ(Read(*data, 0), Length(0));
    EXPECT_EQ(data->m_nNumPoints, 100);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Read(*data, 1), -1);
    EXPECT_EQ(log.Matching("are exceeding LINK_MAX_SHAPE_POINTS(100)").size(), 1u);
}

TEST_P(RoadAttrTest, LanesAndSignsBeyondTheirArraysAreSkipped)
{
    TDetailedLinkDesc d = Master(kEight, 0, 0x42);
    for (uint32 i = 0; i < 31; ++i) {
        d.lanes.push_back({(i + 1) << 1, 2 * i + 1});
        d.signs.push_back({0, 0, (i + 1) << 1});
    }
    TDetailedLinkDesc after = Master(kEight);
    ASSERT_TRUE(m_pTile->Put({d, after}));
    auto data = NewData();
    ASSERT_EQ(Read(*data, 0, 0x001A), Length(0));
    EXPECT_EQ(data->m_ucLanesCount, 30);
    EXPECT_EQ(data->m_ucSignsCount, 30);
    EXPECT_EQ(data->m_arrLanes[29].m_nTargetOffset, 30);
    EXPECT_EQ(data->m_arrLanes[29].m_unValue, 29);
    EXPECT_EQ(data->m_arrLanes[29].m_ucFlag, 1);
    EXPECT_EQ(data->m_arrSigns[29].m_nTargetOffset, 30);
    // Without their masks the signs count still comes from the record, the lanes are not stored.
    ASSERT_EQ(Read(*data, 0, 0x0002), Length(0));
    EXPECT_EQ(data->m_ucLanesCount, 0);
    EXPECT_EQ(data->m_ucSignsCount, 30);
}

TEST_P(RoadAttrTest, NullDataIsReportedAndAsserted)
{
    if (How() == EDrawRead::eChunked)
        GTEST_SKIP() << "one entry is enough";
    ASSERT_TRUE(m_pTile->Put({Master(kEight)}));
    DBReader::TLinkCommons commons;
    commons.bMaster = 1;
    uint32 pos = 0;
    uint8* record = m_pTile->Records().data();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_pMap->Reader().ParseLinkRoa(record, pos, nullptr, commons, m_pTile->Tile().Data(),
                                               m_pTile->Tile().Custom(), 0, uint32(m_pTile->Records().size())));
    EXPECT_EQ(log.Matching("<DBReader><DBReader::CDBReader::ParseLinkRoa> CDBReader::ParseLinkRoa - pLinkData is NULL").size(),
              1u);
    const std::vector<std::string> asserts = qortest::AssertionLines(log);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("|pLinkData_IS_NULL"), std::string::npos);
}

} // namespace MapDBReader_RoadAttr_test
} // namespace

namespace {
namespace MapDBReader_RoadAttr_test {

class RoadAttrBytes : public qortest::PlatformTest {};

// Byte form, typed from the layout: a slave's tail after its routing block is the master
// distance 40 (0x28), then V = 0x0304 (start 4, count 4) as the number 0x84 0x06.
TEST_F(RoadAttrBytes, SlaveNumberGolden)
{
    const Bytes route = mapwriter::EncodeLinkRoute(qortest::PlainRoute(), nullptr);
    Bytes expected = route;
    expected.insert(expected.end(), {0x28, 0x84, 0x06});
    EXPECT_EQ(mapwriter::EncodeDetailedLink(Slave(40, 4, 4), nullptr), expected);

    LinkRouteMap map(TRouteMapOptions{false});
    ASSERT_TRUE(map.IsValid());
    LinkDrawTile tile(map);
    const TDetailedLinkDesc master = Master(kEight, 3);
    const Bytes masterBytes = mapwriter::EncodeDetailedLink(master, nullptr);
    Bytes slave = route;
    slave.insert(slave.end(), {uint8(masterBytes.size()), 0x84, 0x06});
    ASSERT_TRUE(tile.Put(std::vector<Bytes>{masterBytes, slave}));
    auto data = NewData();
    ASSERT_EQ(tile.Read(*data, tile.Offset(1), 0x0002, EDrawRead::eBuffer), int(slave.size()));
    EXPECT_EQ(data->m_nNumPoints, 4);
    const pz::Envelope<int>& e = tile.Tile().Data().m_Envelope;
    EXPECT_EQ(data->m_pPoints[0], pz::Vec2<int>(e.left + kEight[4].first, e.bottom - kEight[4].second));
}

// Byte form, typed from the layout: a two-point master with one lane and one sign. After the
// routing block: S 0, P 0, the points (10, 10) and (20, 12) as 0A 0A 14 03, country 0; the lanes
// (count 1, target 4: offset 2 in this tile, value 7: 3 with flag 1); the signs in the order
// text, value, target (count 1, text 3: offset 1 with a value, value 9, target 0x205 as 85 04:
// offset 1, one column on).
TEST_F(RoadAttrBytes, LaneAndSignGolden)
{
    TDetailedLinkDesc d = Master({{10, 10}, {20, 12}}, 0, 0x42);
    d.lanes = {{4, 7}};
    d.signs = {{3, 9, 0x205}};
    Bytes expected = mapwriter::EncodeLinkRoute(d.route, nullptr);
    expected.insert(expected.end(),
                    {0x00, 0x00, 0x0A, 0x0A, 0x14, 0x03, 0x00, 0x01, 0x04, 0x07, 0x01, 0x03, 0x09, 0x85, 0x04});
    EXPECT_EQ(mapwriter::EncodeDetailedLink(d, nullptr), expected);

    LinkRouteMap map(TRouteMapOptions{false});
    ASSERT_TRUE(map.IsValid());
    LinkDrawTile tile(map);
    ASSERT_TRUE(tile.Put(std::vector<Bytes>{expected}));
    auto data = NewData();
    ASSERT_EQ(tile.Read(*data, 0, 0x001A, EDrawRead::eBuffer), int(expected.size()));
    // The tile is column 101, row 202 of level 12.
    const uint32 here = qortest::DetailedLinksTile::Tile();
    ASSERT_EQ(data->m_ucLanesCount, 1);
    EXPECT_EQ(data->m_arrLanes[0].m_nTargetOffset, 2);
    EXPECT_EQ(data->m_arrLanes[0].m_uiTargetTileID, here);
    EXPECT_EQ(data->m_arrLanes[0].m_unValue, 3);
    EXPECT_EQ(data->m_arrLanes[0].m_ucFlag, 1);
    ASSERT_EQ(data->m_ucSignsCount, 1);
    EXPECT_EQ(data->m_arrSigns[0].m_unValue, 9);
    EXPECT_EQ(data->m_arrSigns[0].m_nTargetOffset, 1);
    EXPECT_EQ(data->m_arrSigns[0].m_uiTargetTileID, qttools::TTileIdOps::BuildID(102, 202, 12));
}

// Without the caller's buffer the master is read from the tile: a read that brings nothing
// fails the slave, logged.
TEST_F(RoadAttrBytes, MasterRecordThatCannotBeRead)
{
    for (const bool bits : {false, true}) {
        SCOPED_TRACE(bits);
        LinkRouteMap map(TRouteMapOptions{bits});
        ASSERT_TRUE(map.IsValid());
        LinkDrawTile tile(map);
        const TDetailedLinkDesc master = Master(kEight, 3);
        const uint32 length = uint32(mapwriter::EncodeDetailedLink(master, map.Params()).size());
        ASSERT_TRUE(tile.Put({master, Slave(length, 1, 2)}));
        // The record reads take the map's LINK_MAX_POINTS bytes; the second is the master's.
        tile.FailReads(map.Reader().MapBaseValues()->LINK_MAX_POINTS, 2);
        auto data = NewData();
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(tile.Read(*data, tile.Offset(1), 0x0002, EDrawRead::eNoBuffer), -1);
        EXPECT_EQ(log.Matching("Failed to read master record from position (" +
                               std::to_string(tile.Tile().Data().m_RecordsOffset) + ") by route record " +
                               std::to_string(tile.Offset(1)) + ", tile " +
                               std::to_string(qortest::DetailedLinksTile::Tile()))
                      .size(),
                  1u);
        map.Storage().m_ReadThrough = nullptr;
    }
}

// Address points go to the caller with 0x0800 only, placed from the link's first point; without
// the mask the block is walked, and a link without them clears the caller's counts.
TEST_F(RoadAttrBytes, AddressPointsOnRequest)
{
    LinkRouteMap map;
    ASSERT_TRUE(map.IsValid());
    LinkDrawTile tile(map);
    TDetailedLinkDesc with = Master(kEight, 0, 0x10);
    with.addressPoints.points = {{3, -2, 12u << 1}, {-1, 4, 14u << 1}};
    ASSERT_TRUE(tile.Put({with, Master(kEight)}));
    DBReader::TLinkAddressPoints::TPoint points[4];
    DBReader::TLinkAddressPoints out;
    out.m_pPoints = points;
    out.m_uiPointsCapacity = 4;
    auto data = NewData();
    ASSERT_EQ(tile.Read(*data, 0, 0x0002, EDrawRead::eBuffer, &out), int(tile.Length(0)));
    EXPECT_EQ(data->m_uiHasAddrPoints, 0x10u);
    EXPECT_EQ(out.m_uiPointsCount, 0u);
    ASSERT_EQ(tile.Read(*data, 0, 0x0802, EDrawRead::eNoBuffer, &out), int(tile.Length(0)));
    ASSERT_EQ(out.m_uiPointsCount, 2u);
    EXPECT_EQ(points[1].m_uiNumber, 14u);
    EXPECT_EQ(points[0].m_pt.x, data->m_pPoints[0].x + 3);
    ASSERT_EQ(tile.Read(*data, tile.Offset(1), 0x0802, EDrawRead::eBuffer, &out), int(tile.Length(1)));
    EXPECT_EQ(data->m_uiHasAddrPoints, 0u);
    EXPECT_EQ(out.m_uiPointsCount, 0u);
    // The chunked form keeps no points but walks the block: a cut one fails there as well.
    EXPECT_EQ(tile.Read(*data, 0, 0x0802, EDrawRead::eChunked), 1);
    with.addressPoints.points.assign(40, {300, -200, 1200u << 1});
    Bytes cut = mapwriter::EncodeDetailedLink(with, map.Params());
    cut.resize(cut.size() - 20);
    ASSERT_TRUE(tile.Put(std::vector<Bytes>{cut}));
    EXPECT_EQ(tile.Read(*data, 0, 0x0002, EDrawRead::eNoBuffer), -1);
    EXPECT_EQ(tile.Read(*data, 0, 0x0002, EDrawRead::eChunked), -1);
}

// The speed groups of a recent map stand in the attribute block in place of the two values.
// (Its routing blocks carry a terrain profile: the block is parsed on its own.)
// The public entry checks the range itself: the caller's commons may be anything.
TEST_F(RoadAttrBytes, LinkPointsRangeWithinThePointsCarried)
{
    LinkRouteMap map;
    ASSERT_TRUE(map.IsValid());
    struct Case {
        int32 count;
        uint16 first;
        uint8 lookup;
        bool ok;
    };
    const Case cases[] = {
        {3, 2, 1, true}, {3, 3, 1, false}, {6, 0, 0, false}, {-1, 0, 0, false}, {5, 0, 0, true}, {2, 9, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.first << " lookup " << int(c.lookup));
        pz::Vec2<int> points[16];
        for (int i = 0; i < 16; ++i)
            points[i] = pz::Vec2<int>(i, 0);
        TLinkAllData data;
        data.m_pPoints = points;
        data.m_nNumPoints = c.count;
        DBReader::TLinkCommons commons;
        commons.unNumPoints = 5;
        commons.unFirstPoint = c.first;
        commons.bMasterLookup = c.lookup;
        EXPECT_EQ(map.Reader().ParseLinkPoints(&data, commons), c.ok);
        if (c.ok && c.lookup) {
            EXPECT_EQ(points[0].x, int(c.first));
        }
        data.m_pPoints = nullptr;
    }
}

TEST_F(RoadAttrBytes, SpeedGroupsOfRecentMaps)
{
    TRouteMapOptions options;
    options.speedsAndExtraInfo = true;
    options.speedGroups = 2;
    TDetailedLinkDesc d = Master(kEight);
    d.countryField = 1;
    d.speedGroupsStored = true;
    d.speedGroups.speedMask = 0x0D; // group 0 forward, group 1 forward and reverse
    d.speedGroups.speedValues = {30, 50, 20};
    mapwriter::TCondSpeedDesc e;
    e.speed = 25;
    e.dayMask = 3;
    e.unit = 1;
    e.start = 4;
    e.duration = 8;
    d.speedGroups.condGroups = {{e}, {e, e}};
    for (const bool bits : {false, true}) {
        SCOPED_TRACE(bits);
        options.bitForm = bits;
        LinkRouteMap map(options);
        ASSERT_TRUE(map.IsValid());
        LinkDrawTile tile(map);
        ASSERT_TRUE(tile.Put({Master(kEight)}));
        Bytes block = mapwriter::EncodeRoadAttributes(d, map.Params());
        auto data = NewData();
        std::vector<pz::Vec2<int>> points(16);
        data->m_pPoints = points.data();
        DBReader::TLinkCommons commons;
        commons.bMaster = 1;
        uint32 pos = 0;
        uint8* record = block.data();
        qortest::ScopedCaptureLog log;
        const bool read = map.Reader().ParseLinkRoa(record, pos, data.get(), commons, tile.Tile().Data(),
                                                    tile.Tile().Custom(), 1, uint32(block.size()));
        if (!bits) {
            // Speed groups are bit coded only.
            EXPECT_FALSE(read);
            EXPECT_EQ(log.Matching("encoded without bit encoder").size(), 1u);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(pos, block.size());
        EXPECT_EQ(data->m_ucSpeed0, 50);
        EXPECT_EQ(data->m_ucSpeed1, 20);
        ASSERT_EQ(data->m_ucCondSpeedsCount, 2);
        EXPECT_EQ(data->m_arrCondSpeeds[1].nbSpeed, 25);
        EXPECT_EQ(data->m_arrCondSpeeds[1].unTimeStart, 60);
        EXPECT_EQ(data->m_arrCondSpeeds[1].unTimeEnd, 180);
    }
}

} // namespace MapDBReader_RoadAttr_test
} // namespace
