/*
 * Checks conversions between two-letter and three-letter language and country codes, first as
 * packed integers and then as hyphenated tags. Literals are packed by Two and Three and results
 * unpacked by Text2 and Text3, so a conversion that returns 0 reads as an empty string in the case
 * tables. The sweep over all 16-bit values and the comparison with the installed iso-codes data
 * expect the same row counts, 184 and 250, and so support each other. The tag tests run on the
 * platform fixture, while the packed-code tests handle plain integers.
 */
#include <Platform/Strings/DString.h>
#include <Platform/Strings/IsoCodes.h>
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include "support/PlatformFixture.h"
#include <string>

namespace {
namespace IsoCodes_test {

using pz::IsoCountry;
using pz::IsoLang;
using pz::IsoLangCountry;
using pz::StringA;

namespace {

// Packs two letters with the first in the low byte: "en" gives 0x65 | 0x6E << 8 = 0x6E65. The
// casts to unsigned char keep a negative char from setting the higher bits. Both characters are
// read unchecked, so an empty literal must not be passed.
unsigned short Two(const char* s)
{
    return static_cast<unsigned short>(static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8);
}

// Same layout with a third byte: "eng" gives 0x00676E65. Three characters are read whatever they
// are, so the text must be at least that long.
int Three(const char* s)
{
    return static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[1]) << 8 |
           static_cast<unsigned char>(s[2]) << 16;
}

// Zero becomes an empty string rather than two zero characters, which lets a table row write ""
// for a code that has no counterpart.
std::string Text2(unsigned short code)
{
    return code ? std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)} : std::string();
}

std::string Text3(int code)
{
    std::string s;
    // Stops as soon as the remaining bytes are zero, so 0 yields "" and a code lacking its third
    // letter yields a shorter text, which the size check in the sweep below relies on.
    for (int i = 0; i < 3 && code; ++i, code >>= 8)
        s += static_cast<char>(code & 0xFF);
    return s;
}

} // namespace

TEST(IsoCodes, PackingIsFirstLetterLowest)
{
    EXPECT_EQ(IsoLang::ConvertLanguageIso2_to_Iso3(0x6E65), 0x00676E65) << "'en' -> 'eng'";
    EXPECT_EQ(IsoLang::ConvertLanguageIso3_to_Iso2(0x00676E65), 0x6E65);
    EXPECT_EQ(IsoCountry::ConvertCountryIso2_to_Iso3(0x5355), 0x00415355) << "'US' -> 'USA'";
    EXPECT_EQ(IsoCountry::ConvertCountryIso3_to_Iso2(0x00415355), 0x5355);
}

TEST(IsoCodes, SingleCodes)
{
    // In toThree the field two is the input and three the expected result; in toTwo the roles are
    // swapped, and "" in two then means that nothing is found.
    struct Case {
        const char* two;
        const char* three; // "" = not in the table
        bool country;
    };
    // Matching is case-sensitive and keeps the two tables apart: "EN" is no language and "gb" no
    // country, while "en" is tried as a country and fails.
    const Case toThree[] = {
        {"de", "deu", false}, {"fr", "fra", false}, {"cs", "ces", false}, {"nl", "nld", false},
        {"zh", "zho", false}, {"bo", "bod", false}, {"sh", "hbs", false}, {"bh", "", false},
        {"EN", "", false},    {"xx", "", false},    {"US", "USA", true},  {"AN", "ANT", true},
        {"XK", "", true},     {"gb", "", true},     {"GB", "GBR", true},  {"en", "", true},
    };
    for (const Case& c : toThree) {
        const int got = c.country ? IsoCountry::ConvertCountryIso2_to_Iso3(Two(c.two))
                                  : IsoLang::ConvertLanguageIso2_to_Iso3(Two(c.two));
        EXPECT_EQ(Text3(got), c.three) << c.two;
    }
    // Bibliographic codes such as "ger", "fre" and "cze" must give 0 here, although the tag
    // conversion further down accepts "cze" as an exception of its own.
    const Case toTwo[] = {
        {"de", "deu", false}, {"", "ger", false},  {"", "fre", false},  {"", "cze", false}, {"", "DEU", false},
        {"hr", "hrv", false}, {"US", "USA", true}, {"AN", "ANT", true}, {"", "usa", true},  {"", "XAA", true},
    };
    for (const Case& c : toTwo) {
        const unsigned short got = c.country ? IsoCountry::ConvertCountryIso3_to_Iso2(Three(c.three))
                                             : IsoLang::ConvertLanguageIso3_to_Iso2(Three(c.three));
        EXPECT_EQ(Text2(got), c.two) << c.three;
    }
    EXPECT_EQ(IsoLang::ConvertLanguageIso2_to_Iso3(0), 0);
    EXPECT_EQ(IsoCountry::ConvertCountryIso3_to_Iso2(0), 0);
}

// Every packed value is tried: exactly the table's rows convert, each one back to where it came
// from, and no other case of letters slips in.
TEST(IsoCodes, TablesAreCompleteAndInverse)
{
    struct Table {
        const char* name;
        int (*to3)(unsigned short);
        unsigned short (*to2)(int);
        char first;
        unsigned rows;
    };
    const Table tables[] = {
        {"language", IsoLang::ConvertLanguageIso2_to_Iso3, IsoLang::ConvertLanguageIso3_to_Iso2, 'a', 184},
        {"country", IsoCountry::ConvertCountryIso2_to_Iso3, IsoCountry::ConvertCountryIso3_to_Iso2, 'A', 250},
    };
    for (const Table& t : tables) {
        unsigned found = 0;
        // The counter is wider than 16 bits on purpose: an unsigned short would wrap from 0xFFFF
        // to 0 and the loop would never end.
        for (unsigned v = 0; v <= 0xFFFF; ++v) {
            const int three = t.to3(static_cast<unsigned short>(v));
            if (!three)
                continue;
            ++found;
            // Coming back to the same v also proves that no two rows share a three-letter code,
            // since one code can lead back to one value only.
            EXPECT_EQ(t.to2(three), v) << t.name << " " << Text2(static_cast<unsigned short>(v));
            const std::string s = Text2(static_cast<unsigned short>(v)) + Text3(three);
            // Two letters plus three make 5. A three-letter code whose top byte is empty would be
            // cut short by Text3 and fail here, before its letters are looked at.
            ASSERT_EQ(s.size(), 5u) << t.name;
            for (char c : s)
                EXPECT_TRUE(c >= t.first && c < t.first + 26) << t.name << " " << s;
        }
        EXPECT_EQ(found, t.rows) << t.name;
    }
}

namespace {

// A missing file, unreadable JSON and an absent key all end as an empty array, because Qt's
// accessors return empty values instead of failing. The caller therefore needs just one emptiness
// check to decide on skipping.
QJsonArray IsoCodesData(const char* file, const char* key)
{
    QFile f(QString("/usr/share/iso-codes/json/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonArray();
    return QJsonDocument::fromJson(f.readAll()).object().value(key).toArray();
}

} // namespace

// The tables against Debian's iso-codes data: ISO 639-1 with its terminology codes (without the
// collective 'bh'), ISO 3166-1; the two additions 'sh' and 'AN' make the row counts.
TEST(IsoCodes, AgreeWithIsoCodesData)
{
    const QJsonArray langs = IsoCodesData("iso_639-2.json", "639-2");
    const QJsonArray countries = IsoCodesData("iso_3166-1.json", "3166-1");
    if (langs.isEmpty() || countries.isEmpty())
        GTEST_SKIP() << "package iso-codes not installed";

    unsigned langRows = 1; // 'sh'
    for (const QJsonValue& v : langs) {
        const QJsonObject e = v.toObject();
        const QByteArray three = e.value("alpha_3").toString().toLatin1();
        const QByteArray biblio = e.value("bibliographic").toString().toLatin1();
        // Where the data lists a bibliographic code beside a different terminology code, as with
        // "ger" and "deu", the bibliographic one must not convert.
        if (!biblio.isEmpty() && biblio != three) {
            EXPECT_EQ(IsoLang::ConvertLanguageIso3_to_Iso2(Three(biblio.constData())), 0) << biblio.constData();
        }
        // Many ISO 639-2 entries have no two-letter code; they have no row in the table and must
        // not be counted.
        if (!e.contains("alpha_2"))
            continue;
        const QByteArray two = e.value("alpha_2").toString().toLatin1();
        if (two == "bh") {
            EXPECT_EQ(IsoLang::ConvertLanguageIso2_to_Iso3(Two("bh")), 0);
            continue;
        }
        ++langRows;
        EXPECT_EQ(Text3(IsoLang::ConvertLanguageIso2_to_Iso3(Two(two.constData()))), three.constData());
        EXPECT_EQ(Text2(IsoLang::ConvertLanguageIso3_to_Iso2(Three(three.constData()))), two.constData());
    }
    // The loop shows that each listed language converts; the equal count shows that the table
    // holds no further rows, as the sweep above finds 184 as well.
    EXPECT_EQ(langRows, 184u);

    unsigned countryRows = 1; // 'AN'
    for (const QJsonValue& v : countries) {
        const QJsonObject e = v.toObject();
        const QByteArray two = e.value("alpha_2").toString().toLatin1();
        const QByteArray three = e.value("alpha_3").toString().toLatin1();
        ++countryRows;
        EXPECT_EQ(Text3(IsoCountry::ConvertCountryIso2_to_Iso3(Two(two.constData()))), three.constData());
        EXPECT_EQ(Text2(IsoCountry::ConvertCountryIso3_to_Iso2(Three(three.constData()))), two.constData());
    }
    EXPECT_EQ(countryRows, 250u);
}

namespace {

// Expected results of one tag with the lenient flag off and on; "" means that the tag is refused.
struct TagCase {
    const char* tag;
    const char* strict;
    const char* lenient;
};

// GoogleTest finds this by argument-dependent lookup. Without it the parameter would be printed as
// raw bytes, which here are pointer values.
void PrintTo(const TagCase& c, std::ostream* os) { *os << '"' << c.tag << '"'; }

// Leniency forgives only an unknown region: "eng-XYZ" drops to "en", but "xxx-USA" stays empty
// because the language itself is unknown.
const TagCase kIso3Tags[] = {
    {"eng-USA", "en-US", "en-US"},
    {"eng", "en", "en"},
    {"deu-AUT-XYZ", "de-AT", "de-AT"}, // parts beyond the second are ignored
    {"eng--USA", "en-US", "en-US"},
    {"-eng-USA-", "en-US", "en-US"},
    {"eng-USA-Latn", "", ""}, // a part of four letters ends it, exceptions and leniency included
    {"eng-XYZ", "", "en"},
    {"xxx-USA", "", ""},
    {"xxx", "", ""},
    {"ger", "", ""},
    {"ENG", "", ""},
    {"spa-XAA", "es-419", "es-419"},
    {"cze", "cs", "cs"},
    {"cmd", "zh", "zh"},
    {"nan", "zh-TW", "zh-TW"},
    {"yue", "zh-HK", "zh-HK"},
    {"yue-HKG", "", ""}, // exceptions are whole tags
    {"", "", ""},
    {"---", "", ""},
};

// The reverse direction does not mirror each row above: "spa-XAA" becomes "es-419", yet "es-419"
// gives nothing here, even leniently.
const TagCase kIso2Tags[] = {
    {"en-US", "eng-USA", "eng-USA"},
    {"en", "eng", "eng"},
    {"zh-TW", "zho-TWN", "zho-TWN"},
    {"en-XY", "", "eng"},
    {"es-419", "", ""},
    {"en-US-xx", "eng-USA", "eng-USA"},
    {"en--US", "eng-USA", "eng-USA"},
    {"xx-US", "", ""},
    {"EN-us", "", ""},
    {"zy", "cmd", "cmd"},
    {"eng", "", ""},
};

// The strings allocate from the platform's heap.
class IsoTag3to2 : public qortest::PlatformTest, public ::testing::WithParamInterface<TagCase> {};
// A separate fixture type per direction, because a parameterised suite is named after its fixture
// and each suite must run on its own table.
class IsoTag2to3 : public qortest::PlatformTest, public ::testing::WithParamInterface<TagCase> {};

} // namespace

TEST_P(IsoTag3to2, StrictAndLenient)
{
    const TagCase& c = GetParam();
    EXPECT_STREQ(IsoLangCountry::ConvertLangCountryIso3_to_Iso2(StringA(c.tag), false).GetString(), c.strict);
    EXPECT_STREQ(IsoLangCountry::ConvertLangCountryIso3_to_Iso2(StringA(c.tag), true).GetString(), c.lenient);
}

TEST_P(IsoTag2to3, StrictAndLenient)
{
    const TagCase& c = GetParam();
    EXPECT_STREQ(IsoLangCountry::ConvertLangCountryIso2_to_Iso3(StringA(c.tag), false).GetString(), c.strict);
    EXPECT_STREQ(IsoLangCountry::ConvertLangCountryIso2_to_Iso3(StringA(c.tag), true).GetString(), c.lenient);
}

// Makes one test per row. A TEST_P suite without an instantiation would run no cases.
INSTANTIATE_TEST_SUITE_P(Tags, IsoTag3to2, ::testing::ValuesIn(kIso3Tags));
INSTANTIATE_TEST_SUITE_P(Tags, IsoTag2to3, ::testing::ValuesIn(kIso2Tags));

} // namespace IsoCodes_test
} // namespace
