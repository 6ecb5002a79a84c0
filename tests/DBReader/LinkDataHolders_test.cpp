/*
 * Checks how TLinkAllDataEx owns its point array, which comes from the buffer pool of the reader
 * it is bound to. The constructor or Set binds it, a move hands over both reader and array, and
 * the array goes back to its pool on destruction, on rebinding or when another holder is moved in.
 * The tests follow this by comparing the pool's GetAllocBuffCount with a count taken before their
 * holders exist. A holder without a reader has a null m_pPoints.
 */
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/DetailedLinkWriter.h>

#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <utility>

#include <memory>

namespace {
namespace LinkDataHolders_test {

using DBReader::CDBReader;
using DBReader::TLinkAllDataEx;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;

class LinkDataHolders : public qortest::PlatformTest {};

TEST_F(LinkDataHolders, UnboundHolder)
{
    TLinkAllDataEx holder(static_cast<CDBReader*>(nullptr));
    EXPECT_FALSE(holder.m_pReader);
    EXPECT_EQ(holder.m_pPoints, nullptr);
    EXPECT_EQ(holder.m_nNumPoints, 0);
    EXPECT_EQ(holder.m_ucCondSpeedsCount, 0);
    EXPECT_TRUE(holder.m_arrSigns[29].m_strText.IsEmpty());
    EXPECT_TRUE(holder.m_arrSigns[29].m_strPhoneme.IsEmpty());
    EXPECT_TRUE(holder.m_strAdminName.IsEmpty());
    EXPECT_EQ(holder.m_dPosOnLink, 0.0);
    // Binding to no reader counts as success, so a true result does not promise that there is a
    // point array.
    EXPECT_TRUE(holder.Set(nullptr));
    EXPECT_TRUE(holder.Set(pz::shared_ptr<CDBReader>()));
    EXPECT_FALSE(holder.m_pReader);
    EXPECT_EQ(holder.m_pPoints, nullptr);
    // A reader that no owner holds leaves the holder unbound.
    CDBReader loose(nullptr);
    TLinkAllDataEx orphan(&loose);
    EXPECT_FALSE(orphan.m_pReader);
    EXPECT_EQ(orphan.m_pPoints, nullptr);
}

TEST_F(LinkDataHolders, PointArrayFromTheReadersPool)
{
    // An array above the pool's smallest buffer (64 KB) shows the size asked: 8 bytes a point.
    TRouteMapOptions o;
    // 10000 points take 80,000 bytes, more than the 65,536 of the smallest buffer, so rounding up
    // cannot hide a request that is too small.
    o.linkMaxShapePoints = 10000;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    pz::BuffSystem& pool = map.Reader().GetBuffSystem();
    // The baseline leaves out buffers that are in use before the holder takes its own.
    const uint32 inUse = pool.GetAllocBuffCount();
    {
        TLinkAllDataEx holder(&map.Reader());
        ASSERT_NE(holder.m_pPoints, nullptr);
        EXPECT_EQ(holder.m_pReader.get(), &map.Reader());
        EXPECT_GE(pool.AllocSize(holder.m_pPoints), 8u * 10000);
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 1);
        // The same reader again keeps the array.
        pz::Vec2<int>* points = holder.m_pPoints;
        EXPECT_TRUE(holder.Set(&map.Reader()));
        EXPECT_TRUE(holder.Set(map.Reader().shared_from_this()));
        EXPECT_EQ(holder.m_pPoints, points);
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 1);
        // Reads fill it.
        qortest::LinkDrawTile tile(map);
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.points = {{1, 2}, {3, 4}, {5, 6}};
        ASSERT_TRUE(tile.Put({d}));
        tile.m_bPoints = false;
        ASSERT_GT(tile.Read(holder, 0, 2, qortest::EDrawRead::eBuffer), 0);
        EXPECT_EQ(holder.m_nNumPoints, 3);
        // The read wrote into the array taken at binding and did not swap it for another.
        EXPECT_EQ(holder.m_pPoints, points);
        // Points are stored relative to the tile, so the 5 of the third point comes back as the
        // left edge plus 5.
        EXPECT_EQ(points[2].x, tile.Tile().Data().m_Envelope.left + 5);
    }
    EXPECT_EQ(pool.GetAllocBuffCount(), inUse);
}

// Holders grow in containers: each array moves with its holder and goes back once.
TEST_F(LinkDataHolders, MovedHoldersKeepTheirArrays)
{
    LinkRouteMap map;
    ASSERT_TRUE(map.IsValid());
    pz::BuffSystem& pool = map.Reader().GetBuffSystem();
    const uint32 inUse = pool.GetAllocBuffCount();
    {
        pz::vector<TLinkAllDataEx> holders;
        for (int i = 0; i < 3; ++i) {
            // The temporary gives its array to the element and is destroyed empty; a second return
            // of the array would upset the count of three below.
            holders.push_back(TLinkAllDataEx(&map.Reader()));
            ASSERT_NE(holders.back().m_pPoints, nullptr);
        }
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 3);
        TLinkAllDataEx taken(std::move(holders[0]));
        EXPECT_EQ(holders[0].m_pPoints, nullptr);
        EXPECT_FALSE(holders[0].m_pReader);
        EXPECT_EQ(taken.m_pReader.get(), &map.Reader());
        // Assigning over a bound holder gives its own array back first.
        holders[1] = std::move(taken);
        // Two arrays remain: the one that went from holders[0] through taken to holders[1], and
        // that of holders[2].
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 2);
    }
    EXPECT_EQ(pool.GetAllocBuffCount(), inUse);
}

TEST_F(LinkDataHolders, ArrayGoesBackToItsOwnPoolWhenRebound)
{
    // Held by pointer so that the first map can be destroyed while the holder is still alive.
    std::unique_ptr<LinkRouteMap> first(new LinkRouteMap);
    LinkRouteMap second;
    ASSERT_TRUE(first->IsValid() && second.IsValid());
    pz::BuffSystem& a = first->Reader().GetBuffSystem();
    pz::BuffSystem& b = second.Reader().GetBuffSystem();
    const uint32 inA = a.GetAllocBuffCount(), inB = b.GetAllocBuffCount();
    TLinkAllDataEx holder(&first->Reader());
    ASSERT_NE(holder.m_pPoints, nullptr);
    ASSERT_EQ(a.GetAllocBuffCount(), inA + 1);
    ASSERT_TRUE(holder.Set(&second.Reader()));
    // The count of each pool is checked apart, since an array returned to the wrong pool could
    // leave the sum of both unchanged.
    EXPECT_EQ(a.GetAllocBuffCount(), inA);
    EXPECT_EQ(b.GetAllocBuffCount(), inB + 1);
    EXPECT_EQ(holder.m_pReader.get(), &second.Reader());
    // The first reader may go: the holder holds nothing of it.
    first.reset();
    // Writing after the first map is gone touches the array itself, which must be memory of the
    // second reader's pool.
    holder.m_pPoints[0] = pz::Vec2<int>(1, 2);
}

} // namespace LinkDataHolders_test
} // namespace
