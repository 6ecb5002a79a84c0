#pragma once
// A tiles downloader's listener that counts what it hears, for benchmarks that wait for a batch.
#include "../../Src/DataProvider/Src/TilesDownloader/TilesDownloader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qorbench {

class CountingTilesListener : public dp::online::CTilesDownloader::IListener {
public:
    explicit CountingTilesListener(bool canRetry) : m_bCanRetry(canRetry) {}
    void OnTileDownloaded(dp::TTileId, dp::TDatasetTimestamp, const pz::BinMem& data) override
    {
        Count(data.GetSize() == 0);
    }
    void OnTileUnchanged(dp::TTileId, dp::TDatasetTimestamp) override { Count(true); }
    void OnTileDownloadFailed(dp::TTileId, int) override { Count(true); }
    bool CanRetryTileDownload() const override { return m_bCanRetry; }
    void Reset(int tiles)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nTarget = tiles;
        m_nHeard = 0;
        m_bFailed = false;
    }
    // False when a tile came without data or the tiles did not all come within a minute.
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cv.wait_for(lock, std::chrono::minutes(1), [&] { return m_nHeard >= m_nTarget || m_bFailed; }) &&
               !m_bFailed;
    }

private:
    // Counted without a lock; the waiting thread is woken only once, at the end or a failure.
    void Count(bool failed)
    {
        const int heard = m_nHeard.fetch_add(1) + 1;
        if (failed || heard == m_nTarget) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bFailed = m_bFailed || failed;
            m_Cv.notify_all();
        }
    }
    const bool m_bCanRetry;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::atomic<int> m_nHeard{0};
    std::atomic<int> m_nTarget{0};
    bool m_bFailed = false;
};

} // namespace qorbench
