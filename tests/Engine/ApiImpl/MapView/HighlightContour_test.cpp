// The contour entries of a highlighted landmark as text: the value lookup, the ids in Base64 of
// little-endian 64-bit words (tile low, offset high) and the display box.
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/MapView/HighlightContour.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
namespace HighlightContour_test {

using namespace qorImpl::highlight;

class HighlightContour : public qortest::PlatformTest {};

// Builds the extra info in the form the parser takes. Each text is copied into its own string, so
// the result does not depend on the literals or on the temporary list.
pz::vector<pz::StringW> Entries(const std::vector<std::u16string>& texts)
{
    pz::vector<pz::StringW> out;
    for (const std::u16string& t : texts)
        out.push_back(pz::StringW(t.c_str()));
    return out;
}

TEST_F(HighlightContour, ValueOfTheFirstEntryThatOpensWithTheKeyAndHoldsMore)
{
    // The first entry has the key but nothing behind it, so it is passed over. The second holds
    // the key, but not at its start. The third answers with 7, and the fourth shows that a later
    // match does not replace it.
    const pz::vector<pz::StringW> extras =
        Entries({u"xq_obj_type = ", u"axq_obj_type = 3", u"xq_obj_type = 7", u"xq_obj_type = 9"});
    pz::StringW value;
    ASSERT_TRUE(ExtractExtraInfo(extras, kObjectType, value));
    EXPECT_EQ(std::u16string(value.GetPtr()), u"7");
    // An empty key finds nothing, although each entry could be said to open with it.
    EXPECT_FALSE(ExtractExtraInfo(extras, u"", value));
    EXPECT_FALSE(ExtractExtraInfo(extras, kMapVersion, value));
}

// Golden id texts: tile 0x01020304 at offset 0x10, then tile 0x01020305 at offset 0x20.
TEST_F(HighlightContour, IdsFromBase64)
{
    struct Case {
        std::u16string count, ids;
        bool parsed;
        std::vector<uint64> expected;
    };
    // A count below the number of ids takes the first ones, a count above it fails, and a count of
    // 0 succeeds without the ids being decodable. 4000000000 ids of 8 bytes exceed a 32-bit size,
    // so the row also guards the size check against wrapping.
    const Case cases[] = {
        {u"1", u"BAMCARAAAAA=", true, {0x0000001001020304ull}},
        {u"2", u"BAMCARAAAAAFAwIBIAAAAA==", true, {0x0000001001020304ull, 0x0000002001020305ull}},
        {u"1", u"BAMCARAAAAAFAwIBIAAAAA==", true, {0x0000001001020304ull}},
        {u"3", u"BAMCARAAAAAFAwIBIAAAAA==", false, {}},
        {u"4000000000", u"BAMCARAAAAA=", false, {}},
        {u"0", u"!", true, {}},
        {u"1", u"BAMCARAAAA", false, {}},
        {u"1", u"#$%", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ids.begin(), c.ids.end()) + " n=" + std::string(c.count.begin(), c.count.end()));
        const pz::vector<pz::StringW> extras =
            Entries({u"xq_n_contours = " + c.count, u"xq_map_version = 42", u"xq_obj_type = 511",
                     u"xq_display_box = 1 2 3 4", u"xq_contour_IDs = " + c.ids});
        TContourRequest got;
        ASSERT_EQ(DisplayContour_ParseExtraInfo(extras, got), c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(got.mapVersion, 42u);
        // 511 is 0x1FF; its low 8 bits are 0xFF, that is 255.
        EXPECT_EQ(got.kind, 255u) << "kept in 8 bits";
        EXPECT_EQ(std::vector<uint64>(got.ids.begin(), got.ids.end()), c.expected);
    }
}

TEST_F(HighlightContour, EveryKeyButTheRelevantBoxIsNeeded)
{
    const std::vector<std::u16string> all = {u"xq_n_contours = 1", u"xq_map_version = 42", u"xq_obj_type = 255",
                                             u"xq_display_box = 1 2 3 4", u"xq_contour_IDs = BAMCARAAAAA="};
    TContourRequest got;
    // The full list has to parse first, or the failures below would not prove that the one missing
    // entry caused them.
    ASSERT_TRUE(DisplayContour_ParseExtraInfo(Entries(all), got));
    for (size_t skip = 0; skip < all.size(); ++skip) {
        std::vector<std::u16string> some = all;
        some.erase(some.begin() + long(skip));
        EXPECT_FALSE(DisplayContour_ParseExtraInfo(Entries(some), got)) << skip;
    }
}

TEST_F(HighlightContour, DisplayBoxInUnitsOrderedWithMissingNumbersAtTheLimit)
{
    struct Case {
        std::u16string text;
        int left, top, right, bottom;
    };
    // One unit of text is 3200000 units of the box, and each axis is sorted after conversion. In
    // the fourth row 0.00000015625 * 3200000 is 0.5, which rounds away from zero to 1, and its
    // negative to -1. Sorting against the zeros then gives left 0, right 1, top -1 and bottom 0.
    // Text that is not a number ends the reading, so the numbers behind it count as missing too.
    const Case cases[] = {
        {u"1 2 3 4", 3200000, 6400000, 9600000, 12800000},
        {u"3,4 , 1,2", 3200000, 6400000, 9600000, 12800000},
        {u"-1.5 0.5e1 2", -4800000, 16000000, 6400000, INT_MAX},
        {u"0.00000015625 -0.00000015625 0 0", 0, -1, 1, 0},
        {u"", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {u"1 x 3 4", 3200000, INT_MAX, INT_MAX, INT_MAX},
        {u"1 2 3 4 5", 3200000, 6400000, 9600000, 12800000},
        // Read whole however long: leading zeros change nothing.
        {std::u16string(79, u'0') + u"2 0 0 0", 0, 0, 6400000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const pz::Envelope<int> box = ParseDisplayBox(pz::StringW(c.text.c_str()));
        EXPECT_EQ(box.left, c.left);
        EXPECT_EQ(box.top, c.top);
        EXPECT_EQ(box.right, c.right);
        EXPECT_EQ(box.bottom, c.bottom);
    }
    pz::Envelope<int> box;
    // An entry without a value is refused here, whereas ParseDisplayBox turns an empty text into a
    // box at the limits.
    EXPECT_FALSE(GetDisplayBox(Entries({u"xq_display_box = "}), box));
    ASSERT_TRUE(GetDisplayBox(Entries({u"xq_display_box = 1 1 1 1", u"xq_display_box_relevant = 2 2 2 2"}), box));
    EXPECT_EQ(box.left, 6400000);
}

} // namespace HighlightContour_test
} // namespace
