#pragma once
// The online data storage under test: a running platform ticked by the test on a stepped clock,
// an SDK with a data save policy, SDK settings over fake online services, a data provider
// controller whose one provider's online cache answers scripted trims, an application root and
// the free space the storage sees.
#include "support/WalkedMapView.h"
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/DataProviderCustomization.h>

#include <API/OffboardListener.h>
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>

#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

constexpr uint64 kStorageMB = 1048576;

inline std::string StorageU8(const char16_t* text) { return text ? QString::fromUtf16(text).toStdString() : std::string(); }
inline std::u16string StorageU16(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

// The clock of the engine's timers, stepped by the tests (microseconds).
inline int64 g_OnlineStorageNow = 0;
inline int64 OnlineStorageNow() { return g_OnlineStorageNow; }

// An SDK whose data save policy the test sets.
class OnlineStorageSdk : public FakeSdk {
public:
    qor::EDataSavePolicy GetDataSavePolicy() override { return m_Policy; }
    qor::EDataSavePolicy m_Policy = qor::DSP_Default;
};

// What the application hears.
class OnlineStorageApp : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool) override {}
    void onWorldwideRoadMapSupportDisabled(EReason reason) override { m_Disabled.push_back(reason); }
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    void onOnlineCacheSizeChange(int kb) override { m_Sizes.push_back(kb); }
    std::vector<int> m_Disabled;
    std::vector<int> m_Sizes;
};

class RefreshCountingView : public qortest::WalkedMapView {
public:
    int m_nRefreshes = 0;

protected:
    void OnRefreshRequest() override { ++m_nRefreshes; }
};

// One answer of a cache's trim: code, bytes freed, and how far the trim moves the clock (ms).
struct StorageTrimAnswer {
    uint64 code;
    uint64 bytes;
    int64 ms;
};

// The trims a cache was asked for and its scripted answers per file (the last one repeats).
struct StorageTrimScript {
    std::mutex mutex;
    std::map<std::u16string, std::deque<StorageTrimAnswer>> answers;
    std::vector<std::pair<std::string, double>> asked;
    // While closed, GetCacheFileSize waits (bounded) before answering.
    bool gateOpen = true;
    std::condition_variable gate;
    int sizeQueries = 0;
};

// An online cache of the test: its file type and sizes from the shared state, its trims scripted.
class ScriptedTrimCache : public FakeMapCache {
public:
    ScriptedTrimCache(std::shared_ptr<FakeCacheState> state, std::shared_ptr<StorageTrimScript> script)
        : FakeMapCache(state), m_pState(std::move(state)), m_pScript(std::move(script))
    {
    }
    int64 GetCacheFileSize(const char16_t* path) const override
    {
        {
            std::unique_lock<std::mutex> lock(m_pScript->mutex);
            ++m_pScript->sizeQueries;
            m_pScript->gate.wait_for(lock, std::chrono::seconds(10), [this] { return m_pScript->gateOpen; });
        }
        return FakeMapCache::GetCacheFileSize(path);
    }
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double fraction, uint32) override
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->asked.emplace_back(StorageU8(path), fraction);
        auto found = m_pScript->answers.find(path);
        if (found == m_pScript->answers.end() || found->second.empty())
            return pz::pair<uint64, uint64>(0, 0);
        const StorageTrimAnswer answer = found->second.front();
        if (found->second.size() > 1)
            found->second.pop_front();
        g_OnlineStorageNow += answer.ms * 1000;
        return pz::pair<uint64, uint64>(answer.code, answer.bytes);
    }

private:
    std::shared_ptr<FakeCacheState> m_pState;
    std::shared_ptr<StorageTrimScript> m_pScript;
};

class OnlineDataStorageFixture : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        g_OnlineStorageNow = 1000000000;
        pz::MultiTimer::SetNowFunc(&OnlineStorageNow);
        qor::SDKPtr = &m_Sdk;
        m_pRegistry.reset(new ScopedRegistry());
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->m_bConnected = true;
        m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_App));
        {
            ScopedFakeMapCache mapCache;
            m_pController = dp::CDataProviderController::Produce();
        }
        ASSERT_TRUE(m_pController);
        m_pCacheState->fileType = "toc";
        auto state = m_pCacheState;
        auto script = m_pScript;
        dp::cache::CPersistentOnlineCache::SetCreateCallback([state, script](const dp::cache::TOnlineCacheRequest&) {
            return pz::shared_ptr<dp::cache::ICache>(new ScriptedTrimCache(state, script),
                                                     [](dp::cache::ICache* c) { delete c; });
        });
        m_pProvider = RecordingProvider::Make(3, 0);
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        ASSERT_TRUE(m_pProvider);
        ASSERT_TRUE(m_Root.isValid());
        ASSERT_TRUE(QDir(m_Root.path()).mkpath("res") && QDir(m_Root.path()).mkpath("data"));
        m_Res = m_Root.path().toStdString() + "/res/Data/Temporary/Tiles/";
        m_Data = m_Root.path().toStdString() + "/data/Data/Temporary/Tiles/";
        SetPaths(true, true);
        COnlineDataStorage::SetFreeSpaceSource([this](const char16_t* path) -> int64 {
            std::lock_guard<std::mutex> lock(m_FreeMutex);
            const std::string folder = StorageU8(path);
            auto found = m_FreeByFolder.find(folder);
            return found != m_FreeByFolder.end() ? found->second : m_nFree;
        });
        m_pStorage.reset(new COnlineDataStorage());
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pStorage.get());
    }
    void TearDown() override
    {
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, static_cast<COnlineDataStorage*>(nullptr));
        m_pStorage.reset();
        COnlineDataStorage::RemoveFreeSpaceSource();
        m_pProvider.reset();
        m_pController.reset();
        m_pRegistry.reset();
        m_Sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        pz::MultiTimer::SetNowFunc(nullptr);
        // The online cache asked the render parameters for its folder, which brought them up on the
        // platform heap; the SDK's release would let them go before the platform stops.
        sdk_internal::CDataProviderCustomization::Release();
        ApiThreadTest::TearDown();
    }

    void SetPaths(bool resWritable, bool dataWritable)
    {
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
            StorageU16(m_Root.path().toStdString() + "/res").c_str(), resWritable,
            StorageU16(m_Root.path().toStdString() + "/data").c_str(), dataWritable));
    }
    void SetFree(int64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_FreeMutex);
        m_nFree = bytes;
    }
    // Steps the clock by ms, then ticks the main timer once.
    void Advance(int64 ms)
    {
        g_OnlineStorageNow += ms * 1000;
        Tick();
    }
    // Lets a prepare job end and the shots it posted run.
    void Settle()
    {
        m_pStorage->WaitForPrepareJob();
        Tick();
    }
    bool Restricted() const
    {
        return (m_pOnline->GetServiceRestrictions(static_cast<pz::TServicesIDs>(1)) &
                COnlineServicesController::kNoDiskSpace) != 0;
    }
    // A file of the storage folder with its size and modification time (seconds).
    std::string File(const std::string& name, size_t size, long mtime)
    {
        const std::string path = StorageU8(m_pStorage->GetStoragePath()) + name;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(std::string(size, 'x').c_str(), qint64(size));
        file.close();
        struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
        ::utimes(path.c_str(), tv);
        return path;
    }
    // A cache file: the cache accounts for counted bytes.
    std::string CacheFile(const std::string& name, int64 counted, long mtime)
    {
        const std::string path = File(name, 10, mtime);
        m_pCacheState->fileSizes[StorageU16(path)] = counted;
        return path;
    }
    void Script(const std::string& path, std::deque<StorageTrimAnswer> answers)
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        m_pScript->answers[StorageU16(path)] = std::move(answers);
    }
    std::vector<std::string> AskedNames()
    {
        std::lock_guard<std::mutex> lock(m_pScript->mutex);
        std::vector<std::string> names;
        for (const auto& a : m_pScript->asked)
            names.push_back(a.first.substr(a.first.rfind('/') + 1));
        return names;
    }
    // Init with plenty of space, the first size report told and forgotten.
    void Start()
    {
        SetFree(int64(1000 * kStorageMB));
        // The remembered size is process-wide: a value no test reports makes the next one heard.
        NotifyCacheSizeChange(0xFFFFFFFFu);
        ASSERT_TRUE(m_pStorage->Init());
        Tick();
        Settle();
        m_App.m_Sizes.clear();
    }

    OnlineStorageSdk m_Sdk;
    OnlineStorageApp m_App;
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    FakeOnlineServices* m_pOnline = nullptr;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    std::shared_ptr<FakeCacheState> m_pCacheState = std::make_shared<FakeCacheState>();
    std::shared_ptr<StorageTrimScript> m_pScript = std::make_shared<StorageTrimScript>();
    pz::shared_ptr<RecordingProvider> m_pProvider;
    QTemporaryDir m_Root;
    std::string m_Res;
    std::string m_Data;
    std::mutex m_FreeMutex;
    int64 m_nFree = int64(1000 * kStorageMB);
    std::map<std::string, int64> m_FreeByFolder;
    std::unique_ptr<COnlineDataStorage> m_pStorage;
};

} // namespace qortest
