#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"
#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <Platform/Math/Geometry2D.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace DBToolsLinkPosition_test {

using namespace qortest; // the test languages eEng ...
using Bytes = std::vector<uint8_t>;

constexpr uint16 kCountry = 21;

// A route map whose string tile holds the names L1..L4 and administrative records, and whose
// link tile holds the links given, read through a toolbox of the shared slot.
class LinkPositionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new StringTileReader(TestLanguagesSection(), nullptr, nullptr, RouteBaseValues(TRouteMapOptions{false})));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pMap->Utils().m_Countries[kCountry] = "AUT";
        m_pMap->Utils().m_CountryNames[kCountry] = u"Austria";
        for (int n = 1; n <= 4; ++n)
            m_Names[n - 1] = m_pMap->Add(TestRecord({{eEng, 0}}, {u"L" + std::u16string(1, char16_t('0' + n))}));
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, &m_pMap->Reader());
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    static uint32 LinkTile() { return qttools::TTileIdOps::BuildID(300, 400, 12); }
    // The links' ids.
    std::vector<uint64> PutLinks(const std::vector<std::vector<std::pair<int32_t, int32_t>>>& shapes)
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = LinkTile();
        tile.sectionFlags = 0x40;
        tile.sections[6] = mapwriter::EncodeZLevels({{uint32_t(shapes.size()), false}});
        tile.recordsOffset = uint8(tile.sections[6].size());
        std::vector<uint64> ids;
        for (const auto& shape : shapes) {
            mapwriter::TDetailedLinkDesc d;
            d.route = PlainRoute();
            d.route.kind = 2;
            d.points.clear();
            for (const auto& p : shape)
                d.points.push_back({p.first, p.second});
            ids.push_back(uint64(LinkTile()) << 32 | uint32(tile.sections[6].size() - tile.recordsOffset));
            const Bytes r = mapwriter::EncodeDetailedLink(d, nullptr);
            tile.sections[6].insert(tile.sections[6].end(), r.begin(), r.end());
        }
        m_pMap->Storage().Put(tile.id, mapwriter::EncodeTileRecord(tile, false));
        return ids;
    }
    uint32 AddAdmin(const std::vector<int>& levels)
    {
        mapwriter::TAdminRecordDesc d;
        d.countryId = kCountry;
        for (int n : levels) {
            d.present[n - 1] = true;
            d.offsets[n - 1] = m_Names[n - 1];
        }
        return mapwriter::AdminRecordRef(m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(d)));
    }

    std::unique_ptr<StringTileReader> m_pMap;
    pz::shared_ptr<CDBTools> m_pTools;
    uint32 m_Names[4] = {};
};

// A straight line to the north: the position half way along its second segment and east of it.
TEST_F(LinkPositionTest, ProjectionOntoTheNearestSegment)
{
    const std::vector<uint64> ids = PutLinks({{{100, 100}, {100, 1100}, {100, 3100}}});
    DBReader::TLinkAllDataEx link(m_pMap->Reader().weak_from_this().lock());
    ASSERT_TRUE(m_pTools->GetLinkDrawData(uint32(ids[0]), &link, uint32(ids[0] >> 32), 0x402));
    ASSERT_EQ(link.m_nNumPoints, 3);
    const pz::Vec2<int> p0 = link.m_pPoints[0], p1 = link.m_pPoints[1], p2 = link.m_pPoints[2];
    // The stored offsets run south from the tile's north-west corner.
    ASSERT_EQ(p0, pz::Vec2<int>(-561935900, -269201220));
    ASSERT_EQ(p1, pz::Vec2<int>(-561935900, -269202220));
    ASSERT_EQ(p2, pz::Vec2<int>(-561935900, -269204220));
    const int mid = (p1.y + p2.y) / 2;
    // In local pixels the points are (-22403623, -18714364), (-22403623, -18714434) and
    // (-22403623, -18714573): segments s = 70 and 139, L = 209. The position lies at y -18714504
    // and x -22403622 (east) or -22403625 (west): foot on segment 1 with d1 = 70, so B = 140, and
    // e = 1 or 2. The point is float(70) / float(139) of the way from p1 to p2.
    const struct {
        int east;
        unsigned int distance;
    } cases[] = {{40, 1}, {-40, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.east);
        const pz::Vec2<int> at(p1.x + c.east, mid);
        DBReader::TLinkAllDataEx record(m_pMap->Reader().weak_from_this().lock());
        unsigned int distance = 0, segment = 0;
        ASSERT_TRUE(m_pTools->GetPositionToLink(at, ids[0], &record, distance, segment));
        EXPECT_EQ(segment, 1u);
        EXPECT_EQ(distance, c.distance);
        EXPECT_EQ(record.m_ptMatch, pz::Vec2<int>(-561935900, -269203226));
        EXPECT_EQ(record.m_dPosOnLink, 140.0 / 209.0);
        EXPECT_NEAR(record.m_dHeadingOnLink, 180.0, 1e-6);
        EXPECT_EQ(int(record.m_uiMatchValue), pz::Geometry2D<int>::PointPositionToLine(p1, p2, at));
    }
    // The two sides differ.
    DBReader::TLinkAllDataEx east(m_pMap->Reader().weak_from_this().lock()), west(m_pMap->Reader().weak_from_this().lock());
    unsigned int d = 0, s = 0;
    ASSERT_TRUE(m_pTools->GetPositionToLink(pz::Vec2<int>(p1.x + 40, mid), ids[0], &east, d, s));
    ASSERT_TRUE(m_pTools->GetPositionToLink(pz::Vec2<int>(p1.x - 40, mid), ids[0], &west, d, s));
    EXPECT_NE(east.m_uiMatchValue, west.m_uiMatchValue);
    // A link that cannot be read.
    EXPECT_FALSE(m_pTools->GetPositionToLink(p1, uint64(LinkTile()) << 32 | 5000, &east, d, s));
}

// A bare record reads the link but not its shape: the projection cannot run, so the call fails
// rather than report the link's start with heading 0 (a reroute then falls back to its own
// ratio and azimuth).
TEST_F(LinkPositionTest, RecordWithoutPointArrayFails)
{
    const std::vector<uint64> ids = PutLinks({{{100, 100}, {100, 1100}, {100, 3100}}});
    DBReader::TLinkAllDataEx shaped(m_pMap->Reader().weak_from_this().lock());
    ASSERT_TRUE(m_pTools->GetLinkDrawData(uint32(ids[0]), &shaped, uint32(ids[0] >> 32), 0x402));
    const pz::Vec2<int> at(shaped.m_pPoints[1].x + 40, shaped.m_pPoints[1].y);
    DBReader::TLinkAllData bare;
    unsigned int distance = 7, segment = 7;
    EXPECT_FALSE(m_pTools->GetPositionToLink(at, ids[0], &bare, distance, segment));
    EXPECT_EQ(bare.m_pPoints, nullptr);
    DBReader::TLinkAllDataEx record(m_pMap->Reader().weak_from_this().lock());
    ASSERT_TRUE(m_pTools->GetPositionToLink(at, ids[0], &record, distance, segment));
    EXPECT_EQ(segment, 0u);
    EXPECT_EQ(record.m_dPosOnLink, 70.0 / 209.0);
}

// Levels 4 and 2 of Austria: the present components in the order 16, 8, 4, 2, 1, filtered by the
// mask asked for.
TEST_F(LinkPositionTest, AdminComponentsInTextOrder)
{
    const uint32 ref = AddAdmin({4, 2});
    typedef std::vector<std::pair<unsigned int, std::u16string>> TComponents;
    const struct {
        unsigned short wanted;
        TComponents expected;
    } cases[] = {
        {0x1F, {{16, u"L4"}, {4, u"L2"}, {1, u"Austria"}}},
        {0x05, {{4, u"L2"}, {1, u"Austria"}}},
        {0x0A, {}},
    };
    for (const auto& c : cases) {
        TComponents seen;
        const auto record = [&](unsigned int bit, pz::StringW const& text) { seen.emplace_back(bit, text.GetString()); };
        EXPECT_TRUE(m_pTools->GetAdminComponents(ref, StringTileReader::Tile(), record, c.wanted)) << c.wanted;
        EXPECT_EQ(seen, c.expected) << c.wanted;
    }
    EXPECT_FALSE(m_pTools->GetAdminComponents(ref, StringTileReader::Tile(), nullptr, 0x1F));
    // A record beyond the administrative data.
    EXPECT_FALSE(m_pTools->GetAdminComponents(mapwriter::AdminRecordRef(4000), StringTileReader::Tile(),
                                              [](unsigned int, pz::StringW const&) {}, 0x1F));
}

// A present level whose name reads empty keeps its place, with an empty text.
TEST_F(LinkPositionTest, EmptyAdminComponentIsReported)
{
    m_Names[2] = m_pMap->Add(TestRecord({{eEng, 0}}, {u""}));
    const uint32 ref = AddAdmin({4, 3, 2});
    std::vector<std::pair<unsigned int, std::u16string>> seen;
    const auto record = [&](unsigned int bit, pz::StringW const& text) { seen.emplace_back(bit, text.GetString()); };
    EXPECT_TRUE(m_pTools->GetAdminComponents(ref, StringTileReader::Tile(), record, 0x1F));
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned int, std::u16string>>{{16, u"L4"}, {8, u""}, {4, u"L2"}, {1, u"Austria"}}));
}

} // namespace DBToolsLinkPosition_test
} // namespace
