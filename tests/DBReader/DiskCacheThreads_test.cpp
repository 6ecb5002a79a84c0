#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/Eventually.h"
#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace DiskCacheThreads_test {

using Bytes = std::vector<uint8_t>;

class DiskCacheThreads : public qortest::StorageClientTest {};

// Readers, a writer and the notification passes at once: a reader sees a tile whole or not at
// all, and every commit is told once, in order.
TEST_F(DiskCacheThreads, ReadersWriterAndNotificationsAtOnce)
{
    std::vector<mapwriter::TZoneTile> regionTiles;
    for (uint32 i = 0; i < 10; ++i)
        regionTiles.push_back({i, qortest::LetterRecord(Tile(i), 'R')});
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, regionTiles)}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = *m_Tree.Client().GetStorageUpd();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&, r] {
            while (!done) {
                for (uint32 i = 0; i < kZoneTiles; ++i) {
                    const Bytes expected = qortest::LetterRecord(Tile(i), i < 10 ? 'R' : 'W', i >= 10);
                    const Bytes got = ReadTile(Tile(i), 0, uint32(expected.size()));
                    if (!got.empty() && got != expected)
                        ++torn;
                }
                (void)r;
            }
        });
    std::thread writer([&] {
        for (uint32 i = 10; i < kZoneTiles; ++i) {
            Bytes record = qortest::LetterRecord(Tile(i), 'W', true);
            const int32 start = update.NewTileStart(Tile(i), uint32(record.size()), false);
            uint32 size = uint32(record.size());
            if (start < 0 || !update.NewTileData(Tile(i), uint32(start), record.data(), size, false, start))
                ++torn;
            update.PublishChanges();
        }
        done = true;
    });
    std::vector<std::string> told;
    EXPECT_TRUE(qortest::Eventually([&] {
        Tick();
        for (const std::string& event : m_Listener.Take())
            told.push_back(event);
        return done && told.size() >= kZoneTiles - 10;
    }));
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
    std::vector<std::string> expected;
    for (uint32 i = 10; i < kZoneTiles; ++i)
        expected.push_back("finished " + std::to_string(Tile(i)) + " new " +
                           std::to_string(qortest::LetterRecord(Tile(i), 'W', true).size()));
    EXPECT_EQ(told, expected);
    for (uint32 i = 10; i < kZoneTiles; ++i)
        EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(i)), DBReader::eLocationOnlineCache) << i;
}

// A discard waits for a commit in progress: the commit rewrites the part of the table that it
// read before, and must not put the discarded entry back.
TEST_F(DiskCacheThreads, DiscardWaitsForACommitInProgress)
{
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, 512, {{1, qortest::LetterRecord(Tile(1), 'Z', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_EQ(m_Tree.Client().GetTileLocation(Tile(1)), DBReader::eLocationOnlineCache);
    DBReader::IDBStorageUpdate& update = *m_Tree.Client().GetStorageUpd();
    Bytes record = qortest::LetterRecord(Tile(2), 'N', true);
    const int32 start = update.NewTileStart(Tile(2), uint32(record.size()), false);
    ASSERT_GT(start, 0);

    // Readers are held off while the discard and the commit line up behind them.
    m_Tree.Client().LockStorage();
    std::atomic<bool> discardStarted{false}, commitStarted{false};
    std::thread discard([&] {
        discardStarted = true;
        m_Tree.Client().ReportCorruptTileData(Tile(1));
    });
    pz::ThreadSync& writeLock = *m_Tree.Disk().GetSync(DBReader::TTilesDiskCache::eWriteLock);
    // The discard holds the write lock while it waits for the storage lock.
    EXPECT_TRUE(qortest::Eventually([&] { return discardStarted && writeLock.IsSyncStart(); }, 2000));
    bool committed = false;
    std::thread commit([&] {
        commitStarted = true;
        uint32 size = uint32(record.size());
        committed = update.NewTileData(Tile(2), uint32(start), record.data(), size, false, start);
    });
    while (!commitStarted)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    m_Tree.Client().UnlockStorage();
    discard.join();
    commit.join();
    EXPECT_TRUE(committed);
    EXPECT_EQ(TableValue(1), 0u) << "the discarded entry stays cleared";
    EXPECT_EQ(TableValue(2), uint32(start));
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"discarded " + std::to_string(Tile(1))});
}

// A caller that holds the storage lock does not wait for the write lock (a commit holding it
// waits for the storage lock): the tile is left for its next report, and discarded once the
// write lock is free.
TEST_F(DiskCacheThreads, DiscardUnderTheStorageLockDoesNotWaitForAWriter)
{
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, 512, {{1, qortest::LetterRecord(Tile(1), 'Z', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    pz::ThreadSync& writeLock = *m_Tree.Disk().GetSync(DBReader::TTilesDiskCache::eWriteLock);
    std::atomic<bool> held{false}, release{false};
    std::thread writer([&] {
        writeLock.StartSync(true);
        held = true;
        // Bounds a hang only: the test lets go at once.
        qortest::Eventually([&] { return release.load(); });
        writeLock.StopSync();
    });
    ASSERT_TRUE(qortest::Eventually([&] { return held.load(); }));
    m_Tree.Client().LockStorage();
    m_Tree.Client().ReportCorruptTileData(Tile(1));
    release = true;
    m_Tree.Client().UnlockStorage();
    writer.join();
    EXPECT_TRUE(m_Listener.Take().empty());
    EXPECT_EQ(TableValue(1), file.positions[0]);

    m_Tree.Client().LockStorage();
    m_Tree.Client().ReportCorruptTileData(Tile(1));
    m_Tree.Client().UnlockStorage();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"discarded " + std::to_string(Tile(1))});
    EXPECT_EQ(TableValue(1), 0u);
}

// A re-open while a download runs: the zones, version and unit a writer works with do not change
// under it, and every commit reads back afterwards.
TEST_F(DiskCacheThreads, ReopenWhileAWriterCommits)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = *m_Tree.Client().GetStorageUpd();
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    std::thread reopen([&] {
        while (!done)
            if (!m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()))
                ++failed;
    });
    std::thread writer([&] {
        for (uint32 i = 0; i < kZoneTiles; ++i) {
            Bytes record = qortest::LetterRecord(Tile(i), 'O', true);
            const int32 start = update.NewTileStart(Tile(i), uint32(record.size()), false);
            uint32 size = uint32(record.size());
            if (start < 0 || !update.NewTileData(Tile(i), uint32(start), record.data(), size, false, start))
                ++failed;
        }
        done = true;
    });
    writer.join();
    reopen.join();
    EXPECT_EQ(failed, 0);
    for (uint32 i = 0; i < kZoneTiles; ++i) {
        const Bytes expected = qortest::LetterRecord(Tile(i), 'O', true);
        EXPECT_EQ(ReadTile(Tile(i), 0, uint32(expected.size())), expected) << i;
    }
}

} // namespace DiskCacheThreads_test
} // namespace
