/*
 * Checks contour detection, which writes an 8 bit image of the field's size holding 255 where the
 * field meets a given level and 0 elsewhere. The fields are uniform down each column, so
 * MarkedColumns() can reduce an output to a list of columns and report any column marked only in
 * part.
 */
#include "GraphicsTest.h"

namespace {
namespace OffscreenContours_test {

using namespace pz;

namespace {

class OffscreenContours : public qortest::GraphicsTest {
protected:
    // The columns of the output that hold 255 in every row (and nothing else anywhere).
    static std::vector<int> MarkedColumns(const Img& out)
    {
        std::vector<int> columns;
        const auto rows = Rows(out);
        for (int x = 0; x < out.GetWidth(); ++x) {
            // A column counts when its marks equal the image height, so the last row has to be
            // marked as well.
            int marked = 0;
            for (const auto& r : rows) {
                EXPECT_TRUE(r[std::size_t(x)] == 0 || r[std::size_t(x)] == 255);
                marked += r[std::size_t(x)] == 255;
            }
            if (marked == out.GetHeight())
                columns.push_back(x);
            else
                EXPECT_EQ(marked, 0) << "column " << x << " partly marked";
        }
        return columns;
    }
};

TEST_F(OffscreenContours, FlatFieldIsAllMarkedAtItsLevelAndBareElsewhere)
{
    for (auto depth : {Img::clrDepth256, Img::clrDepth64k}) {
        Img field;
        FilledImage(field, 6, 4, depth, Img::ctBGR, 0x07);
        // Both bytes of a 16 bit pixel are filled with 0x07, which makes the stored value 0x0707.
        const uint16 value = depth == Img::clrDepth256 ? 0x07 : 0x0707;
        Img out;
        ASSERT_TRUE(field.DetectContours(value, out));
        EXPECT_EQ(out.GetColorDepth(), Img::clrDepth256);
        EXPECT_EQ(out.GetWidth(), 6);
        EXPECT_EQ(MarkedColumns(out).size(), 6u);
        // The same output image is used again, so marks left over from the previous call would
        // show here.
        ASSERT_TRUE(field.DetectContours(uint16(value + 1), out));
        EXPECT_TRUE(MarkedColumns(out).empty());
    }
}

TEST_F(OffscreenContours, StepMarksTheColumnBeforeIt)
{
    Img field;
    // Level 100 lies between columns 4 (10) and 5 (200); the mark goes to the left one.
    std::vector<qortest::Bytes> rows(5, qortest::Bytes{10, 10, 10, 10, 10, 200, 200, 200, 200, 200});
    Make(field, 10, 5, Img::clrDepth256, Img::ctBGR, 4, rows);
    Img out;
    ASSERT_TRUE(field.DetectContours(100, out));
    EXPECT_EQ(MarkedColumns(out), std::vector<int>{4});
}

TEST_F(OffscreenContours, OtherDepthsFailAndThinImagesHaveNoCells)
{
    Img rgb, out;
    FilledImage(rgb, 5, 3, Img::clrDepthRGB, Img::ctBGR, 0x40);
    // Even on failure the output is created at the field's size and left blank.
    EXPECT_FALSE(rgb.DetectContours(0x40, out));
    EXPECT_EQ(out.GetWidth(), 5);
    EXPECT_EQ(out.GetColorDepth(), Img::clrDepth256);
    EXPECT_TRUE(MarkedColumns(out).empty());

    for (auto size : {std::pair<int, int>{1, 10}, std::pair<int, int>{10, 1}}) {
        Img thin;
        // The field equals the level and would be marked if it were at least two pixels wide and
        // high; here the call succeeds with a blank output.
        FilledImage(thin, size.first, size.second, Img::clrDepth256, Img::ctBGR, 3);
        EXPECT_TRUE(thin.DetectContours(3, out));
        EXPECT_TRUE(MarkedColumns(out).empty());
    }
}

} // namespace

} // namespace OffscreenContours_test
} // namespace
