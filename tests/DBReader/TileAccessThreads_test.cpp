#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace TileAccessThreads_test {

using DBReader::CDBReader;
using DBReader::TReaderCustomization;
using DBReader::TTileData;

const uint32 kTile = qttools::TTileIdOps::BuildID(300, 400, 12);

// A tile access object that, like the map cache, looks a tile up on another thread that reads
// through the same reader, and waits for it: a reader that kept the storage lock meanwhile would
// never see that thread finish.
class OtherThreadTileAccess : public DBReader::ITileAccess {
public:
    explicit OtherThreadTileAccess(std::shared_ptr<qortest::TileReader> tiles) : m_pTiles(std::move(tiles)) {}
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    const TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        // All that the look-up touches is its own, the reader included: a thread left behind by a
        // hang finishes on live objects once the reader gives the lock back.
        struct TLookUp {
            std::shared_ptr<qortest::TileReader> tiles;
            TTileData tile{};
            bool found = false;
            bool decoded = false;
        };
        const std::shared_ptr<TLookUp> state = std::make_shared<TLookUp>();
        state->tiles = m_pTiles;
        std::packaged_task<void()> lookUp([state, tileId, slot] {
            state->decoded = state->tiles->Reader().GetTile(tileId, state->tile, state->found, {slot, nullptr, nullptr}) != nullptr;
        });
        std::future<void> done = lookUp.get_future();
        std::thread other(std::move(lookUp));
        // The deadline only bounds a hang; a sound reader answers at once.
        m_bFinishedInTime = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!m_bFinishedInTime) {
            other.detach();
            return nullptr;
        }
        other.join();
        found = state->found;
        m_Tile = state->tile;
        return state->decoded ? &m_Tile : nullptr;
    }
    bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }

    std::shared_ptr<qortest::TileReader> m_pTiles;
    TTileData m_Tile{};
    bool m_bFinishedInTime = false;
};

class TileAccessThreads : public qortest::PlatformTest {};

TEST_F(TileAccessThreads, TheStorageLockIsFreeWhileTheTileAccessLooksUp)
{
    const std::shared_ptr<qortest::TileReader> tiles = std::make_shared<qortest::TileReader>();
    ASSERT_TRUE(tiles->IsValid());
    mapwriter::TTileRecordDesc record;
    record.id = kTile;
    record.sectionFlags = 0x08;
    record.sections[3] = {'n', 'o', 'd', 'e', 's'};
    tiles->Storage().Put(kTile, mapwriter::EncodeTileRecord(record, false));

    OtherThreadTileAccess access(tiles);
    const TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, &access};
    uint8 buffer[5] = {};
    EXPECT_EQ(tiles->Reader().ReadMapData(kTile, 0, buffer, 5, DBReader::eMapDataNodes, custom, nullptr), 5);
    EXPECT_TRUE(access.m_bFinishedInTime);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), record.sections[3]);
    for (const qortest::FakeTileStorage::TRead& read : tiles->Storage().Reads())
        EXPECT_TRUE(read.locked);
}

// Section reads from several threads at once through one reader: each gets its own bytes.
TEST_F(TileAccessThreads, ConcurrentSectionReads)
{
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    std::vector<uint32> ids;
    for (uint32 i = 0; i < 4; ++i) {
        ids.push_back(qttools::TTileIdOps::BuildID(300 + i, 400, 12));
        mapwriter::TTileRecordDesc record;
        record.id = ids.back();
        record.sectionFlags = 0x21;
        record.sections[0] = std::vector<uint8_t>(3, 'x');
        record.sections[5] = std::vector<uint8_t>(16, uint8_t('A' + i));
        tiles.Storage().Put(ids.back(), mapwriter::EncodeTileRecord(record, false));
    }
    const TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    std::vector<int> wrong(ids.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < ids.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                uint8 buffer[16];
                if (tiles.Reader().ReadMapData(ids[t], 0, buffer, 16, DBReader::eMapDataAdmin, plain, nullptr) != 16 ||
                    std::vector<uint8_t>(buffer, buffer + 16) != std::vector<uint8_t>(16, uint8_t('A' + t)))
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(ids.size(), 0));
}

} // namespace TileAccessThreads_test
} // namespace
