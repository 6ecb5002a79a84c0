/*
 * Fills signpost records from fake sign data and checks what they keep, how they compare, how rows
 * are renumbered and how their icon lays rows out. A typical test prepares the fake signs, passes
 * them with a country code to Assign, and then reads the record's items, colours or icon;
 * Normalize and the layout calls work on a record already filled. The layout tests add a real font
 * to the fixture, because row heights depend on measured text. The flag given to the record's
 * constructor selects between a signpost and a road information panel, which have different
 * defaults.
 */
#include "support/CaptureLog.h"
#include "support/FakeRDSigns.h"
#include "support/SdkObjectTest.h"
#include <Engine/ApiImpl/NavigationInstructionImpl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace SignpostDetails_test {

using qorImpl::CSignpostDetails;
using qorImpl::CSignpostItem;

using qortest::FakeSign;
using qortest::FakeSigns;

pz::StringW W(const char* text)
{
    pz::StringW s;
    s.SetString(text);
    return s;
}

// Pairs are (row, column) in list order, so one comparison checks both the order of the items and
// their places.
std::vector<std::pair<int, int>> RowsAndColumns(const CSignpostDetails& record)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < record.GetItems().GetCount(); ++i)
        out.emplace_back(record.GetItems().GetItem(i)->GetRow(), record.GetItems().GetItem(i)->GetColumn());
    return out;
}

class SignpostDetailsTest : public qortest::SdkObjectTest {};

TEST_F(SignpostDetailsTest, OpaqueBlackIsUnsetAnyOtherColourIsSet)
{
    struct Case {
        // The unset mark is the whole 32-bit word, alpha included: black with zero alpha counts as
        // set, and so does a colour one step away from opaque black.
        uint32_t colour;
        bool set;
    } const cases[] = {{0xFF000000u, false}, {0xFF000001u, true}, {0x00000000u, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        FakeSigns signs;
        signs.background = signs.border = signs.text = c.colour;
        CSignpostDetails record(false);
        record.Assign(&signs, W("DEU"));
        EXPECT_EQ(c.set, record.HasBackgroundColor()) << std::hex << c.colour;
        EXPECT_EQ(c.set, record.HasBorderColor()) << std::hex << c.colour;
        EXPECT_EQ(c.set, record.HasTextColor()) << std::hex << c.colour;
    }
}

TEST_F(SignpostDetailsTest, EqualityIgnoresBorderAndTextColourNotCountry)
{
    FakeSigns signs;
    signs.Set({{2, 1}, {1, 2}});
    CSignpostDetails a(false), b(false), c(false);
    a.Assign(&signs, W("DEU"));
    // From here on the border and text colours differ from those in the first record. The second
    // record must still equal it, and the third differs in country as well, which is what breaks
    // equality.
    signs.border = 0xFF112233u;
    signs.text = 0xFF445566u;
    b.Assign(&signs, W("DEU"));
    c.Assign(&signs, W("ITA"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // The letters are packed with the first in the lowest byte: D is 0x44, E is 0x45 and U is
    // 0x55, giving 0x554544.
    EXPECT_EQ(0x554544u, a.GetCountryIsoCode());
    EXPECT_TRUE(a.GetSignpostImage().Equals(b.GetIcon()));
    EXPECT_FALSE(a.GetSignpostImage().Equals(c.GetIcon()));
    EXPECT_TRUE(a.GetIcon().IsValid());
}

// A malformed code is reported; no region at all (a road without one) is no country, silently.
TEST_F(SignpostDetailsTest, CountryOfOtherThanThreeLettersLeavesNoCode)
{
    FakeSigns signs;
    signs.Set({{2, 1}});
    CSignpostDetails record(false);
    const struct {
        const char* text;
        size_t reports;
    } cases[] = {{"DE", 1}, {"DEUT", 1}, {"", 0}};
    for (const auto& c : cases) {
        // Each pass starts from a valid country, so a zero afterwards proves that the old code was
        // cleared and not merely never set.
        record.Assign(&signs, W("DEU"));
        ASSERT_NE(0u, record.GetCountryIsoCode());
        // Opened after the valid fill, so only reports from the second Assign are counted. The bad
        // code costs the record its country but not its items.
        qortest::ScopedCaptureLog log;
        record.Assign(&signs, W(c.text));
        EXPECT_EQ(0u, record.GetCountryIsoCode()) << c.text;
        EXPECT_EQ(1, record.GetItems().GetCount()) << c.text;
        EXPECT_EQ(c.reports, log.Matching("RUNTIME ASSERTION").size()) << c.text;
    }
}

TEST_F(SignpostDetailsTest, FillsRenewTheUidNullSignsKeepIt)
{
    FakeSigns signs;
    signs.Set({{2, 1}});
    CSignpostDetails record(false), copy(false);
    // The pauses put time between creating or filling records, so uids that depend on the clock
    // would not come out equal.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    record.Assign(&signs, W("DEU"));
    const int first = record.GetIcon().GetUid();
    EXPECT_NE(0, first);
    // Null signs empty the record but leave its icon's uid alone, so an unchanged uid does not
    // mean unchanged contents.
    record.Assign(nullptr, W("DEU"));
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_EQ(first, record.GetIcon().GetUid());

    record.Assign(&signs, W("DEU"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Assigning from another record returns 0 on success and counts as a fill: items and
    // background come across, but the copy gets a uid of its own. The country code is not carried
    // over, so the copy reads 0 although its source was filled with DEU.
    ASSERT_EQ(0, copy.Assign(record));
    EXPECT_NE(record.GetIcon().GetUid(), copy.GetIcon().GetUid());
    EXPECT_EQ(1, copy.GetItems().GetCount());
    EXPECT_EQ(0u, copy.GetCountryIsoCode());
    EXPECT_EQ(record.GetBackgroundColor(), copy.GetBackgroundColor());
    EXPECT_EQ(3, copy.GetIcon().GetType());
}

TEST_F(SignpostDetailsTest, RoadInformationTakesExitNumbersThenOneRoadCodePerRoad)
{
    CSignpostDetails details(false), panel(true);
    qorImpl::CObjListImpl<qor::IRoadInfo, qorImpl::TRoadInfo, qor::RoadInfo> none;
    qorImpl::CString iso;
    // With neither exit numbers nor roads the panel stays empty, yet it still has its white
    // background.
    panel.Assign(details, none, iso);
    EXPECT_TRUE(panel.IsEmpty());
    EXPECT_EQ(0xFFFFFFFFu, panel.GetBackgroundColor());
    EXPECT_FALSE(panel.HasBorderColor());
    EXPECT_EQ(2, panel.GetIcon().GetType());

    FakeSigns signs;
    signs.Set({{1, 1}, {4, 2}});
    // Puts the exit number in column 3, so the columns of the road codes after it can be told
    // apart from a count that starts at 1.
    signs.store[1].column = 3;
    signs.store[1].text = "12a";
    details.Assign(&signs, W("DEU"));
    qorImpl::CObjListImpl<qor::IRoadInfo, qorImpl::TRoadInfo, qor::RoadInfo> roads;
    roads.AppendItem(qorImpl::TRoadInfo(W("A7"), qor::ERoadShieldType::Interstate));
    roads.AppendItem(qorImpl::TRoadInfo(W("B4"), qor::ERoadShieldType::Federal));
    iso.Assign("ITA", -1);
    panel.Assign(details, roads, iso);
    ASSERT_EQ(3, panel.GetItems().GetCount());
    const qor::IList<qor::ISignpostItem>& items = panel.GetItems();
    EXPECT_EQ(4, items.GetItem(0)->GetType());
    // The type 1 item of the source is left out. Road codes go on in the row of the exit number
    // and take the columns after it: 3 is followed by 4 for the first road and 5 for the second.
    EXPECT_EQ(2, items.GetItem(1)->GetType());
    EXPECT_EQ(2, items.GetItem(1)->GetRow());
    EXPECT_EQ(4, items.GetItem(1)->GetColumn());
    EXPECT_EQ(5, items.GetItem(2)->GetColumn());
    EXPECT_EQ(qor::ERoadShieldType::Federal, items.GetItem(2)->GetShieldType());
    EXPECT_FALSE(items.GetItem(2)->HasSameShieldLevel());
    // The panel's country comes from the separate code passed in, ITA, and not from the DEU of the
    // source record.
    EXPECT_EQ(0x415449u, panel.GetCountryIsoCode());
    EXPECT_EQ(0xFFFFFFFFu, panel.GetBackgroundColor());
}

TEST_F(SignpostDetailsTest, NormalizeSpreadsDestinationsOfOneRow)
{
    using RC = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        // In the first case the types 1, 3 and 7 all share row 2 and move to rows 2, 3 and 4,
        // while the road code keeps row 1. Destinations already in separate rows stay put, and a
        // single destination may go on sharing its row with a road code.
        std::vector<std::pair<int, int>> items; // (type, row)
        RC expected;
    } const cases[] = {
        {"three destinations in row 2", {{2, 1}, {1, 2}, {3, 2}, {7, 2}}, RC{{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"destinations in rows 2, 3", {{2, 1}, {1, 2}, {3, 3}}, RC{{1, 1}, {2, 1}, {3, 1}}},
        {"one destination", {{2, 1}, {1, 1}}, RC{{1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        FakeSigns signs;
        signs.Set(c.items);
        CSignpostDetails record(false);
        record.Assign(&signs, W("DEU"));
        record.Normalize();
        EXPECT_TRUE(record.IsNormalized()) << c.name;
        EXPECT_EQ(c.expected, RowsAndColumns(record)) << c.name;
    }

    // A record without items is not marked as normalized by the call.
    CSignpostDetails empty(false);
    empty.Normalize();
    EXPECT_FALSE(empty.IsNormalized());
}

TEST_F(SignpostDetailsTest, NormalizeRunsOncePerFill)
{
    FakeSigns signs;
    CSignpostDetails again(false);
    // Both start in row 2 and end in rows 1 and 2, so the numbering begins at 1 even when the
    // source leaves row 1 unused.
    signs.Set({{1, 2}, {1, 2}});
    again.Assign(&signs, W("DEU"));
    again.Normalize();
    const auto once = RowsAndColumns(again);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}), once);
    // Put both in one row again: a second call must leave them.
    qor::ISignpostItem* second = const_cast<qor::IList<qor::ISignpostItem>&>(again.GetItems()).GetItemAccess(1);
    ASSERT_NE(nullptr, second);
    // The item is edited behind the record's back, so its normalized mark stays set and the next
    // call returns without touching the rows. Clear removes the mark.
    static_cast<CSignpostItem*>(second)->SetRow(1);
    again.Normalize();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {1, 1}}), RowsAndColumns(again));
    again.Clear();
    EXPECT_FALSE(again.IsNormalized());
}

} // namespace SignpostDetails_test
} // namespace

namespace {
namespace SignpostDetails_test {

TEST_F(SignpostDetailsTest, HighlightBoxesFollowTheCountry)
{
    // The two answers are independent. Type 7 in CHN is another destination without a highlight,
    // while type 2 in DEU with a differing shield level is highlighted without being another
    // destination.
    struct Case {
        const char* country;
        int type;
        bool sameShieldLevel;
        bool otherDestination, highlight;
    } const cases[] = {
        {"ITA", 3, true, true, true},   {"DEU", 3, true, false, false}, {"DEU", 7, true, true, true},
        {"CHN", 7, true, true, false},  {"DEU", 2, false, false, true}, {"DEU", 2, true, false, false},
        {"ITA", 2, false, false, false}, {"DEU", 1, false, false, false},
    };
    for (const Case& c : cases) {
        FakeSigns signs;
        signs.Set({{c.type, 1}});
        signs.store[0].sameLevel = c.sameShieldLevel;
        CSignpostDetails record(false);
        record.Assign(&signs, W(c.country));
        const qor::ISignpostItem& item = *record.GetItems().GetItem(0);
        // Recognisable start values show whether the call wrote to its outputs.
        uint32_t text = 0x11u, fill = 0x22u;
        EXPECT_EQ(c.otherDestination, record.GetSignpostImage().IsOtherDestination(item)) << c.country << c.type;
        EXPECT_EQ(c.highlight, record.GetSignpostImage().GetCountryPropertiesForHighlightBox(item, text, fill))
            << c.country << c.type;
        // A true result alone does not mean that colours were delivered. For type 2 in DEU the
        // call returns true and leaves both values as they were, so a caller has to set them
        // beforehand.
        const bool coloured = c.otherDestination && c.highlight;
        EXPECT_EQ(coloured ? 0xFF000000u : 0x11u, text) << c.country << c.type;
        EXPECT_EQ(coloured ? 0xFFFFFFFFu : 0x22u, fill) << c.country << c.type;
    }
    // An icon that belongs to no record has no country to go by, so it answers false even for a
    // type 7 item from DEU, which is highlighted through its own record.
    qorImpl::CSignpostIcon unbound(false);
    uint32_t text = 0, fill = 0;
    FakeSigns signs;
    signs.Set({{7, 1}});
    CSignpostDetails record(false);
    record.Assign(&signs, W("DEU"));
    EXPECT_FALSE(unbound.GetCountryPropertiesForHighlightBox(*record.GetItems().GetItem(0), text, fill));
}

} // namespace SignpostDetails_test
} // namespace

#include "support/FontFolder.h"

#include <memory>

namespace {
namespace SignpostDetails_test {

// DejaVu at a fixed size measures the rows.
class SignpostLayoutTest : public SignpostDetailsTest {
protected:
    // The base fixture comes first, then the folder, then the font that is loaded from it. A
    // failed assertion here keeps the test body from running, so the tests can use the font
    // without checking it.
    void SetUp() override
    {
        SignpostDetailsTest::SetUp();
        m_Folder = std::make_unique<qortest::ScopedFolder>("signpost");
        m_pFont = qortest::LoadLinkedRenderer(*m_Folder, 11);
        ASSERT_TRUE(m_pFont);
    }
    // Undoes SetUp in reverse: the font goes before the folder it was loaded from, and both before
    // the base fixture. It also runs after a failed SetUp, where resetting an empty pointer does
    // nothing.
    void TearDown() override
    {
        m_pFont.reset();
        m_Folder.reset();
        SignpostDetailsTest::TearDown();
    }
    // Declared before the font, so that the font is also destroyed first if the members are
    // released by the destructor.
    std::unique_ptr<qortest::ScopedFolder> m_Folder;
    std::unique_ptr<pz::FontRenderer> m_pFont;
};

TEST_F(SignpostLayoutTest, RowsGroupByRowNumberAndSkipUndrawnItems)
{
    const pz::Envelope<int> area(0, 0, 300, 120, false);
    FakeSigns signs;
    CSignpostDetails record(false);
    qorImpl::TSIRowDescriptor::list rows;

    // Type 5 items are not drawn, so two of them in two rows yield no row at all and a result of
    // 0.
    signs.Set({{5, 1}, {5, 2}});
    record.Assign(&signs, W("DEU"));
    EXPECT_EQ(0, record.GetSignpostImage().ProcessAvailableSpace(area, m_pFont.get(), rows));
    EXPECT_TRUE(rows.empty());

    signs.Set({{2, 1}, {2, 1}, {1, 2}});
    record.Assign(&signs, W("DEU"));
    ASSERT_EQ(2, record.GetSignpostImage().ProcessAvailableSpace(area, m_pFont.get(), rows));
    // Both road codes of row 1 fall into one descriptor and count as icons.
    EXPECT_EQ(2, rows[0].roadCodes);
    EXPECT_EQ(2, rows[0].iconTotal);
    EXPECT_EQ(1, rows[1].texts);
    // The index refers to the record's item list and not to a place within the row: the text is
    // the third item, hence 2.
    EXPECT_EQ(2, rows[1].textItemIndex);
    const unsigned grown = record.GetSignpostImage().GetCurrentTextHeight();
    EXPECT_GE(grown, 11u);
    EXPECT_LE(grown, 47u);
    // Height, spacing and the gap below add up to what a row takes. The sum over the rows must fit
    // the area's 120 less the margin at top and bottom.
    int total = 0;
    for (const auto& row : rows)
        total += row.height + row.spacing + row.gapBelow;
    EXPECT_LE(total, 120 - 2 * record.GetSignpostImage().GetMargin());
}

TEST_F(SignpostLayoutTest, TextGrowthStopsAtTwelveMillimetres)
{
    FakeSigns signs;
    signs.Set({{1, 1}});
    CSignpostDetails record(false);
    record.Assign(&signs, W("DEU"));
    qorImpl::TSIRowDescriptor::list rows;
    // The area is far larger than one row needs, so only the upper limit can stop the growth.
    ASSERT_EQ(1, record.GetSignpostImage().ProcessAvailableSpace(pz::Envelope<int>(0, 0, 2000, 2000, false),
                                                                 m_pFont.get(), rows));
    EXPECT_LE(record.GetSignpostImage().GetCurrentTextHeight(), 47u);
    // The lower bound makes sure that the text really grew close to the limit and did not stop
    // early.
    EXPECT_GT(record.GetSignpostImage().GetCurrentTextHeight(), 44u);
}

TEST_F(SignpostLayoutTest, LineHeightByExtraSpace)
{
    FakeSigns signs;
    signs.Set({{1, 1}, {1, 2}});
    CSignpostDetails record(false);
    record.Assign(&signs, W("DEU"));
    qorImpl::CSignpostIcon& image = record.GetSignpostImage();
    image.SetLayoutProperties(0, 0, 255);
    qorImpl::TSIRowDescriptor::list rows;
    // The rows are built by hand, so the line heights are tested without ProcessAvailableSpace.
    // Each needs its text count and the index of its item in the record.
    rows.push_back(qorImpl::TSIRowDescriptor());
    rows.push_back(qorImpl::TSIRowDescriptor());
    rows[0].texts = 1, rows[0].textItemIndex = 0;
    rows[1].texts = 1, rows[1].textItemIndex = 1;
    int none = 0;
    // Without extra space this gives the baseline: two text heights and the gap between the rows.
    // The last row has no gap below it.
    const int base = image.AdjustLineHeight(m_pFont.get(), rows, none);
    const int t = rows[0].height; // text rows only: H = T
    ASSERT_GT(t, 0);
    EXPECT_EQ(0, rows[0].spacing);
    EXPECT_EQ(rows[1].gapBelow, 0);
    EXPECT_EQ(base, 2 * t + rows[0].gapBelow);

    // Negative extra space must not shrink the rows, and the variable passed in keeps its value.
    int negative = -5;
    image.AdjustLineHeight(m_pFont.get(), rows, negative);
    EXPECT_EQ(t, rows[0].height);
    EXPECT_EQ(-5, negative);

    // No icons at all: H = T, and with two rows the spacing is min(current / 2, E / 2).
    int extra = 8;
    image.AdjustLineHeight(m_pFont.get(), rows, extra);
    EXPECT_EQ(t, rows[0].height);
    // Half of the extra 8 is 4, which is the smaller of the two limits. The rows keep their height
    // because there are no icons to enlarge, and the extra space is not used up.
    EXPECT_EQ(4, rows[0].spacing);
    EXPECT_EQ(8, extra);
}

} // namespace SignpostDetails_test
} // namespace

namespace {
namespace SignpostDetails_test {

TEST_F(SignpostDetailsTest, ClearGivesTheModesDefaults)
{
    // Neither record is ever filled, so these are the values a record has straight after
    // construction. The signpost has a border of width 3, and the road panel has none.
    CSignpostDetails sign(false), road(true);
    EXPECT_EQ(3, sign.GetSignpostImage().GetBorderWidth());
    EXPECT_FALSE(sign.GetSignpostImage().IsNoBorder());
    // The icon points back to the record that holds it, which is how it reaches the items and the
    // country.
    EXPECT_EQ(&sign, sign.GetSignpostImage().GetSignpostDetails());
    EXPECT_FALSE(sign.GetIcon().IsValid());
    EXPECT_EQ(0, road.GetSignpostImage().GetBorderWidth());
    EXPECT_TRUE(road.GetSignpostImage().IsNoBorder());
    // The road panel is limited to a single row, and its two text heights start at 11 and 6 before
    // a layout call adjusts them.
    EXPECT_EQ(1, road.GetSignpostImage().GetMaxRows());
    EXPECT_EQ(11u, road.GetSignpostImage().GetCurrentTextHeight());
    EXPECT_EQ(6u, road.GetSignpostImage().GetSecondTextHeight());
}

} // namespace SignpostDetails_test
} // namespace
