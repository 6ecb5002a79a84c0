/*
 * Exercises the abbreviations section of the string reader: the encoder's bytes, the parsed groups
 * and pairs, and the word lookups built on them. Most tests encode or type a section, load it into
 * a bare CStringReader through the fixture, and query the resulting tables. One sweep cuts a
 * section at each length to fix where loading must fail. The last test builds whole map readers
 * instead, so it also covers the forwarding queries and the error logged when the section is
 * damaged.
 */
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>
#include <MapWriter/StringRecordWriter.h>

#include <Platform/IO/MemStream.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace StringAbbreviations_test {

using DBReader::CStringReader;
using mapwriter::TAbbrevPairDesc;
using mapwriter::TConjunctionDesc;
using Bytes = std::vector<uint8_t>;

class AbbreviationsTest : public qortest::StringSectionTest {
protected:
    bool Load(const Bytes& section) { return LoadSection(section, &CStringReader::ReadAbbreviations); }
    CStringReader& Reader() { return *m_pStrings; }
};

// Typed from the section layout: N = 2, (key 1, "St", "Street"), (key 300, "Dr", "Drive"), M = 1,
// (key 0, "and", "&").
const Bytes kSection = {0x02, 0x01, 0x02, 'S', 't', 0x06, 'S', 't', 'r', 'e', 'e', 't', 0xAC, 0x02, 0x02, 'D', 'r',
                        0x05, 'D', 'r', 'i', 'v', 'e', 0x01, 0x00, 0x03, 'a', 'n', 'd', 0x01, '&'};

TEST_F(AbbreviationsTest, GoldenSectionBothWays)
{
    // Encoder and reader are each held to the typed bytes, so a mistake made alike in both cannot
    // cancel out.
    EXPECT_EQ(mapwriter::EncodeAbbreviations({{1, "St", "Street"}, {300, "Dr", "Drive"}}, true, {{0, "and", "&"}}), kSection);
    ASSERT_TRUE(Load(kSection));
    ASSERT_EQ(Reader().GetAbbrevGroups().size(), 2u);
    // Key 300 takes two bytes, 0xAC 0x02: the low seven bits come first, 0x2C + 2 * 128 = 300.
    EXPECT_EQ(Reader().GetAbbrevGroups()[1].m_nKey, 300);
    EXPECT_TRUE(Reader().AreAbbrevPairs(u"St", u"Street"));
    EXPECT_TRUE(Reader().AreAbbrevPairs(u"Dr", u"Drive"));
    EXPECT_TRUE(Reader().IsConjunctionWord(u"and"));
    // Only the first text of a conjunction record is a word.
    EXPECT_FALSE(Reader().IsConjunctionWord(u"&"));
}

TEST_F(AbbreviationsTest, GroupsAndQueries)
{
    // Keys 1, 1, 2, 1: three groups; each group's pairs ascending.
    ASSERT_TRUE(Load(mapwriter::EncodeAbbreviations(
        {{1, "Av", "Avenue"}, {1, "St", "Street"}, {2, "Bd", "Boulevard"}, {0x10001, "Mt", "Mount"}}, false, {})));
    const auto& groups = Reader().GetAbbrevGroups();
    ASSERT_EQ(groups.size(), 3u);
    // Each row is key, first pair, end pair, with the end exclusive. Key 0x10001 comes back as 1,
    // its low 16 bits, and still forms a group of its own because only neighbouring pairs with
    // equal keys join.
    const int32 spans[3][3] = {{1, 0, 2}, {2, 2, 3}, {1, 3, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[size_t(i)].m_nKey, spans[i][0]) << i;
        EXPECT_EQ(groups[size_t(i)].m_nFirst, spans[i][1]) << i;
        EXPECT_EQ(groups[size_t(i)].m_nEnd, spans[i][2]) << i;
    }
    struct Case {
        const char16_t *a, *b;
        bool pair;
    };
    // A pair holds only from short to full form, within one record, with whole texts and matching
    // case. St and Avenue share group 1 but come from different pairs.
    const Case cases[] = {{u"Av", u"Avenue", true},  {u"St", u"Street", true},  {u"Bd", u"Boulevard", true},
                          {u"Mt", u"Mount", true},   {u"Street", u"St", false}, {u"St", u"Avenue", false},
                          {u"st", u"street", false}, {u"Mt", u"Mountain", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Reader().AreAbbrevPairs(c.a, c.b), c.pair) << std::string(c.a, c.a + 2);
    for (const char16_t* w : {u"Av", u"St", u"Bd", u"Mt"})
        EXPECT_TRUE(Reader().IsAbbrevWord(w));
    // Full forms, mere prefixes such as "A" and the empty text are not abbreviation words.
    for (const char16_t* w : {u"Street", u"A", u"Zz", u""})
        EXPECT_FALSE(Reader().IsAbbrevWord(w));
    EXPECT_TRUE(Reader().GetConjunctions().empty());
}

TEST_F(AbbreviationsTest, ConjunctionsKeepTheirFirstTextSorted)
{
    ASSERT_TRUE(Load(mapwriter::EncodeAbbreviations({}, true, {{4, "und", "u"}, {5, "and", "n"}, {6, "et", "&"}})));
    std::vector<std::u16string> words;
    for (const pz::StringW& w : Reader().GetConjunctions())
        words.emplace_back(w.GetPtr());
    // The order is by text, not by key: "und" has the lowest key, 4, and comes last.
    EXPECT_EQ(words, (std::vector<std::u16string>{u"and", u"et", u"und"}));
    EXPECT_TRUE(Reader().IsConjunctionWord(u"et"));
    EXPECT_FALSE(Reader().IsConjunctionWord(u"u"));
    EXPECT_FALSE(Reader().IsConjunctionWord(u"And"));
}

TEST_F(AbbreviationsTest, ShortSections)
{
    // N = 0 alone loads, both tables empty.
    EXPECT_TRUE(Load({0x00}));
    EXPECT_TRUE(Reader().GetAbbrevPairs().empty());
    EXPECT_TRUE(Reader().GetConjunctions().empty());
    // UTF-8 texts become UTF-16.
    EXPECT_TRUE(Load(mapwriter::EncodeAbbreviations({{1, "Str.", "Stra\xC3\x9F" "e"}}, false, {})));
    // The sharp s is two bytes in UTF-8 and one unit here. The literal above is split before "e"
    // because a hex escape would take that letter as another digit.
    EXPECT_TRUE(Reader().AreAbbrevPairs(u"Str.", u"Stra\u00DFe"));

    const Bytes whole = mapwriter::EncodeAbbreviations({{1, "St", "Street"}}, true, {{0, "and", "&"}});
    // Every cut fails: a length whose bytes run past the end, a missing count or key.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Count 1 + key 1 + "St" with its length 3 + "Street" with its length 7 = 12 bytes. The
        // conjunction list is optional, so this prefix is a full section.
        if (cut == 12) // the pairs end here and no conjunction list follows: complete
            continue;
        EXPECT_FALSE(Load(Bytes(whole.begin(), whole.begin() + long(cut)))) << cut;
    }
    EXPECT_TRUE(Load(Bytes(whole.begin(), whole.begin() + 12)));
    // A claimed length far beyond the section.
    EXPECT_FALSE(Load({0x01, 0x01, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}));
    // Here the first text is empty and the second claims 0xFFFFFFFF bytes; a 32-bit position plus
    // that length would wrap around and seem to fit.
    EXPECT_FALSE(Load({0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

// Through the reader: section 13 after section 1, and the queries forwarded.
TEST_F(AbbreviationsTest, SectionOfTheWorldMap)
{
    const Bytes section = mapwriter::EncodeAbbreviations({{1, "St", "Street"}}, true, {{0, "and", "&"}});
    qortest::StringTileReader map(qortest::TestLanguagesSection(), &section);
    ASSERT_TRUE(map.IsValid());
    EXPECT_TRUE(map.Reader().AreAbbrevPairs(u"St", u"Street"));
    EXPECT_TRUE(map.Reader().IsAbbrevWord(u"St"));
    EXPECT_TRUE(map.Reader().IsConjunctionWord(u"and"));
    EXPECT_FALSE(map.Reader().IsConjunctionWord(u"St"));

    // The capture must exist before the bad reader is built, since loading happens during
    // construction and logs there.
    qortest::ScopedCaptureLog log;
    // One pair with key 1 whose first text claims 9 bytes while a single one follows.
    const Bytes broken = {0x01, 0x01, 0x09, 'S'};
    qortest::StringTileReader bad(qortest::TestLanguagesSection(), &broken);
    EXPECT_FALSE(bad.IsValid());
    const std::vector<std::string> errors = qortest::ReaderErrors(log);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Error reading abbreviations"), errors.end());
}

} // namespace StringAbbreviations_test
} // namespace
