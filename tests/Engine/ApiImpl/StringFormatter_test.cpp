/*
 * Checks the string formatter against tables: angles as text, phone numbers reduced to their
 * digits, and URL coding in both directions. Output strings often start as "old", so a test can
 * tell a result left untouched from one that was emptied.
 */
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace StringFormatter_test {

namespace {

using qorImpl::CString;

// Goes by the reported length and not by a terminator, so surplus units at the end of a string
// would be noticed.
std::u16string Units(const qor::IString& s)
{
    return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength()));
}

class StringFormatterTest : public qortest::PlatformTest {
protected:
    qorImpl::CStringFormatter m_Formatter;
};

enum class Which { Latitude, Longitude, Coordinate };

struct AngleCase {
    Which which;
    double value;
    // Kept as a plain int and cast at the call, so that 7, which is no known notation, can be
    // tried too. It succeeds with an empty text.
    int type;
    int result;
    const char16_t* text; // null: out keeps its old text
};

TEST_F(StringFormatterTest, AnglesInEveryNotationAndOutsideTheirRanges)
{
    // Type 0 is decimal degrees, 1 degrees, minutes and seconds, 2 degrees and minutes. 45.5125
    // has 0.5125 * 60 = 30.75 minutes, and 0.75 * 60 gives 45 seconds. Seconds are cut, not
    // rounded: 10.999999 leaves 59.9964, printed as 59.99. The limits 90 and 180 themselves are
    // out of range, as is NaN.
    const AngleCase cases[] = {
        {Which::Latitude, 45.5125, 1, 1, u"45\u00B030'45.00\" N"},
        {Which::Latitude, -12.5, 1, 1, u"12\u00B030'00.00\" S"},
        {Which::Latitude, -12.5, 2, 1, u"12\u00B0 30.000' S"},
        {Which::Latitude, 45.5125, 0, 1, u"45.512500\u00B0"},
        {Which::Longitude, -0.5, 0, 1, u"-0.500000\u00B0"},
        {Which::Longitude, 7.25, 1, 1, u"7\u00B015'00.00\" E"},
        {Which::Longitude, -179.5, 2, 1, u"179\u00B0 30.000' W"},
        // The sign stays in the plain form, so that south does not read as north.
        {Which::Coordinate, -12.5, 2, 1, u"-12:30.000"},
        {Which::Coordinate, -12.5, 1, 1, u"-12:30:00.00"},
        {Which::Coordinate, 45.5125, 1, 1, u"45:30:45.00"},
        {Which::Coordinate, -12.5, 0, 1, u"-12.500000"},
        // Minutes that print as 60.000 carry into the degrees.
        {Which::Coordinate, 10.9999999, 2, 1, u"11:0.000"},
        {Which::Coordinate, 10.999999, 1, 1, u"10:59:59.99"},
        {Which::Latitude, 1.0, 7, 1, u""},
        {Which::Latitude, 90.0, 0, 0, nullptr},
        {Which::Latitude, -90.0, 1, 0, nullptr},
        {Which::Longitude, 180.0, 0, 0, nullptr},
        {Which::Coordinate, -180.0, 2, 0, nullptr},
        {Which::Latitude, std::nan(""), 0, 0, nullptr},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.value << " type " << c.type);
        CString out(u"old", -1);
        const auto type = static_cast<qor::ECoordinateFormatType>(c.type);
        const int result = c.which == Which::Latitude    ? m_Formatter.GetLatitudeAsText(out, c.value, type)
                           : c.which == Which::Longitude ? m_Formatter.GetLongitudeAsText(out, c.value, type)
                                                         : m_Formatter.GetCoordinateAsText(out, c.value, type);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Units(out), c.text ? std::u16string(c.text) : u"old");
    }
}

TEST_F(StringFormatterTest, PhoneNumbersKeepEveryDigitButTheTrunkPrefix)
{
    // The digits before the first dash form the country code, and keep decides whether they stay,
    // together with the plus sign. One 0 directly after that dash, bracketed or not, is dropped.
    // Spaces do not end the code, so "+4 2 7" without it is empty. A number without a plus sign is
    // returned as it is.
    struct Case {
        const char16_t* number;
        bool keep;
        const char16_t* text;
    } const cases[] = {
        {u"+4-(0)3-1", true, u"+431"},
        {u"+4-(0)3-1", false, u"31"},
        {u"+4-03-1", true, u"+431"},
        {u"03 1", true, u"03 1"},
        {u"+4 2 7", true, u"+427"},
        {u"+4 2 7", false, u""},
        // A first digit other than 0 is a real one.
        {u"+4-17-1", true, u"+4171"},
        {u"+44-20-7946-0018", true, u"+442079460018"},
        {u"+44-20-7946-0018", false, u"2079460018"},
        {u"tel: +(1)2-0 55.(5) 12", true, u"+1255512"},
        {u"+4-(0", true, u"+4"},
        {u"+4-", true, u"+4"},
        {u"+(12", true, u"+12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.number, c.number + std::char_traits<char16_t>::length(c.number))
                                          << " keep " << c.keep);
        CString out(u"old", -1);
        EXPECT_EQ(m_Formatter.FormatPhoneNumber(out, CString(c.number, -1), c.keep), 1);
        EXPECT_EQ(Units(out), c.text);
    }
    CString same(u"+4-03-1", -1);
    // Input and output are the same object here, so the input must not be overwritten while it is
    // still being read.
    m_Formatter.FormatPhoneNumber(same, same, true);
    EXPECT_EQ(Units(same), u"+431");
}

TEST_F(StringFormatterTest, UrlCodingBothWays)
{
    struct Case {
        const char16_t* plain;
        const char16_t* encoded;
    } const cases[] = {
        {u"a b+c", u"a%20b%2Bc"},
        {u"!#$&'()*,-./:;=?@[]_~", u"!#$&'()*,-./:;=?@[]_~"},
        {u"100%\"", u"100%25%22"},
        {u"\u00E9\u20AC", u"%C3%A9%E2%82%AC"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        CString out;
        EXPECT_EQ(m_Formatter.EncodeUrl(CString(c.plain, -1), out), 0);
        EXPECT_EQ(Units(out), c.encoded);
        CString back;
        EXPECT_EQ(m_Formatter.DecodeUrl(out, back), 0);
        EXPECT_EQ(Units(back), c.plain);
    }
    CString out;
    // These forms are accepted though the encoder does not produce them in the cases above: a plus
    // for a space, and lower-case hex digits.
    EXPECT_EQ(m_Formatter.DecodeUrl(CString(u"a+b%2Bc%2b", -1), out), 0);
    EXPECT_EQ(Units(out), u"a b+c+");
}

TEST_F(StringFormatterTest, MalformedEscapeLeavesTheOutputAsItWas)
{
    // The escapes are either cut short or contain a digit that is not hexadecimal. In the last one
    // "ok" is decoded before the error is met, and even that part must not reach the output.
    for (const char16_t* bad : {u"%G1", u"a%4", u"%", u"ok%1g"}) {
        CString out(u"old", -1);
        EXPECT_EQ(m_Formatter.DecodeUrl(CString(bad, -1), out), -15);
        EXPECT_EQ(Units(out), u"old");
    }
}

} // namespace

} // namespace StringFormatter_test
} // namespace
