#pragma once
// For the tests of the two stored online caches: the downloader fixture (platform, locator with
// its temporary cache folder, controller, loopback server) with a hand-ticked main timer, makers
// of both caches over the tile-id operations the controller gives them, and an info answer
// handled as it arrives from the info service (saved, then the dataset state set).
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/TileStamps.h>
#include <PayloadWriter/ProviderInfoWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/Eventually.h"
#include "support/OnlineCacheTestSupport.h"
#include "support/OnlineDownloaderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace qortest {

// The stored info record of a dataset at stamp (seconds) valid for validity seconds; a non-zero
// medium tile size adds the custom block with that storage setting.
inline std::string StoredInfoRecord(uint32 stamp, uint32 validity, int64_t mediumTileSize = 0, bool hash = false)
{
    payloadwriter::InfoRecordFields f;
    f.hasTime = true;
    f.datasetTimeMs = uint64_t(stamp) * 1000;
    f.hasValidity = true;
    f.validitySec = validity;
    f.hasHash = true;
    f.hashValidation = hash;
    if (mediumTileSize != 0) {
        f.hasCustom = true;
        f.custom = payloadwriter::WriteStorageCustomBlock(mediumTileSize);
    }
    return payloadwriter::WriteInfoRecord(f);
}

inline int64 StoredCacheWallUs()
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetTime();
}

inline pz::BinMem BytesStream(const std::string& bytes)
{
    return pz::BinMem(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
}

// The stream's bytes from its position to its end.
inline std::string StreamText(const pz::BinMem& m) { return StreamRest(m); }

class StoredCacheTest : public OnlineDownloaderTest {
protected:
    void SetUp() override
    {
        OnlineDownloaderTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        pz::MultiTimer::SetNowFunc(&Now);
        NowUs() = 1000000;
        m_pListener = pz::make_shared<RecordingCacheListener>();
    }
    void TearDown() override
    {
        EndRequests();
        pz::EmulTimer::CancelSingleShot(dp::online::CTilesDownloader::RetryKey());
        pz::MultiTimer::SetNowFunc(nullptr);
        m_pListener.reset();
        OnlineDownloaderTest::TearDown();
    }
    static std::atomic<int64>& NowUs()
    {
        static std::atomic<int64> now{0};
        return now;
    }
    static int64 Now() { return NowUs().load(); }
    void Tick()
    {
        NowUs() += 50000;
        m_pTimer->TimerEvent();
    }
    void Online(uint32 source) { Locator().m_Available.insert(int(dp::CDataLocation::ServiceIdOf(source))); }
    void Serve(uint32 source) { Locator().m_Urls[int(dp::CDataLocation::ServiceIdOf(source))] = m_Server.Url("/svc"); }

    static uint32 Level64(uint64 id) { return qttools::TTileIdOps64::GetLevel64(id); }
    pz::shared_ptr<dp::cache::CPersistentOnlineCache> MakePersistent(uint32 source, uint32 param,
                                                                     uint32 pageSize = 1024, uint32 version = 2,
                                                                     uint32 minLevel = 17)
    {
        using qttools::TTileIdOps64;
        pz::shared_ptr<dp::cache::CPersistentOnlineCache> cache = pz::make_shared<dp::cache::CPersistentOnlineCache>(
            source, param, &TTileIdOps64::GetLevel64, &TTileIdOps64::BuildParentId64);
        if (!cache || !cache->Init(&TTileIdOps64::BuildID64, &TTileIdOps64::UnbuildID64, pageSize, version, minLevel))
            return pz::shared_ptr<dp::cache::CPersistentOnlineCache>();
        return cache;
    }
    pz::shared_ptr<dp::cache::CVolatileOnlineCache> MakeVolatile(uint32 source, uint32 param, uint32 pageSize = 1024,
                                                                 uint32 version = 2)
    {
        pz::shared_ptr<dp::cache::CVolatileOnlineCache> cache = pz::make_shared<dp::cache::CVolatileOnlineCache>(
            source, param, version, &dp::GetLevel_Id32Stamp32, &dp::GetParentId_Id32Stamp32);
        if (!cache || !cache->Init(pageSize))
            return pz::shared_ptr<dp::cache::CVolatileOnlineCache>();
        return cache;
    }
    // The info answer as the info service gives it, handled on the next ticks.
    bool Answer(dp::cache::COnlineCache& cache, uint32 stamp, uint32 validity, std::string record)
    {
        pz::BinMem bytes = BytesStream(record);
        cache.OnInfoDownloaded(stamp, validity, bytes, false);
        return Eventually([&] {
            Tick();
            return cache.GetDatasetTimestamp() == stamp;
        });
    }
    // The cache from make, listened to by m_pListener, once the dataset at stamp has come from the
    // info service; empty when it did not.
    pz::shared_ptr<dp::cache::COnlineCache> MakeWithDataset(
        const std::function<pz::shared_ptr<dp::cache::COnlineCache>()>& make, uint32 stamp)
    {
        pz::shared_ptr<dp::cache::COnlineCache> cache = make();
        if (!cache)
            return cache;
        cache->AddListener(m_pListener, 0);
        if (!Eventually([&] {
                Tick();
                return cache->GetDatasetTimestamp() == stamp;
            }))
            cache.reset();
        return cache;
    }
    std::string CachePath(const std::string& name) const { return m_pLocator->Folder() + "/" + name; }

    pz::MultiTimer* m_pTimer = nullptr;
    pz::shared_ptr<RecordingCacheListener> m_pListener; // made with the platform
};

} // namespace qortest
