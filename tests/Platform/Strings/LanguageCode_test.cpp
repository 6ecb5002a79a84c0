/*
 * Pins down how language tags are read, normalised, printed and scored against each other. Text is
 * read into four packed words for language, region, script and variant, and the constructors then
 * normalise them according to the kind of source. Tests use the constructors where they want
 * normalised values, and FixLanguageCode or Make where normalisation would change the input under
 * test. P packs expected letters on its own and Str prints a whole code, so one table row can
 * state a complete result. Messages are counted through a log capture, which has to be opened
 * before the call that is expected to log.
 */
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {
namespace LanguageCode_test {

using pz::LanguageCodeUtil;
using pz::TLanguageCode;

namespace {

// Packs up to four letters, first lowest, independently of the code under test.
int P(const char* s)
{
    // Collected in an unsigned value so that shifting the fourth letter by 24 bits cannot overflow
    // a signed int. "Latn" gives 0x6E74614C and "" gives 0, the value of an absent part. ASCII
    // letters leave the sign bit clear, so a packed script is positive and can be negated.
    unsigned v = 0;
    for (unsigned i = 0; i < 4 && s[i]; ++i)
        v |= static_cast<unsigned>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<int>(v);
}

// Lets the tables hold the variant as a plain number, and lets a test pass one such as 7 that
// normalisation does not know.
TLanguageCode::ENormalizeVariant V(int v) { return static_cast<TLanguageCode::ENormalizeVariant>(v); }

std::string Str(const TLanguageCode& code)
{
    // The longest form expected here, such as "eng-USA-Latn-0", has 14 characters and a
    // terminator, which fits in 16 bytes. Absent parts are left out of the text, so an empty code
    // prints as "".
    char text[16];
    code.ToString(text);
    return text;
}

// Sets the words directly, without parsing or normalising, so a test can start from a state that a
// constructor would have altered.
TLanguageCode Make(const char* lang, const char* region, const char* script, int variant)
{
    TLanguageCode c;
    c.m_Language = P(lang);
    c.m_Region = P(region);
    c.m_Script = P(script);
    c.m_Variant = variant;
    return c;
}

class LanguageCode : public qortest::PlatformTest {};

} // namespace

// The 16 bytes are the map database's language record.
TEST_F(LanguageCode, PackedBytes)
{
    // The input has the wrong case in each part on purpose: the language ends in lower case, the
    // region in upper case and the script with one capital.
    const TLanguageCode code("ENG-usa-lATN-1", TLanguageCode::eNormalizeDefault);
    // Four little-endian words in the order language, region, script, variant. The variant digit
    // sits in the second byte of its word, so "-1" is stored as 1 x 256 = 256. Reordering or
    // resizing the fields breaks this comparison.
    const unsigned char expected[16] = {0x65, 0x6E, 0x67, 0x00, 0x55, 0x53, 0x41, 0x00,
                                        0x4C, 0x61, 0x74, 0x6E, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(&code, expected, 16), 0);
    EXPECT_EQ(code.m_Language, 0x00676E65);
    EXPECT_EQ(code.m_Region, 0x00415355);
    EXPECT_EQ(code.m_Script, 0x6E74614C);
    EXPECT_EQ(code.m_Variant, 256);
}

TEST_F(LanguageCode, FixLanguageCodeParts)
{
    // The flag ok says whether the text is accepted, not whether anything was taken from it:
    // "english" is accepted and leaves all four parts empty.
    struct Case {
        const char* text;
        bool ok;
        const char* lang;
        const char* region;
        const char* script;
        int variant;
    };
    // Separators are expected right after a three-letter or four-letter part, and the length of
    // the next part decides what it is: three letters a region, four a script, a single digit the
    // variant. A digit among the letters, as in "eng-US1", makes the whole text fail with nothing
    // stored.
    const Case cases[] = {
        {nullptr, false, "", "", "", 0},
        {"en", false, "", "", "", 0},
        {"eng", true, "eng", "", "", 0},
        {"Latn", true, "", "", "Latn", 0},
        {"english", true, "", "", "", 0},
        {"en-US", true, "", "", "", 0}, // a '-' in the wrong place takes nothing, quietly
        {"es-419", true, "", "", "", 0},
        {"eng-", true, "eng", "", "", 0},
        {"eng-usa", true, "eng", "USA", "", 0},
        {"eng-LATN", true, "eng", "", "Latn", 0},
        {"eng-1", true, "eng", "", "", 256},
        {"eng-US", true, "eng", "", "", 0},
        {"eng-USA-2", true, "eng", "USA", "", 512},
        {"eng-USA-Latn", true, "eng", "USA", "Latn", 0},
        {"eng-USA-Latn-2", true, "eng", "USA", "Latn", 512},
        {"eng-USA-Latn-1-x", true, "eng", "USA", "Latn", 256},
        {"eng-USA-Latn-12", true, "eng", "USA", "Latn", 0},
        {"eng-Latn-1", true, "eng", "", "Latn", 256},
        {"Latn-1", true, "", "", "Latn", 256},
        {"srp-SRB-Latn-1", true, "srp", "SRB", "Latn", 256},
        {"e1g", false, "", "", "", 0},
        {"eng-US1", false, "", "", "", 0},
        {"eng-USA-La1n", false, "", "", "", 0},
        {"eng-USA-Latn-x", false, "", "", "", 0},
        {"eng-USA-Latn-7", false, "eng", "USA", "Latn", 0}, // parts before the variant stay stored
    };
    for (const Case& c : cases) {
        // A fresh object per row keeps the parts of one tag from showing up in the next.
        TLanguageCode out;
        EXPECT_EQ(TLanguageCode::FixLanguageCode(c.text, &out), c.ok) << (c.text ? c.text : "null");
        EXPECT_EQ(out.m_Language, P(c.lang)) << (c.text ? c.text : "null");
        EXPECT_EQ(out.m_Region, P(c.region)) << (c.text ? c.text : "null");
        EXPECT_EQ(out.m_Script, P(c.script)) << (c.text ? c.text : "null");
        EXPECT_EQ(out.m_Variant, c.variant) << (c.text ? c.text : "null");
        // The output may be null; the text is then only judged, and the answer must be the same as
        // with an output.
        EXPECT_EQ(TLanguageCode::FixLanguageCode(c.text, nullptr), c.ok) << (c.text ? c.text : "null");
    }
}

TEST_F(LanguageCode, BrokenTextLogsAndStaysEmpty)
{
    const char* const broken[] = {"e1g", "eng-USA-Latn-7", "xx", nullptr};
    // Holds the text expected in the message. It differs from the input only for the null pointer,
    // which must not be appended to a std::string.
    const char* const shown[] = {"e1g", "eng-USA-Latn-7", "xx", "nullptr"};
    for (int i = 0; i < 4; ++i) {
        qortest::ScopedCaptureLog log;
        const TLanguageCode code(broken[i], TLanguageCode::eNormalizeResource);
        // FixLanguageCode keeps "eng", "USA" and "Latn" when it rejects "eng-USA-Latn-7", but a
        // constructed code must come out empty.
        EXPECT_EQ(Str(code), "") << shown[i];
        EXPECT_EQ(code.m_Region | code.m_Script | code.m_Variant, 0) << shown[i];
        const std::string line = std::string("<Platform><pz::TLanguageCode::TLanguageCode> Broken iso: ") + shown[i];
        // The first count wants the exact message once; the second makes sure that no other
        // message about a broken tag accompanies it.
        EXPECT_EQ(log.Matching(line).size(), 1u) << shown[i];
        EXPECT_EQ(log.Matching("Broken iso").size(), 1u) << shown[i];
    }
    qortest::ScopedCaptureLog log;
    // "en-US" counts as accepted text from which nothing is taken, so the code is empty as above
    // but no message is logged.
    const TLanguageCode quiet("en-US", TLanguageCode::eNormalizeDefault);
    EXPECT_EQ(quiet.m_Language, 0);
    EXPECT_EQ(log.Matching("Broken iso").size(), 0u);
}

TEST_F(LanguageCode, Normalisation)
{
    // The number selects the kind of source: 0 is the default, the rows for map data use 1 and
    // those for resources 2, while 3 leaves only language and region in the result.
    struct Case {
        const char* text;
        int variant;
        const char* expected;
    };
    // The same text can end differently by source. "mac" becomes "mkd" with Cyrillic script for
    // map data but stays "mac" with Latin script for resources. For Chinese, a variant without a
    // script selects Latin and is kept, so "zho-SGP-1" ends in "Latn-1", while a script given as
    // Latin sets the variant to 2, so "zho-SGP-Latn-1" ends in "Latn-2". A given "Hant" moves the
    // region to TWN even when HKG was named, though HKG still makes the language "yue".
    const Case cases[] = {
        // English gets its home region by the kind of source; a given region stays.
        {"eng", 0, "eng-USA-Latn-0"},
        {"eng", 1, "eng-GBR-Latn-0"},
        {"eng", 2, "eng-GBR-Latn-0"},
        {"eng-CAN", 0, "eng-CAN-Latn-0"},
        {"eng-CAN", 2, "eng-CAN-Latn-0"},
        // The default script replaces a given one.
        {"srp-SRB-Latn", 0, "srp-SRB-Cyrl-0"},
        {"srp-SRB-Latn-1", 0, "srp-SRB-Cyrl-1"},
        {"deu", 0, "deu-ZZZ-Latn-0"},
        {"rus-RUS", 0, "rus-RUS-Cyrl-0"},
        {"jpn", 0, "jpn-ZZZ-Jpan-0"},
        {"kor", 0, "kor-ZZZ-Hang-0"},
        {"heb", 0, "heb-ZZZ-Hebr-0"},
        {"pes", 0, "pes-ZZZ-Arab-0"},
        {"arz", 0, "arz-ZZZ-Arab-0"},
        {"cmn", 0, "cmn-ZZZ-Hans-0"},
        {"wuu-TWN", 0, "wuu-TWN-Hant-0"},
        {"cmn-AAC", 0, "cmn-HKG-Hant-0"},
        {"fra-AAB", 0, "fra-TWN-Latn-0"},
        {"fra-AAD", 0, "fra-CHN-Latn-0"},
        // Chinese.
        {"zho", 0, "cmn-CHN-Hans-0"},
        {"zho-ZZZ", 0, "cmn-CHN-Hans-0"},
        {"zho-1", 0, "cmn-CHN-Latn-1"},
        {"zho-HKG", 0, "yue-HKG-Hant-0"},
        {"zho-HKG-2", 0, "yue-HKG-Latn-2"},
        {"zho-TWN", 0, "cmn-TWN-Hant-0"},
        {"zho-SGP", 0, "cmn-SGP-Hans-0"},
        {"zho-SGP-1", 0, "cmn-SGP-Latn-1"},
        {"zho-HKG-Hant", 0, "yue-TWN-Hant-0"},
        {"zho-Hant", 0, "cmn-TWN-Hant-0"},
        {"zho-Latn", 0, "cmn-CHN-Latn-2"},
        {"zho-SGP-Latn-1", 0, "cmn-SGP-Latn-2"},
        {"zho-HKG-Cyrl", 0, "yue-HKG-Cyrl-0"},
        // Legacy codes of map data.
        {"rst", 1, "rus-ZZZ-Latn-1"},
        {"rst", 0, "rst-ZZZ-Latn-0"},
        {"cze", 1, "ces-ZZZ-Latn-0"},
        {"mac", 1, "mkd-ZZZ-Cyrl-0"},
        {"kjp", 1, "jpn-ZZZ-Kana-0"},
        {"pus", 1, "pus-ZZZ-Arab-0"},
        {"osm", 1, "qtz-ZZZ-Zyyy-0"},
        {"mne", 1, "srp-MNE-Cyrl-0"},
        {"mne-SRB", 1, "srp-SRB-Cyrl-0"},
        {"enu", 1, "eng-USA-Latn-0"},
        {"nan", 1, "yue-HKG-Hant-0"},
        {"cmd", 1, "cmn-CHN-Hans-0"},
        {"max", 1, "mkd-ZZZ-Latn-2"},
        {"mox", 1, "ron-MDA-Latn-2"},
        {"cyt", 1, "qtz-ZZZ-Latn-2"},
        {"pyn", 1, "cmn-ZZZ-Latn-2"},
        {"mac", 2, "mac-ZZZ-Latn-0"},
        // Short codes of resources.
        {"msa", 2, "zsm-MYS-Latn-0"},
        {"msa-SGP", 2, "zsm-SGP-Latn-0"},
        {"ind", 2, "ind-IDN-Latn-0"},
        {"ind-SGP", 2, "ind-SGP-Latn-0"},
        {"ind", 0, "ind-ZZZ-Latn-0"},
        {"yue", 2, "cmn-TWN-Hant-0"},
        {"nan", 2, "yue-HKG-Hant-0"},
        {"cze", 2, "ces-ZZZ-Latn-0"},
        {"cze", 0, "cze-ZZZ-Latn-0"},
        {"cmd", 3, "cmn-CHN"},
        {"srp-SRB-Latn-1", 3, "srp-SRB"},
        {"zho-HKG", 3, "yue-HKG"},
        // Reserved languages are left as they are.
        {"qaa", 0, "qaa"},
        {"qtz-Latn", 1, "qtz-Latn-0"},
        {"Latn", 0, "-ZZZ-Latn-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(TLanguageCode(c.text, V(c.variant))), c.expected) << c.text << " / " << c.variant;
        // The buffer form and the string-returning form of ToString must agree on each row.
        EXPECT_STREQ(TLanguageCode(c.text, V(c.variant)).ToString().GetString(), c.expected) << c.text;
    }
}

TEST_F(LanguageCode, NegativeScriptIsKept)
{
    TLanguageCode srp = Make("srp", "SRB", "Latn", 0);
    // A negated script marks it as deliberate: normalisation turns it positive again instead of
    // putting the default in its place. With the positive value, "srp-SRB-Latn" would end as
    // "Cyrl", as in the table above.
    srp.m_Script = -srp.m_Script;
    EXPECT_EQ(Str(srp.NormalizeLanguage(TLanguageCode::eNormalizeDefault)), "srp-SRB-Latn-0");
    TLanguageCode zho = Make("zho", "", "Cyrl", 0);
    zho.m_Script = -zho.m_Script;
    EXPECT_EQ(Str(zho.NormalizeLanguage(TLanguageCode::eNormalizeDefault)), "cmn-CHN-Cyrl-0");
    // A stored word with only the sign bit (map data read from outside) has no negation: it
    // stays as it is instead of overflowing.
    TLanguageCode odd = Make("deu", "DEU", "", 0);
    odd.m_Script = std::numeric_limits<int32>::min();
    // The smallest 32-bit value is the one negative number without a positive counterpart, and
    // negating it is undefined behaviour in C++.
    EXPECT_EQ(odd.NormalizeLanguage(TLanguageCode::eNormalizeMapData).m_Script, std::numeric_limits<int32>::min());
    TLanguageCode chinese = Make("zho", "", "", 0);
    chinese.m_Script = std::numeric_limits<int32>::min();
    chinese.NormalizeLanguage(TLanguageCode::eNormalizeMapData);
    // For Chinese the resulting script is left open; the test asks only that normalisation and
    // printing get through and yield some text.
    EXPECT_FALSE(Str(chinese).empty());
}

TEST_F(LanguageCode, EnglishWithUnknownVariantAsserts)
{
    qortest::ScopedCaptureLog log;
    // With an unknown variant English gets no home region and falls back to "ZZZ", and the
    // assertion is logged while the run goes on.
    EXPECT_EQ(Str(TLanguageCode("eng", V(7))), "eng-ZZZ-Latn-0");
    EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 1u);
    EXPECT_EQ(log.Matching("> false (").size(), 1u);
    // Other languages act as with the default.
    EXPECT_EQ(Str(TLanguageCode("rst-SRB", V(7))), "rst-SRB-Latn-0");
    // The same capture is still open, so a count that stays at 1 shows that the second language
    // raised no assertion of its own. "rst" also stays "rst", as with the default, instead of
    // turning into "rus" as it does for map data.
    EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 1u);
}

TEST_F(LanguageCode, WideConstructorPacksUnitsAsGiven)
{
    // The parts are still normalised after packing, so Serbian loses the given "Latn" to its
    // default script, while 256 is printed as variant 1.
    EXPECT_EQ(Str(TLanguageCode(u"srp", u"SRB", u"Latn", 256)), "srp-SRB-Cyrl-1");
    // Only the first three units count, so "english" becomes "eng" here, whereas the narrow text
    // form takes nothing from the same word. A null part and an empty one both mean absent.
    EXPECT_EQ(Str(TLanguageCode(u"english", nullptr, u"", 0)), "eng-USA-Latn-0");
    // The negative variant is not stored: it ends as 0.
    const TLanguageCode lower(u"eng", u"usa", nullptr, -3);
    EXPECT_EQ(lower.m_Region, P("usa")) << "no case change";
    EXPECT_EQ(lower.m_Variant, 0);
    EXPECT_EQ(Str(TLanguageCode(u"zho", u"HKG", nullptr, 0)), "yue-HKG-Hant-0");
    EXPECT_EQ(Str(TLanguageCode(u"qaa", u"", u"", 0)), "qaa");
}

TEST_F(LanguageCode, FromIsoAcceptsBothForms)
{
    struct Case {
        const char* text;
        const char* expected;
        size_t logged;
    };
    // The counts match what FixLanguageCode says of the same text: "en" is refused and logged
    // although the two-letter form then succeeds, while "en-US" passes quietly without giving any
    // part. In "en-XY" the unknown region is dropped and English gets its default one.
    const Case cases[] = {
        {"en-US", "eng-USA-Latn-0", 0},
        {"eng-USA", "eng-USA-Latn-0", 0},
        {"en", "eng-USA-Latn-0", 1},
        {"zh-TW", "cmn-TWN-Hant-0", 0},
        {"sr-RS", "srp-SRB-Cyrl-0", 0},
        {"en-XY", "eng-USA-Latn-0", 0},
        {"de-AT", "deu-AUT-Latn-0", 0},
        {"es-419", "", 0},
        {"xx", "", 1},
        {nullptr, "", 1},
    };
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        const TLanguageCode code = TLanguageCode::FromISO(c.text);
        EXPECT_EQ(Str(code), c.expected) << (c.text ? c.text : "null");
        EXPECT_EQ(log.Matching("Broken iso").size(), c.logged) << (c.text ? c.text : "null");
    }
}

// Every member names its macrolanguage and every other three-letter code none.
TEST_F(LanguageCode, MacroLanguagesOfEveryCode)
{
    const TLanguageCode t;
    const struct {
        const char* macro;
        const char* members;
    } groups[] = {
        {"ara", "aao abh abv acm acq acw acx acy adf aeb aec afb ajp apc apd ara arb arq ars ary arz auz avl ayh ayl ayn ayp "
                "bbz pga shu ssh"},
        {"zho", "zho cdo cjy cmn cpx czh czo gan hak hsn lzh mnp nan wuu yue"},
        {"est", "est ekk vro"},
        {"lav", "lav ltg lvs"},
        {"msa", "msa msi btj bjn bve bvu coa dup hji ind jak jax kvb kvr kxd lce lcf liw max meo mfa mfb min mly mqg mui "
                "orn ors pel pse tmw urk vkk vkt xmm zlm zmi zsm"},
        {"fas", "fas pes prs"},
        {"hbs", "hbs bos hrv srp"},
        {"sqi", "sqi aae aat aln"},
        {"nor", "nor nno nob"},
    };
    std::map<std::string, std::string> expected;
    // The members are three letters each, separated by one space. The step is 4 while a space
    // follows and 3 after the last code, which lands exactly on the terminator and ends the loop.
    for (const auto& g : groups)
        for (const char* m = g.members; *m; m += m[3] ? 4 : 3)
            expected[std::string(m, 3)] = g.macro;
    // A code listed twice, or under two macrolanguages, would collapse into one map entry and
    // lower this count.
    ASSERT_EQ(expected.size(), 104u);
    char code[4] = {0, 0, 0, 0};
    // Tries 26 x 26 x 26 = 17576 codes. The fourth element of the array stays zero, since the map
    // lookup and P both read it as terminated text.
    for (code[0] = 'a'; code[0] <= 'z'; ++code[0])
        for (code[1] = 'a'; code[1] <= 'z'; ++code[1])
            for (code[2] = 'a'; code[2] <= 'z'; ++code[2]) {
                const auto found = expected.find(code);
                // "qtz" is the answer for a language that belongs to no group.
                const int want = P(found != expected.end() ? found->second.c_str() : "qtz");
                if (t.GetMacroLanguage(P(code)) != want) {
                    ADD_FAILURE() << code;
                }
            }
}

TEST_F(LanguageCode, Relations)
{
    const TLanguageCode t;
    struct Macro {
        const char* lang;
        const char* macro;
    };
    const Macro macros[] = {{"yue", "zho"}, {"zho", "zho"}, {"ind", "msa"}, {"nob", "nor"},
                            {"srp", "hbs"}, {"arb", "ara"}, {"ekk", "est"}, {"ltg", "lav"},
                            {"prs", "fas"}, {"aln", "sqi"}, {"deu", "qtz"}, {"", "qtz"}};
    for (const Macro& m : macros)
        EXPECT_EQ(t.GetMacroLanguage(P(m.lang)), P(m.macro)) << m.lang;

    // Two different languages are related when they share a macrolanguage. "deu" and "fra" both
    // answer "qtz", and that must not count as shared. Two empty codes are not related either,
    // even though they are equal.
    EXPECT_TRUE(t.ContainsLanguage(P("cmn"), P("yue")));
    EXPECT_TRUE(t.ContainsLanguage(P("hrv"), P("srp")));
    EXPECT_TRUE(t.ContainsLanguage(P("deu"), P("deu")));
    EXPECT_FALSE(t.ContainsLanguage(P("deu"), P("fra")));
    EXPECT_FALSE(t.ContainsLanguage(0, 0));

    struct Pair {
        const char* a;
        const char* b;
        bool result;
    };
    // "ZZZ" matches any region that is present, but not an empty one. "XAA" and "AAA" each cover
    // some regions and not others, and they do not cover each other. Rows with the special code
    // first and with it second show that the order does not matter.
    const Pair regions[] = {{"ZZZ", "FRA", true},  {"FRA", "ZZZ", true},  {"", "FRA", false},    {"ZZZ", "", false},
                            {"", "", false},       {"FRA", "FRA", true},  {"FRA", "DEU", false}, {"XAA", "USA", true},
                            {"MEX", "XAA", true},  {"XAA", "CAN", false}, {"AAA", "JPN", true},  {"NZL", "AAA", true},
                            {"AAA", "USA", false}, {"AAA", "XAA", false}};
    for (const Pair& r : regions)
        EXPECT_EQ(t.ContainsRegion(P(r.a), P(r.b)), r.result) << r.a << " " << r.b;

    // Aliases do not chain: "Hira" and "Kana" are each an alias of "Jpan", yet not of one another.
    // Equal scripts count as aliases unless they are empty.
    const Pair scripts[] = {{"Hani", "Hans", true},  {"Hant", "Hani", true}, {"Hans", "Hant", true},
                            {"Hang", "Hant", true},  {"Kore", "Hang", true}, {"Jpan", "Kana", true},
                            {"Hira", "Jpan", true},  {"Hrkt", "Kana", true}, {"Kana", "Hira", false},
                            {"Kore", "Jpan", false}, {"Latn", "Latn", true}, {"Latn", "Cyrl", false},
                            {"", "", false}};
    for (const Pair& s : scripts)
        EXPECT_EQ(t.IsScriptAlias(P(s.a), P(s.b)), s.result) << s.a << " " << s.b;

    // Only the script is set, so the answer cannot come from the language. For "urd" below, the
    // script is supplied by normalisation, as the text names none.
    for (const char* rtl : {"Arab", "Syrc", "Thaa", "Nkoo", "Hebr"})
        EXPECT_TRUE(Make("", "", rtl, 0).IsRightToLeft()) << rtl;
    EXPECT_TRUE(TLanguageCode("urd", TLanguageCode::eNormalizeDefault).IsRightToLeft());
    EXPECT_FALSE(TLanguageCode("eng", TLanguageCode::eNormalizeDefault).IsRightToLeft());
}

TEST_F(LanguageCode, MatchScores)
{
    struct Case {
        const char* self;
        const char* other;
        int iso;
        int lang;
    };
    // Related languages score a base for language and region, plus 2 for the same script or 1 for
    // an alias, plus 1 for the same variant. The base is 9 for the same region, 8 if one contains
    // the other and 7 otherwise, so "eng-USA" against "eng-GBR" gives 7 + 2 + 1 = 10. Languages
    // related only by macrolanguage have smaller bases unless the regions are equal. The order
    // matters: British towards American English gives 11, the reverse 10.
    const Case cases[] = {
        {"eng-USA-Latn", "eng-USA-Latn", 12, 12},   {"eng-USA-Latn", "eng-GBR-Latn", 10, 10}, // 7 + 2 + 1
        {"cmn-CHN-Hans", "yue-HKG-Hant", 8, 8},                                               // 6 + alias 1 + 1
        {"deu-DEU-Latn", "fra-FRA-Latn", 3, 0},   // unrelated: the script score
        {"eng-GBR-Latn", "eng-USA-Latn", 11, 11}, // English towards the USA: 8
        {"eng-GBR-Latn", "eng-AUS-Latn", 10, 10},   {"deu-ZZZ-Latn", "deu-DEU-Latn", 11, 11}, // ContainsRegion: 8
        {"deu-ZZZ-Latn", "deu-ZZZ-Latn-1", 11, 11}, // both none: 9, variants differ
        {"cmn-ZZZ-Hans", "yue-ZZZ-Hans", 11, 11},   // macrolanguage, both none: 8
        {"cmn-CHN-Hans", "yue-CHN-Hans", 12, 12},   // macrolanguage, same region: 9
        {"cmn-ZZZ-Hans", "yue-HKG-Hant", 9, 9},     // macrolanguage, ContainsRegion: 7
        {"spa-XAA-Latn", "spa-MEX-Latn", 11, 11},   {"srp-SRB-Cyrl", "srp-SRB-Latn", 10, 10},
        {"ara-EGY-Arab", "eng-USA-Latn", 5, 0}, // another script: English scores 4, +1 for USA
        {"ara-EGY-Arab", "eng-GBR-Latn", 4, 0},     {"ara-EGY-Arab", "fas-IRN-Arab", 3, 0},
        {"jpn-JPN-Jpan", "cmn-CHN-Hans", 2, 0},     {"rus-RUS-Cyrl", "deu-DEU-Latn", 1, 0},
        {"rus-RUS-Cyrl", "ell-GRC-Grek", 0, 0},     {"deu-DEU-Latn", "eng-USA-Latn", 5, 0},
        {"deu-DEU-Latn", "rus-RUS-Latn-2", 3, 0},   {"deu-DEU-Latn", "rus-RUS-Cyrl-2", 2, 0},
        {"deu-DEU-Latn", "rus-RUS-Cyrl", 0, 0},
    };
    for (const Case& c : cases) {
        TLanguageCode self, other;
        // FixLanguageCode is used because the constructor would normalise: "srp-SRB-Latn" would
        // turn into Cyrillic and the script rows would compare equal scripts.
        ASSERT_TRUE(TLanguageCode::FixLanguageCode(c.self, &self));
        ASSERT_TRUE(TLanguageCode::FixLanguageCode(c.other, &other));
        EXPECT_EQ(self.MatchCostISO(other), c.iso) << c.self << " ~ " << c.other;
        // Agrees with the ISO score while the languages are related and drops to 0 otherwise; only
        // the ISO score falls back to comparing scripts.
        EXPECT_EQ(self.MatchCostLang(other), c.lang) << c.self << " ~ " << c.other;
    }

    TLanguageCode srp, latn;
    TLanguageCode::FixLanguageCode("srp-SRB-Cyrl", &srp);
    TLanguageCode::FixLanguageCode("srp-SRB-Latn", &latn);
    // The script score is multiplied by 65536 and the ordinary score added. As the ordinary score
    // is at most 12 in these cases, a better script outweighs any gain in language or region.
    EXPECT_EQ(srp.MatchScriptISO(latn), 65546); // 1 x 65536 + 9 + 0 + 1

    // The reference language adds one among equal scripts.
    TLanguageCode deu, fra;
    TLanguageCode::FixLanguageCode("deu-DEU-Latn", &deu);
    TLanguageCode::FixLanguageCode("fra-FRA-Latn", &fra);
    // French and German share the Latin script, which scores 3 in the table above; passing French
    // as the reference as well raises it to 4. In the combined score the lower part is 0, as the
    // two languages are unrelated.
    EXPECT_EQ(deu.MatchCostScript(fra, fra), 4);
    EXPECT_EQ(deu.MatchCostISO(fra, fra), 4);
    EXPECT_EQ(deu.MatchScriptISO(fra, fra), 4 * 65536);
}

TEST_F(LanguageCode, PrivateLanguageMatchesOnlyItself)
{
    const TLanguageCode qaa("qaa", TLanguageCode::eNormalizeDefault);
    const TLanguageCode eng("eng", TLanguageCode::eNormalizeDefault);
    EXPECT_EQ(qaa.MatchCostISO(qaa), 12);
    EXPECT_EQ(qaa.MatchCostLang(qaa), 12);
    // A private language that meets itself gets the plain 12, without the factor 65536.
    EXPECT_EQ(qaa.MatchScriptISO(qaa), 12);
    EXPECT_EQ(qaa.MatchCostISO(eng), 0);
    EXPECT_EQ(qaa.MatchScriptISO(eng), 0);
    // Otherwise English scores 4 even across different scripts, and as reference it would add to
    // that; a private language gets neither.
    EXPECT_EQ(qaa.MatchCostScript(eng, eng), 0);
    EXPECT_EQ(eng.MatchCostLang(qaa), 0);
    EXPECT_EQ(eng.MatchCostISO(qaa), 0);
}

TEST_F(LanguageCode, CalculateMatchCost)
{
    const TLanguageCode qaa("qaa", TLanguageCode::eNormalizeDefault);
    const TLanguageCode eng("eng", TLanguageCode::eNormalizeDefault); // eng-USA-Latn
    // For a private language the two flags decide and the tag does not: an unlike tag gets 12
    // here, and the identical tag gets 0 in the next check.
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(qaa, false, "deu", true), 12);
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(qaa, true, "qaa", false), 0);
    // With both flags set the result is 12 although English and German are unrelated. The checks
    // below set one flag or none, and there the codes themselves are compared.
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(eng, true, "deu", true), 12);
    // The tag is read as a resource: "eng" is British, 7 + 2 + 1.
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(eng, false, "eng", true), 10);
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(eng, true, "eng-USA", false), 12);
    qortest::ScopedCaptureLog log;
    // An unreadable tag costs one logged message and gives 0, the score of an empty code, instead
    // of stopping the caller.
    EXPECT_EQ(LanguageCodeUtil::CalculateMatchCost(eng, false, "e1g", false), 0);
    EXPECT_EQ(log.Matching("Broken iso: e1g").size(), 1u);
}

} // namespace LanguageCode_test
} // namespace
