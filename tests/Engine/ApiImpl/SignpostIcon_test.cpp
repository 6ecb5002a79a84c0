/*
 * Checks CSignpostIcon piece by piece: unit conversion, border and margin sizes, layout defaults,
 * cloning, row compaction, horizontal icon placement and the dominant colour of a picture. The
 * tests share no state, since they build their own icons, rows and pictures. Row descriptors carry
 * state between calls, however: CompactRows rewrites the list it is given, and GetIconXPos counts
 * placed icons in the descriptor, so the order of calls within a test matters.
 */
#include "support/SdkObjectTest.h"
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Platform/Graphics/Offscreen.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using qorImpl::CSignpostIcon;
using qorImpl::TSIRowDescriptor;

// Rows and pictures live on the platform heap.
class SignpostIconUnits : public qortest::SdkObjectTest {};
// The fixtures add nothing to their base. TEST_F takes the suite name from the class, so separate
// classes let a filter run one group alone.
class SignpostIconObject : public qortest::SdkObjectTest {};
class SignpostIconCompactRows : public qortest::SdkObjectTest {};
class SignpostIconIconXPos : public qortest::SdkObjectTest {};
class SignpostIconDominantColor : public qortest::SdkObjectTest {};

TEST_F(SignpostIconUnits, MillimetresAt96Dpi)
{
    CSignpostIcon image(false);
    // The expected values are the length at 96 dots per 25.4 mm, rounded to the nearest pixel,
    // plus 2. For 2.5 mm that is 9.45, rounded to 9, giving 11.
    EXPECT_EQ(3, image.Mm(0.25f));
    EXPECT_EQ(4, image.Mm(0.5f));
    EXPECT_EQ(6, image.Mm(1.0f));
    EXPECT_EQ(11, image.Mm(2.5f));
    EXPECT_EQ(47, image.Mm(12.0f));
}

TEST_F(SignpostIconUnits, BorderAndMargin)
{
    // A width of 0 selects the default of 3 pixels, which only a thick border doubles. An explicit
    // width is truncated, not rounded or doubled: 7.9 gives 7, and the thick margin is 7 - 2 = 5.
    // The no-border flag zeroes both values whatever the width.
    struct Case {
        double width;
        bool thick, noBorder;
        int border, margin;
    } const cases[] = {
        {0.0, true, false, 6, 4},  // default doubled; thick margin 6 - int(1.5 + 0.5)
        {0.0, false, false, 3, 6}, // thin margin: twice the border
        {7.9, true, false, 7, 5},
        {7.9, true, true, 0, 0},
        {0.0, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        CSignpostIcon image(false);
        image.SetBorderSizePx(c.width, c.thick, c.noBorder);
        EXPECT_EQ(c.border, image.GetBorderWidth()) << c.width << " " << c.thick << " " << c.noBorder;
        EXPECT_EQ(c.margin, image.GetMargin()) << c.width << " " << c.thick << " " << c.noBorder;
    }
}

TEST_F(SignpostIconUnits, LayoutPropertiesDefaultToMillimetres)
{
    CSignpostIcon image(false);
    // Zero heights ask for the defaults, which come out as the pixel values of Mm(2.5f) and
    // Mm(1.0f), 11 and 6. The current height starts at the base height.
    image.SetLayoutProperties(0, 0, 3);
    EXPECT_EQ(11u, image.GetBaseTextHeight());
    EXPECT_EQ(6u, image.GetSecondTextHeight());
    EXPECT_EQ(11u, image.GetCurrentTextHeight());
    EXPECT_EQ(3, image.GetMaxRows());
    image.SetLayoutProperties(20, 9, 1);
    EXPECT_EQ(20u, image.GetCurrentTextHeight());
    EXPECT_EQ(9u, image.GetSecondTextHeight());
}

TEST_F(SignpostIconObject, KindSizeAndCopies)
{
    CSignpostIcon sign(false), road(true);
    EXPECT_EQ(3, sign.GetType());
    EXPECT_EQ(2, road.GetType());
    // Nothing has been drawn yet, so the width is 0, and the aspect ratio is still a usable 1.0.
    EXPECT_EQ(0, sign.GetSize().width);
    EXPECT_EQ(1.0f, sign.GetAspectRatio().first);
    EXPECT_EQ(&sign, icon::IIconBase::GetSignpostIcon(&sign));
    EXPECT_EQ(nullptr, sign.GetAGIcon());

    sign.SetLayoutProperties(15, 7, 2);
    sign.SetBorderSizePx(5.0, true, false);
    // The uid is set before cloning so that the comparison below shows the clone keeps it instead
    // of getting its own.
    sign.SetUid();
    qor::IIcon* copy = sign.Clone();
    ASSERT_NE(nullptr, copy);
    const CSignpostIcon* clone = icon::IIconBase::GetSignpostIcon(copy);
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(3, clone->GetType());
    EXPECT_EQ(15u, clone->GetBaseTextHeight());
    EXPECT_EQ(2, clone->GetMaxRows());
    EXPECT_EQ(5, clone->GetBorderWidth());
    EXPECT_TRUE(clone->IsThickBorder());
    EXPECT_EQ(sign.GetUid(), clone->GetUid());
    // Clone hands the caller a reference, which has to be given back here; clone is just another
    // pointer to the same object.
    copy->Release();
}

TSIRowDescriptor Row(int roadCodes, int texts)
{
    TSIRowDescriptor row;
    // Counts are narrowed to eight bits, so arguments must stay within 0 to 255.
    row.roadCodes = static_cast<uint8_t>(roadCodes);
    row.texts = static_cast<uint8_t>(texts);
    return row;
}

// A row's road codes and texts, "-" when emptied.
std::vector<std::pair<int, int>> Shape(const TSIRowDescriptor::list& rows)
{
    std::vector<std::pair<int, int>> out;
    for (const TSIRowDescriptor& row : rows)
        out.push_back(row.IsEmpty() ? std::make_pair(-1, -1) : std::make_pair(int(row.roadCodes), int(row.texts)));
    return out;
}

TEST_F(SignpostIconCompactRows, MergesOrEmptiesToTheRowLimit)
{
    using S = std::vector<std::pair<int, int>>;
    // The limit applies to rows that still hold something. A row merged into another leaves the
    // list, while a row that finds no place stays as an emptied entry. In the first case the road
    // takes one text and its row disappears, then the second text is emptied, so three rows become
    // two. In the third case two texts cannot merge, so the middle one is emptied and the codes
    // row survives. Rows already within the limit are not merged even when compaction is allowed.
    struct Case {
        const char* name;
        std::vector<TSIRowDescriptor> rows;
        unsigned char limit;
        bool compaction;
        S expected;
    } const cases[] = {
        {"road, text, text; L1 compacted", {Row(1, 0), Row(0, 1), Row(0, 1)}, 1, true, S{{1, 1}, {-1, -1}}},
        {"road, text, text; L1 not compacted", {Row(1, 0), Row(0, 1), Row(0, 1)}, 1, false,
         S{{1, 0}, {-1, -1}, {-1, -1}}},
        {"text, text, codes; L2", {Row(0, 1), Row(0, 1), Row(2, 0)}, 2, true, S{{0, 1}, {-1, -1}, {2, 0}}},
        {"within the limit", {Row(1, 0), Row(0, 1)}, 2, true, S{{1, 0}, {0, 1}}},
        {"icon rows pile up", {Row(1, 0), Row(1, 0), Row(0, 1)}, 1, true, S{{2, 1}}},
        {"three icons do not take a text", {Row(2, 0), Row(1, 0), Row(0, 1)}, 1, true, S{{3, 0}, {-1, -1}}},
    };
    for (const Case& c : cases) {
        CSignpostIcon image(false);
        image.SetCompactionAllowed(c.compaction);
        TSIRowDescriptor::list rows;
        for (const TSIRowDescriptor& r : c.rows)
            rows.push_back(r);
        image.CompactRows(c.limit, rows);
        EXPECT_EQ(c.expected, Shape(rows)) << c.name;
    }
}

TEST_F(SignpostIconCompactRows, MaximumRowsCapsTheFit)
{
    CSignpostIcon image(false);
    image.SetLayoutProperties(0, 0, 1);
    TSIRowDescriptor::list rows;
    rows.push_back(Row(0, 1));
    rows.push_back(Row(0, 1));
    // The smaller of the two limits wins: 5 rows would fit, but the layout allows 1, so the second
    // text is emptied.
    image.CompactRows(5, rows);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {-1, -1}}), Shape(rows));
}

TEST_F(SignpostIconIconXPos, PlacesIconsAcrossAnIconRow)
{
    CSignpostIcon image(false);
    const pz::Envelope<int> area(0, 0, 100, 40, false);
    const pz::Envelope<int> icon(0, 0, 20, 10, false);

    TSIRowDescriptor one;
    one.iconTotal = 1;
    one.penX = 7;
    // A lone icon is centred in the area, (100 - 20) / 2 = 40, and the pen position is ignored.
    EXPECT_EQ(40, image.GetIconXPos(one, icon, area));
    EXPECT_EQ(1, one.iconsPlaced);

    TSIRowDescriptor two;
    two.iconTotal = 2;
    two.innerLeft = 5;
    two.innerRight = 95;
    two.penX = 7;
    // The first of two icons starts at innerLeft and the second ends at innerRight, 95 - 20 = 75.
    // A third call exceeds iconTotal and falls back to penX.
    EXPECT_EQ(5, image.GetIconXPos(two, icon, area));
    EXPECT_EQ(75, image.GetIconXPos(two, icon, area));
    EXPECT_EQ(7, image.GetIconXPos(two, icon, area));

    TSIRowDescriptor three = two;
    // The copy brings along the count of icons already placed, so it is reset to start again with
    // the first icon.
    three.iconsPlaced = 0;
    three.iconTotal = 3;
    three.firstIconWidth = 10;
    three.lastIconWidth = 30;
    EXPECT_EQ(5, image.GetIconXPos(three, icon, area));
    // Between 15 and 65: the middle icon centred at 40.
    EXPECT_EQ(30, image.GetIconXPos(three, icon, area));
    // The last position uses the width of the icon passed in, 95 - 20, not the lastIconWidth of
    // 30.
    EXPECT_EQ(75, image.GetIconXPos(three, icon, area));

    TSIRowDescriptor text = one;
    text.texts = 1;
    EXPECT_EQ(7, image.GetIconXPos(text, icon, area));
    TSIRowDescriptor unknown = three;
    // The middle icon is next, but with no width known for the last one there is no right bound to
    // centre against, so the pen position is used.
    unknown.iconsPlaced = 1;
    unknown.lastIconWidth = 0;
    EXPECT_EQ(7, image.GetIconXPos(unknown, icon, area));
}

void Fill(pz::Offscreen& picture, int from, int to, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t alpha)
{
    // Indexes are pixels, four bytes apiece, with the end excluded. There is no bounds check, so
    // the range must lie within the picture.
    uint8_t* p = picture.GetImage();
    for (int i = from; i < to; ++i) {
        p[4 * i] = b0, p[4 * i + 1] = b1, p[4 * i + 2] = b2, p[4 * i + 3] = alpha;
    }
}

TEST_F(SignpostIconDominantColor, MostFrequentBytesOfVisiblePixels)
{
    pz::Offscreen picture;
    ASSERT_TRUE(picture.Create(20, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4));
    // With alpha 0 in all pixels nothing is counted, and the result is opaque black instead of the
    // stored 9, 9, 9.
    Fill(picture, 0, 20, 9, 9, 9, 0);
    EXPECT_EQ(0xFF000000u, CSignpostIcon::FindDominantColor(picture));

    Fill(picture, 0, 10, 1, 2, 3, 255);
    Fill(picture, 10, 15, 4, 5, 6, 255);
    EXPECT_EQ(0xFF030201u, CSignpostIcon::FindDominantColor(picture));

    // The second byte is counted only among pixels of the chosen first byte; ties go low.
    Fill(picture, 0, 20, 0, 0, 0, 0);
    // First byte 7 wins with six pixels against four. Among those six, 50 and 40 tie at three, so
    // 40 (0x28) is taken, although 60 is the most frequent second byte overall. The third byte is
    // then counted only where both earlier bytes match, which gives 2.
    Fill(picture, 0, 3, 7, 50, 1, 255);
    Fill(picture, 3, 6, 7, 40, 2, 255);
    Fill(picture, 6, 8, 8, 60, 3, 255);
    Fill(picture, 8, 10, 8, 60, 3, 255);
    EXPECT_EQ(0xFF022807u, CSignpostIcon::FindDominantColor(picture));

    // In a B, G, R picture the same bytes are the drawing context's colour with low and third
    // bytes exchanged.
    pz::Offscreen bgr;
    ASSERT_TRUE(bgr.Create(20, 1, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 4));
    Fill(bgr, 0, 10, 1, 2, 3, 255);
    Fill(bgr, 10, 15, 4, 5, 6, 255);
    // Clearing the remaining pixels keeps the result independent of what a new picture contains.
    Fill(bgr, 15, 20, 0, 0, 0, 0);
    EXPECT_EQ(0xFF010203u, CSignpostIcon::FindDominantColor(bgr));
}

} // namespace
