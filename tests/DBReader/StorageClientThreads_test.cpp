// The storage client's region list changed on one thread while others read through it.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace StorageClientThreads_test {

using Bytes = std::vector<uint8_t>;

class StorageClientThreads : public qortest::StorageClientTest {};

// Readers read the tiles of two installed regions and ask which regions hold them while a
// region is deleted: every read is a region's record whole or nothing, and the region lists name
// only installed regions.
TEST_F(StorageClientThreads, ARegionDeletedWhileReadersReadIt)
{
    constexpr uint32 kTiles = 10;
    for (const auto& region : {std::make_pair("a.cmap", 11u), std::make_pair("b.cmap", 12u)}) {
        std::vector<mapwriter::TZoneTile> tiles;
        for (uint32 i = 0; i < kTiles; ++i)
            tiles.push_back({i, qortest::LetterRecord(Tile(i), region.first[0] == 'a' ? 'A' : 'B')});
        ASSERT_TRUE(m_Tree.AddRegion(region.first, region.second, {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, tiles)}}));
    }
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = Update();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, strangers{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                for (uint32 i = 0; i < kTiles; ++i) {
                    const Bytes a = qortest::LetterRecord(Tile(i), 'A'), b = qortest::LetterRecord(Tile(i), 'B');
                    const Bytes got = ReadTile(Tile(i), 0, uint32(a.size()));
                    if (!got.empty() && got != a && got != b)
                        ++torn;
                    reads += got.empty() ? 0 : 1;
                    pz::vector<uint32> regions;
                    m_Tree.Client().GetTileRegions(Tile(i), regions);
                    for (uint32 id : regions)
                        if (id != 11 && id != 12)
                            ++strangers;
                }
            }
        });
    // The readers have read before the first region goes.
    while (reads.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(update.DeleteStorageDataMap(11));
    EXPECT_FALSE(update.DeleteStorageDataMap(11)) << "gone already";
    EXPECT_TRUE(update.DeleteStorageDataMap(12));
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(strangers.load(), 0);
    EXPECT_EQ(m_Tree.Client().GetMapList()->GetRegionCount(), 0u);
    pz::vector<uint32> regions;
    m_Tree.Client().GetTileRegions(Tile(0), regions);
    EXPECT_TRUE(regions.empty());
}

} // namespace StorageClientThreads_test
} // namespace
