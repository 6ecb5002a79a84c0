#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/Normalize.h>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace Normalize_test {

namespace {

struct WideCase {
    std::u16string in;
    bool foldOnly;
    std::u16string out;
};

TEST(Normalize, FoldsAndContractsDigraphs)
{
    const WideCase cases[] = {
        {u"M\u00FCller-L\u00FCdenscheidt", false, u"muller ludenscheidt"},
        {u"Mueller", true, u"mueller"},
        {u"Mueller", false, u"muller"},
        {u"B\u00E4r", false, u"bar"},
        {u"Baer", false, u"bar"},
        {u"BAER", false, u"bar"},
        {u"Stra\u00DFe", false, u"strase"},
        {u"Strasse", false, u"strase"},
        {u"Michael", false, u"michal"},
        {u"Goethe", false, u"gothe"},
        // One pass per row, resuming after each replacement.
        {u"aaee", false, u"aae"},
        {u"ssss", false, u"ss"},
        {u"sss", false, u"ss"},
        // Rows in order: 'ue' goes before 'ss' is looked at, so 'uess' gives 'us'.
        {u"uess", false, u"us"},
        {u"a--b", false, u"a  b"},                     // runs of spaces are kept
        {u"\u0661\u0662", false, u"12"},               // other scripts' digits fold to ASCII
        {u"\u039C\u03AC", false, u"\u03BC\u03B1"},     // Greek capital and tonos
        {u"\u4E2DAE\u2000", false, u"\u4E2Da\u2000"},  // units from U+2000 are not folded
        {u"", false, u""},
        {u"e", false, u"e"},
    };
    for (const WideCase& c : cases) {
        std::u16string text = c.in + u'\0' + u"guard";
        pz::wcs_normalize(&text[0], c.foldOnly);
        EXPECT_EQ(std::u16string(text.c_str()), c.out);
    }
}

TEST(Normalize, NarrowReadsLatin1)
{
    const struct {
        const char* in;
        bool foldOnly;
        const char* out;
    } cases[] = {
        {"M\xFCller-L\xFC" "denscheidt", false, "muller ludenscheidt"},
        {"Stra\xDF" "e", false, "strase"},
        {"Mueller", true, "mueller"},
        {"\xC6" "ON\xD7", false, "aon "},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        pz::str_normalize(&text[0], c.foldOnly);
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

class NormalizeNull : public qortest::PlatformTest {};

TEST_F(NormalizeNull, AssertsAndLeavesNothingTouched)
{
    qortest::ScopedCaptureLog log;
    pz::wcs_normalize(nullptr, false);
    pz::str_normalize(nullptr, true);
    EXPECT_EQ(log.Matching("pwszString != nullptr").size(), 1u);
    EXPECT_EQ(log.Matching("pszString != nullptr").size(), 1u);
}

} // namespace

} // namespace Normalize_test
} // namespace
