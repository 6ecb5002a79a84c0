/*
 * Checks what a world map database answers about country codes, country names, localized strings,
 * map POI names and country name tokens. Every query goes through the interface that the database
 * hands out with GetLanguageUtils. The fixture opens a real world map file and feeds the database
 * from three doubles: a localization lent to the registry, and a country resource and a POI scheme
 * returned by create callbacks. Those callbacks and the registry are global to the database, so
 * they must be in place before a query and gone before the fixture's members are.
 */
#include <Engine/MapRes/WorldMapDB.h>
#include <Sphere/MapSchemeResource.h>
#include <support/StubMapScheme.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountryTokensResource.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/WorldMapDBTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace WorldMapDBLanguage_test {

// Categories "Food" (subcategories none, "Cafe", "Bar") and "Fuel" (none).
class PoiScheme : public mapcustomization::CMapSchemeResource {
public:
    PoiScheme()
    {
        using qortest::StubPoiSubcategory;
        // The position in the list is the subcategory id: 0 is the unnamed entry, 1 is "Cafe" and
        // 2 is "Bar", so this category counts three.
        m_Categories.emplace_back(u"Food", std::vector<StubPoiSubcategory>{StubPoiSubcategory(), StubPoiSubcategory(u"Cafe"),
                                                                             StubPoiSubcategory(u"Bar")});
        m_Categories.emplace_back(u"Fuel", std::vector<StubPoiSubcategory>{StubPoiSubcategory()});
    }
    unsigned GetPoiCategoriesCount() const override { return unsigned(m_Categories.size()); }
    // The index is not range-checked here, so an id equal to the count has to be stopped by the
    // caller's own condition before it reaches the vector.
    const mapcustomization::CPoiCategory& GetPoiCategory(unsigned index) const override { return m_Categories[index]; }

private:
    std::vector<qortest::StubPoiCategory> m_Categories;
};

class LanguageUtilsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // A fatal failure here leaves the rest of SetUp undone, yet TearDown still runs, so the
        // resets there must also work on empty pointers.
        ASSERT_TRUE(m_Root.Install());
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOwnedLocalization = std::make_unique<qortest::FakeLocalization>("ui");
        m_pLocalization = m_pOwnedLocalization.get();
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, m_pLocalization);
        m_pDb = pz::make_shared<CWorldMapDB>();
        const std::string path = m_Root.WriteWorldMap("WM_1_0.map", qortest::WorldMapBytes());
        ASSERT_TRUE(m_pDb->Create(QString::fromStdString(path).toStdU16String().c_str(), nullptr));
        // Each ISO code maps to a display name and a string of search words; the name and token
        // tests rely on "DEU" having different text in the two.
        m_pCountries = pz::make_shared<qortest::CountryTokensResource>(std::map<std::string, std::pair<std::string, std::string>>{
            {"DEU", {"Deutschland", "deutschland germany"}}, {"AUT", {"Oesterreich", "austria"}}});
        m_pScheme = pz::make_shared<PoiScheme>();
        // The callback reads the member when it is called, so a test can replace or empty
        // m_pCountries and change what later queries get.
        CCountryDataResource::SetCreateCallback([this]() { return m_pCountries; });
        mapcustomization::CMapSchemeResource::SetCreateCallback([this]() { return m_pScheme; });
    }
    void TearDown() override
    {
        // Both callbacks capture this fixture, so they are removed before the members they return
        // are dropped.
        CCountryDataResource::RemoveCreateCallback();
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        m_pCountries = pz::shared_ptr<CCountryDataResource>();
        m_pScheme = pz::shared_ptr<mapcustomization::CMapSchemeResource>();
        // The database goes before the registry, the registry before the localization lent to it,
        // and all of them before the platform whose heap holds the shared objects.
        m_pDb.reset();
        m_pRegistry.reset();
        m_pOwnedLocalization.reset();
        PlatformTest::TearDown();
    }
    // The database through the reader's own pointer to its language utilities.
    DBReader::ILanguageUtils& Utils() { return *m_pDb->GetLanguageUtils(); }

    qortest::WorldMapRoot m_Root;
    qortest::ScopedMapListStorage m_Storage;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::FakeLocalization> m_pOwnedLocalization;
    // Points into m_pOwnedLocalization, which keeps ownership; it is valid from SetUp until that
    // pointer is reset.
    qortest::FakeLocalization* m_pLocalization = nullptr;
    // Made on the platform's heap in SetUp.
    pz::shared_ptr<CCountryDataResource> m_pCountries;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pScheme;
    pz::shared_ptr<CWorldMapDB> m_pDb;
};

TEST_F(LanguageUtilsTest, TheReaderAsksTheDatabaseItself)
{
    // The cast converts to the interface base, which may lie at an offset inside the database
    // object, so the addresses compare correctly.
    EXPECT_EQ(m_pDb->GetLanguageUtils(), static_cast<DBReader::ILanguageUtils*>(m_pDb.get()));
}

TEST_F(LanguageUtilsTest, CountryCodesOfTheMap)
{
    // Only id 1 has a country in this map; zero, the next id and the largest id get the
    // placeholder "ZZZ", and the call still succeeds.
    const struct {
        uint32 id;
        const char* iso;
    } rows[] = {{0, "ZZZ"}, {1, "DEU"}, {2, "ZZZ"}, {0xFFFFFFFFu, "ZZZ"}};
    for (const auto& r : rows) {
        // Filling all four bytes with 'x' makes the comparison below prove that the terminating
        // zero is written as well as the three letters.
        char out[4] = {'x', 'x', 'x', 'x'};
        EXPECT_TRUE(Utils().GetCountryISOStr(out, r.id)) << r.id;
        EXPECT_EQ(std::string(out, 4), std::string(r.iso, 4)) << r.id;
    }
    uint32 packed = 0;
    EXPECT_TRUE(Utils().GetCountryISOInt(packed, "DEU"));
    EXPECT_EQ(packed & 0xFF, uint32('D'));
    EXPECT_EQ(packed >> 24, 0u);
    // The first letter takes the lowest byte: 'D' is 0x44, 'E' is 0x45 shifted by 8 and 'U' is
    // 0x55 shifted by 16, which gives 0x554544.
    EXPECT_EQ(packed, 0x554544u);
}

TEST_F(LanguageUtilsTest, CountryNamesComeFromTheCountryData)
{
    // The old text shows that the call clears its output. Id 0 succeeds with an empty name, while
    // the unknown id 2 further down fails with one.
    pz::StringW out(u"before");
    EXPECT_TRUE(Utils().GetCountryName(out, 0));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(Utils().GetCountryName(out, 1));
    EXPECT_EQ(std::u16string(out.GetString()), u"Deutschland");
    // Countries the resource does not know, and no resource at all.
    out = pz::StringW(u"before");
    EXPECT_FALSE(Utils().GetCountryName(out, 2));
    EXPECT_TRUE(out.IsEmpty());
    m_pCountries = pz::make_shared<qortest::CountryTokensResource>(std::map<std::string, std::pair<std::string, std::string>>{});
    EXPECT_FALSE(Utils().GetCountryName(out, 1));
    EXPECT_TRUE(out.IsEmpty());
    m_pCountries = pz::shared_ptr<CCountryDataResource>();
    EXPECT_FALSE(Utils().GetCountryName(out, 1));
}

TEST_F(LanguageUtilsTest, StringsComeFromTheLocalization)
{
    // The fake puts its constructor argument "ui" before the id in hexadecimal, so the text shows
    // both who answered and which id was asked.
    EXPECT_EQ(std::u16string(Utils().GetString(0xEC74F542u)), u"ui:EC74F542");
    ASSERT_EQ(m_pLocalization->m_Asked.size(), 1u);
    EXPECT_TRUE(m_pLocalization->m_Asked[0].second) << "the marked strings too";
}

// Names are appended; an out-of-range id is asserted by its condition and appends nothing.
TEST_F(LanguageUtilsTest, PoiNamesAreAppendedAndTheirIdsChecked)
{
    EXPECT_EQ(Utils().GetMapPoiCategoriesCount(), 2u);
    EXPECT_EQ(Utils().GetMapPoiSubcategoriesCount(0), 3u);
    pz::StringW out(u"x:");
    // Category 1 is "Fuel" and subcategory 2 of category 0 is "Bar"; both land behind the existing
    // "x:" with no separator.
    Utils().AppendMapPoiCategoryName(out, 1);
    Utils().AppendMapPoiSubcategoryName(out, 0, 2);
    EXPECT_EQ(std::u16string(out.GetString()), u"x:FuelBar");
    // These strings must match the database's asserted conditions character for character, so
    // rewording a condition there means changing them here.
    const char* kCategory = "categoryId < qorImpl::SDK::GetMapScheme()->GetPoiCategoriesCount()";
    const char* kSubcategory = "0 < subcategoryId && subcategoryId < poiCategory.GetSubcategoriesCount()";
    const struct {
        const char* what;
        std::function<void(pz::StringW&)> call;
        const char* assertion;
    } rows[] = {
        {"category at the count", [this](pz::StringW& o) { Utils().AppendMapPoiCategoryName(o, 2); }, kCategory},
        {"subcategories of a category at the count",
         [this](pz::StringW& o) { o.Append(Utils().GetMapPoiSubcategoriesCount(2) == 0 ? u"" : u"?"); }, kCategory},
        {"subcategory of a category at the count", [this](pz::StringW& o) { Utils().AppendMapPoiSubcategoryName(o, 2, 1); },
         kCategory},
        {"subcategory 0", [this](pz::StringW& o) { Utils().AppendMapPoiSubcategoryName(o, 0, 0); }, kSubcategory},
        {"subcategory at the count", [this](pz::StringW& o) { Utils().AppendMapPoiSubcategoryName(o, 0, 3); }, kSubcategory},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new capture for each row keeps earlier assertions out of the count of one.
        qortest::ScopedCaptureLog log;
        pz::StringW kept(u"kept");
        r.call(kept);
        EXPECT_EQ(std::u16string(kept.GetString()), u"kept");
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 1u);
        EXPECT_NE(asserted[0].find(std::string("|") + r.assertion), std::string::npos) << asserted[0];
    }
}

TEST_F(LanguageUtilsTest, CountryNameTokensThroughTheDatabase)
{
    EXPECT_TRUE(Utils().LoadCountryNameTokens("DEU"));
    // Loading the same country again succeeds but adds no second entry, so the count stays at 1
    // and index 0 remains the only valid one.
    EXPECT_TRUE(Utils().LoadCountryNameTokens("DEU"));
    EXPECT_EQ(Utils().GetLoadedCountriesCount(), 1u);
    // "germ" begins "germany", the second search word of "DEU", so a match is not limited to the
    // start of the whole token string.
    EXPECT_TRUE(Utils().CheckPartialMatch(0, pz::StringW(u"germ")));
    pz::StringW iso;
    EXPECT_TRUE(Utils().GetCountryIsoCode(iso, 0));
    EXPECT_EQ(std::u16string(iso.GetString()), u"DEU");
    {
        qortest::ScopedCaptureLog log;
        // Index 1 equals the loaded count, the first invalid value. The assertions are compared by
        // position, so this call must stay ahead of the "FRA" load.
        EXPECT_FALSE(Utils().CheckPartialMatch(1, pz::StringW(u"germ")));
        EXPECT_FALSE(Utils().LoadCountryNameTokens("FRA"));
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 2u);
        EXPECT_NE(asserted[0].find("|INVALID_COUNTRY_INDEX_FOR_PARTIAL_MATCH"), std::string::npos);
        EXPECT_NE(asserted[1].find("|UNKNOWN_COUNTRY_ISO_CODE"), std::string::npos);
    }
    // The refused "FRA" load must leave no entry behind.
    EXPECT_EQ(Utils().GetLoadedCountriesCount(), 1u);
}

} // namespace WorldMapDBLanguage_test
} // namespace
