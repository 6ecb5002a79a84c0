#include <DBReader/DrawLink.h>
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AddressPointWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/UpperLinkWriter.h>

#include "support/AddressPointsTestSupport.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapDBReader_AddrPoints_test {

using DBReader::ePRLocStreetSide;
using DBReader::TLinkAddressPoints;
using mapwriter::TAddressPointsDesc;
using qortest::AddressPointsMap;
using Bytes = std::vector<uint8_t>;
using TPoint = TLinkAddressPoints::TPoint;
using TRange = TLinkAddressPoints::TRange;

const pz::Vec2<int> kOrigin(1000, 2000);

std::u16string Text(const pz::StringW& s)
{
    return s.GetString();
}

// A range read: its two points, then side 1 first and last, side 2 first and last.
void ExpectRange(const TRange& range, pz::Vec2<int> start, pz::Vec2<int> end, const uint32 (&numbers)[4])
{
    EXPECT_EQ(range.m_uiNumPoints, 2u);
    ASSERT_EQ(range.m_vecPoints.size(), 2u);
    EXPECT_EQ(range.m_vecPoints[0], start);
    EXPECT_EQ(range.m_vecPoints[1], end);
    EXPECT_EQ(range.m_Numbers[1].m_uiFirst, numbers[0]);
    EXPECT_EQ(range.m_Numbers[1].m_uiLast, numbers[1]);
    EXPECT_EQ(range.m_Numbers[2].m_uiFirst, numbers[2]);
    EXPECT_EQ(range.m_Numbers[2].m_uiLast, numbers[3]);
}

// An output over the caller's arrays (either may be null).
template <size_t P, size_t R> TLinkAddressPoints Into(TPoint (&points)[P], TRange (&ranges)[R])
{
    TLinkAddressPoints out;
    out.m_pPoints = points;
    out.m_uiPointsCapacity = uint32(P);
    out.m_pRanges = ranges;
    out.m_uiRangesCapacity = uint32(R);
    return out;
}
// Points the reader allocates.
template <size_t R> TLinkAddressPoints Into(std::nullptr_t, TRange (&ranges)[R])
{
    TLinkAddressPoints out;
    out.m_pRanges = ranges;
    out.m_uiRangesCapacity = uint32(R);
    return out;
}

class AddressPointsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new AddressPointsMap());
        ASSERT_TRUE(m_pMap->IsValid());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // Reads the block written after lead bits; the bit position must end where the block does.
    bool Read(const TAddressPointsDesc& block, TLinkAddressPoints* out, uint32 lead = 3, int cut = 0)
    {
        mapwriter::CBitWriter bits;
        bits.Bits(0x5, lead);
        mapwriter::WriteAddressPoints(bits, block, m_pMap->Params());
        const uint32 end = bits.BitCount();
        bits.Align();
        m_Record = bits.Bytes();
        m_Record.resize(m_Record.size() - size_t(cut));
        unsigned char* record = m_Record.data();
        unsigned int pos = lead;
        const bool ok = m_pMap->Reader().ReadLinkAddressPoints(record, pos, AddressPointsMap::Tile(), kOrigin, out,
                                                              m_pMap->Custom(), uint32(m_Record.size()));
        EXPECT_EQ(record, m_Record.data());
        if (ok) {
            EXPECT_EQ(pos, end);
        }
        return ok;
    }

    // Reads typed bytes from bit 0; pos: where the read stopped.
    bool ReadBytes(const Bytes& bytes, TLinkAddressPoints& out, unsigned int& pos)
    {
        m_Record = bytes;
        unsigned char* record = m_Record.data();
        pos = 0;
        return m_pMap->Reader().ReadLinkAddressPoints(record, pos, AddressPointsMap::Tile(), kOrigin, &out,
                                                      m_pMap->Custom(), uint32(m_Record.size()));
    }

    std::unique_ptr<AddressPointsMap> m_pMap;
    Bytes m_Record;
};

// Typed from the block layout, class codes of the test map (p 4): n 1 (5 bits); dx 2 and dy -1
// mapped to 4 and 3 (5 bits each); H = 42 << 1 = 84, class 2 (prefix 110, suffix 36 in 6 bits);
// m 0 (5 bits).
TEST_F(AddressPointsTest, GoldenBlockBothWays)
{
    TAddressPointsDesc block;
    block.points = {{2, -1, 84}};
    const Bytes golden = {0x02, 0x99, 0x91, 0x00};
    EXPECT_EQ(mapwriter::EncodeAddressPoints(block, m_pMap->Params()), golden);

    unsigned int pos = 0;
    TPoint points[1];
    TLinkAddressPoints out;
    out.m_pPoints = points;
    out.m_uiPointsCapacity = 1;
    ASSERT_TRUE(ReadBytes(golden, out, pos));
    EXPECT_EQ(pos, 29u);
    EXPECT_EQ(out.m_uiPointsCount, 1u);
    EXPECT_EQ(points[0].m_pt, pz::Vec2<int>(1002, 1999));
    EXPECT_EQ(points[0].m_uiNumber, 42u);
    EXPECT_EQ(Text(points[0].m_strNumber), u"42");
}

// A text number and a range, 13 class codes of 5 bits (prefix 0, suffix low bit first): n 1;
// dx 0, dy 0; H 1 (a text at offset 0); m 1; start dx 1 (mapped 2), dy 0; end dx 0, dy -1
// (mapped 3), from the start; side 1 first 1, last 9; side 2 first 2, last 10.
TEST_F(AddressPointsTest, GoldenTextAndRangeBothWays)
{
    ASSERT_EQ(m_pMap->AddName(u"3A"), 0u);
    TAddressPointsDesc block;
    block.points = {{0, 0, 0 << 1 | 1}};
    block.ranges = {{1, 0, 0, -1, 1, 9, 2, 10}};
    const Bytes golden = {0x02, 0x00, 0x21, 0x08, 0x00, 0x46, 0x48, 0x42, 0x01};
    EXPECT_EQ(mapwriter::EncodeAddressPoints(block, m_pMap->Params()), golden);

    unsigned int pos = 0;
    TPoint points[1];
    TRange ranges[1];
    TLinkAddressPoints out = Into(points, ranges);
    ASSERT_TRUE(ReadBytes(golden, out, pos));
    EXPECT_EQ(pos, 65u);
    ASSERT_EQ(out.m_uiPointsCount, 1u);
    EXPECT_EQ(points[0].m_pt, kOrigin);
    EXPECT_EQ(Text(points[0].m_strNumber), u"3A");
    EXPECT_EQ(points[0].m_strNumber.GetString()[3], u'$');
    EXPECT_EQ(points[0].m_uiNumber, 0u);
    ASSERT_EQ(out.m_uiRangesCount, 1u);
    ExpectRange(ranges[0], pz::Vec2<int>(1001, 2000), pz::Vec2<int>(1001, 1999), {1, 9, 2, 10});
}

// Points relative to the origin, ranges' ends relative to their starts; numbers as numbers or as
// texts of the string tile, with the caller's-array marker after the text.
TEST_F(AddressPointsTest, PointsAndRangesIntoTheCallersArrays)
{
    const uint32 name = m_pMap->AddName(u"12B");
    TAddressPointsDesc block;
    block.points = {{5, -7, 42 << 1}, {-3, 4, name << 1 | 1}, {0, 0, 30000 << 1}};
    block.ranges = {{10, 20, -4, 6, 1, 9, 2, 10}, {-1, -2, 3, 4, 11, 11, 0, 0}};
    TPoint points[3];
    TRange ranges[2];
    TLinkAddressPoints out = Into(points, ranges);
    ASSERT_TRUE(Read(block, &out));
    EXPECT_EQ(out.m_pPoints, points);
    ASSERT_EQ(out.m_uiPointsCount, 3u);
    EXPECT_EQ(points[0].m_pt, pz::Vec2<int>(1005, 1993));
    EXPECT_EQ(points[1].m_pt, pz::Vec2<int>(997, 2004));
    EXPECT_EQ(points[2].m_pt, kOrigin);
    // 42: the digits, then '#' and the number behind the terminator, which GetNumber reads.
    EXPECT_EQ(Text(points[0].m_strNumber), u"42");
    const char16_t* p = points[0].m_strNumber.GetString();
    EXPECT_EQ(std::u16string(p, p + 6), (std::u16string{u'4', u'2', 0, u'#', 42, 0}));
    EXPECT_EQ(points[0].GetNumber(), 42u);
    EXPECT_EQ(points[2].GetNumber(), 30000u);
    EXPECT_EQ(points[2].m_uiNumber, 30000u);
    // A text number: '$' after the text, and the number read from the text.
    EXPECT_EQ(Text(points[1].m_strNumber), u"12B");
    EXPECT_EQ(points[1].m_strNumber.GetString()[4], u'$');
    EXPECT_EQ(points[1].m_uiNumber, 0u);
    EXPECT_EQ(points[1].GetNumber(), 12u);
    // The value behind the marker wins over the text, all 32 bits of it.
    TPoint hidden;
    ASSERT_TRUE(hidden.m_strNumber.SetLength(5));
    char16_t* h = hidden.m_strNumber.GetPtr();
    h[0] = u'7';
    h[1] = 0;
    h[2] = u'#';
    h[3] = 0x2345;
    h[4] = 0x0001;
    EXPECT_EQ(hidden.GetNumber(), 0x12345u);
    for (const TPoint& point : points) {
        EXPECT_TRUE(point.m_strReserved.IsEmpty());
        EXPECT_EQ(point.m_uiReserved, 0u);
    }

    ASSERT_EQ(out.m_uiRangesCount, 2u);
    ExpectRange(ranges[0], pz::Vec2<int>(1010, 2020), pz::Vec2<int>(1006, 2026), {1, 9, 2, 10});
    ExpectRange(ranges[1], pz::Vec2<int>(999, 1998), pz::Vec2<int>(1002, 2002), {11, 11, 0, 0});

    // A null output walks the block to its end.
    EXPECT_TRUE(Read(block, nullptr, 6));
}

// Reader-allocated points keep the text alone, so GetNumber reads it; they get no ranges unless
// the block has no points.
TEST_F(AddressPointsTest, ReaderAllocatedPoints)
{
    TAddressPointsDesc block;
    block.points = {{1, 1, 42 << 1}, {2, 2, 7 << 1}};
    block.ranges = {{0, 0, 1, 1, 1, 9, 2, 10}};
    TRange ranges[1];
    TLinkAddressPoints out = Into(nullptr, ranges);
    ASSERT_TRUE(Read(block, &out));
    ASSERT_NE(out.m_pPoints, nullptr);
    ASSERT_EQ(out.m_uiPointsCount, 2u);
    EXPECT_EQ(Text(out.m_pPoints[0].m_strNumber), u"42");
    EXPECT_EQ(out.m_pPoints[0].m_strNumber.GetCapacity(), 3u);
    EXPECT_EQ(out.m_pPoints[0].GetNumber(), 42u);
    EXPECT_EQ(out.m_pPoints[1].GetNumber(), 7u);
    EXPECT_EQ(out.m_pPoints[1].m_pt, pz::Vec2<int>(1002, 2002));
    EXPECT_EQ(out.m_uiRangesCount, 0u);
    EXPECT_TRUE(ranges[0].m_vecPoints.empty());

    // No points: the ranges are read, and m_pPoints stays as it was.
    block.points.clear();
    TLinkAddressPoints none = Into(nullptr, ranges);
    ASSERT_TRUE(Read(block, &none));
    EXPECT_EQ(none.m_pPoints, nullptr);
    EXPECT_EQ(none.m_uiPointsCount, 0u);
    EXPECT_EQ(none.m_uiRangesCount, 1u);
    TPoint mine[1];
    TLinkAddressPoints callers;
    callers.m_pPoints = mine;
    ASSERT_TRUE(Read(block, &callers));
    EXPECT_EQ(callers.m_pPoints, mine);

    // Without memory for the points, or for their texts, the read fails.
    block.points = {{1, 1, 42 << 1}};
    m_pMap->Arena().m_bFail = true;
    TLinkAddressPoints failing;
    EXPECT_FALSE(Read(block, &failing));
}

// Reader-allocated points borrow their texts from the allocator's memory: moving, swapping or
// destroying them leaves it alone, and a point moved out owns a copy.
TEST_F(AddressPointsTest, ReaderAllocatedPointsMoveAndDestroy)
{
    TAddressPointsDesc block;
    block.points = {{1, 1, 42 << 1}, {2, 2, 7 << 1}};
    TLinkAddressPoints out;
    ASSERT_TRUE(Read(block, &out));
    ASSERT_EQ(out.m_uiPointsCount, 2u);
    TPoint* points = out.m_pPoints;
    const char16_t* text = points[0].m_strNumber.GetString();
    EXPECT_FALSE(points[0].m_strNumber.IsDynamic());
    {
        TPoint moved(std::move(points[0]));
        EXPECT_EQ(Text(moved.m_strNumber), u"42");
        EXPECT_NE(moved.m_strNumber.GetString(), text);
        EXPECT_EQ(points[0].m_strNumber.GetString(), text);
        TPoint assigned;
        assigned = std::move(points[1]);
        EXPECT_EQ(assigned.GetNumber(), 7u);
        std::swap(points[0], points[1]);
        EXPECT_EQ(points[0].GetNumber(), 7u);
        EXPECT_EQ(points[1].GetNumber(), 42u);
    }
    for (uint32 i = 0; i < out.m_uiPointsCount; ++i)
        points[i].~TPoint();
}

// The caller's arrays bound the block: more points or ranges than they hold fail the read
// without writing past them; a block cut short fails.
TEST_F(AddressPointsTest, BlocksBeyondTheArraysOrTheBytesFail)
{
    TAddressPointsDesc block;
    block.points = {{1, 1, 2}, {2, 2, 4}, {3, 3, 6}};
    block.ranges = {{0, 0, 1, 1, 1, 9, 2, 10}, {0, 0, 1, 1, 1, 9, 2, 10}};
    TPoint points[3];
    points[2].m_pt = pz::Vec2<int>(-5, -5);
    TRange ranges[2];
    TLinkAddressPoints out;
    out.m_pPoints = points;
    out.m_uiPointsCapacity = 2;
    EXPECT_FALSE(Read(block, &out));
    EXPECT_EQ(points[2].m_pt, pz::Vec2<int>(-5, -5));
    EXPECT_TRUE(points[0].m_strNumber.IsEmpty());

    out.m_uiPointsCapacity = 3;
    out.m_pRanges = ranges;
    out.m_uiRangesCapacity = 1;
    EXPECT_FALSE(Read(block, &out));
    EXPECT_TRUE(ranges[1].m_vecPoints.empty());
    out.m_uiRangesCapacity = 2;
    EXPECT_TRUE(Read(block, &out));

    for (const int cut : {1, 2, 4}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Read(block, &out, 3, cut));
        EXPECT_FALSE(Read(block, nullptr, 3, cut));
    }
}

TEST_F(AddressPointsTest, NoDecoderNoAddressPoints)
{
    AddressPointsMap bytes(false);
    ASSERT_TRUE(bytes.IsValid());
    Bytes record = mapwriter::EncodeAddressPoints(TAddressPointsDesc(), m_pMap->Params());
    unsigned char* cursor = record.data();
    unsigned int pos = 0;
    TLinkAddressPoints out;
    EXPECT_FALSE(bytes.Reader().ReadLinkAddressPoints(cursor, pos, AddressPointsMap::Tile(), kOrigin, &out, bytes.Custom(),
                                                      uint32(record.size())));
    EXPECT_FALSE(bytes.Reader().SkipLinkAddressPoints(cursor, pos, uint32(record.size())));
    DBReader::TDrawLink link = DBReader::TDrawLink();
    pz::Vec2<int> first = kOrigin;
    link.m_pPoints = &first;
    link.m_uiNumPoints = 1;
    link.m_uiAddrPointsPos = 8;
    EXPECT_FALSE(bytes.Reader().ReadLinkAddressPoints(link, out, bytes.Custom()));
}

// Placing a number: ranges tried in the order side 1, side 2, side 0, only those that start with
// the number's parity unless all three start alike.
TEST(AddressRanges, GetPtFromNumber)
{
    struct Case {
        const char* name;
        uint32 side0[2], side1[2], side2[2];
        uint32 number;
        bool found;
        uint32 side;
        bool mismatch;
        double position;
    };
    const Case cases[] = {
        {"middle of side 1", {1, 1}, {1, 9}, {3, 3}, 5, true, 1, false, 0.5},
        {"side 1 downwards", {1, 1}, {9, 1}, {3, 3}, 3, true, 1, false, 0.75},
        {"odd number on the odd ranges only", {0, 0}, {2, 10}, {1, 9}, 7, true, 2, false, 0.75},
        {"all even: tried anyway, mismatch", {0, 0}, {2, 10}, {4, 4}, 7, true, 1, true, 0.625},
        {"side 0 last", {1, 21}, {3, 3}, {5, 5}, 11, true, 0, false, 0.5},
        {"outside every range", {1, 1}, {1, 9}, {3, 7}, 11, false, 0, false, 0.0},
        {"only the wrong parity holds it", {1, 1}, {2, 10}, {4, 12}, 7, false, 0, false, 0.0},
        // A range of one number: its start, without dividing.
        {"first equals last", {0, 0}, {7, 7}, {2, 2}, 7, true, 1, false, 0.0},
        {"wide numbers", {0, 0}, {0, 0xFFFFFFFEu}, {2, 2}, 0x7FFFFFFFu + 1, true, 1, false, 0.5},
    };
    for (const Case& c : cases) {
        TRange range;
        range.m_Numbers[0] = {c.side0[0], c.side0[1]};
        range.m_Numbers[1] = {c.side1[0], c.side1[1]};
        range.m_Numbers[2] = {c.side2[0], c.side2[1]};
        ePRLocStreetSide side = DBReader::ePRLocStreetSide2;
        bool mismatch = !c.mismatch;
        double position = -1;
        EXPECT_EQ(range.GetPtFromNumber(c.number, side, mismatch, position), c.found) << c.name;
        EXPECT_EQ(uint32(side), c.side) << c.name;
        EXPECT_EQ(mismatch, c.mismatch) << c.name;
        EXPECT_FALSE(std::isnan(position)) << c.name;
        EXPECT_NEAR(position, c.position, 1e-9) << c.name;
    }
}

// The detailed reader notes where a record's block starts (8 x the records offset + the bit
// position in the record) and walks it; the drawn-link form reads it back from there.
TEST_F(AddressPointsTest, DetailedLinksCarryTheirBlocks)
{
    const uint32 name = m_pMap->AddName(u"3a");
    auto addressed = [&](const TAddressPointsDesc& block) {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.route.attrByte = 0x12; // lanes, then the address points
        d.lanes = {{1, 2}};
        d.points = {{10, 10}, {20, 12}, {30, 15}};
        d.addressPoints = block;
        return d;
    };
    TAddressPointsDesc first, second;
    first.points = {{1, 2, 42 << 1}};
    second.points = {{-5, 5, name << 1 | 1}, {6, -6, 8 << 1}};
    second.ranges = {{1, 1, 2, 2, 1, 9, 2, 10}};
    const std::vector<mapwriter::TDetailedLinkDesc> links = {addressed(first), addressed(second)};
    for (const uint32 groups : {1u, 2u}) {
        SCOPED_TRACE(groups);
        std::vector<Bytes> records;
        std::vector<uint32> blockBits;
        for (const mapwriter::TDetailedLinkDesc& d : links) {
            records.push_back(mapwriter::EncodeDetailedLink(d, &m_pMap->Params()));
            mapwriter::CBitWriter block;
            mapwriter::WriteAddressPoints(block, d.addressPoints, m_pMap->Params());
            blockBits.push_back(mapwriter::DetailedLinkBitCount(d, m_pMap->Params()) - block.BitCount());
        }
        // One group, or two whose z-level block takes two bytes.
        std::vector<mapwriter::TZLevelGroupDesc> zlevels = {{2, false}};
        if (groups == 2)
            zlevels = {{1, false}, {1, false}};
        const Bytes section = qortest::DetailedLinksSection(zlevels, records);
        m_pMap->SetLinks(section, uint8_t(groups));
        const DBReader::TTileData tile = m_pMap->Data();
        qortest::VectorLinksProvider provider;
        ASSERT_TRUE(m_pMap->Reader().LoadTileDetailedLinks(tile, section.data(), m_pMap->Custom(), provider));
        ASSERT_EQ(provider.m_Links.size(), 2u);
        const DBReader::TDrawLink& a = provider.m_Links[0];
        const DBReader::TDrawLink& b = provider.m_Links[1];
        EXPECT_EQ(a.m_uiAddrPointsPos, 8 * groups + blockBits[0]);
        EXPECT_EQ(b.m_uiOffset, records[0].size());
        EXPECT_EQ(b.m_uiAddrPointsPos, 8 * groups + blockBits[1]);

        TPoint points[2];
        TRange ranges[1];
        TLinkAddressPoints out = Into(points, ranges);
        ASSERT_TRUE(m_pMap->Reader().ReadLinkAddressPoints(a, out, m_pMap->Custom()));
        ASSERT_EQ(out.m_uiPointsCount, 1u);
        EXPECT_EQ(points[0].m_pt, pz::Vec2<int>(a.m_pPoints[0].x + 1, a.m_pPoints[0].y + 2));
        EXPECT_EQ(points[0].GetNumber(), 42u);
        EXPECT_EQ(out.m_uiRangesCount, 0u);
        ASSERT_TRUE(m_pMap->Reader().ReadLinkAddressPoints(b, out, m_pMap->Custom()));
        ASSERT_EQ(out.m_uiPointsCount, 2u);
        EXPECT_EQ(Text(points[0].m_strNumber), u"3a");
        EXPECT_EQ(points[1].m_pt, pz::Vec2<int>(b.m_pPoints[0].x + 6, b.m_pPoints[0].y - 6));
        EXPECT_EQ(points[1].GetNumber(), 8u);
        ASSERT_EQ(out.m_uiRangesCount, 1u);
        EXPECT_EQ(ranges[0].m_vecPoints[1], pz::Vec2<int>(b.m_pPoints[0].x + 3, b.m_pPoints[0].y + 3));

        // The read asks for the map's point limit x 12 bytes from the block's byte.
        m_pMap->Storage().ClearReads();
        ASSERT_TRUE(m_pMap->Reader().ReadLinkAddressPoints(b, out, m_pMap->Custom()));
        const std::vector<qortest::FakeTileStorage::TRead> reads = m_pMap->Storage().Reads();
        ASSERT_FALSE(reads.empty());
        EXPECT_LE(reads.back().size, 64u * 12u);
    }

    // No points or no block: nothing to read from.
    DBReader::TDrawLink none = DBReader::TDrawLink();
    none.m_uiAddrPointsPos = 8;
    TLinkAddressPoints out;
    EXPECT_FALSE(m_pMap->Reader().ReadLinkAddressPoints(none, out, m_pMap->Custom()));
}

// A drawn link without a block (an upper link, a detailed record without one) has no address
// points: the read fails without touching storage and a reused output shows none.
TEST_F(AddressPointsTest, DrawnLinkWithoutABlockClearsTheCounts)
{
    const Bytes upper = mapwriter::EncodeUpperLinksSection({mapwriter::TUpperLinkDesc{0, 0, 0, {{3, 2}, {5, 1}}}},
                                                           &m_pMap->Params());
    DBReader::TTileData tile = m_pMap->Data();
    tile.m_SectionSize[DBReader::eTileSectionUpperLinks] = uint32(upper.size());
    qortest::VectorLinksProvider upperLinks;
    ASSERT_TRUE(m_pMap->Reader().LoadTileUpperLinks(tile, upper.data(), m_pMap->Custom(), upperLinks));

    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.attrByte = 0x02; // lanes only
    d.lanes = {{1, 2}};
    d.points = {{10, 10}, {20, 12}};
    const Bytes section = qortest::DetailedLinksSection({{1, false}}, {mapwriter::EncodeDetailedLink(d, &m_pMap->Params())});
    m_pMap->SetLinks(section, 1);
    qortest::VectorLinksProvider detailed;
    ASSERT_TRUE(m_pMap->Reader().LoadTileDetailedLinks(m_pMap->Data(), section.data(), m_pMap->Custom(), detailed));

    for (const DBReader::TDrawLink* link : {&upperLinks.m_Links.at(0), &detailed.m_Links.at(0)}) {
        ASSERT_GT(link->m_uiNumPoints, 0u);
        ASSERT_EQ(link->m_uiAddrPointsPos, 0xFFFFFFFFu);
        TPoint points[3];
        TRange ranges[2];
        TLinkAddressPoints out = Into(points, ranges);
        out.m_uiPointsCount = 3;
        out.m_uiRangesCount = 2;
        m_pMap->Storage().ClearReads();
        EXPECT_FALSE(m_pMap->Reader().ReadLinkAddressPoints(*link, out, m_pMap->Custom()));
        EXPECT_EQ(out.m_uiPointsCount, 0u);
        EXPECT_EQ(out.m_uiRangesCount, 0u);
        EXPECT_EQ(out.m_pPoints, points);
        EXPECT_TRUE(m_pMap->Storage().Reads().empty());
    }
}

// The drawn-link form reads the map's point limit x 12 bytes from the block's byte: a block
// longer than that cannot be read whole.
TEST_F(AddressPointsTest, DrawnLinkReadIsBoundByThePointLimit)
{
    TAddressPointsDesc block;
    for (int32_t i = 0; i < 12; ++i)
        block.points.push_back({i, -i, uint32_t(i) << 1});
    mapwriter::TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.attrByte = 0x10;
    d.points = {{10, 10}, {20, 12}};
    d.addressPoints = block;
    const Bytes section = qortest::DetailedLinksSection({{1, false}}, {mapwriter::EncodeDetailedLink(d, &m_pMap->Params())});
    mapwriter::CBitWriter only;
    mapwriter::WriteAddressPoints(only, block, m_pMap->Params());
    const uint32 start = mapwriter::DetailedLinkBitCount(d, m_pMap->Params()) - only.BitCount();
    // The bytes from the block's byte to its end, and the limits just short of them and enough.
    const uint32 need = (start % 8 + only.BitCount() + 7) / 8, enough = (need + 11) / 12;
    ASSERT_GE(need, 13u);
    for (const uint16 limit : {uint16(enough - 1), uint16(enough)}) {
        AddressPointsMap map(true, limit);
        ASSERT_TRUE(map.IsValid());
        map.SetLinks(section, 1);
        qortest::VectorLinksProvider provider;
        ASSERT_TRUE(map.Reader().LoadTileDetailedLinks(map.Data(), section.data(), map.Custom(), provider));
        TPoint points[12];
        TRange ranges[1];
        TLinkAddressPoints out = Into(points, ranges);
        EXPECT_EQ(map.Reader().ReadLinkAddressPoints(provider.m_Links[0], out, map.Custom()), limit == enough) << limit;
    }
}

} // namespace MapDBReader_AddrPoints_test
} // namespace
