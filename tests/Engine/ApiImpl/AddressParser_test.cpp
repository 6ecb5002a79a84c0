// The address parser over country data written by the resource writer: tag names, separators
// and alternatives, the five address formats of the country data, the field filter, the country
// code's forms, one parse per parser and formats that lack a ">".
#include "support/AddressFormatCountries.h"
#include "support/AssertionLines.h"
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/AddressParser.h>

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace AddressParser_test {

using qorImpl::CAddressInfo;
using Field = qor::EAddressField;
using TFields = std::vector<std::pair<Field, const char*>>;

CAddressInfo Address(const TFields& fields, const char* countryCode = "GBR")
{
    CAddressInfo address;
    address.SetFieldName(countryCode, qor::AF_CountryCode);
    for (const auto& field : fields)
        address.SetFieldName(field.second, field.first);
    return address;
}

// Every field the format language names, each with a text of its own.
const TFields kEveryField = {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"},
                             {qor::AF_PostalCode, "AB1 2CD"},     {qor::AF_Settlement, "Hamlet"},
                             {qor::AF_City, "Town"},              {qor::AF_County, "Shire"},
                             {qor::AF_State, "State"},            {qor::AF_Country, "Land"}};

// The lines joined by "|".
std::string Lines(CAddressInfo::CAddressParser& parser)
{
    std::string out;
    for (int i = 0; i < parser.GetLineCount(); ++i)
        out += (i ? "|" : "") + QString::fromStdU16String(parser.GetLine(i).GetPtr()).toStdString();
    return out;
}

std::string Parsed(const CAddressInfo& address)
{
    CAddressInfo::CAddressParser parser(&address);
    parser.Parse();
    return Lines(parser);
}

pz::vector<bool> Filter(bool on, std::initializer_list<Field> flipped = {})
{
    pz::vector<bool> filter;
    filter.assign(size_t(qor::AF_FieldCount), on);
    for (const Field field : flipped)
        filter[size_t(field)] = !on;
    return filter;
}

class AddressParser : public qortest::FakeSdkTest {
protected:
    // The lines of address under a country whose format is format.
    static std::string Under(const std::string& format, const CAddressInfo& address)
    {
        qortest::ScopedCountryFormats country(qortest::TCountryFormats{{"GBR", format, "GB"}});
        EXPECT_TRUE(country.Loaded());
        return Parsed(address);
    }
};

TEST_F(AddressParser, TagNamesSelectFieldsByPrefixWithoutCase)
{
    const CAddressInfo address = Address(kEveryField);
    const struct {
        const char* tag;
        const char* shown;
    } cases[] = {
        {"street", "High Street"}, {"STREET", "High Street"}, {"str", "High Street"}, {"", "High Street"},
        {"S", "High Street"},      {"number", "12"},          {"Numb", "12"},        {"zip code", "AB1 2CD"},
        {"Zip code", "AB1 2CD"},   {"ZIP", "AB1 2CD"},        {"CITY", "Town"},      {"City", "Town"},
        {"city", "Town"},          {"C", "Town"},             {"SETTLEMENT", "Hamlet"}, {"settle", "Hamlet"},
        {"COUNTY", "Shire"},       {"coun", "Shire"},         {"COUNTRY", "Land"},   {"Country", "Land"},
        // Longer than every keyword it starts like, or like none: the state.
        {"State (abbreviation)", "State"}, {"streets", "State"}, {"Cityscape", "State"}, {"Province", "State"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Under(std::string("<") + c.tag + ">", address), c.shown) << c.tag;
}

TEST_F(AddressParser, SeparatorsAndAlternatives)
{
    const struct {
        const char* format;
        TFields fields;
        const char* lines;
    } cases[] = {
        {"<Number>?<Street>", {{qor::AF_StreetNumber, "12"}, {qor::AF_StreetName, "High St"}}, "12 High St"},
        // Never at a line's start or end.
        {"<Number>?<Street>", {{qor::AF_StreetName, "High St"}}, "High St"},
        {"<Number>?<Street>", {{qor::AF_StreetNumber, "12"}}, "12"},
        {"?<Street>,", {{qor::AF_StreetName, "High St"}}, "High St"},
        {"<Street>,<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St, Town"},
        {"<Street>~<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St, Town"},
        // Two in a row, around a field without text, leave the last.
        {"<Street>?<Zip Code>,<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St, Town"},
        {"<Street>,<Zip Code>?<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St Town"},
        {"<Street>?" "?<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St Town"},
        // "|" skips the alternative after a tag that wrote text, or after "~" behind one.
        {"<Street>|<City>", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St"},
        {"<Street>|<City>", {{qor::AF_City, "Town"}}, "Town"},
        {"<SETTLEMENT>~<CITY>|<COUNTY>", {{qor::AF_Settlement, "Hamlet"}, {qor::AF_County, "Shire"}}, "Hamlet"},
        {"<SETTLEMENT>~<CITY>|<COUNTY>", {{qor::AF_City, "Town"}, {qor::AF_County, "Shire"}}, "Town"},
        {"<SETTLEMENT>~<CITY>|<COUNTY>", {{qor::AF_County, "Shire"}}, "Shire"},
        // "," forgets what "~" remembered.
        {"<SETTLEMENT>~,<CITY>|<COUNTY>", {{qor::AF_Settlement, "Hamlet"}, {qor::AF_County, "Shire"}}, "Hamlet, Shire"},
        // Lines, the empty ones too.
        {"<Street>!!<City>!", {{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}}, "High St||Town"},
        // Any other character opens a tag, named by what follows it up to the ">".
        {"x<City>", {{qor::AF_City, "Town"}, {qor::AF_State, "State"}}, "State"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Under(c.format, Address(c.fields)), c.lines) << c.format << " with " << c.fields.size();
}

// The country data's formats, each under its country's code.
TEST_F(AddressParser, TheFiveFormats)
{
    qortest::ScopedAddressFormats countries;
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    const TFields full = {{qor::AF_StreetNumber, "12"}, {qor::AF_StreetName, "High Street"},
                          {qor::AF_City, "Town"},       {qor::AF_PostalCode, "AB1 2CD"},
                          {qor::AF_Country, "Land"}};
    const struct {
        size_t country;
        TFields fields;
        const char* lines;
    } cases[] = {
        {0, full, "12 High Street|Town|AB1 2CD|Land"},
        {0, {{qor::AF_StreetName, "High Street"}}, "High Street|||"},
        {0, {{qor::AF_Settlement, "Hamlet"}, {qor::AF_City, "Town"}}, "|Hamlet, Town||"},
        {1, full, "High Street 12|AB1 2CD, Town|Land"},
        {2, full, "AB1 2CD, High Street|Town|Land"},
        {3, full, "12 High Street|Town AB1 2CD|Land"},
        {3, {{qor::AF_City, "Town"}, {qor::AF_State, "CA"}, {qor::AF_PostalCode, "90210"}}, "|Town CA 90210|"},
        // The county only when neither settlement nor city wrote text.
        {4, {{qor::AF_PostalCode, "D02"}, {qor::AF_Settlement, "Hamlet"}, {qor::AF_City, "Town"}, {qor::AF_County, "Shire"}},
         "|D02 Hamlet, Town|"},
        // The space after the postal code gave way to the ", " after the settlement.
        {4, {{qor::AF_PostalCode, "D02"}, {qor::AF_City, "Town"}, {qor::AF_County, "Shire"}}, "|D02, Town|"},
        {4, {{qor::AF_PostalCode, "D02"}, {qor::AF_Settlement, "Hamlet"}, {qor::AF_County, "Shire"}}, "|D02 Hamlet|"},
        {4, {{qor::AF_PostalCode, "D02"}, {qor::AF_County, "Shire"}}, "|D02, Shire|"},
    };
    for (const auto& c : cases) {
        const std::string& code = countries.Country(c.country).iso3;
        EXPECT_EQ(Parsed(Address(c.fields, code.c_str())), c.lines) << code;
    }
}

TEST_F(AddressParser, FilterLeavesFieldsOut)
{
    qortest::ScopedAddressFormats countries;
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    const CAddressInfo address = Address(kEveryField);
    const struct {
        pz::vector<bool> filter;
        const char* lines;
    } cases[] = {
        {Filter(true), "12 High Street|Hamlet, Town|AB1 2CD|Land"},
        {Filter(true, {qor::AF_City}), "12 High Street|Hamlet|AB1 2CD|Land"},
        {Filter(false, {qor::AF_City, qor::AF_StreetName}), "High Street|Town||"},
        {Filter(false), "|||"},
        // A filter shorter than the fields shows none beyond it.
        {pz::vector<bool>{true, true, true, true, true, true, true}, "12 High Street|||"},
    };
    for (const auto& c : cases) {
        CAddressInfo::CAddressParser parser(&address);
        parser.Parse(c.filter);
        EXPECT_EQ(Lines(parser), c.lines) << c.filter.size();
    }
}

TEST_F(AddressParser, OneParsePerParser)
{
    qortest::ScopedAddressFormats countries;
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    const CAddressInfo address = Address(kEveryField);
    CAddressInfo::CAddressParser parser(&address);
    EXPECT_TRUE(parser.HasNextLine());
    parser.Parse(Filter(true, {qor::AF_City}));
    EXPECT_EQ(parser.GetLineCount(), 4);
    EXPECT_FALSE(parser.HasNextLine());
    parser.Parse();
    EXPECT_EQ(parser.GetLineCount(), 0) << "the position is never reset";
    pz::StringW line(u"kept");
    EXPECT_FALSE(parser.GetNextLine(line));
    EXPECT_EQ(line.Compare(u"kept"), 0);
}

TEST_F(AddressParser, CountryCodeForms)
{
    qortest::ScopedAddressFormats countries;
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    const std::string uk = countries.Country(0).iso2, de = countries.Country(1).iso2;
    const std::string lowerDe = QString::fromStdString(de).toLower().toStdString();
    const std::string mixedUk = uk.substr(0, 1) + QString::fromStdString(uk.substr(1)).toLower().toStdString();
    const TFields fields = {{qor::AF_StreetNumber, "12"}, {qor::AF_StreetName, "High Street"}, {qor::AF_City, "Town"}};
    const std::string ukLines = "12 High Street|Town||", deLines = "High Street 12|Town|", zzzLines = "Town|High Street";
    const struct {
        std::string code;
        std::string lines;
        bool assertion;
    } cases[] = {
        {countries.Country(1).iso3, deLines, false},
        // Three units as they are: the lower-case form is another code, unknown.
        {QString::fromStdString(countries.Country(1).iso3).toLower().toStdString(), "", false},
        {"QQQ", "", false},
        // Three units that are not three bytes of UTF-8.
        {"D\xc3\x89U", "", true},
        // Two units upper-cased; a pair the list does not know is the default entry.
        {de, deLines, false},
        {lowerDe, deLines, false},
        {mixedUk, ukLines, false},
        {"QZ", zzzLines, false},
        {"\xc3\xa9\xc3\xa9", zzzLines, false},
        // Any other length: the United Kingdom.
        {"", ukLines, false},
        {"G", ukLines, false},
        {"GBRX", ukLines, false},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Parsed(Address(fields, c.code.c_str())), c.lines) << c.code;
        const std::vector<std::string> assertions = qortest::AssertionLines(log);
        EXPECT_EQ(assertions.size(), c.assertion ? 1u : 0u) << c.code;
        if (c.assertion && !assertions.empty()) {
            EXPECT_EQ(assertions[0].substr(assertions[0].find('|')), "|false");
        }
    }
}

// A missing ">" ends the line there, after a tag's start and after an alternative's "|" alike:
// the line holds what came before, and the parse goes on with the next line.
TEST_F(AddressParser, AFormatWithoutItsClosingBracketEndsTheLine)
{
    const CAddressInfo address = Address({{qor::AF_StreetName, "High St"}, {qor::AF_City, "Town"}});
    const struct {
        const char* format;
        const char* lines;
    } cases[] = {
        {"<Street>?<City", "High St"},
        {"<Street>|<City", "High St"},
        {"<Street>?|", "High St"},
        {"<Street>|", "High St"},
    };
    for (const auto& c : cases) {
        qortest::ScopedCountryFormats country(qortest::TCountryFormats{{"GBR", c.format, "GB"}});
        ASSERT_TRUE(country.Loaded());
        qortest::ScopedCaptureLog log;
        std::string lines;
        {
            // A parse sent back to the format's start would grow its line without end: a big
            // request refused stops it.
            const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(64 * 1024);
            qortest::ScopedHeapFaults faults(plan);
            lines = Parsed(address);
        }
        EXPECT_EQ(lines, c.lines) << c.format;
        const std::vector<std::string> assertions = qortest::AssertionLines(log);
        ASSERT_EQ(assertions.size(), 1u) << c.format;
        EXPECT_EQ(assertions[0].substr(assertions[0].find('|')), "|nAdvance != -1");
    }
    // The alternative is skipped only after text: without it the parse goes on to the "<".
    EXPECT_EQ(Under("<Street>|<City", Address({{qor::AF_City, "Town"}})), "");
}

} // namespace AddressParser_test
} // namespace
