#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <Engine/MapRes/WorldMapDB.h>

#include "support/ApiThreadFixture.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/StorageClientTestSupport.h"
#include "support/WorldMapDBTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace WorldMapDBThreads_test {

// The storage client, telling the test whenever a thread has taken its storage lock.
class LockWatchedClient : public DBReader::CDBStorage_Client {
public:
    using CDBStorage_Client::CDBStorage_Client;
    void LockStorage() override
    {
        CDBStorage_Client::LockStorage();
        if (m_OnLocked)
            m_OnLocked();
    }
    std::function<void()> m_OnLocked;
};

// Set on the thread that makes the storage change.
thread_local bool tChanger = false;

// The world map database over the storage client, as the SDK's start-up opens it, with the
// online data storage in the root's zone folder.
class WorldMapDBThreads : public qortest::ApiThreadTest {
public:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Root.Install());
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnlineStorage = std::make_unique<qortest::ZoneFolderStorage>(m_Root.ZoneFolder());
        m_pRegistry->Lend(m_pRegistry->m_pOnlineDataStorage, m_pOnlineStorage.get());
        DBReader::IDBStorage::SetCreateCallback([this](DBReader::IDBStorageListener* listener) {
            m_pClient = new LockWatchedClient(listener);
            return static_cast<DBReader::IDBStorage*>(m_pClient);
        });
    }
    void TearDown() override
    {
        m_pDb.reset();
        DBReader::IDBStorage::RemoveCreateCallback();
        m_pRegistry.reset();
        m_pOnlineStorage.reset();
        m_pSdk.reset();
        ApiThreadTest::TearDown();
    }

    qortest::WorldMapRoot m_Root;
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<COnlineDataStorage> m_pOnlineStorage;
    LockWatchedClient* m_pClient = nullptr;
    pz::shared_ptr<CWorldMapDB> m_pDb;
};

// A storage change re-opens the storage under the storage lock while the downloader commits a
// tile, which holds the disk cache's write lock and then takes the storage lock. The change is
// let on only once the commit holds the write lock, when it has taken the storage lock first:
// then each waits for the other's lock unless both take them in the commit's order.
TEST_F(WorldMapDBThreads, AStorageChangeBesideACommitTakesTheLocksInTheCommitsOrder)
{
    const struct {
        const char* what;
        std::function<bool(CWorldMapDB&)> change;
    } rows[] = {
        {"reopen", [](CWorldMapDB& db) { return db.Reopen(); }},
        {"new map", [](CWorldMapDB& db) { return db.NewMapStorage(2, false), true; }},
        {"deletion", [](CWorldMapDB& db) { return db.DeleteFromDBStorage(2); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_Root.WriteClientMaps();
        m_pDb = pz::make_shared<CWorldMapDB>();
        ASSERT_EQ(m_pDb->InitMap(false), 0);
        ASSERT_NE(m_pClient, nullptr);
        pz::ThreadSync& writeLock = *m_pClient->m_DiskCache.GetSync(DBReader::TTilesDiskCache::eWriteLock);
        const uint32 tile = m_pClient->GetQTZone()->GetTileId(128, 0);
        std::vector<uint8_t> record = qortest::LetterRecord(tile, 'D', true);
        const int32 start = m_pDb->AddTileDataStart(tile, uint32(record.size()), false);
        ASSERT_GT(start, 0);

        std::atomic<bool> changeLocked{false};
        std::atomic<int> finished{0};
        m_pClient->m_OnLocked = [&] {
            if (!tChanger || changeLocked.exchange(true))
                return;
            // Bounds a hang only: the commit takes the write lock at once.
            if (!writeLock.IsHeldByCaller())
                qortest::Eventually([&] { return writeLock.IsSyncStart(); });
        };
        bool changed = false, committed = false;
        std::thread change([&] {
            tChanger = true;
            changed = r.change(*m_pDb);
            ++finished;
        });
        std::thread commit([&] {
            qortest::Eventually([&] { return changeLocked.load(); });
            uint32 size = uint32(record.size());
            committed = m_pDb->AddTileData(tile, uint32(start), record.data(), size, false, start);
            ++finished;
        });
        if (!qortest::Eventually([&] { return finished == 2; }, 30000)) {
            ADD_FAILURE() << r.what << ": the storage change and the commit wait for each other's lock";
            // They hold their locks for ever: they can be neither joined nor freed.
            std::fflush(nullptr);
            std::_Exit(1);
        }
        change.join();
        commit.join();
        m_pClient->m_OnLocked = nullptr;
        EXPECT_TRUE(changed);
        EXPECT_TRUE(committed);
        std::vector<uint8_t> got(record.size());
        DBReader::TDataLocation location = DBReader::eLocationNone;
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        EXPECT_EQ(m_pDb->ReadMapData(tile, 0, got.data(), uint32(got.size()), DBReader::eMapDataWholeTile, plain, &location),
                  int32(record.size()));
        EXPECT_EQ(got, record);
        EXPECT_EQ(location, DBReader::eLocationOnlineCache);
        m_pDb.reset();
        m_pClient = nullptr;
    }
}

} // namespace WorldMapDBThreads_test
} // namespace
