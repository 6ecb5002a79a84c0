/*
 * Checks the conversion between two-letter and three-letter ISO codes for countries and languages.
 * The member functions return a result code and write to an output string, the static ones return
 * the converted string itself, and GetType classifies a code by its letters. Results are compared
 * as UTF-16 units.
 */
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ISOCodeConversionsImpl.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace ISOCodeConversions_test {

namespace {

using qorImpl::CISOCodeConversions;
using qorImpl::CString;

std::u16string Units(const qor::IString& s)
{
    // Taken by length, so the whole content is compared.
    return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength()));
}

class IsoConversionsTest : public qortest::PlatformTest {
};

struct PConversionCase {
    bool country;
    const char16_t* code;
    // The form asked for: 0 for two letters, 1 for three. Other values are refused with -15.
    int type;
    int result;
    const char16_t* out; // what the output holds afterwards; it starts as "keep"
};

// Input case does not matter, but the input must have the other length than the form asked for:
// "de" with type 1 gives "deu", while "deu" with type 1 is an error.
TEST_F(IsoConversionsTest, ConvertsBothWaysAndLeavesTheOutputAloneOnFailure)
{
    const PConversionCase cases[] = {
        {false, u"de", 1, 0, u"deu"},
        {false, u"DE", 1, 0, u"deu"},
        {false, u"deu", 0, 0, u"de"},
        {false, u"FRA", 0, 0, u"fr"},
        {true, u"usa", 0, 0, u"US"},
        {true, u"gb", 1, 0, u"GBR"},
        {true, u"US", 0, -15, u"keep"},   // already two letters
        {false, u"deu", 1, -15, u"keep"}, // already three letters
        {true, u"QQ", 1, -15, u"keep"},   // not in the table
        {false, u"ger", 0, -15, u"keep"}, // bibliographic form
        {true, u"US", 2, -15, u"keep"},
        {false, u"de", -1, -15, u"keep"},
        {true, u"", 1, -15, u"keep"},
        {false, u"d", 1, -15, u"keep"},
        // The low bytes of these units spell US and de: a unit beyond ASCII is no letter of a code.
        {true, u"\u4E55S", 1, -15, u"keep"},
        {false, u"d\u4E65", 1, -15, u"keep"},
    };
    const CISOCodeConversions iso;
    for (const PConversionCase& c : cases) {
        CString code(c.code, -1);
        // Made anew per case, so a result left by an earlier case cannot pass for this one.
        CString out(u"keep", -1);
        const auto type = static_cast<qor::EISOCodeType>(c.type);
        const int result = c.country ? iso.ConvertCountryIso(code, out, type) : iso.ConvertLanguageIso(code, out, type);
        const std::string what = std::string(c.country ? "country " : "language ") +
                                 std::string(code.ConvertToString(0, -1)) + " type " + std::to_string(c.type);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(Units(out), c.out) << what;
    }
}

// The case of the result does not follow the input: countries come out in capitals, languages in
// small letters.
TEST_F(IsoConversionsTest, StaticConversionsGiveTheTablesCase)
{
    EXPECT_EQ(Units(CISOCodeConversions::ConvertCountryISO2ToISO3(CString(u"De", -1))), u"DEU");
    EXPECT_EQ(Units(CISOCodeConversions::ConvertCountryISO3ToISO2(CString(u"deu", -1))), u"DE");
    EXPECT_EQ(Units(CISOCodeConversions::ConvertLanguageISO2ToISO3(CString(u"Sq", -1))), u"sqi");
    EXPECT_EQ(Units(CISOCodeConversions::ConvertLanguageISO3ToISO2(CString(u"SQI", -1))), u"sq");
    // Three letters given to the two-letter conversion yield an empty string, the sign of failure
    // where there is no result code.
    EXPECT_EQ(CISOCodeConversions::ConvertCountryISO2ToISO3(CString(u"DEU", -1)).GetLength(), 0);
}

TEST_F(IsoConversionsTest, TypeCountsOnlyAsciiLetters)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"de", 0}, {u"d1e", 0}, {u"-D-e-", 0}, {u"deu", 1}, {u"D E U", 1},
        {u"deut", -1}, {u"", -1}, {u"12", -1}, {u"d", -1}, {u"d\u00E9", -1},
    };
    const CISOCodeConversions iso;
    for (const auto& c : cases)
        EXPECT_EQ(iso.GetType(CString(c.first, -1)), c.second) << CString(c.first, -1).ConvertToString(0, -1);
}

} // namespace

} // namespace ISOCodeConversions_test
} // namespace
