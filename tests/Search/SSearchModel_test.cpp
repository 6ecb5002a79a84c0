#include "Search/SearchRunFixture.h"

#include <Search/SSearchModel.h>

namespace {
namespace SSearchModel_test {

using qortest::PackedIso;

class SearchModel : public qortest::SearchRunTest {
protected:
    bool Analyze()
    {
        CSSearchModel model(m_Engine.get());
        return model.Analyze();
    }
    std::string Query() const { return pz::StringA(m_Engine->m_query).GetPtr(); }
};

TEST_F(SearchModel, CountryMarkerIsCutOutOfTheQuery)
{
    struct Case {
        const char16_t* text;
        bool ok;
        const char* query;
        int32 country;
    };
    const Case cases[] = {
        {u"Wien", true, "Wien", -1},
        {u"Wien<ISO>AUT<\\ISO>", true, "Wien", 1},
        {u"Berlin <ISO>DEU<\\ISO> Mitte", true, "Berlin", 2}, // what follows the marker is dropped
        {u"Lyon<ISO>XYZ<\\ISO>", true, "Lyon", 0},             // the reader's answer for no country
        {u"Wien<ISO>AT<\\ISO>", false, "", -1},                // two letters
        {u"Wien<ISO>AUTX<\\ISO>", false, "", -1},
        {u"Wien<ISO>AUT", false, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pz::StringA(c.text).GetPtr());
        qortest::ScopedCaptureLog log;
        FreeText(c.text);
        EXPECT_EQ(Analyze(), c.ok);
        if (c.ok) {
            EXPECT_EQ(Query(), c.query);
            EXPECT_EQ(m_Engine->m_countryId, c.country);
            EXPECT_EQ(m_Engine->m_bCountryFromQuery, c.country != -1);
            EXPECT_EQ(m_Engine->m_error, 0);
        } else {
            EXPECT_EQ(m_Engine->m_error, 10);
            EXPECT_EQ(log.Matching("Invalid input string").size(), 1u);
        }
    }
}

TEST_F(SearchModel, SearchTypeDispatch)
{
    struct Case {
        uint32 type;
        bool ok;
        int32 error;
        uint8 kind;
        const char* line;
    };
    const Case cases[] = {
        {0, true, 0, 1, "Free text search started for string Graz"},
        {0x30, true, 0, 1, "Free text search started"}, // a sub-kind above the low four bits
        {7, true, 0, 2, "Address search started for string Graz"},
        {6, false, 10, 0, "Not supported - obsolete search type"},
        {1, false, 0, 0, "Unrecognized search type"},
        {10, false, 0, 0, "Unrecognized search type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        qortest::ScopedCaptureLog log;
        Address(u"Graz", 0xFFFFFFFFu);
        m_pInfo->m_input.m_type = c.type;
        EXPECT_EQ(Analyze(), c.ok);
        EXPECT_EQ(m_Engine->m_error, c.error);
        EXPECT_EQ(m_Engine->m_searchKind, c.kind);
        EXPECT_TRUE(Logged(log, c.line));
    }
}

TEST_F(SearchModel, FreeTextObjectClassesFollowTheSearchFlags)
{
    struct Case {
        uint32 filter;
        uint16 classes;
        bool categories;
        bool contact;
    };
    const Case cases[] = {
        {0, 0, false, false},       {0x1, 0x1B, false, false}, {0x2, 0x44, true, false},
        {0x8, 0x40, false, true},   {0xB, 0x5F, true, true},   {0x4, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        qortest::ScopedCaptureLog log;
        FreeText(u"Graz", c.filter);
        ASSERT_TRUE(Analyze());
        EXPECT_EQ(m_Engine->m_objectClasses, c.classes);
        EXPECT_EQ(m_Engine->m_pCategoryFilter, c.categories ? &m_pInfo->m_input.m_poiCategoryBits : nullptr);
        EXPECT_EQ(Logged(log, "Contact search desired"), c.contact);
    }
}

TEST_F(SearchModel, FreeTextRunParameters)
{
    FreeText(u"  Graz  ");
    m_pInfo->m_input.m_refPosition = pz::Vec2<int>(123, -456);
    m_pInfo->m_input.m_maxMatches = 7;
    m_pInfo->m_input.m_flags = 0x4;
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(Query(), "Graz");
    EXPECT_EQ(m_Engine->m_position, pz::Vec2<int>(123, -456));
    EXPECT_EQ(m_Engine->m_maxResults, 7);
    EXPECT_TRUE(m_Engine->m_bPartialMatch);
    EXPECT_EQ(m_Engine->m_parentRegionId, -1);
    EXPECT_EQ(m_Engine->m_placeId, 0u);

    m_pInfo->m_input.m_flags = 0;
    ASSERT_TRUE(Analyze());
    EXPECT_FALSE(m_Engine->m_bPartialMatch);
}

TEST_F(SearchModel, FreeTextFailures)
{
    {
        qortest::ScopedCaptureLog log;
        FreeText(u"   ");
        EXPECT_FALSE(Analyze());
        EXPECT_EQ(m_Engine->m_error, 10);
        EXPECT_TRUE(Logged(log, "Invalid input"));
    }
    for (uint32 type : {0u, 7u}) {
        // No room for a result: refused without a line of its own.
        qortest::ScopedCaptureLog log;
        FreeText(u"Graz");
        m_pInfo->m_input.m_type = type;
        m_pInfo->m_input.m_maxMatches = 0;
        EXPECT_FALSE(Analyze());
        EXPECT_EQ(m_Engine->m_error, 10);
        EXPECT_FALSE(Logged(log, "Invalid input"));
    }
}

TEST_F(SearchModel, AddressScenarios)
{
    const uint32 parent = 5 | (77u << 9);
    struct Case {
        const char* name;
        uint32 scenario;
        uint16 flags;
        bool ok;
        uint16 classes;
        uint8 placeKind;
        bool partial;
        const char* line;
    };
    const Case cases[] = {
        {"country regions 0x02", 0, 0x02 | 0x04, true, 0x220, 0, false, "Searching for country regions of country 5"},
        {"country regions 0x04", 0, 0x04 | 0x40, true, 0x209, 0, false, "Searching for country regions of country 5"},
        {"country regions 0x40", 0, 0x40, true, 0x208, 0, false, "Searching for country regions of country 5"},
        {"country regions none", 0, 0x08, false, 0, 0, false, "Invalid input"},
        {"state regions 0x04", 1, 0x04 | 0x40, true, 0x409, 0, false,
         "Searching for state regions of country 5, region 900"},
        {"state regions 0x40", 1, 0x40, true, 0x408, 0, false, "Searching for state regions"},
        {"state regions 0x02", 1, 0x02, false, 0, 0, false, "Invalid input"},
        {"city streets", 2, 0x08, true, 0x802, 1, false, "Searching for city streets of country 5, city 900"},
        {"city streets without 0x08", 2, 0x10, false, 0, 0, false, "Invalid input"},
        {"zip streets", 3, 0x08, true, 0x1002, 2, false, "Searching for zip streets of country 5, zip 900"},
        {"house numbers", 4 | (3 << 4), 0x10, true, 0x4002, 3, true,
         "Searching for house numbers of country 5, city/zip 900"},
        {"house numbers before crossings", 4 | (2 << 4), 0x30, true, 0x4002, 2, true, "Searching for house numbers"},
        {"crossing streets", 4 | (1 << 4), 0x20, true, 0x8002, 1, true,
         "Searching for crossing streets of country 5, city/zip 900"},
        {"scenario 4 without a step", 4, 0x08, false, 0, 0, true, "Unrecognized address search scenario"},
        {"scenario 5", 5, 0x7E, false, 0, 0, false, "Invalid input"},
        {"scenario 15", 15, 0x7E, false, 0, 0, false, "Invalid input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        Address(u"Graz", parent, 900, c.scenario, c.flags);
        EXPECT_EQ(Analyze(), c.ok);
        EXPECT_TRUE(Logged(log, c.line));
        EXPECT_EQ(m_Engine->m_searchKind, 2);
        EXPECT_EQ(m_Engine->m_bPartialMatch, c.partial);
        if (!c.ok) {
            EXPECT_EQ(m_Engine->m_error, 10);
            continue;
        }
        EXPECT_EQ(m_Engine->m_error, 0);
        EXPECT_EQ(m_Engine->m_objectClasses, c.classes);
        EXPECT_EQ(m_Engine->m_placeKind, c.placeKind);
        EXPECT_EQ(m_Engine->m_placeId, c.scenario == 0 ? 0u : 900u);
        EXPECT_EQ(m_Engine->m_countryId, 5);
        EXPECT_EQ(m_Engine->m_parentRegionId, 77);
        // A crossing search asks for the street itself as well.
        EXPECT_EQ(m_Engine->m_maxResults, c.classes == 0x8002 ? 16 : 15);
    }
}

TEST_F(SearchModel, ParentIdSplitsIntoCountryAndRegion)
{
    // Bit 31 belongs to neither.
    Address(u"Graz", 0x1FEu | (0x3FFFFFu << 9) | 0x80000000u, 0, 0, 0x02);
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(m_Engine->m_countryId, 0x1FE);
    EXPECT_EQ(m_Engine->m_parentRegionId, 0x3FFFFF);
}

TEST_F(SearchModel, NoParentWithoutMarkerListsCountries)
{
    qortest::ScopedCaptureLog log;
    Address(u"", 0xFFFFFFFFu, 0, 7, 0);
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(m_Engine->m_objectClasses, 0x100);
    EXPECT_TRUE(m_Engine->IsListCountries());
    EXPECT_TRUE(Logged(log, "Searching for countries"));
    EXPECT_EQ(m_pInfo->m_input.m_parentCountryId, 0xFFFFFFFFu); // the request stays as it was
}

TEST_F(SearchModel, MarkerWithoutParentAsksForTheRegionsOfItsCountry)
{
    qortest::ScopedCaptureLog log;
    Address(u"<ISO>DEU<\\ISO>", 0xFFFFFFFFu, 0, 3, 0x02);
    ASSERT_TRUE(Analyze());
    const TSearchInput& in = m_pInfo->m_input;
    EXPECT_EQ(in.m_parentIso, PackedIso("DEU"));
    EXPECT_EQ(in.m_parentCountryId, 2u);
    EXPECT_EQ(in.m_parentCountryFlag, 3);
    EXPECT_EQ(in.m_parentAdminId, 0u);
    EXPECT_EQ(in.m_parentCountryIso, 0u);
    EXPECT_EQ(in.m_parentLevel, 0u);
    EXPECT_EQ(m_Engine->m_objectClasses, 0x220);
    EXPECT_EQ(m_Engine->m_countryId, 2);
    EXPECT_EQ(m_Engine->m_parentRegionId, 0);
    EXPECT_EQ(log.Matching("Searching for country regions of country 2").size(), 2u);

    // A later analysis of the same request sees the rewritten parent.
    Engine();
    m_pInfo->m_input.m_text.SetString(u"Bayern");
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(m_Engine->m_countryId, 2);
    EXPECT_FALSE(m_Engine->m_bCountryFromQuery);
}

TEST_F(SearchModel, CountryFromIsoCode)
{
    struct Case {
        const char* name;
        const char* iso; // the code to resolve; null for none
        bool ok;
        uint32 country;
    };
    const Case cases[] = {
        {"onboard", "AUT", true, 1},
        {"second onboard", "DEU", true, 2},
        {"not onboard (presence 0)", "FRA", false, 0},
        {"unknown", "ITA", false, 0},
        {"no code", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        Address(u"", 0, 0xFFFFFFFEu, 2, 0x02);
        m_pInfo->m_input.m_parentCountryIso = c.iso ? PackedIso(c.iso) : 0;
        EXPECT_EQ(Analyze(), c.ok);
        EXPECT_TRUE(Logged(log, "Searching for country regions of country " + std::to_string(c.country)));
        if (c.ok) {
            EXPECT_EQ(m_pInfo->m_input.m_parentCountryId, c.country);
            EXPECT_EQ(m_pInfo->m_input.m_parentIso, PackedIso(c.iso));
            EXPECT_EQ(m_Engine->m_objectClasses, 0x220); // the scenario became 0
        } else {
            EXPECT_EQ(m_Engine->m_error, 10);
            EXPECT_TRUE(Logged(log, "Invalid input"));
            EXPECT_EQ(m_pInfo->m_input.m_parentAdminId, 0xFFFFFFFEu); // nothing written
        }
    }
}

TEST_F(SearchModel, MarkerOfAnUnknownCountryFailsTheAddressSearch)
{
    qortest::ScopedCaptureLog log;
    Address(u"<ISO>ITA<\\ISO>", 0xFFFFFFFFu, 0, 0, 0x02);
    EXPECT_FALSE(Analyze());
    EXPECT_EQ(m_pInfo->m_input.m_parentCountryIso, 0u);
    EXPECT_EQ(m_Engine->m_error, 10);
    EXPECT_TRUE(Logged(log, "Invalid input"));
}

TEST_F(SearchModel, CountryRecordWithoutThreeLettersIsSkipped)
{
    // A record of blanks (zero bytes) reads as an empty text; the code to resolve of an unknown
    // marker is 0 too, and must not find it.
    m_Map.reset();
    m_Map.reset(new qortest::LocationIndexMap);
    m_Map->SetCountries({{"", 1, 1, {}}, {"AUT", 1, 2, {}}}, {0, 1});
    ASSERT_TRUE(m_Map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16));
    ASSERT_TRUE(m_Map->Put({}));
    Address(u"", 0, 0xFFFFFFFEu, 0, 0x02);
    m_pInfo->m_input.m_parentCountryIso = 0;
    EXPECT_FALSE(Analyze());
    m_pInfo->m_input.m_parentAdminId = 0xFFFFFFFEu;
    m_pInfo->m_input.m_parentCountryIso = PackedIso("AUT");
    ASSERT_TRUE(Analyze());
    EXPECT_EQ(m_pInfo->m_input.m_parentCountryId, 2u);
}

} // namespace SSearchModel_test
} // namespace
