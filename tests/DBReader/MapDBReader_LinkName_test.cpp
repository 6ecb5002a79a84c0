/*
 * Checks how the reader splits a link's names text into single names and how it builds their
 * phonetic texts. Most tests go through Split, which turns the reader's output into plain values
 * that gtest can compare and print. One test also runs the writer's text through a tile's string
 * data first, so both sides are held to the same literal. The last one works on TLinkName itself,
 * its copy and its ordering by priority.
 */
#include <DBReader/LinkName.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/LinkNamesWriter.h>

#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_LinkName_test {

using DBReader::CDBReader;
using DBReader::TLinkName;

// Plain copy of a split name for comparing and printing. The priority is left out because Split
// checks it for each name.
struct TName {
    std::u16string name, phoneme;
    uint32 kind;
    bool operator==(const TName& o) const { return name == o.name && phoneme == o.phoneme && kind == o.kind; }
};

// gtest prints a mismatch through this. Code units outside printable ASCII become '?', so the
// U+0008 separator in a phonetic text shows up as '?' too.
std::ostream& operator<<(std::ostream& os, const TName& n)
{
    auto narrow = [](const std::u16string& s) {
        std::string out;
        for (char16_t c : s)
            out += c < 0x80 && c >= 0x20 ? char(c) : '?';
        return out;
    };
    return os << "(" << narrow(n.name) << ", " << narrow(n.phoneme) << ", " << n.kind << ")";
}

std::vector<TName> Split(const char16_t* names, const char16_t* phonetic)
{
    pz::vector<TLinkName> out;
    out.push_back(TLinkName()); // rebuilt, not appended to
    // Success is expected for an empty and a null names text as well; they give an empty list, not
    // a failure.
    EXPECT_TRUE(CDBReader::ProcessLinkName(names, phonetic, out));
    std::vector<TName> got;
    for (const TLinkName& n : out) {
        EXPECT_EQ(n.m_ucPriority, 255);
        got.push_back({n.m_strName.GetString(), n.m_strPhoneme.GetString(), n.m_uiKind});
    }
    return got;
}

class LinkNamesTest : public qortest::PlatformTest {};

TEST_F(LinkNamesTest, SegmentsAndTheirOrder)
{
    struct Case {
        const char16_t* names;
        std::vector<TName> expected;
    };
    // A leading digit is the kind and is cut off: "2A7" gives A7 of kind 2. A segment without one
    // is kind 0. Empty segments between commas vanish. One kind 0 name moves to the front, the
    // others keep their text order.
    const Case cases[] = {
        {u"Main Street,2A7,3E45", {{u"Main Street", u"", 0}, {u"A7", u"", 2}, {u"E45", u"", 3}}},
        {u"1B12,Ring Road", {{u"Ring Road", u"", 0}, {u"B12", u"", 1}}},
        // The last main name of the text goes first.
        {u"0Old Road,New Road", {{u"New Road", u"", 0}, {u"Old Road", u"", 0}}},
        {u",,Lane", {{u"Lane", u"", 0}}},
        {u"Lane,,", {{u"Lane", u"", 0}}},
        {u"9X1,4Y2,Z", {{u"Z", u"", 0}, {u"X1", u"", 9}, {u"Y2", u"", 4}}},
        {u"", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.names, u""), c.expected) << (c.names ? std::string(c.names, c.names + 3) : "null");
}

TEST_F(LinkNamesTest, PhoneticTexts)
{
    // x[abc]: k = 5, the core is "[abc]".
    EXPECT_EQ(Split(u"Main Street,2A7", u"x[abc]"),
              (std::vector<TName>{{u"Main Street", u"S[abc]Main Street", 0}, {u"A7", u"R[abc]A7", 2}}));
    // The last ']' ends the core.
    EXPECT_EQ(Split(u"Lane", u"x[a]b]c"), (std::vector<TName>{{u"Lane", u"S[a]b]Lane", 0}}));
    // A tag with a spoken form: a main name carries the whole text after U+0008.
    EXPECT_EQ(Split(u"Lane,1B2", u"P[e](l)]"),
              (std::vector<TName>{{u"Lane", u"S[e](l)]Lane\u0008P[e](l)]", 0}, {u"B2", u"R[e](l)]B2", 1}}));
    // Without ']', or with it only first (k = 0), and for a null text: no phonetic texts.
    for (const char16_t* none : {u"x[abc", u"]abc", static_cast<const char16_t*>(nullptr)})
        EXPECT_EQ(Split(u"Lane,2A7", none), (std::vector<TName>{{u"Lane", u"", 0}, {u"A7", u"", 2}}));
}

// The writer's names texts, typed from the layout, and the names the reader splits from them
// after a round through the tile's string data.
TEST_F(LinkNamesTest, NamesTextsBothWays)
{
    struct Case {
        std::vector<mapwriter::TLinkNameDesc> names;
        std::u16string golden;
        std::vector<TName> read;
    };
    // The third member set to true makes the writer put the 0 in front of Old Road although the
    // name starts with a letter. "5th Avenue" needs its 0, since the reader would otherwise take 5
    // as the kind and keep "th Avenue".
    const Case cases[] = {
        {{{u"Main Street", 0}, {u"A7", 2}, {u"E45", 3}},
         u"Main Street,2A7,3E45",
         {{u"Main Street", u"", 0}, {u"A7", u"", 2}, {u"E45", u"", 3}}},
        {{{u"Old Road", 0, true}, {u"New Road", 0}}, u"0Old Road,New Road", {{u"New Road", u"", 0}, {u"Old Road", u"", 0}}},
        // A main name that starts with a digit keeps it behind a 0.
        {{{u"5th Avenue", 0}, {u"B12", 1}}, u"05th Avenue,1B12", {{u"5th Avenue", u"", 0}, {u"B12", u"", 1}}},
    };
    qortest::StringTileReader map;
    ASSERT_TRUE(map.IsValid());
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    for (const Case& c : cases) {
        const std::u16string text = mapwriter::LinkNamesText(c.names);
        EXPECT_EQ(text, c.golden);
        const uint32 offset = map.Add(qortest::TestRecord({{qortest::eEng, 0}}, {text}));
        const char16_t* stored =
            map.Reader().ReadString(offset, qortest::StringTileReader::Tile(), false, custom, 0, DBReader::eMapDataStrings);
        // Stops here on a mismatch, so Split sees just the text that was checked.
        ASSERT_EQ(std::u16string(stored), c.golden);
        EXPECT_EQ(Split(stored, u""), c.read);
    }
}

TEST_F(LinkNamesTest, SortByPriorityAndCopy)
{
    pz::vector<TLinkName> names;
    ASSERT_TRUE(CDBReader::ProcessLinkName(u"2A,3B,C", u"x[p]", names));
    ASSERT_EQ(names.size(), 3u);
    // The split order is C, A, B, with the main name first, so these give C 7, A 2 and B 5. Sorted
    // ascending that is A, B, C, an order that differs from the split one.
    const uint8 priorities[] = {7, 2, 5};
    for (size_t i = 0; i < 3; ++i)
        names[i].m_ucPriority = priorities[i];
    TLinkName copy(names[0]);
    EXPECT_EQ(std::u16string(copy.m_strName.GetString()), u"C");
    EXPECT_EQ(std::u16string(copy.m_strPhoneme.GetString()), u"S[p]C");
    EXPECT_EQ(copy.m_uiKind, 0u);
    EXPECT_EQ(copy.m_ucPriority, 7);
    EXPECT_EQ(TLinkName::SortNames(names[1], names[0]), 1);
    EXPECT_EQ(TLinkName::SortNames(names[0], names[1]), 0);
    EXPECT_EQ(TLinkName::SortNames(names[0], copy), 0); // strict: equal is not smaller
    // SortNames returns an integer, 1 for smaller. std::sort needs a strict order, which is why
    // equal priorities have to give 0 above.
    std::sort(names.begin(), names.end(), [](const TLinkName& a, const TLinkName& b) { return TLinkName::SortNames(a, b) != 0; });
    EXPECT_EQ(std::u16string(names[0].m_strName.GetString()), u"A");
    EXPECT_EQ(std::u16string(names[1].m_strName.GetString()), u"B");
    EXPECT_EQ(std::u16string(names[2].m_strName.GetString()), u"C");
}

} // namespace MapDBReader_LinkName_test
} // namespace
