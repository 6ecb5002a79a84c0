/*
 * Checks two static helpers of `CDBTools` used in text search: one cuts a text into normalised
 * tokens, the other measures how far two strings lie apart. `Tokens` and `Distance` wrap them in
 * standard strings, so the tables can state plain input and output. The distance is checked on
 * chosen pairs, on values too large for its one-byte result, and on random pairs against a
 * separate reference implementation.
 */
#include <DBTools/DBTools.h>

#include "support/PlatformFixture.h"
#include "support/StringDistanceReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {
namespace StringScore_test {

typedef qortest::PlatformTest SearchTokensTest;
typedef qortest::PlatformTest StringScore;

std::vector<std::u16string> Tokens(const char16_t* text)
{
    pz::StringW in(text);
    pz::vector<pz::StringW> tokens;
    // An entry from an earlier use must be gone afterwards; if the call only appended, each
    // expected list would fail on it.
    tokens.push_back(pz::StringW(u"stale"));
    CDBTools::GenerateSearchTokens(in, tokens);
    std::vector<std::u16string> out;
    for (const pz::StringW& t : tokens)
        out.push_back(t.GetPtr());
    return out;
}

TEST_F(SearchTokensTest, PiecesBetweenSeparatorsNormalised)
{
    const struct {
        const char16_t* text;
        // Folding goes beyond case: "Mueller" and "Müller" give the same token, and the double s
        // of "Strasse" becomes one. Empty pieces between separators give no token.
        std::vector<std::u16string> tokens;
    } cases[] = {
        {u"Rio de LA Paz", {u"rio", u"de", u"la", u"paz"}},
        // Each of the twenty separators splits.
        {u"a b<c>d.e:f;g{h}i[j]k(l)m+n-o/p\\q&r,s\rt\nu",
         {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k", u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s",
          u"t", u"u"}},
        {u" <>.:;{}[]()+-/\\&,\r\n", {}},
        {u"", {}},
        {u"  \t ,", {}},
        {u"Mueller Müller", {u"muller", u"muller"}},
        {u"Strasse", {u"strase"}},
        // Neither separators nor trimmed: kept inside the piece, folded as marks are (to spaces).
        {u"o'neil 12\tb", {u"o neil", u"12 b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << pz::StringA(c.text).GetPtr();
}

unsigned Distance(const std::u16string& first, const std::u16string& second, unsigned char bound)
{
    // Work space comes from the caller: three rows, each one entry longer than the first string.
    std::vector<int> rows(3 * (first.size() + 1));
    // Copied because the call is given pointers to mutable characters, which the const parameters
    // cannot supply.
    std::u16string a = first, b = second;
    // A value that no row of the table expects, so a call that leaves the result unwritten is
    // noticed.
    unsigned char d = 77;
    CDBTools::CalculateStringScore(d, &a[0], unsigned(a.size()), &b[0], unsigned(b.size()), bound, rows.data());
    return d;
}

TEST_F(StringScore, DistancesOfThePairs)
{
    const struct {
        const char16_t* first;
        const char16_t* second;
        // Above the bound the result need only exceed it: "abc" against "xyz" gives 2 under bound
        // 1, but the full 6 under bound 9.
        unsigned char bound;
        // Inserting, deleting or swapping two neighbours costs 1 and replacing a letter costs 2,
        // hence 2 for "berlin" and "berlyn". An empty string on either side gives 255.
        unsigned distance;
    } cases[] = {
        {u"berlin", u"berlyn", 3, 2},   {u"munchen", u"muenchen", 3, 1}, {u"ab", u"ba", 3, 1},
        {u"abc", u"acb", 3, 1},         {u"abcdef", u"abc", 1, 3},       {u"abcdef", u"abc", 9, 3},
        {u"abc", u"abcdef", 0, 3},      {u"abc", u"xyz", 1, 2},          {u"abc", u"xyz", 9, 6},
        {u"", u"abc", 9, 255},          {u"abc", u"", 9, 255},           {u"berlin", u"berlin", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Distance(c.first, c.second, c.bound), c.distance)
            << pz::StringA(c.first).GetPtr() << " / " << pz::StringA(c.second).GetPtr() << " bound " << int(c.bound);

    unsigned char d = 0;
    // Nine entries a row: the eight letters of "muenchen", the first string here, plus one.
    std::vector<int> rows(3 * 9);
    std::u16string token = u"munchen";
    CDBTools::CalculateStringScore(d, "muenchen", &token[0], unsigned(token.size()), 3, rows.data());
    EXPECT_EQ(d, 1);
}

// One byte holds the distance: one too large for it reads as the largest, never wrapped round
// to a near match.
TEST_F(StringScore, LargeDistancesSaturate)
{
    // The true distance is 258. Cut to a byte it would read 2, within the bound of 3.
    EXPECT_EQ(Distance(u"a" + std::u16string(258, u'b'), u"a", 3), 255u);
    EXPECT_EQ(Distance(u"a", u"a" + std::u16string(300, u'b'), 3), 255u);
    EXPECT_EQ(Distance(std::u16string(300, u'a'), std::u16string(300, u'b'), 255), 255u);
    // 200 replacements cost 400, which would wrap to 144 and pass as within 254.
    EXPECT_EQ(Distance(std::u16string(200, u'a'), std::u16string(200, u'b'), 254), 255u);
}

TEST_F(StringScore, AgreesWithTheReferenceWithinTheBound)
{
    std::mt19937 random(78);
    // Four letters in short strings make repeats and swaps frequent. Lengths start at 1, which
    // keeps the fixed 255 for empty input out of the comparison.
    std::uniform_int_distribution<int> length(1, 12), letter(0, 3);
    for (int k = 0; k < 3000; ++k) {
        std::u16string a, b;
        for (int n = length(random); n > 0; --n)
            a += char16_t(u'a' + letter(random));
        for (int n = length(random); n > 0; --n)
            b += char16_t(u'a' + letter(random));
        // Bounds run from 0 to 5, so both branches below are reached.
        const unsigned char bound = static_cast<unsigned char>(k % 6);
        const unsigned want = qortest::ReferenceStringDistance(a, b);
        const unsigned got = Distance(a, b, bound);
        // Only a distance within the bound has to be exact; beyond it the search may stop early
        // with any larger value.
        if (want <= bound)
            ASSERT_EQ(got, want) << pz::StringA(a.c_str()).GetPtr() << " / " << pz::StringA(b.c_str()).GetPtr();
        else
            ASSERT_GT(got, unsigned(bound)) << pz::StringA(a.c_str()).GetPtr() << " / " << pz::StringA(b.c_str()).GetPtr();
    }
}

} // namespace StringScore_test
} // namespace
