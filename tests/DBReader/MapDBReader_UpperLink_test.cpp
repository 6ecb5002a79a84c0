#include <DBReader/DrawLink.h>
#include <DBReader/LinksProvider.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/UpperLinkWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_UpperLink_test {

using DBReader::TDrawLink;
using mapwriter::TUpperLinkDesc;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using qortest::VectorLinksProvider;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

const uint32 kTileId = 0x2A0011;

// A tile of the level with left 1000 and bottom 5000, 1000 wide and 2000 high.
DBReader::TTileData Tile(uint8 level, uint32 sectionSize)
{
    DBReader::TTileData tile = DBReader::TTileData();
    tile.m_uiID = kTileId;
    tile.m_Envelope = pz::Envelope<int>(1000, 3000, 2000, 5000, false);
    tile.m_Level = level;
    tile.m_Flags = 0x04;
    tile.m_SectionSize[DBReader::eTileSectionUpperLinks] = sectionSize;
    return tile;
}

TUpperLinkDesc Link(const Points& points, uint8 flags = 0, uint8 typeByte = 0)
{
    TUpperLinkDesc d;
    d.flags = flags;
    d.typeByte = typeByte;
    d.points = points;
    // Bit form: wide first-point fields where the narrow ones do not hold the value.
    d.selectorX = !points.empty() && points[0].first > 255;
    d.selectorY = !points.empty() && points[0].second > 255;
    return d;
}

std::vector<pz::Vec2<int>> PointsOf(const TDrawLink& l)
{
    return std::vector<pz::Vec2<int>>(l.m_pPoints, l.m_pPoints + l.m_uiNumPoints);
}

class UpperLinksTest : public qortest::PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new LinkRouteMap(TRouteMapOptions{GetParam()}));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // size: the section's length in the tile record, when not the bytes' count.
    bool Load(const Bytes& section, uint8 level = 11, DBReader::ILinksProvider* provider = nullptr, int size = -1)
    {
        m_Section = section;
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &m_Arena, nullptr};
        return m_pMap->Reader().LoadTileUpperLinks(Tile(level, size < 0 ? uint32(section.size()) : uint32(size)),
                                                   section.empty() ? nullptr : m_Section.data(), custom,
                                                   provider ? *provider : m_Links);
    }
    bool Load(const std::vector<TUpperLinkDesc>& links, uint8 level = 11)
    {
        return Load(mapwriter::EncodeUpperLinksSection(links, m_pMap->Params()), level);
    }
    const std::vector<uint32>& Reports() const { return m_pMap->Counts().corruptReports; }

    std::unique_ptr<LinkRouteMap> m_pMap;
    qortest::ArenaAllocator m_Arena;
    VectorLinksProvider m_Links;
    Bytes m_Section;
};

INSTANTIATE_TEST_SUITE_P(Codings, UpperLinksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Bits" : "Bytes"; });

// Typed from the record layouts. Byte form: F 0x11 (name, type byte), T 0x0B (type 5, country
// follows), P 0, C 7, (3, 2), deltas 2 and -1 zigzag 4 and 1, N 0x21 (offset 0x10, road code).
// Bit form (p 4, first-point fields of 8 bits): F 0 and P 0 (5 bits each), selector 0 and 3, selector
// 0 and 2 (9 bits each), deltas 2 and -1 mapped to 4 and 3 (5 bits each). The byte form's record in
// bits: F 0x11 and N 0x21 in class 1 (prefix 10, suffix 1 and 17 in 5 bits), T 11, P 0 and C 7 in
// class 0, the points as above; 57 bits padded to 8 bytes.
class UpperLinksGolden : public qortest::PlatformTest {};

TEST_F(UpperLinksGolden, BothWays)
{
    struct Case {
        bool bits;
        TUpperLinkDesc link;
        Bytes golden;
        uint8 type, country;
        uint32 flags, name;
    };
    TUpperLinkDesc named = Link({{3, 2}, {5, 1}}, 0x11, 0x0B);
    named.country = 7;
    named.nameField = 0x21;
    const Case cases[] = {
        {false, named, {0x11, 0x0B, 0x00, 0x07, 0x03, 0x02, 0x04, 0x01, 0x21}, 5, 7, 0x040, 0x10},
        {true, Link({{3, 2}, {5, 1}}), {0x00, 0x18, 0x20, 0x80, 0x0C}, 255, 0, 0, 0xFFFFFFFF},
        {true, named, {0x05, 0x0B, 0x9C, 0x01, 0x02, 0xC8, 0x14, 0x01}, 5, 7, 0x040, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        LinkRouteMap map(TRouteMapOptions{c.bits});
        ASSERT_TRUE(map.IsValid());
        EXPECT_EQ(mapwriter::EncodeUpperLink(c.link, map.Params()), c.golden);
        Bytes section = {0x01};
        section.insert(section.end(), c.golden.begin(), c.golden.end());
        qortest::ArenaAllocator arena;
        VectorLinksProvider links;
        ASSERT_TRUE(map.Reader().LoadTileUpperLinks(Tile(11, uint32(section.size())), section.data(),
                                                    {DBReader::eDBAccessShared, &arena, nullptr}, links));
        ASSERT_EQ(links.m_Links.size(), 1u);
        const TDrawLink& l = links.m_Links[0];
        EXPECT_EQ(l.m_ucType, c.type);
        EXPECT_EQ(l.m_ucCountryId, c.country);
        EXPECT_EQ(l.m_uiFlags, c.flags);
        EXPECT_EQ(l.m_uiNameOffset, c.name);
        EXPECT_EQ(l.m_uiOffset, 0u);
        EXPECT_EQ(l.m_uiTileID, kTileId);
        EXPECT_EQ(l.m_uiAddrPointsPos, 0xFFFFFFFFu);
        EXPECT_EQ(l.m_uiCountryRef, 0xFFFFFFFFu);
        // One level above the detailed level: stored units of 2.
        EXPECT_EQ(PointsOf(l), (std::vector<pz::Vec2<int>>{{1006, 4996}, {1010, 4998}}));
        EXPECT_EQ(l.m_rcEnvelope, pz::Envelope<int>(1006, 4996, 1010, 4998, true));
        EXPECT_TRUE(links.m_ZLevels.empty());
    }
}

// Points scaled by the tile's level and clamped into its envelope: x to the right edge then the
// left, y to the bottom then the top.
TEST_P(UpperLinksTest, PlacementAndClamping)
{
    struct Case {
        const char* name;
        uint8 level;
        Points stored;
        std::vector<pz::Vec2<int>> placed;
    };
    const Case cases[] = {
        {"one level up", 11, {{3, 2}, {0, 0}}, {{1006, 4996}, {1000, 5000}}},
        {"three levels up", 9, {{3, 2}, {125, 250}}, {{1024, 4984}, {2000, 3000}}},
        {"beyond the width and the height", 11, {{501, 1001}, {400, 5000}}, {{2000, 3000}, {1800, 3000}}},
        {"detailed level", 12, {{7, 9}, {1000, 2000}}, {{1007, 4991}, {2000, 3000}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(std::vector<TUpperLinkDesc>{Link(c.stored)}, c.level)) << c.name;
        EXPECT_EQ(PointsOf(m_Links.m_Links[0]), c.placed) << c.name;
    }
    // Negative deltas (bit form: through the second-order prediction) clamp to the left edge.
    ASSERT_TRUE(Load(std::vector<TUpperLinkDesc>{Link({{5, 5}, {2, 8}, {0, 20}})}));
    EXPECT_EQ(PointsOf(m_Links.m_Links[0]), (std::vector<pz::Vec2<int>>{{1010, 4990}, {1004, 4984}, {1000, 4960}}));
}

// Bit form: a first point beyond the 8-bit fields takes the 16-bit ones unasked (the record the
// selectors would give), and one beyond those, or below 0, refuses the section.
TEST_P(UpperLinksTest, FirstPointFieldsByWhatTheyHold)
{
    const Points points = {{300, 2}, {301, 3}};
    TUpperLinkDesc unasked = Link(points);
    unasked.selectorX = unasked.selectorY = false;
    EXPECT_EQ(mapwriter::EncodeUpperLink(unasked, m_pMap->Params()), mapwriter::EncodeUpperLink(Link(points), m_pMap->Params()));
    ASSERT_TRUE(Load(std::vector<TUpperLinkDesc>{unasked}));
    EXPECT_EQ(PointsOf(m_Links.m_Links[0]), (std::vector<pz::Vec2<int>>{{1600, 4996}, {1602, 4994}}));
    for (const Points& beyond : {Points{{65536, 0}, {0, 0}}, Points{{0, -1}, {0, 0}}})
        EXPECT_EQ(mapwriter::EncodeUpperLinksSection({Link(points), Link(beyond)}, m_pMap->Params()).empty(), GetParam());
}

// A record without the type byte keeps the draw type and country of the link before it (255 and 0
// for the first); a type byte without bit 0 keeps the country.
TEST_P(UpperLinksTest, TypeAndCountryCarryOver)
{
    TUpperLinkDesc withCountry = Link({{1, 1}, {2, 2}}, 0x10, 3 << 1 | 1);
    withCountry.country = 0x1FF; // low 8 bits
    const std::vector<TUpperLinkDesc> links = {Link({{1, 1}, {2, 2}}), withCountry, Link({{1, 1}, {2, 2}}),
                                               Link({{1, 1}, {2, 2}}, 0x10, 9 << 1)};
    ASSERT_TRUE(Load(links));
    const uint8 types[] = {255, 3, 3, 9}, countries[] = {0, 0xFF, 0xFF, 0xFF};
    Bytes records = mapwriter::EncodeUpperLinksSection(links, m_pMap->Params());
    uint32 offset = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(m_Links.m_Links[i].m_ucType, types[i]) << i;
        EXPECT_EQ(m_Links.m_Links[i].m_ucCountryId, countries[i]) << i;
        EXPECT_EQ(m_Links.m_Links[i].m_uiOffset, offset) << i;
        offset += uint32(mapwriter::EncodeUpperLink(links[i], m_pMap->Params()).size());
    }
    EXPECT_EQ(offset + 1, records.size());
}

TEST_P(UpperLinksTest, FlagBits)
{
    struct Case {
        uint8 f;
        uint32 flags;
    };
    const Case cases[] = {{0xC0, 0x003}, {0x02, 0x008}, {0x04, 0x100}, {0x08, 0x200}, {0x20, 0x004}, {0x40, 0x001}, {0x80, 0x002}};
    std::vector<TUpperLinkDesc> links;
    for (const Case& c : cases)
        links.push_back(Link({{1, 1}, {2, 2}}, c.f));
    TUpperLinkDesc named = Link({{1, 1}, {2, 2}}, 0x01);
    named.nameField = 0x7FFE;
    links.push_back(named);
    ASSERT_TRUE(Load(links));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m_Links.m_Links[i].m_uiFlags, cases[i].flags) << int(cases[i].f);
        EXPECT_EQ(m_Links.m_Links[i].m_uiNameOffset, 0xFFFFFFFFu);
    }
    EXPECT_EQ(m_Links.m_Links.back().m_uiNameOffset, 0x3FFFu);
    EXPECT_EQ(m_Links.m_Links.back().m_uiFlags, 0u);
}

// LINK_MAX_SHAPE_POINTS (100 in the test map) points are taken, one more is refused.
TEST_P(UpperLinksTest, PointLimit)
{
    Points points;
    for (int32_t i = 0; i < 100; ++i)
        points.push_back({i, i % 7});
    ASSERT_TRUE(Load(std::vector<TUpperLinkDesc>{Link(points)}));
    EXPECT_EQ(m_Links.m_Links[0].m_uiNumPoints, 100);
    EXPECT_EQ(m_Links.m_Links[0].m_pPoints[99], pz::Vec2<int>(1000 + 2 * 99, 5000 - 2 * (99 % 7)));
    points.push_back({100, 0});
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Load(std::vector<TUpperLinkDesc>{Link(points)}));
    EXPECT_EQ(qortest::ReaderErrors(log, true),
              std::vector<std::string>{
                  "<DBReader><ReadUpperLink> CDBReader::ReadUpperLink : m_uiNumPoints(101) > LINK_MAX_SHAPE_POINTS(100)"});
    EXPECT_EQ(Reports(), std::vector<uint32>{kTileId});
}

// At the detailed level all links form one group at z-level 0, each a master sharing no tail;
// above it there are no groups. A section of n = 0 alone is whole.
TEST_P(UpperLinksTest, DetailedLevelGroupsAndMasters)
{
    m_Links.m_ZLevels = {{9, 9}};
    ASSERT_TRUE(Load(Bytes{0x00}, 12));
    EXPECT_EQ(m_Links.m_ZLevels, (std::vector<std::pair<unsigned char, unsigned int>>{{0, 0}}));
    EXPECT_EQ(m_Links.m_uiResized, 0u);
    ASSERT_TRUE(Load(Bytes{0x00}, 11));
    EXPECT_TRUE(m_Links.m_ZLevels.empty());

    const std::vector<TUpperLinkDesc> links = {Link({{1, 1}, {2, 2}, {3, 3}}), Link({{1, 1}, {2, 2}})};
    ASSERT_TRUE(Load(links, 12));
    EXPECT_EQ(m_Links.m_ZLevels, (std::vector<std::pair<unsigned char, unsigned int>>{{0, 2}}));
    EXPECT_EQ(m_Links.m_Links[0].m_uiFlags, 0x080u);
    EXPECT_EQ(m_Links.m_Links[0].m_uiNumAllPoints, 3);
    EXPECT_EQ(m_Links.m_Links[0].m_ucSlavesCount, 0);
    ASSERT_TRUE(Load(links, 10));
    EXPECT_EQ(m_Links.m_Links[0].m_uiFlags, 0u);

    qortest::FinishingLinksProvider finishing;
    ASSERT_TRUE(Load(mapwriter::EncodeUpperLinksSection(links, m_pMap->Params()), 11, &finishing));
    EXPECT_EQ(finishing.m_Finished, (std::vector<TDrawLink*>{&finishing.m_Links[0], &finishing.m_Links[1]}));
    EXPECT_EQ(finishing.m_nResets, 1);
}

// Records must fill the section exactly; every read stops at its end.
TEST_P(UpperLinksTest, SectionLength)
{
    const std::vector<TUpperLinkDesc> links = {Link({{1, 1}, {2, 2}, {9, 3}}), Link({{4, 4}, {2, 2}})};
    Bytes section = mapwriter::EncodeUpperLinksSection(links, m_pMap->Params());
    section.push_back(0);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Load(section));
        EXPECT_EQ(qortest::ReaderErrors(log, true),
                  std::vector<std::string>{"<DBReader><LoadTileUpperLinks> Error parsing upper links for tile : " +
                                           std::to_string(int(kTileId))});
        EXPECT_EQ(Reports(), std::vector<uint32>{kTileId});
    }
    // A section that ends within its last record, or within the first: the record stops at the
    // section's end, though the bytes after it would make it whole.
    for (const int cut : {2, 5}) {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Load(section, 11, nullptr, int(section.size()) - cut)) << cut;
        EXPECT_TRUE(qortest::ReaderErrors(log).empty()) << cut;
        EXPECT_EQ(Reports().size(), 1 + (cut == 2 ? 1u : 2u));
    }
    // A count beyond the section's bytes.
    m_Links.m_nResizes = 0;
    EXPECT_FALSE(Load(Bytes{0x05, 0x00, 0x00}));
    EXPECT_EQ(m_Links.m_nResizes, 0);
    EXPECT_EQ(Reports().back(), kTileId);
    // A count whose varint runs past the section.
    EXPECT_FALSE(Load(Bytes{0x80}));

    m_Links.m_bFailResize = true;
    const size_t reports = Reports().size();
    EXPECT_FALSE(Load(links));
    EXPECT_EQ(Reports().size(), reports);
}

TEST_P(UpperLinksTest, PointsWithoutMemory)
{
    m_Arena.m_bFail = true;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Load(std::vector<TUpperLinkDesc>{Link({{1, 1}, {2, 2}})}));
    EXPECT_EQ(qortest::ReaderErrors(log, true),
              std::vector<std::string>{"<DBReader><ReadUpperLink> Memory allocation failed!"});
    EXPECT_EQ(m_Links.m_Links[0].m_pPoints, nullptr);
    EXPECT_EQ(Reports(), std::vector<uint32>{kTileId});
}

} // namespace MapDBReader_UpperLink_test
} // namespace
