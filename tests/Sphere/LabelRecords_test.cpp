// The occupancy grid's marks and rectangle test (clipped, right and bottom edges exclusive), and
// attribute values of each kind, copied by value.
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCTROL.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace LabelRecords_test {

using LabelRecordsTest = qortest::PlatformTest;

TEST_F(LabelRecordsTest, GridMarksAndFindsRectanglesWithinItsBounds)
{
    NCTROL grid;
    const pz::Envelope<int> box(2, 3, 5, 6, false);
    grid.Add(box);
    EXPECT_FALSE(grid.Intersects(box)) << "no pixels: nothing marked, nothing found";
    ASSERT_TRUE(grid.Create(pz::Envelope<int>(0, 0, 20, 10, false)));
    grid.Add(box);
    EXPECT_TRUE(grid.IsSet(2, 3));
    EXPECT_TRUE(grid.IsSet(4, 5));
    EXPECT_FALSE(grid.IsSet(5, 5)) << "right edge exclusive";
    EXPECT_FALSE(grid.IsSet(4, 6)) << "bottom edge exclusive";
    struct Case {
        const char* name;
        pz::Envelope<int> probe;
        bool hit;
    } cases[] = {
        {"the same box", box, true},
        {"one pixel inside", pz::Envelope<int>(4, 5, 5, 6, false), true},
        {"just right of it", pz::Envelope<int>(5, 3, 9, 6, false), false},
        {"just below it", pz::Envelope<int>(2, 6, 5, 9, false), false},
        {"around the whole grid", pz::Envelope<int>(-50, -50, 50, 50, false), true},
        {"outside the grid", pz::Envelope<int>(30, 0, 40, 10, false), false},
        {"empty", pz::Envelope<int>(3, 4, 3, 4, false), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, grid.Intersects(c.probe)) << c.name;

    // Marks reaching past the grid are clipped, not written beyond it.
    grid.Add(pz::Envelope<int>(18, 8, 100, 100, false));
    EXPECT_TRUE(grid.IsSet(19, 9));
    grid.Reset();
    EXPECT_FALSE(grid.Intersects(pz::Envelope<int>(0, 0, 20, 10, false)));
}

TEST_F(LabelRecordsTest, GridMarksThePixelsInsideATriangle)
{
    NCTROL grid;
    ASSERT_TRUE(grid.Create(pz::Envelope<int>(0, 0, 10, 10, false)));
    const pz::Vec2<int> two[] = {{0, 0}, {9, 9}};
    grid.Add(two, 2);
    EXPECT_FALSE(grid.Intersects(pz::Envelope<int>(0, 0, 10, 10, false))) << "two points cover nothing";

    // The lower-left half of an 8 x 8 square: a pixel is in when its centre is.
    const pz::Vec2<int> triangle[] = {{0, 0}, {0, 8}, {8, 8}};
    grid.Add(triangle, 3);
    struct Case {
        int x, y;
        bool set;
    } cases[] = {{0, 7, true}, {0, 1, true}, {6, 7, true}, {3, 5, true}, {5, 3, false},
                 {1, 0, false}, {8, 7, false}, {0, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.set, grid.IsSet(c.x, c.y)) << c.x << "," << c.y;

    // Reaching far beyond the grid, a triangle is clipped to it.
    grid.Reset();
    const pz::Vec2<int> huge[] = {{-1000, -1000}, {1000, -1000}, {0, 1000}};
    grid.Add(huge, 3);
    EXPECT_TRUE(grid.IsSet(0, 9));
    EXPECT_TRUE(grid.IsSet(9, 0));
}

TEST_F(LabelRecordsTest, AttributeValuesKeepTheirKind)
{
    pz::vector<pz::StringW> texts;
    texts.push_back(pz::StringW(u"a"));
    texts.push_back(pz::StringW(u"b"));
    pz::StringW held(u"held");
    pz::vector<pz::StringW*> refs;
    refs.push_back(&held);

    const KeyContainer integer(-7), list(texts), text(pz::StringW(u"x")), byRef(refs);
    EXPECT_EQ(KeyContainer::eInteger, integer.GetKind());
    EXPECT_EQ(-7, integer.GetInteger());
    EXPECT_EQ(KeyContainer::eStrings, list.GetKind());
    EXPECT_EQ(2u, list.GetTexts().size());
    EXPECT_EQ(KeyContainer::eString, text.GetKind());
    EXPECT_EQ(0, text.GetText().Compare(u"x"));
    EXPECT_EQ(KeyContainer::eStringRefs, byRef.GetKind());
    ASSERT_EQ(1u, byRef.GetTextRefs().size());
    EXPECT_EQ(&held, byRef.GetTextRefs()[0]) << "references stay references";

    // Copies are whole: a filter map's values outlive the list they came from.
    KeyContainer copy = list;
    texts.clear();
    ASSERT_EQ(2u, copy.GetTexts().size());
    EXPECT_EQ(0, copy.GetTexts()[1].Compare(u"b"));
}

} // namespace LabelRecords_test
} // namespace
