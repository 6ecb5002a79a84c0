/*
 * Tests the provider that the controller hands out for source 1 and parameter 8. It reports the
 * tiles asked for as cached under their own ids and loads a tile without asking the map cache. The
 * fixture gets the provider through the controller, so its creation is tested along with its use.
 */
#include <DataProvider/CountryDataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace CountryDataProvider_test {

using dp::CCountryDataProvider;

class CountryDataProviderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(1, 8);
        // The tests need the concrete type. Had the controller made another kind of provider, the
        // cast would give null and the assert below would fail the set-up.
        m_pProvider = pz::shared_ptr<CCountryDataProvider>(made, dynamic_cast<CCountryDataProvider*>(made.get()));
        ASSERT_TRUE(m_pProvider);
    }
    void TearDown() override
    {
        // The reverse of the set-up: the provider goes before the controller it came from, and
        // both before the base fixture ends.
        m_pProvider.reset();
        m_pController.reset();
        ApiThreadTest::TearDown();
    }
    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<CCountryDataProvider> m_pProvider;
};

// Every tile is available, deeper than the reduce level (12) too, and though there is no cache.
TEST_F(CountryDataProviderTest, EveryTileIsCachedAsItself)
{
    using qttools::TTileIdOps64;
    EXPECT_FALSE(m_pProvider->HasTileStamps()) << "no cache";
    EXPECT_EQ(m_pProvider->GetOnlineCacheFileSize(u"x"), -1);
    for (const dp::TTileId id : {dp::TTileId(0x80), dp::TTileId(0x85), TTileIdOps64::BuildID64(100, 50, 12),
                                 TTileIdOps64::BuildID64(70000, 30000, 16), TTileIdOps64::BuildID64(131071, 1, 17)}) {
        // 1 is none of the ids tried, so a match proves that best was written.
        dp::TTileId best = 1;
        EXPECT_TRUE(m_pProvider->IsTileCached(id, best)) << std::hex << id;
        EXPECT_EQ(best, id);
    }
}

TEST_F(CountryDataProviderTest, LoadsProcessAnEmptyStreamIntoPlainTiles)
{
    const dp::TTileId id = qttools::TTileIdOps64::BuildID64(3, 1, 4);
    dp::TTilePtr tile = m_pProvider->CreateTile(id);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->m_id, id);
    EXPECT_EQ(typeid(*tile), typeid(dp::ITile));
    // -1 stands for a callback that never ran, 0 for a failed load and 1 for a good one. It is
    // checked right after the call, so the load must finish inside it.
    int heard = -1;
    m_pProvider->SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback([&heard](dp::TTilePtr, bool ok) { heard = ok; }));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(m_MapCache.State().gets, 0) << "the map cache is not the country provider's";
}

TEST_F(CountryDataProviderTest, ItemsCarryTheirText)
{
    CCountryDataProvider::CCountryData item(pz::StringW(u"Česko"));
    EXPECT_EQ(std::u16string(item.m_text.GetString()), u"Česko");
    CCountryDataProvider::CCountryData empty;
    empty.m_text = pz::StringW(u"France");
    EXPECT_EQ(std::u16string(empty.m_text.GetString()), u"France");
}

} // namespace CountryDataProvider_test
} // namespace
