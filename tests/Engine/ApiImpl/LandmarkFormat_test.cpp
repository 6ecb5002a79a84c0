// The landmark texts over the country data's address formats and translated strings written by
// the resource writer: the one-line address and its lines, the display name, the details line,
// the waypoint name with its token tests and "Near" texts, and the completion of an address from
// the primary map view's nearest location.
#include "support/AddressFormatCountries.h"
#include "support/CoreScreenSlot.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkTextStrings.h"
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Icon/IconImpl.h>

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace LandmarkFormat_test {

using qorImpl::CLandmark;
using qorImpl::CLandmarkFormat;
using qorImpl::CString;
using Field = qor::EAddressField;
using TFields = std::vector<std::pair<Field, const char*>>;
using TIds = std::vector<int>;

std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, -1); }

// The input of one landmark. The members are ordered so that a case can list the leading ones and
// leave the rest at their defaults: country code GBR, no icon (-1) and no description.
struct TPlace {
    const char* name = "";
    TFields fields;
    const char* code = "GBR";
    int icon = -1;
    const char* description = "";
};

// Builds a landmark from a place. The country code is set before the other fields and even when it
// is empty, so a test that wants an address without a code must pass "" explicitly; leaving the
// member out gives GBR.
CLandmark Make(const TPlace& place)
{
    CLandmark landmark;
    landmark.SetName(CString(place.name, -1));
    landmark.SetDescription(CString(place.description, -1));
    landmark.GetAddress().SetFieldName(place.code, qor::AF_CountryCode);
    for (const auto& field : place.fields)
        landmark.GetAddress().SetFieldName(field.second, field.first);
    if (place.icon >= 0)
        landmark.SetIcon(icon::IconImpl(unsigned(place.icon)));
    return landmark;
}

// The non-empty fields as "id=text", in field order.
std::string Fields(const qor::IAddressInfo& address)
{
    std::string out;
    // Walks the fields by number, so the expected strings depend on the values of the enumeration:
    // a street "Quay" and a city "Town" give "5=Quay 9=Town".
    for (int f = 0; f < qor::AF_FieldCount; ++f) {
        const std::string text = Utf8(address.GetFieldName(Field(f)));
        if (!text.empty())
            out += (out.empty() ? "" : " ") + std::to_string(f) + "=" + text;
    }
    return out;
}

std::unique_ptr<qortest::CIntList> Ids(const TIds& ids)
{
    auto list = std::make_unique<qortest::CIntList>();
    for (const int id : ids)
        list->AppendItem(id);
    return list;
}

// County and state are filled although the address format of the default country shows neither.
// This lets the address tests see that the format decides what appears, not the mere presence of a
// field.
const TFields kEveryField = {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"},
                             {qor::AF_PostalCode, "AB1 2CD"},     {qor::AF_Settlement, "Hamlet"},
                             {qor::AF_City, "Town"},              {qor::AF_County, "Shire"},
                             {qor::AF_State, "State"},            {qor::AF_Country, "Land"}};

// A map view that answers nearest locations with the landmarks it is given, and keeps where it
// was asked.
class NearestView : public qorImpl::CMapView {
public:
    // Does nothing, because the fixture's unique_ptr owns the view and deletes it.
    void Release() override {}
    int GetNearestLocations(qor::IList<qor::ILandmark>& locations, const qor::ICoordinates& at) const override
    {
        // Noted even when there is nothing to answer, so a test can tell "not asked" from "asked
        // without result".
        m_Asked.emplace_back(at.GetLatitude(), at.GetLongitude(), at.GetAltitude());
        for (const CLandmark& landmark : m_Nearest)
            locations.AppendItem(landmark);
        // An empty answer is reported as -11 and leaves the caller's list untouched.
        return m_Nearest.empty() ? -11 : 0;
    }
    std::vector<CLandmark> m_Nearest;
    mutable std::vector<qorImpl::CCoordinates> m_Asked;
};

class LandmarkFormat : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        // Each translation of "Near %s" tries another shape: deu puts the place first, fra has a
        // placeholder that is not a text, ita has no placeholder, and spa has an escaped percent
        // sign behind the place. The texts are built on the registry, which therefore has to exist
        // first.
        m_pTexts = std::make_unique<qortest::ScopedLandmarkTexts>(
            *m_pRegistry, std::vector<std::pair<std::string, std::string>>{{"deu", "%s (nah)"},
                                                                           {"fra", "Pr\xc3\xa8s de %d"},
                                                                           {"ita", "Vicino"},
                                                                           {"spa", "%s 100%%"}});
        m_pView = std::make_unique<NearestView>();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of setup: the slot lets go of the view before the view
        // is deleted, and the texts go before the registry they were built on.
        m_pSlot.reset();
        m_pView.reset();
        m_pTexts.reset();
        if (m_pRegistry)
            m_pRegistry->m_pSphereRender.reset();
        m_pRegistry.reset();
        FakeSdkTest::TearDown();
    }
    // The view becomes the primary map view.
    void ShowView()
    {
        // A test without this call has no primary map view. The slot gets a raw pointer, so
        // m_pView must outlive it.
        m_pSlot = std::make_unique<qortest::CoreScreenSlot>(nullptr);
        ASSERT_TRUE(m_pSlot->Ok());
        m_pSlot->AddView(m_pView.get());
        ASSERT_EQ(qorImpl::SDK::GetPrimaryMapView(), m_pView.get());
    }
    static std::string Address(const CLandmark& landmark, const TIds* include, const TIds* exclude)
    {
        // A null list and an empty list mean different things to the formatter, so null is passed
        // on as null and not turned into an empty list.
        const auto in = include ? Ids(*include) : nullptr;
        const auto out = exclude ? Ids(*exclude) : nullptr;
        // The text starts out as "before" here and in the helpers below, so a formatter that
        // appends to its output, or leaves it alone when there is nothing to show, is noticed.
        CString text(u"before", -1);
        CLandmarkFormat::FormatAddress(text, landmark.GetAddress(), in.get(), out.get(), nullptr);
        return Utf8(text);
    }
    static std::string Name(const CLandmark& landmark)
    {
        CString text(u"before", -1);
        CLandmarkFormat::FormatName(text, landmark);
        return Utf8(text);
    }
    static std::pair<std::string, std::string> Details(const CLandmark& landmark, bool skipCountry)
    {
        CString name(u"before", -1), details(u"before", -1);
        CLandmarkFormat::FormatLandmarkDetails(name, details, landmark, skipCountry);
        return {Utf8(name), Utf8(details)};
    }
    // The landmark may come back changed although it is passed as const: the call can clear its
    // name and, with fillAddress, fill in its address. Tests that look at these effects must keep
    // the landmark and not pass a temporary.
    static std::string WaypointName(const CLandmark& landmark, bool fillAddress = false)
    {
        CString text(u"before", -1);
        CLandmarkFormat::GetFormattedWaypointName(landmark, text, fillAddress);
        return Utf8(text);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::ScopedLandmarkTexts> m_pTexts;
    std::unique_ptr<NearestView> m_pView;
    std::unique_ptr<qortest::CoreScreenSlot> m_pSlot;
};

// Declares the formats under the given name and skips the test if they did not load. It expands to
// several statements and the skip returns from the enclosing function, so it belongs at the top
// level of a test body. The variable has to live as long as the formats are used.
#define REQUIRE_FORMATS(countries)                                                                                     \
    qortest::ScopedAddressFormats countries;                                                                           \
    if (!countries.Loaded())                                                                                           \
    GTEST_SKIP() << "no ISO 3166 list (iso-codes)"

// --- the one-line address ---

TEST_F(LandmarkFormat, AddressOfTheSelectedFields)
{
    REQUIRE_FORMATS(countries);
    const CLandmark landmark = Make({"", kEveryField});
    // The expected full address: the number stands before the street, and the postal code behind
    // the city. Shire and State are set in the landmark but do not appear.
    const std::string all = "12 High Street, Hamlet, Town, AB1 2CD, Land";
    // No include list selects every field, while an empty one selects none. The exclude list is
    // applied to what the include list left: {7, 9} without 7 leaves 9, the city "Town". In the
    // last case just 5 and 6, street and number, have an effect; the other ids are ignored and not
    // treated as errors.
    const struct {
        const char* what;
        std::unique_ptr<TIds> include, exclude;
        std::string shown;
    } cases[] = {
        {"no lists", nullptr, nullptr, all},
        {"an empty include list", std::make_unique<TIds>(), nullptr, ""},
        {"without the number", nullptr, std::make_unique<TIds>(TIds{6}), "High Street, Hamlet, Town, AB1 2CD, Land"},
        {"the exclude list after the include list", std::make_unique<TIds>(TIds{7, 9}), std::make_unique<TIds>(TIds{7}),
         "Town"},
        {"ids outside the fields", std::make_unique<TIds>(TIds{5, -1, 6, 19, 99}), std::make_unique<TIds>(TIds{-5, 40}),
         "12 High Street"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Address(landmark, c.include.get(), c.exclude.get()), c.shown) << c.what;
}

TEST_F(LandmarkFormat, AddressLinesTrimmedWithoutRepeatsOrEmptyOnes)
{
    // In a format "!" separates the lines. The first case yields "X", "X", " Y " and an empty
    // country: the second X is dropped as a repeat, " Y " is trimmed and the empty line is left
    // out. In the second case the empty country stands between the two X, so both stay. In the
    // third "X" and "X " differ when compared and become equal through trimming, so both stay as
    // well.
    const struct {
        const char* format;
        TFields fields;
        const char* shown;
        std::vector<std::string> lines;
    } cases[] = {
        {"<Street>!<City>!<County>!<COUNTRY>",
         {{qor::AF_StreetName, "X"}, {qor::AF_City, "X"}, {qor::AF_County, " Y "}},
         "X, Y",
         {"X", "Y"}},
        // Only a line equal to the one just before it is a repeat.
        {"<Street>!<COUNTRY>!<City>", {{qor::AF_StreetName, "X"}, {qor::AF_City, "X"}}, "X, X", {"X", "X"}},
        {"<Street>!<City>", {{qor::AF_StreetName, "X"}, {qor::AF_City, "X "}}, "X, X", {"X", "X"}},
    };
    for (const auto& c : cases) {
        // Replaces the formats for one round with a single country. Its code GBR is the default of
        // TPlace, which is how the landmark below finds this format.
        qortest::ScopedCountryFormats country(qortest::TCountryFormats{{"GBR", c.format, "GB"}});
        ASSERT_TRUE(country.Loaded());
        const CLandmark landmark = Make({"", c.fields});
        qortest::CStringList lines;
        CString text;
        CLandmarkFormat::FormatAddress(text, landmark.GetAddress(), nullptr, nullptr, &lines);
        EXPECT_EQ(Utf8(text), c.shown) << c.format;
        std::vector<std::string> got;
        for (int i = 0; i < lines.GetCount(); ++i)
            got.push_back(Utf8(*lines.GetItem(i)));
        EXPECT_EQ(got, c.lines) << c.format;
    }
}

// --- the display name ---

TEST_F(LandmarkFormat, DisplayNameTakesTheFirstRuleThatApplies)
{
    REQUIRE_FORMATS(countries);
    const std::string de = countries.Country(1).iso3;
    const TFields street = {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"}, {qor::AF_City, "Town"}};
    const TFields postalArea = {{qor::AF_City, "Town"}, {qor::AF_PostalCode, "AB1 2CD"}, {qor::AF_County, "Shire"}};
    // The order of the rules shows in what wins when several fields are set: the name, then street
    // with number, settlement, county, state and country. Icon 6108 adds the postal code to the
    // city, icon 6008 does not. A postal code or district alone is not enough and gives "Unknown".
    // The second country puts the number behind the street.
    const struct {
        TPlace place;
        const char* shown;
    } cases[] = {
        {{"Cafe", kEveryField}, "Cafe"},
        {{"", street}, "12 High Street"},
        {{"", street, de.c_str()}, "High Street 12"},
        {{"", postalArea, "GBR", 6108}, "Town AB1 2CD"},
        {{"", postalArea, "GBR", 6008}, "Town"},
        {{"", {{qor::AF_Settlement, "Hamlet"}, {qor::AF_County, "Shire"}, {qor::AF_State, "State"}}}, "Hamlet"},
        {{"", {{qor::AF_County, "Shire"}, {qor::AF_State, "State"}, {qor::AF_Country, "Land"}}}, "Shire"},
        {{"", {{qor::AF_State, "State"}, {qor::AF_Country, "Land"}}}, "State"},
        {{"", {{qor::AF_Country, "Land"}, {qor::AF_PostalCode, "AB1 2CD"}}}, "Land"},
        {{"", {{qor::AF_PostalCode, "AB1 2CD"}, {qor::AF_District, "Docks"}}}, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(Make(c.place)), c.shown) << c.shown;
}

// --- the name with its details ---

TEST_F(LandmarkFormat, DetailsSayWhatTheNameDoesNot)
{
    REQUIRE_FORMATS(countries);
    const TFields address = {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"},
                             {qor::AF_City, "Town"},              {qor::AF_PostalCode, "AB1 2CD"},
                             {qor::AF_Country, "Land"}};
    const TFields twice = {{qor::AF_Settlement, "Springfield"}, {qor::AF_City, "Springfield"}, {qor::AF_Country, "Land"}};
    TFields twiceWithStreet = twice;
    // Puts the street in front of the fields already in the list; settlement and city stay the
    // same name.
    twiceWithStreet.insert(twiceWithStreet.begin(), {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"}});
    // Parts that the name already tells are left out of the details: "<12>High Street" removes the
    // street, and "Town Hall" removes the city because "Town" occurs inside it. Equal settlement
    // and city are shown once. Without an address the description serves as details. If there is
    // none either, as with "<x>", the name itself moves into the details and the name text becomes
    // empty.
    const struct {
        const char* what;
        TPlace place;
        bool skipCountry;
        const char* name;
        const char* details;
    } cases[] = {
        {"an address-like name", {"<12>High Street", address}, false, "12 High Street", "Town, Land"},
        {"the country skipped", {"<12>High Street", address}, true, "12 High Street", "Town"},
        {"a name with \"<<\"", {"<<Old Mill>>", address}, false, "<<Old Mill>>", "12 High Street, Town, Land"},
        {"the city inside the name", {"Town Hall", address}, false, "Town Hall", "12 High Street, Land"},
        {"a leading separator", {"Cafe", {{qor::AF_City, ", Town"}}}, false, "Cafe", "Town"},
        {"settlement and city one name", {"Cafe", twice}, false, "Cafe", "Springfield, Land"},
        {"the same behind the street", {"Cafe", twiceWithStreet}, false, "Cafe", "12 High Street, Springfield, Land"},
        {"the name once only", {"Cafe", twiceWithStreet, "QZ"}, false, "Cafe", "Springfield, High Street"},
        {"the description", {"Cafe", {}, "GBR", -1, "Best coffee"}, false, "Cafe", "Best coffee"},
        {"the name without anything else", {"<x>", {}}, false, "", "<x>"},
    };
    for (const auto& c : cases) {
        const auto got = Details(Make(c.place), c.skipCountry);
        EXPECT_EQ(got.first, c.name) << c.what;
        EXPECT_EQ(got.second, c.details) << c.what;
    }
}

// --- the waypoint name ---

TEST_F(LandmarkFormat, WaypointNames)
{
    REQUIRE_FORMATS(countries);
    // The state appears in this country's waypoint name, which the last two cases need.
    const std::string us = countries.Country(3).iso3;
    const TFields street = {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"}, {qor::AF_City, "Town"}};
    // nameAfter is the landmark's own name after the call. It becomes empty in one case: the name
    // says "Near" its own city and there is a street, so the street address replaces it. Without a
    // street the same name is kept, since there is nothing better to show. A number without a
    // street counts as no street.
    const struct {
        const char* what;
        TPlace place;
        const char* shown;
        const char* nameAfter;
    } cases[] = {
        {"a label and its own place", {"Label; Springfield; Centre", {{qor::AF_City, "Springfield"}}},
         "Label, Springfield, Centre", "Label; Springfield; Centre"},
        {"a label and another place", {"Label; Elsewhere", {{qor::AF_City, "Springfield"}}},
         "Label; Elsewhere, Springfield", "Label; Elsewhere"},
        {"near its own city, with a street", {"Near Springfield", {{qor::AF_StreetName, "High Street"}, {qor::AF_StreetNumber, "12"}, {qor::AF_City, "Springfield"}}},
         "12 High Street, Springfield", ""},
        {"near its own city, without a street", {"Near Springfield", {{qor::AF_City, "Springfield"}}},
         "Near Springfield", "Near Springfield"},
        {"a name without a street", {"Harbour", {{qor::AF_City, "Town"}}}, "Harbour, Town", "Harbour"},
        {"a name with a number but no street", {"Harbour", {{qor::AF_StreetNumber, "12"}, {qor::AF_City, "Town"}}},
         "Harbour, Town", "Harbour"},
        {"no name", {"", street}, "12 High Street, Town", ""},
        {"nothing to show", {"", {{qor::AF_StreetName, "High Street"}}, "QQQ"}, "Unnamed street", ""},
        // The tokens of the name, split at ";" and ",", compared whole.
        {"the street a token", {"Cafe; High Street", street}, "12 High Street, Town", "Cafe; High Street"},
        {"the street inside a token", {"Cafe High Street", street}, "Cafe High Street, Town", "Cafe High Street"},
        {"the street behind its number", {"<12>High Street", street}, "12 High Street, Town", "<12>High Street"},
        {"behind another number", {"<7>High Street", street}, "<7>High Street, Town", "<7>High Street"},
        {"the place a token", {"Cafe, Town", street}, "Cafe, Town", "Cafe, Town"},
        {"the place not a token", {"Cafe", street}, "Cafe, Town", "Cafe"},
        {"the place near", {"Cafe, Near Town", {{qor::AF_City, "Town"}}}, "Cafe, Near Town", "Cafe, Near Town"},
        {"the details a token", {"Cafe,CA", {{qor::AF_State, "CA"}}, us.c_str()}, "Cafe,CA", "Cafe,CA"},
        {"the details not a token", {"Cafe", {{qor::AF_State, "CA"}}, us.c_str()}, "Cafe, CA", "Cafe"},
    };
    for (const auto& c : cases) {
        // Built anew for each case and not const, because the call can clear the name.
        CLandmark landmark = Make(c.place);
        // The street field must hold the same text after the call as before, also where the name
        // is cleared or the address is shown instead of it.
        const std::string streetBefore = Utf8(landmark.GetAddress().GetFieldName(qor::AF_StreetName));
        EXPECT_EQ(WaypointName(landmark), c.shown) << c.what;
        EXPECT_EQ(Utf8(landmark.GetName()), c.nameAfter) << c.what;
        EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_StreetName)), streetBefore) << c.what;
    }
}

// The translated "Near %s" is filled by hand: a translation that does not take the place as its
// one text stands for the place itself, and none is ever run as a format.
TEST_F(LandmarkFormat, NearTextsOfTheTranslations)
{
    REQUIRE_FORMATS(countries);
    // "cleared" tells whether the name was recognised as a near text. For deu "%s (nah)" becomes
    // "Springfield (nah)", which matches. The fra, ita and spa texts are not usable, so the plain
    // "Springfield" is what matches there. "Vicino" is the translation itself and still does not
    // match, and in eng the bare city name is no near text.
    const struct {
        const char* language;
        const char* name;
        bool cleared;
    } cases[] = {
        {"eng", "Near Springfield", true},  {"eng", "Springfield", false},
        {"deu", "Springfield (nah)", true}, {"fra", "Springfield", true},
        {"ita", "Springfield", true},       {"ita", "Vicino", false},
        {"spa", "Springfield", true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_pTexts->Select(c.language));
        // The street is needed: a near name is cleared only if there is a street to show in its
        // place.
        CLandmark landmark = Make({c.name, {{qor::AF_StreetName, "High Street"}, {qor::AF_City, "Springfield"}}});
        // The returned text does not matter here; the test looks at what the call did to the
        // landmark's name.
        WaypointName(landmark);
        EXPECT_EQ(Utf8(landmark.GetName()), c.cleared ? "" : c.name) << c.language << " " << c.name;
    }
}

// --- the address from the map ---

TEST_F(LandmarkFormat, AddressFromTheNearestMapLocation)
{
    ShowView();
    // The one location the map knows. It carries a country and a postal code as well, to show
    // which of its fields are taken over and which are not.
    m_pView->m_Nearest.push_back(Make({"Near Town",
                                     {{qor::AF_StreetName, "Quay"},
                                      {qor::AF_City, "Town"},
                                      {qor::AF_County, "Shire"},
                                      {qor::AF_Settlement, "Hamlet"},
                                      {qor::AF_Country, "Land"},
                                      {qor::AF_PostalCode, "AB1"}},
                                     "GBR"}));
    // What an unforced completion takes over: street, settlement, city and county. Forcing adds
    // the country and its code. The postal code "AB1" is not copied in either case.
    const std::string filled = "5=Quay 8=Hamlet 9=Town 10=Shire";
    // A city, settlement or county already present ends an unforced call before the map is asked,
    // while a street alone does not. Forcing asks anyway but still fills just the empty fields:
    // with city "Old" and country "Mine" set, both stay and the missing street, settlement, county
    // and code are added.
    const struct {
        const char* what;
        TFields fields;
        bool force;
        std::string after;
        bool asked;
    } cases[] = {
        {"an empty address", {}, false, filled, true},
        {"forced", {}, true, "5=Quay 8=Hamlet 9=Town 10=Shire 13=Land 14=GBR", true},
        {"a city", {{qor::AF_City, "Old"}}, false, "9=Old", false},
        {"a settlement", {{qor::AF_Settlement, "Old"}}, false, "8=Old", false},
        {"a county", {{qor::AF_County, "Old"}}, false, "10=Old", false},
        {"a street kept", {{qor::AF_StreetName, "Lane"}}, false, "5=Lane 8=Hamlet 9=Town 10=Shire", true},
        {"forced over a city and a country", {{qor::AF_City, "Old"}, {qor::AF_Country, "Mine"}}, true,
         "5=Quay 8=Hamlet 9=Old 10=Shire 13=Mine 14=GBR", true},
    };
    for (const auto& c : cases) {
        // The empty code keeps field 14 out of the address, so that it shows up only if the
        // completion filled it.
        CLandmark landmark = Make({"", c.fields, ""});
        landmark.SetCoordinates(qorImpl::CCoordinates(48.5, 9.25, 300.0));
        // The view is shared by all rounds, so the questions of the round before must go before
        // the next count.
        m_pView->m_Asked.clear();
        CLandmarkFormat::FillLandmarkAddressInfo(&landmark, c.force);
        EXPECT_EQ(Fields(landmark.GetAddress()), c.after) << c.what;
        // Stops the test on a wrong count, so that m_Asked[0] below exists whenever it is read.
        ASSERT_EQ(m_pView->m_Asked.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(m_pView->m_Asked[0].GetLatitude(), 48.5);
            EXPECT_EQ(m_pView->m_Asked[0].GetLongitude(), 9.25);
            // The landmark lies at an altitude of 300, but the map is asked at altitude 0 with
            // latitude and longitude unchanged.
            EXPECT_EQ(m_pView->m_Asked[0].GetAltitude(), 0.0);
        }
    }
    // A null landmark is accepted and ignored, even when forced.
    CLandmarkFormat::FillLandmarkAddressInfo(nullptr, true);

    // Nothing near, or no primary map view: nothing changes.
    m_pView->m_Nearest.clear();
    CLandmark alone = Make({"", {{qor::AF_StreetName, "Lane"}}, ""});
    CLandmarkFormat::FillLandmarkAddressInfo(&alone, true);
    EXPECT_EQ(Fields(alone.GetAddress()), "5=Lane");
    // Dropping the slot takes the view out of its place as primary map view, while the view object
    // itself lives on until TearDown.
    m_pSlot.reset();
    ASSERT_EQ(qorImpl::SDK::GetPrimaryMapView(), nullptr);
    CLandmarkFormat::FillLandmarkAddressInfo(&alone, true);
    EXPECT_EQ(Fields(alone.GetAddress()), "5=Lane");
}

TEST_F(LandmarkFormat, WaypointNameCompletesTheAddressFirst)
{
    REQUIRE_FORMATS(countries);
    ShowView();
    // The location has a name of its own, "Near Town", which must not reach the result: only
    // address fields are taken from it.
    m_pView->m_Nearest.push_back(Make({"Near Town", {{qor::AF_StreetName, "Quay"}, {qor::AF_City, "Town"}}}));
    CLandmark landmark = Make({"Harbour", {}});
    // The call without fillAddress has to come first, because the later one changes the landmark
    // for good. Although a nearest location is at hand, the address still holds nothing but its
    // code.
    EXPECT_EQ(WaypointName(landmark, false), "Harbour");
    EXPECT_EQ(Fields(landmark.GetAddress()), "14=GBR");
    // The address is completed before the name is put together, so the city just filled in already
    // appears behind "Harbour". The street "Quay" is filled in too but not shown, as it is no
    // token of the name.
    EXPECT_EQ(WaypointName(landmark, true), "Harbour, Town");
    EXPECT_EQ(Fields(landmark.GetAddress()), "5=Quay 9=Town 14=GBR");
}

} // namespace LandmarkFormat_test
} // namespace
