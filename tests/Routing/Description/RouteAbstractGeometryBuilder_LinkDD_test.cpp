// The link draw data loader over a tile of the map writer: what it reads from the map, what its
// cache of 50 links answers without the map, points-only loads, failed reads and the point buffer.
#include <Routing/Description/LinkDD.h>

#include <DBReader/LinkAllData.h>
#include <DBTools/DBTools.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilder_LinkDD_test {

constexpr unsigned kCacheSize = 50;
// The map's limit of points per link, which sizes the loader's point buffer.
constexpr uint32_t kMaxShapePoints = 8;

// A tile of kLinks links, link i with points that tell it from every other and draw type i % 8;
// the last link has the map's maximum of points, one more link one point too many. The map's
// storage counts the reads.
class LinkDDTest : public qortest::PlatformTest {
protected:
    static constexpr size_t kLinks = 60;

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        qortest::TRouteMapOptions options{false};
        options.linkMaxShapePoints = kMaxShapePoints;
        m_pMap.reset(new qortest::LinkRouteMap(options));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTile.reset(new qortest::LinkDrawTile(*m_pMap));
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (size_t i = 0; i <= kLinks; ++i) {
            mapwriter::TDetailedLinkDesc d;
            d.route = qortest::PlainRoute();
            d.route.kind = 2;
            d.route.classByte = uint8_t(i % 8);
            // No administrative area: the read mask asks for it.
            d.countryField = 0xFFFFFFFEu;
            const int32_t n = int32_t(i + 1 == kLinks ? kMaxShapePoints : i == kLinks ? kMaxShapePoints + 1 : 3);
            for (int32_t k = 0; k < n; ++k)
                d.points.emplace_back(int32_t(10 + 7 * i + k), int32_t(20 + 3 * k));
            links.push_back(d);
        }
        ASSERT_TRUE(m_pTile->Put(links));
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, &m_pMap->Reader());
        ASSERT_TRUE(m_pTools && m_pTools->GetReader());
        m_pLoader.reset(new CLinkDD(*m_pTools, kCacheSize));
    }
    void TearDown() override
    {
        m_pLoader.reset();
        m_pTools.reset();
        m_pTile.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    static uint32 Tile() { return qortest::DetailedLinksTile::Tile(); }
    uint32 Offset(size_t i) const { return m_pTile->Offset(i); }
    size_t Reads() const { return m_pMap->Storage().Reads().size(); }
    // Whether loading link i read the map; the load must succeed, and the loader's own count
    // must agree: a miss when the map was read, a hit when not.
    bool ReadsMap(size_t i, bool pointsOnly = false)
    {
        const size_t before = Reads();
        const uint64 hits = m_pLoader->Hits(), misses = m_pLoader->Misses();
        EXPECT_TRUE(m_pLoader->LoadDD(Offset(i), Tile(), pointsOnly)) << i;
        const bool read = Reads() > before;
        EXPECT_EQ(m_pLoader->Misses() - misses, read ? 1u : 0u) << i;
        EXPECT_EQ(m_pLoader->Hits() - hits, read ? 0u : 1u) << i;
        return read;
    }
    // Link i's points as the map tools decode them.
    std::vector<pz::Vec2<int>> PointsOf(size_t i)
    {
        std::vector<pz::Vec2<int>> points(kMaxShapePoints + 1);
        std::unique_ptr<DBReader::TLinkAllData> record(new DBReader::TLinkAllData);
        record->m_pPoints = points.data();
        EXPECT_TRUE(m_pTools->GetLinkDrawData(Offset(i), record.get(), Tile(), 0x0002)) << i;
        points.resize(size_t(record->m_nNumPoints));
        return points;
    }
    std::vector<pz::Vec2<int>> CurrentPoints() const
    {
        const DBReader::TLinkAllData& current = m_pLoader->m_current;
        return std::vector<pz::Vec2<int>>(current.m_pPoints, current.m_pPoints + current.m_nNumPoints);
    }

    std::unique_ptr<qortest::LinkRouteMap> m_pMap;
    std::unique_ptr<qortest::LinkDrawTile> m_pTile;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<CLinkDD> m_pLoader;
};

// The first load reads the map, the next ones of the same link are answered by the cache, whose
// key is the tile in the high word and the record offset in the low one.
TEST_F(LinkDDTest, SameLinkReadsTheMapOnce)
{
    const DBReader::TLinkAllData& current = m_pLoader->m_current;
    // Without the country bit of the read mask the country's code stays as it was.
    m_pLoader->m_current.wszCountryISO3 = u"XXX";
    EXPECT_TRUE(ReadsMap(1));
    EXPECT_EQ(current.m_uiOffset, Offset(1));
    EXPECT_EQ(current.m_uiTileID, Tile());
    EXPECT_EQ(current.m_ucDrawType, 1);
    EXPECT_EQ(CurrentPoints(), PointsOf(1));
    EXPECT_EQ(std::u16string(current.wszCountryISO3.GetString()), u"XXX");
    const unsigned long key = static_cast<unsigned long>(Tile()) << 32 | Offset(1);
    EXPECT_NE(m_pLoader->m_cache.get(key, false), m_pLoader->m_cache.end());

    EXPECT_TRUE(ReadsMap(2));
    EXPECT_FALSE(ReadsMap(1));
    EXPECT_EQ(current.m_uiOffset, Offset(1));
    EXPECT_EQ(current.m_ucDrawType, 1);
    EXPECT_EQ(current.m_pPoints, m_pLoader->m_pPoints);
    EXPECT_EQ(CurrentPoints(), PointsOf(1));
    EXPECT_FALSE(ReadsMap(1));

    // The same offset in another tile is another link: not answered from the cache.
    const size_t before = Reads();
    EXPECT_FALSE(m_pLoader->LoadDD(Offset(1), Tile() + 1, false));
    EXPECT_GT(Reads(), before);
}

// The cache keeps the 50 links used last: the 51st distinct link pushes the first out.
TEST_F(LinkDDTest, CacheKeepsTheFiftyLinksUsedLast)
{
    const struct {
        size_t distinct, again;
        bool reads;
    } cases[] = {{50, 0, false}, {51, 0, true}, {51, 1, false}, {51, 50, false}, {55, 4, true}, {55, 5, false}};
    for (const auto& c : cases) {
        m_pLoader.reset(new CLinkDD(*m_pTools, kCacheSize));
        for (size_t i = 0; i < c.distinct; ++i)
            ASSERT_TRUE(ReadsMap(i)) << i;
        EXPECT_EQ(ReadsMap(c.again), c.reads) << c.distinct << " then " << c.again;
        EXPECT_EQ(CurrentPoints(), PointsOf(c.again));
        EXPECT_LE(m_pLoader->m_cache.m_Index.size(), kCacheSize);
    }
    // A hit makes the link the most recently used: link 0 stays while 1 goes.
    m_pLoader.reset(new CLinkDD(*m_pTools, kCacheSize));
    for (size_t i = 0; i < 50; ++i)
        ReadsMap(i);
    EXPECT_FALSE(ReadsMap(0));
    EXPECT_TRUE(ReadsMap(50));
    EXPECT_FALSE(ReadsMap(0));
    EXPECT_TRUE(ReadsMap(1));
}

// A points-only load replaces the current record's points and count and keeps every other field
// of the last full load; it still caches the whole link.
TEST_F(LinkDDTest, PointsOnlyKeepsTheOtherFields)
{
    const DBReader::TLinkAllData& current = m_pLoader->m_current;
    ASSERT_TRUE(ReadsMap(3));
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(u"Ring");
    m_pLoader->m_current.m_vecNames.push_back(name);
    const uint32 flags = current.m_uiComposedAttr;

    // Never loaded before (read from the map), then again (from the cache).
    for (bool fromMap : {true, false}) {
        EXPECT_EQ(ReadsMap(4, true), fromMap);
        EXPECT_EQ(CurrentPoints(), PointsOf(4));
        EXPECT_EQ(current.m_uiOffset, Offset(3));
        EXPECT_EQ(current.m_ucDrawType, 3);
        EXPECT_EQ(current.m_uiComposedAttr, flags);
        ASSERT_EQ(current.m_vecNames.size(), 1u);
        EXPECT_EQ(current.m_vecNames[0].m_strName.Compare(u"Ring"), 0);
    }
    // Of the longest link, the count changes too.
    EXPECT_TRUE(ReadsMap(kLinks - 1, true));
    EXPECT_EQ(current.m_nNumPoints, int32(kMaxShapePoints));
    EXPECT_EQ(current.m_uiOffset, Offset(3));

    // A full load of the link that came points-only is whole, from the cache.
    EXPECT_FALSE(ReadsMap(4));
    EXPECT_EQ(current.m_uiOffset, Offset(4));
    EXPECT_EQ(current.m_ucDrawType, 4);
    EXPECT_TRUE(current.m_vecNames.empty());
    EXPECT_EQ(CurrentPoints(), PointsOf(4));
}

// A read that fails leaves no entry, and the next read works.
TEST_F(LinkDDTest, FailedReadLeavesNoEntry)
{
    ASSERT_TRUE(ReadsMap(0));
    const size_t entries = m_pLoader->m_cache.m_Index.size();
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pLoader->LoadDD(Offset(1), 0xFFFFFFFFu, false));
        bool logged = false;
        for (const qortest::LogLine& line : log.lines())
            logged = logged || line.text.find("<DBTools><CDBTools::GetLinkDrawData> uiTileID == PZ_UINT_MAX!") != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    }
    const unsigned long key = 0xFFFFFFFFul << 32 | Offset(1);
    EXPECT_EQ(m_pLoader->m_cache.get(key, false), m_pLoader->m_cache.end());
    EXPECT_EQ(m_pLoader->m_cache.m_Index.size(), entries);

    // Too many points for the map, and a tile the map does not have; points-only alike.
    for (bool pointsOnly : {false, true}) {
        EXPECT_FALSE(m_pLoader->LoadDD(Offset(kLinks), Tile(), pointsOnly));
        EXPECT_FALSE(m_pLoader->LoadDD(Offset(0), Tile() + 1, pointsOnly));
        EXPECT_EQ(m_pLoader->m_cache.m_Index.size(), entries);
    }
    // Failures were not cached: they read the map again.
    const size_t before = Reads();
    EXPECT_FALSE(m_pLoader->LoadDD(Offset(kLinks), Tile(), false));
    EXPECT_GT(Reads(), before);

    EXPECT_TRUE(ReadsMap(1));
    EXPECT_EQ(m_pLoader->m_current.m_uiOffset, Offset(1));
    EXPECT_EQ(CurrentPoints(), PointsOf(1));
    EXPECT_FALSE(ReadsMap(0));
    EXPECT_EQ(CurrentPoints(), PointsOf(0));
}

// The current record's points live in one buffer of the reader's maximum, made with the loader;
// answers from the cache take nothing from the pool.
TEST_F(LinkDDTest, PointBufferAllocatedOnce)
{
    pz::Vec2<int>* const buffer = m_pLoader->m_pPoints;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(m_pLoader->m_current.m_pPoints, buffer);
    EXPECT_GE(m_pLoader->m_allocator.GetTotalAllocSize(), kMaxShapePoints * sizeof(pz::Vec2<int>));

    // The longest link fills the buffer to its last point.
    EXPECT_TRUE(ReadsMap(kLinks - 1));
    EXPECT_EQ(m_pLoader->m_current.m_nNumPoints, int32(kMaxShapePoints));
    EXPECT_EQ(CurrentPoints(), PointsOf(kLinks - 1));
    EXPECT_TRUE(ReadsMap(0));
    const unsigned long pooled = m_pLoader->m_allocator.GetTotalAllocSize();
    for (size_t i : {kLinks - 1, size_t(0), kLinks - 1}) {
        for (bool pointsOnly : {false, true}) {
            EXPECT_FALSE(ReadsMap(i, pointsOnly));
            EXPECT_EQ(m_pLoader->m_pPoints, buffer);
            EXPECT_EQ(m_pLoader->m_current.m_pPoints, buffer);
            EXPECT_EQ(CurrentPoints(), PointsOf(i));
        }
    }
    EXPECT_EQ(m_pLoader->m_allocator.GetTotalAllocSize(), pooled);

    // Without a reader there is no maximum and no buffer: nothing can be read.
    const pz::shared_ptr<CDBTools> bare = CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::shared_ptr<DBReader::CDBReader>());
    ASSERT_TRUE(bare);
    CLinkDD none(*bare, kCacheSize);
    EXPECT_EQ(none.m_pPoints, nullptr);
    EXPECT_FALSE(none.LoadDD(Offset(0), Tile(), false));
}

} // namespace RouteAbstractGeometryBuilder_LinkDD_test
} // namespace
