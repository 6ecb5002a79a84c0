#pragma once
// For the sphere overlays manager's tests: a cache whose best loadable tiles the test sets and
// which records what it was asked, the info bytes of a named overlay, and a fixture whose
// controller makes the provider of overlay 1 over that cache.
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/DataProviderController.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/InfoStreamTestSupport.h"
#include "support/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {
namespace spheremgr {

// Best loadable tiles by cache tile id; every lookup recorded.
class BestTileCache : public FakeOverlayCache {
public:
    dp::TTileId GetBestLoadableTileId(dp::TTileId id, uint32, uint32& size, int) override
    {
        std::lock_guard<std::mutex> lock(m_sync);
        size = 0;
        asked.push_back(id);
        const auto found = best.find(id);
        return found == best.end() ? 0 : found->second;
    }
    std::vector<dp::TTileId> Asked()
    {
        std::lock_guard<std::mutex> lock(m_sync);
        return asked;
    }
    std::map<dp::TTileId, dp::TTileId> best;
    std::vector<dp::TTileId> asked;

private:
    std::mutex m_sync;
};

// The info stream of an overlay with a name, a priority and a tile level.
inline std::string NamedInfo(const std::string& name, uint32_t priority, uint32_t level)
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    body.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 1, 1));
    body.fields.push_back(InfoText(OverlayInfoPath::Layer, 2, name));
    body.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 6, priority));
    body.fields.push_back(InfoVarint(OverlayInfoPath::Tile, 3, level));
    return payloadwriter::WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(body)}});
}

class SphereOverlaysMgrTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pCache = pz::make_shared<BestTileCache>();
        m_pCache->customInfo = NamedInfo("Trails", 7, 2);
        pz::shared_ptr<BestTileCache> cache = m_pCache;
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [cache](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(cache); });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = ProviderOf(1);
        ASSERT_TRUE(m_pProvider);
    }
    // The controller's provider of overlay param, which decodes the cache's info when made.
    pz::shared_ptr<dp::COverlayDataProvider> ProviderOf(uint32 param)
    {
        const pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(6, param);
        return pz::shared_ptr<dp::COverlayDataProvider>(made, dynamic_cast<dp::COverlayDataProvider*>(made.get()));
    }
    void TearDown() override
    {
        m_pManager.reset();
        m_pProvider.reset();
        m_pController.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        m_pCache.reset();
        // The online checks (and a transit manager's end) brought the render parameters up on the
        // platform heap; the SDK's release would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        ApiThreadTest::TearDown();
    }
    CSphereOverlaysMgr& Make()
    {
        m_pManager = CSphereOverlaysMgr::Produce(m_pProvider);
        EXPECT_TRUE(m_pManager);
        return *m_pManager;
    }
    static std::string Name(const qor::IOverlayInfo& info)
    {
        const qor::IString* name = info.GetName();
        return name ? OverlayUtf8(name->GetData()) : std::string("<null>");
    }
    dp::TTileId CacheId(uint32 gridId) const { return m_pProvider->MakeCacheTileId(gridId); }

    ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<BestTileCache> m_pCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::COverlayDataProvider> m_pProvider;
    pz::shared_ptr<CSphereOverlaysMgr> m_pManager;
};

// Runs produce once counting its allocations, then once with each of them refused in turn; the
// error lines holding message, each from a run that made nothing.
template <class Produce> std::vector<LogLine> LoggedFailuresUnderEachRefusal(Produce produce, const char* message)
{
    uint64 requests = 0;
    {
        ScopedHeapFaults counting(ScopedHeapFaults::CountOnly());
        EXPECT_TRUE(produce()) << "made without faults";
        requests = pz::MemMgr::GetRequestCount();
    }
    EXPECT_GT(requests, 0u);
    std::vector<LogLine> logged;
    for (uint64 k = 1; k <= requests; ++k) {
        ScopedCaptureLog log;
        bool made = false;
        {
            ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
            made = bool(produce());
        }
        for (const LogLine& line : log.Matching(message)) {
            logged.push_back(line);
            EXPECT_FALSE(made) << k;
            EXPECT_EQ(line.level, pz::Log::eError);
        }
    }
    return logged;
}

} // namespace spheremgr
} // namespace qortest
