/*
 * Loads countries from a small in-memory resource into the token cache and reads them back by
 * index. An index is the position in loading order, so the tests load first and then ask for codes
 * and matches. The resource counts its lookups, which shows whether the cache answered by itself.
 */
#include <DBTools/CountryNameTranslationsTokensCache.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountryTokensResource.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace CountryNameTranslationsTokensCache_test {

using SearchUtils::CountryNameTranslationsTokensCache;

// Gives each test an empty cache and a resource that knows DEU and AUT only.
class TokensCacheTest : public qortest::PlatformTest {
protected:
    // The cache's entries live on the platform's heap: they go before the platform does.
    void TearDown() override
    {
        m_pCache.reset();
        PlatformTest::TearDown();
    }
    // The second text of each pair is what gets matched: "germ" is found for DEU although the
    // first text lacks it.
    qortest::CountryTokensResource m_Resource{{{"DEU", {"Deutschland", "deutschland germany"}},
                                               {"AUT", {"Oesterreich", "oesterreich austria"}}}};
    std::unique_ptr<CountryNameTranslationsTokensCache> m_pCache = std::make_unique<CountryNameTranslationsTokensCache>();
    // Must be declared after m_pCache, as members are initialised in that order. It refers to
    // nothing once TearDown has reset the pointer.
    CountryNameTranslationsTokensCache& m_Cache = *m_pCache;
};

TEST_F(TokensCacheTest, CountriesAreKeptOnceInLoadingOrder)
{
    EXPECT_TRUE(m_Cache.LoadCountryNameTokens(m_Resource, "AUT"));
    EXPECT_TRUE(m_Cache.LoadCountryNameTokens(m_Resource, "DEU"));
    EXPECT_TRUE(m_Cache.LoadCountryNameTokens(m_Resource, "AUT"));
    EXPECT_EQ(m_Cache.GetLoadedCountriesCount(), 2u);
    // Three loads, two lookups: the second request for AUT succeeds from the cache.
    EXPECT_EQ(m_Resource.Lookups(), 2) << "a cached country is not looked up again";
    pz::StringW iso;
    ASSERT_TRUE(m_Cache.GetCountryIsoCode(iso, 0));
    EXPECT_EQ(std::u16string(iso.GetString()), u"AUT");
    ASSERT_TRUE(m_Cache.GetCountryIsoCode(iso, 1));
    EXPECT_EQ(std::u16string(iso.GetString()), u"DEU");
    EXPECT_TRUE(m_Cache.CheckPartialMatch(0, pz::StringW(u"aus")));
    EXPECT_FALSE(m_Cache.CheckPartialMatch(0, pz::StringW(u"germ")));
    EXPECT_TRUE(m_Cache.CheckPartialMatch(1, pz::StringW(u"germ")));
    // "many" occurs only inside "germany", and a match has to start a word.
    EXPECT_FALSE(m_Cache.CheckPartialMatch(1, pz::StringW(u"many")));
}

// Each refusal: its answer and its one assertion, and the cache unchanged.
TEST_F(TokensCacheTest, RefusalsAreAssertedByName)
{
    // With one country loaded, index 1 equals the count and is the lowest index to be refused.
    ASSERT_TRUE(m_Cache.LoadCountryNameTokens(m_Resource, "DEU"));
    // A known text, so that the check at the end can tell whether a refused call wrote to its
    // output.
    pz::StringW iso(u"kept");
    const struct {
        const char* what;
        std::function<bool()> call;
        const char* assertion;
    } rows[] = {
        {"unknown code", [&] { return m_Cache.LoadCountryNameTokens(m_Resource, "FRA"); }, "UNKNOWN_COUNTRY_ISO_CODE"},
        {"match at the count", [&] { return m_Cache.CheckPartialMatch(1, pz::StringW(u"d")); },
         "INVALID_COUNTRY_INDEX_FOR_PARTIAL_MATCH"},
        {"code at the count", [&] { return m_Cache.GetCountryIsoCode(iso, 1); }, "INVALID_COUNTRY_INDEX_FOR_ISO_CODE"},
    };
    for (const auto& r : rows) {
        // A new capture for each row, so that the count of one assertion belongs to this call
        // alone.
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(r.call()) << r.what;
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 1u) << r.what;
        // The bar in front keeps a longer name that merely ends in the expected one from passing.
        EXPECT_NE(asserted[0].find(std::string("|") + r.assertion), std::string::npos) << asserted[0];
    }
    EXPECT_EQ(m_Cache.GetLoadedCountriesCount(), 1u);
    EXPECT_EQ(std::u16string(iso.GetString()), u"kept");
}

} // namespace CountryNameTranslationsTokensCache_test
} // namespace
