/*
 * Tests a list that holds areas of different kinds side by side: copying it, inserting and
 * removing by index, reading items out into another kind, and obtaining one through an SDK handle.
 * The fixture supplies one circle, one rectangle and one tile collection; the tests put them into
 * lists and compare what comes back. Bad indices give -12 or null and leave the list as it was.
 */
#include "support/FakeSdkFixture.h"

#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/GeographicAreaList.h>

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace GeographicAreaList_test {

namespace {

using namespace qorImpl;

class GeographicAreaListTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        qortest::FakeSdkTest::SetUp();
        CTileCollectionGeographicArea::TTiles ids{0x80000000u | 5u};
        m_Tiles.SetTilesList(ids);
    }
    void TearDown() override
    {
        {
            // The ids live on the platform heap: they go before the platform does.
            CTileCollectionGeographicArea::TTiles none;
            // SetTilesList exchanges lists with its argument, so the ids move into this local and
            // are freed at the end of the block, before the base class shuts the platform down.
            m_Tiles.SetTilesList(none);
        }
        qortest::FakeSdkTest::TearDown();
    }

    CCircleGeographicArea m_Circle{CCoordinates(48, 11, 0), 300};
    CRectangleGeographicArea m_Rect{CCoordinates(48, 11, 0), CCoordinates(47, 12, 0)};
    CTileCollectionGeographicArea m_Tiles;
};

TEST_F(GeographicAreaListTest, AssignCopiesEachKind)
{
    TGeographicAreaList source;
    ASSERT_EQ(0, source.AppendItem(m_Circle));
    ASSERT_EQ(0, source.AppendItem(m_Rect));
    ASSERT_EQ(0, source.AppendItem(m_Tiles));
    TGeographicAreaList copy;
    // Already holds an item, so the count of 3 after Assign shows that the old content is replaced
    // and not added to.
    copy.AppendItem(m_Rect);
    ASSERT_EQ(0, copy.Assign(source));
    ASSERT_EQ(3, copy.GetCount());
    const qor::IGeographicArea* kinds[] = {&m_Circle, &m_Rect, &m_Tiles};
    for (int i = 0; i < 3; ++i) {
        const qor::IGeographicArea* item = copy.GetItem(i);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(kinds[i]->Type(), item->Type());
        EXPECT_TRUE(item->Equals(*kinds[i])) << i;
        // Equal in value but a different object from both the source's item and the fixture's
        // area.
        EXPECT_NE(item, source.GetItem(i)) << i;
        EXPECT_NE(item, kinds[i]) << i;
    }
    // The copies are separate: changing one leaves the others.
    static_cast<qor::ICircleGeographicArea*>(copy.GetItemAccess(0))->SetRadius(10);
    EXPECT_EQ(300, static_cast<const qor::ICircleGeographicArea*>(source.GetItem(0))->GetRadius());
}

TEST_F(GeographicAreaListTest, IndicesAndInsertion)
{
    TGeographicAreaList list;
    list.AppendItem(m_Circle);
    // The count itself is a valid place to insert and means the end; one past it or -1 is refused.
    // After the insertion at 0 the order is tiles, circle, rectangle, which the checks below rely
    // on.
    EXPECT_EQ(0, list.AddItem(m_Rect, list.GetCount()));
    EXPECT_EQ(qor::EGAT_Rectangle, list.GetItem(1)->Type());
    EXPECT_EQ(0, list.AddItem(m_Tiles, 0));
    EXPECT_EQ(qor::EGAT_TilesCollection, list.GetItem(0)->Type());
    EXPECT_EQ(qor::EGAT_Circle, list.GetItem(1)->Type());
    for (int bad : {list.GetCount() + 1, -1})
        EXPECT_EQ(-12, list.AddItem(m_Rect, bad)) << bad;
    EXPECT_EQ(3, list.GetCount());
    EXPECT_EQ(nullptr, list.GetItem(list.GetCount()));
    EXPECT_EQ(nullptr, list.GetItem(-1));
    EXPECT_EQ(-12, list.RemoveItem(list.GetCount()));
    // The forms that are given no area return null and add nothing.
    EXPECT_EQ(nullptr, list.AppendItem());
    EXPECT_EQ(nullptr, list.AddItem(0));
    EXPECT_EQ(3, list.GetCount());

    // Copy out: the same kind is assigned, another kind converted, an impossible one refused.
    CRectangleGeographicArea out;
    EXPECT_EQ(0, list.GetItem(out, 2));
    EXPECT_TRUE(out.Equals(m_Rect));
    EXPECT_EQ(0, list.GetItem(out, 1)); // the circle's bounding box
    EXPECT_FALSE(out.IsEmpty());
    CCircleGeographicArea circle;
    // Tiles cannot become a circle, hence -4; a bad index is told apart from that by -12.
    EXPECT_EQ(-4, list.GetItem(circle, 0));
    EXPECT_EQ(-12, list.GetItem(out, 3));

    // Taking out the tiles moves the circle from index 1 down to 0.
    EXPECT_EQ(0, list.RemoveItem(0));
    EXPECT_EQ(qor::EGAT_Circle, list.GetItem(0)->Type());
    EXPECT_EQ(2, static_cast<int>(list.ToStd().size()));
    list.RemoveAll();
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(GeographicAreaListTest, ProducedThroughTheSdk)
{
    qor::List<qor::GeographicArea> handle;
    // Write access comes from get(); the item added through it must be visible when reading
    // through the handle.
    qor::IList<qor::IGeographicArea>* list = handle.get();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->AppendItem(m_Circle));
    EXPECT_EQ(1, handle->GetCount());
}

} // namespace

} // namespace GeographicAreaList_test
} // namespace
