#pragma once
// For the overlay search session's tests: a location engine that reads the session's tiles on a
// worker, a downloader the test completes, a cache of payload-writer tiles, the listeners that
// make the manager's symbols and give the label expression and style icon, and a fixture with a
// manager over a provider whose tile A holds two items (tile B is not cached).
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Search/LocationEngine.h>

#include <DataProvider/DataProviderController.h>
#include <DataProvider/LabelExpression.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <Platform/Utils/Platform.h>

#include "../../Src/DataProvider/Src/OnlineCache/StoredRecords.h"
#include "../../Src/DataProvider/Src/OverlayTilesDownloader.h"
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include <Engine/SDK/DataProviderCustomization.h>
#include "support/FakeSdkServices.h"
#include "support/OverlaySearchFakes.h"
#include "support/OverlayTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qortest {
namespace overlaysearch {

using Session = ISearchLocationDataset;
using TLocation = IExternalLocation::TLocation;

// Texts of the tile's string block, by index.
inline const std::vector<std::string> kTexts = {"name", "Bakery", "shop", "bread", "power", "5", "plug", "type2", "maxpower", "22"};
enum : uint32_t { tName, tBakery, tShop, tBread, tPower, t5, tPlug, tType2, tMaxpower, t22, tOutside = 0xFFFF };

// A location engine that reads the request's external source on a worker: every location whose
// name holds the request's text is kept, with distance 100 + its place and result tag 7. While
// s_hold is set the worker waits after reading, until the engine is aborted.
class TestEngine : public CLocationEngine {
public:
    static std::vector<unsigned>& Domain()
    {
        static std::vector<unsigned> domain;
        return domain;
    }
    static inline std::atomic<int> s_made{0}, s_starts{0}, s_deletedWhileRunning{0};
    static inline std::atomic<bool> s_initOk{true}, s_startOk{true}, s_hold{false};
    static inline std::mutex s_sync;
    static std::vector<std::string>& Details()
    {
        static std::vector<std::string> details;
        return details;
    }
    static std::vector<pz::Vec2<int>>& Positions()
    {
        static std::vector<pz::Vec2<int>> positions;
        return positions;
    }

    TestEngine() { ++s_made; }
    ~TestEngine() override
    {
        if (m_running)
            ++s_deletedWhileRunning;
        Abort(true);
    }
    bool Init(DBReader::CDBReader*, DBReader::TDBAccessSlot slot) override { return slot == 3 && s_initOk; }
    void GetSearchDomain(const TSearchInput&, unsigned level, pz::vector<unsigned>& tileIds) override
    {
        m_level = level;
        tileIds.clear();
        for (unsigned id : Domain())
            tileIds.push_back(id);
    }
    bool StartLocationsSearching(const TSearchInput& request, IProgress*, bool) override
    {
        ++s_starts;
        if (!s_startOk || !request.m_externalSource)
            return false;
        m_running = true;
        const std::vector<unsigned> tiles = Domain();
        m_worker = std::thread([this, request, tiles] {
            const std::string text = qortest::OverlayUtf8(request.m_text.GetPtr());
            for (unsigned tile : tiles)
                request.m_externalSource->ReadLocations(tile, [&](const TLocation& location) {
                    {
                        std::lock_guard<std::mutex> lock(s_sync);
                        Details().push_back(qortest::OverlayUtf8(location.m_Details.GetPtr()));
                        Positions().push_back(location.m_Pos);
                    }
                    if (qortest::OverlayUtf8(location.m_Name.GetPtr()).find(text) == std::string::npos)
                        return false;
                    TLocationData result;
                    result.m_Name = location.m_Name;
                    result.m_Pos = location.m_Pos;
                    result.m_itemId = location.m_nIndex;
                    result.m_distance = int32(100 + m_results.m_locations.size());
                    result.m_importance = 7;
                    m_results.m_locations.push_back(result);
                    return true;
                });
            std::unique_lock<std::mutex> lock(m_gateSync);
            m_gate.wait(lock, [this] { return !s_hold || m_aborted; });
            m_running = false;
        });
        return true;
    }
    void Abort(bool wait) override
    {
        {
            std::lock_guard<std::mutex> lock(m_gateSync);
            m_aborted = true;
        }
        m_gate.notify_all();
        if (wait && m_worker.joinable())
            m_worker.join();
    }
    bool IsSearchLocationsRun() const override { return m_running; }
    CSearchResults* GetSearchPoiResults() override { return &m_results; }

    unsigned m_level = 0;

private:
    std::atomic<bool> m_running{false};
    std::thread m_worker;
    std::mutex m_gateSync;
    std::condition_variable m_gate;
    bool m_aborted = false;
    CSearchResults m_results;
};

// Completes when the test says, as the pool's reply would (Complete), and is owned by the test
// once accepted, as the pool would own it.
class HeldDownloader : public dp::COverlayTilesDownloader {
public:
    explicit HeldDownloader(pz::shared_ptr<dp::COverlayDataProvider::TDldState> state)
        : COverlayTilesDownloader(6, 3, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(),
                                  pz::shared_ptr<IListener>(), state),
          m_pHeld(state)
    {
    }
    void Complete(int code)
    {
        pz::function<void, int> done;
        m_pHeld->Update([&](dp::TDldProcessState& state) {
            state.result = code;
            state.inProgress = false;
            std::swap(done, state.onComplete);
        });
        if (done)
            done(code);
    }
    bool Request(dp::online::TReqTiles tiles) override
    {
        for (const dp::online::TReqTile& t : tiles)
            batch.push_back(t);
        return true;
    }
    std::vector<dp::online::TReqTile> batch;

private:
    pz::shared_ptr<dp::COverlayDataProvider::TDldState> m_pHeld;
};

// Makes held downloaders, or while real is set the provider's own, which ask the pool.
class TestProvider : public dp::COverlayDataProvider {
public:
    dp::COverlayTilesDownloader* NewTilesDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                                                    pz::shared_ptr<TDldState> state) override
    {
        if (real)
            return COverlayDataProvider::NewTilesDownloader(stats, state);
        last.reset(new HeldDownloader(state));
        return last.get();
    }
    std::unique_ptr<HeldDownloader> last;
    bool real = false;
};

// The tile cache with a download side: a downloaded tile record is kept whole and read back as
// its payload, as the online caches do.
class DownloadingTileCache : public TileCache, public dp::online::CTilesDownloader::IListener {
public:
    void OnTileDownloaded(dp::TTileId id, dp::TDatasetTimestamp, const pz::BinMem& data) override
    {
        if (data.GetSize() == 0 || !provider)
            return;
        const dp::TTileId cacheId = provider->MakeCacheTileId(id);
        tiles[cacheId] = std::string(reinterpret_cast<const char*>(data.GetBuffer()), size_t(data.GetSize()));
        records.insert(cacheId);
        grid.insert(id);
    }
    bool GetTile(dp::TTileId id, uint32 param, pz::BinMem& out, bool hashOnly) const override
    {
        return TileCache::GetTile(id, param, out, hashOnly) &&
               (!records.count(id) || dp::cache::stored::ReadTileRecord(out, hashOnly));
    }
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override {}
    void OnTileDownloadFailed(dp::TTileId, int) override {}
    bool CanRetryTileDownload() const override { return false; }
    const dp::COverlayDataProvider* provider = nullptr;
    std::set<dp::TTileId> records;
};


struct Feature {
    int32_t x, y;
    std::vector<uint32_t> keys, values; // text indices
};

class SearchSessionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pOnline = m_Registry.UseOnlineServices();
        ASSERT_TRUE(m_pOnline);
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new TestEngine(); });
        // Their base's Init holds the shared search worker, which must go before the platform stops.
        qortest::ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        TestEngine::s_made = TestEngine::s_starts = TestEngine::s_deletedWhileRunning = 0;
        TestEngine::s_initOk = TestEngine::s_startOk = true;
        TestEngine::s_hold = false;
        TestEngine::Domain() = {kTileA, kTileB};
        TestEngine::Details().clear();
        TestEngine::Positions().clear();
        // The label expression names the key whose value is the label.
        dp::CLabelExpression::SetEvaluator([](pz::StringA& out, const pz::StringA& key, const auto& resolve) {
            return resolve(out, key);
        });

        m_pCache = pz::make_shared<DownloadingTileCache>();
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [this](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(m_pCache); });
        m_pProvider = pz::make_shared<TestProvider>();
        m_pProvider->Init(6, 3);
        ASSERT_EQ(m_pProvider->GetCache(), m_pCache);
        m_pCache->provider = m_pProvider.get();
        ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), dp::COverlayDataProvider::eDecoded);
        m_pProvider->SetListener(&m_Symbols);
        m_pProvider->AddListener(&m_Style);
        m_pManager = pz::make_shared<CSphereOverlaysMgr>();
        m_pManager->SetWeakSelf(m_pManager);
        m_pManager->m_provider = m_pProvider;

        // Tile A: a named bakery with two pairs, an unnamed shop with an unreadable pair; tile B
        // is not cached.
        CacheTile(kTileA, {{10, 20, {tName, tShop}, {tBakery, tBread}}, {30, 40, {tShop, tOutside, tPower}, {tBread, t5, t5}}});
    }
    void TearDown() override
    {
        m_pProvider->SetListener(nullptr);
        // The style icon is the platform's memory: it goes before the platform stops.
        m_Style.icon.reset();
        m_pManager.reset();
        m_pProvider.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        dp::CLabelExpression::SetEvaluator(nullptr);
        CLocationEngine::RemoveCreateCallback();
        m_pController.reset();
        m_pCache.reset();
        m_Registry.UseOnlineServices(false);
        // The online checks brought the render parameters up on the platform heap; the SDK's
        // release would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        PlatformTest::TearDown();
    }
    void CacheTile(unsigned id, const std::vector<Feature>& features)
    {
        m_pCache->grid.insert(id);
        m_pCache->tiles[m_pProvider->MakeCacheTileId(id)] = TileBytes(features);
    }
    // The payload-writer bytes of a tile of these features.
    static std::string TileBytes(const std::vector<Feature>& features)
    {
        std::vector<uint64_t> offsets;
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock(kTexts, &offsets);
        std::vector<payloadwriter::OverlayFeature> records;
        uint64_t fid = 1;
        for (const Feature& f : features) {
            payloadwriter::OverlayFeature r;
            r.id = fid++;
            r.hasGeometryType = true;
            r.points.push_back({f.x, f.y, false, 0});
            for (uint32_t k : f.keys)
                r.keys.push_back(k == tOutside ? 99999u : uint32_t(offsets[k]));
            for (uint32_t v : f.values)
                r.values.push_back(v == tOutside ? 99999u : uint32_t(offsets[v]));
            records.push_back(r);
        }
        return payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info),
                                               payloadwriter::WriteOverlayFeatures(records));
    }
    void Online(bool on)
    {
        if (on)
            m_pOnline->m_Online.insert(11);
        else
            m_pOnline->m_Online.clear();
    }
    Session* Produce()
    {
        Session* session = m_pManager->ProduceSearchSession();
        EXPECT_TRUE(session);
        return session;
    }
    static bool WaitEnded(const Session& session)
    {
        for (int i = 0; i < 500 && !session.IsSearchEnded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return session.IsSearchEnded();
    }
    static std::vector<std::string> Names(const Session& session)
    {
        std::vector<std::string> names;
        const ISearchResultSet* results = session.SearchResultSet(nullptr);
        for (unsigned i = 0; i < results->GetCount(); ++i) {
            qorImpl::CLandmark landmark;
            unsigned distance = 0;
            results->FillItem(i, landmark, 0xFF, distance);
            names.push_back(qortest::OverlayUtf8(landmark.GetName().GetPtr()));
        }
        return names;
    }
    static const pz::Exception& LastError() { return *pz::Platform::GetLastErrorData(); }

    static constexpr unsigned kTileA = 0x81, kTileB = 0x82;
    qortest::ScopedRegistry m_Registry;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<DownloadingTileCache> m_pCache;
    pz::shared_ptr<TestProvider> m_pProvider;
    SymbolListener m_Symbols;
    StyleListener m_Style;
    pz::shared_ptr<CSphereOverlaysMgr> m_pManager;
    Listener m_Listener;
};

} // namespace overlaysearch
} // namespace qortest
