/*
 * Drives the reader's storage calls against a test map tree, checking return values, files on disk
 * and the listener's event texts. One test takes a tile through reservation, writing, commit and
 * lookup, cancels a second one, then tries to clean up the zone file. The other resolves map ids
 * from paths and ends by resetting the storage. In both, the tree is opened with the listener
 * before the reader is used.
 */
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {
namespace MapDBReaderStorage_test {

using Bytes = std::vector<uint8_t>;

class ReaderStorageOps : public qortest::StorageClientTest {};

// The online map cache's road through the reader: start, pieces, commit, a cancel, one pass.
TEST_F(ReaderStorageOps, TileWritesThroughTheReader)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::CDBReader& reader = m_Tree.Reader();
    Bytes record = qortest::LetterRecord(Tile(7), 'T', true);
    const int32 start = reader.AddTileDataStart(Tile(7), uint32(record.size()), false);
    ASSERT_EQ(start, 512);
    uint32 size = uint32(record.size());
    EXPECT_TRUE(reader.AddTileData(Tile(7), uint32(start), record.data(), size, false, -1));
    EXPECT_EQ(size, 0u) << "less than a unit waits for the commit";
    // The first call took 0 bytes and wrote that into size, so the full length is set again and
    // the whole record handed over once more. Passing start instead of -1 as the last argument
    // commits it.
    size = uint32(record.size());
    EXPECT_TRUE(reader.AddTileData(Tile(7), uint32(start), record.data(), size, false, start));
    // Tile 7's record is shorter than a unit, yet the next start is 512 + 512 = 1024: space is not
    // packed to the byte.
    EXPECT_EQ(reader.AddTileDataStart(Tile(8), 10, false), 1024);
    reader.CancelTileData(Tile(8), false);
    EXPECT_TRUE(reader.IsTileCached(Tile(7)));
    EXPECT_EQ(reader.GetTileLocation(Tile(7)), DBReader::eLocationOnlineCache);
    EXPECT_EQ(reader.GetTileLocation(Tile(8)), DBReader::eLocationNone);
    // By position: the centre of the tile at its level (2).
    pz::Envelope<int> envelope;
    reader.MapBaseValues()->GetTileEnvelope(Tile(7), envelope);
    const pz::Vec2<int> centre((envelope.left + envelope.right) / 2, (envelope.top + envelope.bottom) / 2);
    EXPECT_TRUE(reader.IsTileCached(centre, 2));
    EXPECT_EQ(reader.GetTileLocation(centre, 2), DBReader::eLocationOnlineCache);
    // The same point at level 1 falls in another tile, which was never written.
    EXPECT_EQ(reader.GetTileLocation(centre, 1), DBReader::eLocationNone);
    reader.AddTileDataFinished();
    // Take hands over just the events since the previous Take, so the later checks see neither of
    // these two again.
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>({"finished " + std::to_string(Tile(7)) + " new " + std::to_string(record.size()),
                                                           "cancelled " + std::to_string(Tile(8)) + " new"}));

    pz::StringW name;
    reader.GetOnlineStorageFileName(kZone, name);
    EXPECT_EQ(QString::fromStdU16String(name.GetString()).toStdString(), m_Tree.ZonePath(kZone));
    EXPECT_EQ(std::u16string(reader.GetStorageFileType()), u"*.dat1");
    reader.ReportCorruptedTileData(Tile(7));
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"discarded " + std::to_string(Tile(7))});
    // Held open by a read slot since the reads above: not cleaned up, the listener not asked.
    bool isCacheFile = false;
    EXPECT_FALSE(reader.CleanUpZone(name.GetString(), isCacheFile));
    EXPECT_TRUE(isCacheFile);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    EXPECT_TRUE(m_Listener.Take().empty());
}

// The map id of a path is looked up by its file name alone; the storage never suspends.
TEST_F(ReaderStorageOps, MapIdFromPathAndTheStoragesFiles)
{
    ASSERT_TRUE(m_Tree.AddRegion("europe.cmap", 41, {}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::CDBReader& reader = m_Tree.Reader();
    EXPECT_EQ(reader.GetMapIdFromPath(u"/somewhere/else/europe.cmap"), 41u);
    EXPECT_EQ(reader.GetMapIdFromPath(u"europe.cmap"), 41u);
    EXPECT_EQ(reader.GetMapIdFromPath(u"/x/asia.cmap"), 0u);
    const int64 size = int64(qortest::AppMapsRoot::ReadFile(m_Tree.Root().MapPath("europe.cmap")).size());
    // No tile is written in this test, so the region file alone makes up the total.
    EXPECT_EQ(reader.GetStorageTotalDiskSpace(), size);
    reader.SuspendStorageIO(true);
    EXPECT_FALSE(reader.IsIOSuspended());
    reader.SuspendStorageIO(false);
    // The reset deletes installed region files too, so it has to come after the lookups and the
    // size check.
    EXPECT_TRUE(reader.ResetDBStorage());
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.Root().MapPath("europe.cmap")));
}

} // namespace MapDBReaderStorage_test
} // namespace
