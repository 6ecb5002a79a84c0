#pragma once
// For the overlay provider's tile downloads: its online cache with a download side, a downloader
// that stands in for the pool (refusing, completing later, inside Request, or at once on a thread
// of its own), a provider that makes those downloaders, and a fixture with the controller, the
// locator and the loopback server, whose provider (6, 3) was initialised over the cache.
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../Src/DataProvider/Src/OverlayTilesDownloader.h"

#include <DataProvider/OverlayDataProvider.h>

#include "support/OnlineDownloaderFixture.h"
#include "support/OverlayTestSupport.h"

#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace qortest {

class OverlayDownloadCache : public FakeOverlayCache, public dp::online::CTilesDownloader::IListener {
public:
    bool IsTileLoadable(dp::TTileId id, bool, bool, uint32& info) override { return info = 0, cached.count(id) != 0; }
    dp::TTileId GetBestLoadableTileId(dp::TTileId id, uint32, uint32& info, int) override
    {
        askedBest = id;
        return info = 0, best;
    }
    void OnTileDownloaded(dp::TTileId, dp::TDatasetTimestamp, const pz::BinMem&) override {}
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override {}
    void OnTileDownloadFailed(dp::TTileId, int) override {}
    bool CanRetryTileDownload() const override { return false; }

    std::set<dp::TTileId> cached;
    dp::TTileId best = 0;
    dp::TTileId askedBest = 0; // the last id GetBestLoadableTileId was asked with
};

// Records its batch and completes as its mode says; the test owns it once accepted, as the pool would.
class FakeOverlayTilesDownloader : public dp::COverlayTilesDownloader {
public:
    enum EMode { eRefuse, eLater, eInside, eAtOnce };
    FakeOverlayTilesDownloader(EMode mode, int code, pz::shared_ptr<IListener> listener,
                               pz::shared_ptr<dp::COverlayDataProvider::TDldState> state)
        : COverlayTilesDownloader(6, 3, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener, state),
          m_mode(mode), m_code(code)
    {
    }
    ~FakeOverlayTilesDownloader() override { Join(); }
    bool Request(dp::online::TReqTiles tiles) override
    {
        for (const dp::online::TReqTile& t : tiles)
            batch.push_back(t);
        if (m_mode == eInside)
            HttpRequestCompleted(m_code);
        else if (m_mode == eAtOnce)
            m_completer = std::thread([this] { HttpRequestCompleted(m_code); });
        return m_mode != eRefuse;
    }
    void Join()
    {
        if (m_completer.joinable())
            m_completer.join();
    }
    std::vector<dp::online::TReqTile> batch;

private:
    EMode m_mode;
    int m_code;
    std::thread m_completer;
};

// Makes fake downloaders unless real is set.
class DownloadingOverlayProvider : public dp::COverlayDataProvider {
public:
    dp::COverlayTilesDownloader* NewTilesDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> stats,
                                                    pz::shared_ptr<TDldState> state) override
    {
        ++made;
        if (real)
            return COverlayDataProvider::NewTilesDownloader(stats, state);
        const pz::shared_ptr<dp::cache::ICache>& cache = CDataProvider::GetCache();
        pz::shared_ptr<dp::online::CTilesDownloader::IListener> listener(
            cache, dynamic_cast<dp::online::CTilesDownloader::IListener*>(cache.get()));
        last = new FakeOverlayTilesDownloader(mode, code, listener, state);
        return last;
    }

    bool real = false;
    FakeOverlayTilesDownloader::EMode mode = FakeOverlayTilesDownloader::eLater;
    int code = 0;
    FakeOverlayTilesDownloader* last = nullptr;
    int made = 0;
};

// The codes a completion callback heard, from any thread.
class HeardCodes {
public:
    pz::function<void, int> Callback()
    {
        return [this](int code) {
            std::lock_guard<std::mutex> lock(m_sync);
            m_codes.push_back(code);
        };
    }
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> lock(m_sync);
        return m_codes;
    }

private:
    std::mutex m_sync;
    std::vector<int> m_codes;
};

class OverlayDownloadTest : public OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pCache = pz::make_shared<OverlayDownloadCache>();
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [this](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(m_pCache); });
        m_pProvider = pz::make_shared<DownloadingOverlayProvider>();
        m_pProvider->Init(6, 3);
        ASSERT_EQ(m_pProvider->GetCache(), m_pCache);
        Locator().m_Available.insert(11);
    }
    void TearDown() override
    {
        EndRequests();
        m_pProvider.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        m_pCache.reset();
        OnlineDownloaderTest::TearDown();
    }
    static bool InProgress(const pz::shared_ptr<void>& handle)
    {
        return static_cast<dp::COverlayDataProvider::TDldState*>(handle.get())->Get().inProgress;
    }

    pz::shared_ptr<OverlayDownloadCache> m_pCache;
    pz::shared_ptr<DownloadingOverlayProvider> m_pProvider;
};

} // namespace qortest
