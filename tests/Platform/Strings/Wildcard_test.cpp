#include <Platform/Strings/Wildcard.h>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace Wildcard_test {

namespace {

struct MatchCase {
    const char* text;
    const char* pattern;
    bool match;
};

const MatchCase kMatch[] = {
    {"abc", "a*", true},    {"abc", "*c", true},     {"abc", "*", true},      {"abc", "a**c", true},
    {"abc", "a*b*c*", true}, {"abc", "abc", true},   {"", "*", true},         {"", "", true},
    {"abc", "ab", false},   {"abc", "ABC", false},   {"abc", "", false},      {"", "a", false},
    {"abc", "abcd", false}, {"abcd", "a*c", false},  {"abc", "a*d", false},
    // The last star backtracks to let the rest match later in the text.
    {"abxbc", "a*bc", true}, {"aaab", "*aab", true}, {"xabc", "*abc", true},  {"ababc", "*abc", true},
    {"abab", "*ab*ab", true}, {"mississippi", "m*iss*ppi", true}, {"mississippi", "m*iss*x", false},
    // No single-character wildcard.
    {"ab", "a?", false},    {"a?", "a?", true},
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << '"' << c.text << "\" ~ \"" << c.pattern << '"'; }

class Wildcard : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcard, NarrowAndWide)
{
    const MatchCase& c = GetParam();
    const std::string text = c.text;
    const std::u16string wtext(text.begin(), text.end());
    const std::string pat = c.pattern;
    const std::u16string wpat(pat.begin(), pat.end());
    EXPECT_EQ(pz::str_match_pattern<char>(c.text, 1000, c.pattern), c.match);
    EXPECT_EQ(pz::str_match_pattern<char16_t>(wtext.c_str(), 1000, wpat.c_str()), c.match);
}

INSTANTIATE_TEST_SUITE_P(Table, Wildcard, ::testing::ValuesIn(kMatch), [](const ::testing::TestParamInfo<MatchCase>& i) {
    return "Case" + std::to_string(i.index) + (i.param.match ? "Matches" : "Fails");
});

TEST(WildcardLength, OnlyFirstLenCharactersCount)
{
    EXPECT_TRUE(pz::str_match_pattern<char>("abcdef", 3, "abc"));
    EXPECT_FALSE(pz::str_match_pattern<char>("abcdef", 3, "abcd"));
    EXPECT_TRUE(pz::str_match_pattern<char>("abcdef", 3, "*c"));
    EXPECT_FALSE(pz::str_match_pattern<char>("abcdef", 0, "a*"));
    EXPECT_TRUE(pz::str_match_pattern<char>("abcdef", 0, "*"));
    // The text's own terminator ends it before len does.
    EXPECT_TRUE(pz::str_match_pattern<char16_t>(u"ab", 100, u"a*b"));
}

TEST(WildcardLength, NullTextsReadAsEmpty)
{
    EXPECT_TRUE(pz::str_match_pattern<char>(nullptr, 5, "*"));
    EXPECT_TRUE(pz::str_match_pattern<char>(nullptr, 5, nullptr));
    EXPECT_FALSE(pz::str_match_pattern<char>("a", 5, nullptr));
}

TEST(WildcardLength, ManyStarsOnLongTextStayFast)
{
    const std::string text(20000, 'a');
    EXPECT_FALSE(pz::str_match_pattern<char>(text.c_str(), 20000, "*a*a*a*a*a*b"));
    EXPECT_TRUE(pz::str_match_pattern<char>(text.c_str(), 20000, "*a*a*a*a*a"));
}

} // namespace

} // namespace Wildcard_test
} // namespace
