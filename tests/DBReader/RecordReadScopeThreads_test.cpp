#include <DBReader/MapDBReader.h>
#include <DBReader/RecordReadScope.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/DBReaderTestSupport.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/StorageClientFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace RecordReadScopeThreads_test {

using DBReader::CRecordReadScope;
using DBReader::TReaderCustomization;

const uint32 kTile = qttools::TTileIdOps::BuildID(77, 88, 12);
const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

class RecordReadScopeThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pTiles.reset(new qortest::TileReader());
        ASSERT_TRUE(m_pTiles->IsValid());
        m_pTiles->Storage().m_bKeepReads = false;
        Put(0x10);
    }
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    // The tile with nodes value .. value + 15.
    void Put(uint8_t value)
    {
        mapwriter::TTileRecordDesc record;
        record.id = kTile;
        record.sectionFlags = 0x08;
        for (uint8_t i = 0; i < 16; ++i)
            record.sections[3].push_back(uint8_t(value + i));
        m_pTiles->Storage().Put(kTile, mapwriter::EncodeTileRecord(record, false));
    }
    int32 ReadFirst(uint8& first)
    {
        uint8 buffer[16] = {};
        const int32 n = m_pTiles->Reader().ReadMapData(kTile, 0, buffer, 16, DBReader::eMapDataNodes, kPlain, nullptr);
        first = buffer[0];
        return n;
    }

    std::unique_ptr<qortest::TileReader> m_pTiles;
};

// Another thread's read waits for the scope's end (the scope holds the storage lock), and it
// neither uses nor fills the scope's headers: the scope belongs to its thread.
TEST_F(RecordReadScopeThreadsTest, AnotherThreadWaitsAndKeepsItsOwnLookups)
{
    std::atomic<bool> done{false};
    std::atomic<int32> count{0};
    std::atomic<int> first{0};
    std::thread other;
    {
        const CRecordReadScope scope(&m_pTiles->Reader(), kPlain);
        uint8 mine = 0;
        ASSERT_EQ(ReadFirst(mine), 16);
        EXPECT_EQ(mine, 0x10);
        other = std::thread([&] {
            EXPECT_EQ(CRecordReadScope::Held(&m_pTiles->Reader(), kPlain), nullptr);
            uint8 value = 0;
            count = ReadFirst(value);
            first = value;
            done = true;
        });
        // Held until the other read waits for the storage lock: a fixed pause would end the scope
        // before a late-started thread even asked for it, and no wait would be counted.
        EXPECT_TRUE(qortest::Eventually([&] { return m_pTiles->Storage().m_nLockWaits.load() >= 1; }))
            << "the other thread's read never waited for the scope's lock";
        EXPECT_FALSE(done.load()) << "read under another thread's scope";
    }
    other.join();
    EXPECT_EQ(count.load(), 16);
    EXPECT_EQ(first.load(), 0x10);
    EXPECT_GE(m_pTiles->Storage().m_nLockWaits.load(), 1);
    EXPECT_EQ(m_pTiles->Storage().m_nLockTimeouts.load(), 0);
}

// Scoped reads of a region tile and a downloaded one keep their chunks from record to record
// while another thread's reads evict chunks of a three-chunk cache and a writer downloads the
// second tile again and again: every read gives its tile's bytes whole, old or new.
class RecordReadScopeChunksThreadsTest : public qortest::StorageClientTest {};

TEST_F(RecordReadScopeChunksThreadsTest, KeptChunksStayRightWhileOthersEvictAndWrite)
{
    using Bytes = std::vector<uint8_t>;
    std::vector<mapwriter::TZoneTile> tiles;
    for (uint32 i : {0u, 2u, 3u})
        tiles.push_back({i, qortest::SpanningRecord(Tile(i), uint8_t(10 * i + 1), false)});
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, tiles)}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_TRUE(m_Tree.Client().ResizeFileCaches(3, 3));
    int32 start = 0;
    ASSERT_TRUE(Download(Tile(1), qortest::SpanningRecord(Tile(1), 50, true), start));
    const Bytes node0 = qortest::CountingBytes(9000, 2), old1 = qortest::CountingBytes(9000, 51),
                new1 = qortest::CountingBytes(9000, 91);
    const auto at = [](const Bytes& b, uint32 offset, uint32 n) { return Bytes(b.begin() + offset, b.begin() + offset + n); };

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0}, writes{0};
    std::thread evicting([&] {
        Bytes buffer(64);
        for (uint32 round = 0; !done; ++round)
            for (uint32 i : {2u, 3u})
                m_Tree.Reader().ReadMapData(Tile(i), (round * 4099) % 8900, buffer.data(), 64, DBReader::eMapDataNodes,
                                            kPlain, nullptr);
    });
    std::thread writer([&] {
        int32 at = 0;
        for (int n = 0; n < 40; ++n)
            if (Download(Tile(1), qortest::SpanningRecord(Tile(1), n % 2 ? 50 : 90, true), at))
                ++writes;
    });
    for (uint32 record = 0; record < 400; ++record) {
        const CRecordReadScope scope(&m_Tree.Reader(), kPlain);
        for (uint32 offset : {100u, 8190u, 100u + record % 50}) {
            Bytes bytes(16);
            const int32 n0 =
                m_Tree.Reader().ReadMapData(Tile(0), offset, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr);
            if (n0 != 16 || bytes != at(node0, offset, 16))
                ++wrong;
            const int32 n1 =
                m_Tree.Reader().ReadMapData(Tile(1), offset, bytes.data(), 16, DBReader::eMapDataNodes, kPlain, nullptr);
            if (n1 != 16 || (bytes != at(old1, offset, 16) && bytes != at(new1, offset, 16)))
                ++wrong;
        }
    }
    writer.join();
    done = true;
    evicting.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(writes.load(), 40);
}

} // namespace RecordReadScopeThreads_test
} // namespace
