#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/DBReaderTestSupport.h"
#include "support/ScopedDescriptorLimit.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/StorageClientFixture.h"

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

namespace {
namespace TilesDiskCacheWrite_test {

using DBReader::CDBStorage_Client;
using DBReader::TTilesDiskCache;
using Bytes = std::vector<uint8_t>;

const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
class DiskCacheWriteTest : public qortest::StorageClientTest {};

// The unit rules at the machine's unit (512) and at 4096: a new zone's file is its zero table
// area, a start of size 0 appends one empty record block, reservations round up, pieces down.
TEST_F(DiskCacheWriteTest, StartsAndPiecesInWholeUnits)
{
    const struct {
        uint32 unit, area, reserved5000, piece5000;
    } cases[] = {{512, 512, 5120, 4608}, {4096, 4096, 8192, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        qortest::StorageMapTree tree;
        ASSERT_TRUE(tree.Install());
        TTilesDiskCache::SetStorageUnitSize(c.unit == 512 ? 0 : c.unit);
        ASSERT_TRUE(tree.Open(&m_Listener));
        ASSERT_EQ(tree.Disk().GetUnitSize(), c.unit);
        DBReader::IDBStorageUpdate& update = *tree.Client().GetStorageUpd();

        EXPECT_EQ(update.NewTileStart(Tile(0), 0, false), int32(c.area));
        // The last writer of the zone closes its file (a cancel does too).
        update.NewTileCancel(Tile(0), false);
        const Bytes file = tree.ReadZoneFile(kZone);
        ASSERT_EQ(file.size(), size_t(c.area) * 2) << "WM_7_128.dat1: table area and one record block";
        EXPECT_EQ(Bytes(file.begin(), file.begin() + c.area), Bytes(c.area, 0));
        // The tile id (level 2, column 0, row 0: 0x800) and a zero flags byte.
        EXPECT_EQ(Bytes(file.begin() + c.area, file.begin() + c.area + 6), Bytes({0x00, 0x08, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_EQ(Bytes(file.begin() + c.area + 6, file.end()), Bytes(c.area - 6, 0));

        const int32 start = update.NewTileStart(Tile(1), 5000, false);
        EXPECT_EQ(start, int32(2 * c.area));
        Bytes data(5000, 0x5A);
        uint32 size = 5000;
        EXPECT_TRUE(update.NewTileData(Tile(1), uint32(start), data.data(), size, false, -1));
        EXPECT_EQ(size, c.piece5000);
        update.NewTileCancel(Tile(1), false);
        const Bytes after = tree.ReadZoneFile(kZone);
        EXPECT_EQ(after.size(), size_t(2 * c.area + c.reserved5000));
        EXPECT_EQ(Bytes(after.begin() + start, after.begin() + start + size), Bytes(size, 0x5A));
        EXPECT_EQ(after[size_t(start) + size], 0) << "nothing past the whole units";
        tree.Close();
    }
}

TEST_F(DiskCacheWriteTest, CommittedTileIsReadableAndNotifiedOnTheMainTimer)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    mapwriter::TTileRecordDesc desc;
    desc.id = Tile(3);
    desc.sectionFlags = 0x49;
    desc.sections[0] = Bytes(400, 'n');
    desc.sections[3] = Bytes(300, 'o');
    desc.sections[6] = Bytes(200, 'l');
    const Bytes record = mapwriter::EncodeTileRecord(desc, true);
    ASSERT_GT(record.size(), 512u);
    int32 start = -1;
    ASSERT_TRUE(Download(Tile(3), record, start));
    EXPECT_EQ(TableValue(3), uint32(start));
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    DBReader::TDataLocation location = DBReader::eLocationNone;
    EXPECT_EQ(ReadTile(Tile(3), 0, uint32(record.size()), &location), record);
    EXPECT_EQ(location, DBReader::eLocationOnlineCache);
    EXPECT_FALSE(m_Tree.Client().IsEmptyOnlineCache());

    // Nothing before the pass, nothing without a tick.
    EXPECT_TRUE(m_Listener.Take().empty());
    Update().PublishChanges();
    EXPECT_TRUE(m_Listener.Take().empty());
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"finished " + std::to_string(Tile(3)) + " new " + std::to_string(record.size())});

    // An empty tile: the start of size 0 and a commit of no bytes; it reads as the empty record.
    start = Update().NewTileStart(Tile(4), 0, false);
    ASSERT_GT(start, 0);
    uint32 none = 0;
    EXPECT_TRUE(Update().NewTileData(Tile(4), uint32(start), nullptr, none, false, start));
    EXPECT_EQ(TableValue(4), uint32(start));
    DBReader::TTileData header;
    bool found = false;
    EXPECT_NE(m_Tree.Reader().GetTile(Tile(4), header, found, kPlain), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(header.m_Flags, 0u);
}

// Tiles of one zone in writing at once get areas of their own; the file stays open until the
// last ends; the queue is delivered in order, then the out-of-space call.
TEST_F(DiskCacheWriteTest, TwoTilesOfOneZoneAndTheNotificationOrder)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    const int32 a = Update().NewTileStart(Tile(0), 100, false);
    const int32 b = Update().NewTileStart(Tile(1), 100, false);
    EXPECT_EQ(a, 512);
    EXPECT_EQ(b, 1024);
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 2u);
    Bytes record = qortest::LetterRecord(Tile(0), 'A', true);
    uint32 size = uint32(record.size());
    ASSERT_TRUE(Update().NewTileData(Tile(0), uint32(a), record.data(), size, false, a));
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 1u) << "open for the other tile";
    Update().NewTileCancel(Tile(1), false);
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    // The cancelled tile's bytes stay, referenced by nothing.
    EXPECT_EQ(TableValue(1), 0u);
    EXPECT_EQ(m_Tree.ReadZoneFile(kZone).size(), 1536u);
    EXPECT_TRUE(ReadTile(Tile(1), 0, 10).empty());

    Update().PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>({"finished " + std::to_string(Tile(0)) + " new " + std::to_string(size),
                                                           "cancelled " + std::to_string(Tile(1)) + " new"}));
}

// A cancel of a part that is not in writing (a failed download cancels every part it waited for)
// leaves the zone's writers alone: the part in writing still commits, and only the notice goes.
TEST_F(DiskCacheWriteTest, CancelOfAPartNotInWritingKeepsTheOthers)
{
    const struct {
        const char* what;
        uint32 index; // of the tile in writing
        uint32 cancelled;
        bool update;
        const char* kind;
    } rows[] = {
        {"another tile of the zone, never started", 0, Tile(1), false, " new"},
        {"the buildings part of the tile in writing", 2, Tile(2), true, " update"},
    };
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const uint32 tile = Tile(r.index);
        Bytes record = qortest::LetterRecord(tile, 'A', true);
        const int32 start = Update().NewTileStart(tile, uint32(record.size()), false);
        ASSERT_GT(start, 0);
        Update().NewTileCancel(r.cancelled, r.update);
        EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 1u);
        uint32 size = uint32(record.size());
        ASSERT_TRUE(Update().NewTileData(tile, uint32(start), record.data(), size, false, start));
        EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
        EXPECT_EQ(TableValue(r.index), uint32(start));
        EXPECT_EQ(ReadTile(tile, 0, uint32(record.size())), record);
        Update().PublishChanges();
        Tick();
        EXPECT_EQ(m_Listener.Take(), std::vector<std::string>({"cancelled " + std::to_string(r.cancelled) + r.kind,
                                                               "finished " + std::to_string(tile) + " new " + std::to_string(size)}));
    }
}

TEST_F(DiskCacheWriteTest, StartAndCommitFailures)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    // An update needs the zone file.
    EXPECT_EQ(Update().NewTileStart(Tile(0), 10, true), -1);
    EXPECT_EQ(LastError().m_Type, pz::Exception::eAllocMemory);
    EXPECT_EQ(LastError().m_SysErr, 0);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));

    // A commit without a start: (9, 0), and no out-of-space call.
    uint32 size = 0;
    EXPECT_FALSE(Update().NewTileData(Tile(0), 512, nullptr, size, false, 512));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eInvalidValue);
    EXPECT_EQ(LastError().m_SysErr, 0);
    EXPECT_FALSE(m_Tree.Disk().IsOutOfSpace());
    Update().PublishChanges();
    Tick();
    EXPECT_TRUE(m_Listener.Take().empty());
}

// A zone file that is there but cannot be opened now (no descriptor) fails the start with (7, 2)
// and is kept as it is: replacing it would wipe its tiles.
TEST_F(DiskCacheWriteTest, ExistingZoneFileThatCannotBeOpenedIsKept)
{
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, 512, {{2, qortest::LetterRecord(Tile(2), 'K', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    // Only the start runs without descriptors (the checks may need one).
    DBReader::IDBStorageUpdate& update = Update();
    const uint32 tile = Tile(5);
    int32 start = 0;
    bool limited = false;
    {
        qortest::ScopedNoFreeDescriptors none;
        limited = none.IsSet();
        start = update.NewTileStart(tile, 100, false);
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileAccess);
    EXPECT_EQ(LastError().m_SysErr, 2);
    EXPECT_FALSE(m_Tree.Disk().IsOutOfSpace()) << "no shortage of space";
    EXPECT_EQ(m_Tree.ReadZoneFile(kZone), file.bytes);
    // Later the same start appends to it.
    EXPECT_EQ(Update().NewTileStart(Tile(5), 100, false), int32(file.bytes.size()));
    Update().NewTileCancel(Tile(5), false);
}

// An update appends the new section data and patches the stored header's fixed fields.
TEST_F(DiskCacheWriteTest, UpdateCommitPatchesTheBuildingsLocation)
{
    const Bytes record = qortest::LetterRecord(Tile(2), 'R', true, 0x19);
    const Bytes plain = qortest::LetterRecord(Tile(6), 'P', true, 0x09);
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, 512, {{2, record}, {6, plain}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_EQ(ReadTile(Tile(2), 0, uint32(record.size())), record);

    const int32 start = Update().NewTileStart(Tile(2), 300, true);
    ASSERT_EQ(start, int32(file.bytes.size()));
    Bytes data(300, 'N');
    uint32 size = 300;
    ASSERT_TRUE(Update().NewTileData(Tile(2), uint32(start), data.data(), size, true, start));
    DBReader::TTileData header;
    bool found = false;
    ASSERT_NE(m_Tree.Reader().GetTile(Tile(2), header, found, kPlain), nullptr);
    const uint32 rec = file.positions[0];
    EXPECT_EQ(header.m_SectionOffset[DBReader::eTileSectionBuildings], uint32(start) - rec);
    EXPECT_EQ(header.m_SectionSize[DBReader::eTileSectionBuildings], 300u);
    EXPECT_EQ(ReadTile(Tile(2), uint32(start) - rec, 300), data) << "read anew, not from a stale chunk";
    Update().PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"finished " + std::to_string(Tile(2)) + " update 300"});

    // A header without the section would reference nothing: the commit fails (6, 4), the header
    // stays, and the next pass reports the failure.
    const int32 other = Update().NewTileStart(Tile(6), 50, true);
    ASSERT_GT(other, 0);
    Bytes more(50, 'M');
    size = 50;
    EXPECT_FALSE(Update().NewTileData(Tile(6), uint32(other), more.data(), size, true, other));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileWrite);
    EXPECT_EQ(LastError().m_SysErr, 4);
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    const Bytes now = m_Tree.ReadZoneFile(kZone);
    EXPECT_EQ(Bytes(now.begin() + file.positions[1], now.begin() + file.positions[1] + plain.size()), plain);
    Update().PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"out of space"});
}

// The stored header of tile 0x800 with the buildings at offset 16, 32 bytes; flags 0x10 as one
// byte, and as two (0x90 0x00), which would be written back one byte shorter.
TEST(StorageClientHeader, UpdateLmkInfoKeepsTheHeaderLength)
{
    const Bytes shortest = {0x00, 0x08, 0x00, 0x00, 0x10, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xEE};
    Bytes bytes = shortest;
    pz::BinMem stream(bytes.data(), uint32(bytes.size()), false);
    EXPECT_TRUE(CDBStorage_Client::UpdateLmkInfo(stream, 0x800, 0x1234, 0x50));
    EXPECT_EQ(bytes, Bytes({0x00, 0x08, 0x00, 0x00, 0x10, 0x34, 0x12, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0xEE}));

    const Bytes padded = {0x00, 0x08, 0x00, 0x00, 0x90, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0xEE};
    bytes = padded;
    pz::BinMem longer(bytes.data(), uint32(bytes.size()), false);
    EXPECT_FALSE(CDBStorage_Client::UpdateLmkInfo(longer, 0x800, 0x1234, 0x50));
    EXPECT_EQ(bytes, padded);

    // Another tile's header, and one without the section, are left alone.
    bytes = shortest;
    pz::BinMem other(bytes.data(), uint32(bytes.size()), false);
    EXPECT_FALSE(CDBStorage_Client::UpdateLmkInfo(other, 0x801, 1, 1));
    const Bytes without = {0x00, 0x08, 0x00, 0x00, 0x01, 0x05, 'a', 'b', 'c', 'd', 'e'};
    bytes = without;
    pz::BinMem plain(bytes.data(), uint32(bytes.size()), false);
    EXPECT_FALSE(CDBStorage_Client::UpdateLmkInfo(plain, 0x800, 1, 1));
    EXPECT_EQ(bytes, without);
    // An empty update of it references nothing, so it succeeds and changes nothing.
    pz::BinMem empty(bytes.data(), uint32(bytes.size()), false);
    EXPECT_TRUE(CDBStorage_Client::UpdateLmkInfo(empty, 0x800, 1, 0));
    EXPECT_EQ(bytes, without);
}

// Only tiles of the zone file are discarded; a region's tile stays.
TEST_F(DiskCacheWriteTest, DiscardClearsOnlyZoneFileEntries)
{
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, mapwriter::EncodeZoneIndex(kZoneTiles, {{0, qortest::LetterRecord(Tile(0), 'R')}})}}));
    const Bytes cached = qortest::LetterRecord(Tile(1), 'Z', true);
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, mapwriter::EncodeZoneFile(kZoneTiles, 512, {{1, cached}}).bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    m_Tree.Reader().GetStorage()->ReportCorruptTileData(Tile(0));
    m_Tree.Reader().GetStorage()->ReportCorruptTileData(Tile(1));
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"discarded " + std::to_string(Tile(1))});
    EXPECT_EQ(TableValue(1), 0u);
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(1)), DBReader::eLocationNone);
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(0)), DBReader::eLocationRegionMap);
    // Also after the table is built anew.
    ASSERT_TRUE(m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()));
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(1)), DBReader::eLocationNone);
}

TEST_F(DiskCacheWriteTest, CleanUpDeletesOnlyIdleZoneFilesOfTheMap)
{
    const uint32 second = kZone + 1;
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{second, mapwriter::EncodeZoneIndex(kZoneTiles, {{0, qortest::LetterRecord(m_Zones.GetTileId(second, 0), 'R')}})}}));
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, mapwriter::EncodeZoneFile(kZoneTiles, 512, {{1, qortest::LetterRecord(Tile(1), 'Z', true)}}).bytes));
    ASSERT_TRUE(m_Tree.WriteZoneFile(second, mapwriter::EncodeZoneFile(kZoneTiles, 512, {{1, qortest::LetterRecord(m_Zones.GetTileId(second, 1), 'Z', true)}}).bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = Update();
    const std::u16string path = QString::fromStdString(m_Tree.ZonePath(kZone)).toStdU16String();

    bool isCacheFile = true;
    EXPECT_FALSE(update.CleanUpOnlineStorage(u"/tmp/WM_8_128.dat1", isCacheFile));
    EXPECT_FALSE(isCacheFile);

    // In writing: kept.
    const int32 start = update.NewTileStart(Tile(2), 10, false);
    ASSERT_GT(start, 0);
    EXPECT_FALSE(update.CleanUpOnlineStorage(path.c_str(), isCacheFile));
    EXPECT_TRUE(isCacheFile);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    update.NewTileCancel(Tile(2), false);
    m_Listener.Take();

    // Refused by the listener: kept.
    m_Listener.m_bCanDelete = false;
    EXPECT_FALSE(update.CleanUpOnlineStorage(path.c_str(), isCacheFile));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    m_Listener.m_bCanDelete = true;
    EXPECT_TRUE(update.CleanUpOnlineStorage(path.c_str(), isCacheFile));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>({"can delete 128", "can delete 128", "deleted 128"}));
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(1)), DBReader::eLocationNone);

    // A zone with sources stays known through them.
    const std::u16string secondPath = QString::fromStdString(m_Tree.ZonePath(second)).toStdU16String();
    EXPECT_TRUE(update.CleanUpOnlineStorage(secondPath.c_str(), isCacheFile));
    EXPECT_TRUE(m_Tree.Client().IsEmptyOnlineCache());
    EXPECT_EQ(m_Tree.Client().GetTileLocation(m_Zones.GetTileId(second, 0)), DBReader::eLocationRegionMap);
    EXPECT_EQ(m_Tree.Client().GetTileLocation(m_Zones.GetTileId(second, 1)), DBReader::eLocationNone);
}

TEST_F(DiskCacheWriteTest, DeleteStorageDataRemovesRegionsAndZoneFiles)
{
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {}));
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, mapwriter::EncodeZoneFile(kZoneTiles, 512, {}).bytes));
    ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_Tree.Root().ZonePath("other.bin"), {1}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    EXPECT_TRUE(Update().DeleteStorageData());
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.Root().MapPath("a.cmap")));
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.Root().ZonePath("other.bin")));
}

using qortest::ScopedFileSizeLimit;

// A full disk: a table area that cannot be written (7, 3) leaves no zone file behind; a
// reservation that cannot be made (7, 4) keeps the file with its tiles; a piece that cannot be
// written fails (6, 1 or 2) and stays unreferenced. All set out of space, which the next pass
// reports after the queued notices.
TEST_F(DiskCacheWriteTest, FullDiskFailsTheWriteAndIsReported)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = Update();
    const uint32 zoneA = m_Zones.BuildID(3, 2, 6);
    const uint32 tileA = m_Zones.GetTileId(zoneA, 0);
    struct {
        int32 result = 0;
        int value = 0;
    } table, reserve;
    bool limited = false;
    {
        // Band A's table area is 21844 bytes rounded up to 22016; zone 128's is 512.
        ScopedFileSizeLimit limit(16384);
        limited = limit.IsSet();
        table.result = update.NewTileStart(tileA, 100, false);
        table.value = LastError().m_SysErr;
        reserve.result = update.NewTileStart(Tile(0), 1u << 20, false);
        reserve.value = LastError().m_SysErr;
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(table.result, -1);
    EXPECT_EQ(table.value, 3);
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(zoneA))) << "shorter than its table area";
    EXPECT_EQ(reserve.result, -1);
    EXPECT_EQ(reserve.value, 4);
    EXPECT_EQ(LastError().m_Type, pz::Exception::eFileAccess);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone))) << "its table area is whole";
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    EXPECT_TRUE(m_Tree.Disk().IsOutOfSpace());
    update.NewTileCancel(Tile(0), false);
    update.PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>({"cancelled " + std::to_string(Tile(0)) + " new", "out of space"}));
    EXPECT_FALSE(m_Tree.Disk().IsOutOfSpace());

    // A tile whose reserved space the disk did not take (it waited in the file's buffer): its
    // piece fails, and so does anything after it.
    const int32 start = update.NewTileStart(Tile(2), 600, false);
    ASSERT_GT(start, 0);
    Bytes data(600, 'P');
    uint32 piece = 600;
    bool pieceWritten = true;
    pz::Exception error;
    {
        ScopedFileSizeLimit limit{rlim_t(start)};
        pieceWritten = update.NewTileData(Tile(2), uint32(start), data.data(), piece, false, -1);
        error = LastError();
    }
    EXPECT_FALSE(pieceWritten);
    EXPECT_EQ(error.m_Type, pz::Exception::eFileWrite);
    EXPECT_TRUE(error.m_SysErr == 1 || error.m_SysErr == 2) << error.m_SysErr;
    EXPECT_EQ(TableValue(2), 0u);
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(2)), DBReader::eLocationNone);
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    EXPECT_TRUE(m_Tree.Disk().IsOutOfSpace());
}

// An empty record waits in the file's buffer after its start; the commit's flush is where the
// disk refuses it, and the commit fails (6, 2) instead of referencing bytes the file lacks.
TEST_F(DiskCacheWriteTest, CommitFailsWhenItsBytesDoNotReachTheDisk)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = Update();
    ASSERT_EQ(update.NewTileStart(Tile(0), 100, false), 512);
    update.NewTileCancel(Tile(0), false);
    const rlim_t size = rlim_t(m_Tree.ReadZoneFile(kZone).size());
    ASSERT_EQ(size, 1024u);
    int32 start = 0;
    bool committed = true;
    pz::Exception error;
    {
        ScopedFileSizeLimit limit{size};
        start = update.NewTileStart(Tile(1), 0, false);
        uint32 none = 0;
        committed = update.NewTileData(Tile(1), uint32(start), nullptr, none, false, start);
        error = LastError();
    }
    EXPECT_EQ(start, 1024);
    EXPECT_FALSE(committed);
    EXPECT_EQ(error.m_Type, pz::Exception::eFileWrite);
    EXPECT_EQ(error.m_SysErr, 2);
    EXPECT_TRUE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    EXPECT_EQ(m_Tree.ReadZoneFile(kZone).size(), 1024u);
    EXPECT_EQ(TableValue(1), 0u);
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(1)), DBReader::eLocationNone);
}

// No memory for a table area (1, 1), an empty record block (1, 5) or the commit's table copy
// (1, 5): the start or the commit fails, nothing is referenced.
TEST_F(DiskCacheWriteTest, MemoryShortagesFailTheWrite)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::IDBStorageUpdate& update = Update();
    const uint32 zoneA = m_Zones.BuildID(3, 2, 6);
    const uint32 deep = m_Zones.GetTileId(zoneA, 5000);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(22016));
        EXPECT_EQ(update.NewTileStart(deep, 100, false), -1);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eAllocMemory);
        EXPECT_EQ(LastError().m_SysErr, 1);
    }
    const int32 start = update.NewTileStart(deep, 100, false);
    ASSERT_EQ(start, 22016);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4 * 5001));
        Bytes record = qortest::LetterRecord(deep, 'M', true);
        uint32 size = uint32(record.size());
        EXPECT_FALSE(update.NewTileData(deep, uint32(start), record.data(), size, false, start));
        EXPECT_EQ(LastError().m_Type, pz::Exception::eAllocMemory);
        EXPECT_EQ(LastError().m_SysErr, 5);
    }
    EXPECT_EQ(m_Tree.Client().GetTileLocation(deep), DBReader::eLocationNone);
    // Zone 128 gets its file first, so that only the record block is asked for.
    ASSERT_GT(update.NewTileStart(Tile(1), 10, false), 0);
    update.NewTileCancel(Tile(1), false);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(512));
        EXPECT_EQ(update.NewTileStart(Tile(0), 0, false), -1);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eAllocMemory);
        EXPECT_EQ(LastError().m_SysErr, 5);
    }
}

// A zone table full of the map files' zones cannot take a newly written zone: the tile is
// written and committed, but not readable until an open that has room.
TEST_F(DiskCacheWriteTest, NewZoneInAFullTableStaysUnreadable)
{
    // 500 zones make a table of 503 slots (719 buckets).
    for (uint32 x = 0; x < 503; ++x)
        m_Tree.AddWorldZone(m_Zones.BuildID(x, 0, 6), {});
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_EQ(m_Tree.Disk().m_Cache.SlotCount(), 503u);
    qortest::ScopedCaptureLog log;
    int32 start = -1;
    ASSERT_TRUE(Download(Tile(3), qortest::LetterRecord(Tile(3), 'F', true), start));
    EXPECT_EQ(TableValue(3), uint32(start));
    const std::vector<std::string> errors = qortest::ReaderErrors(log);
    EXPECT_EQ(errors, std::vector<std::string>{"Online data cache full !"});
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(3)), DBReader::eLocationNone);
}

// A zone file cut short before its table was whole (0 bytes: a crash after its creation) gets its
// zero table back before the record, so the commit cannot overlay the table.
TEST_F(DiskCacheWriteTest, ShortZoneFileGetsItsTableAreaBeforeTheRecord)
{
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, {}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    const Bytes record = qortest::LetterRecord(Tile(0), 'S', true);
    ASSERT_EQ(Update().NewTileStart(Tile(0), uint32(record.size()), false), 512);
    const Bytes started = m_Tree.ReadZoneFile(kZone);
    ASSERT_GE(started.size(), 512u);
    EXPECT_EQ(Bytes(started.begin(), started.begin() + 512), Bytes(512, 0));
    Bytes data = record;
    uint32 size = uint32(data.size());
    ASSERT_TRUE(Update().NewTileData(Tile(0), 512, data.data(), size, false, 512));
    EXPECT_EQ(TableValue(0), 512u);
    EXPECT_EQ(ReadTile(Tile(0), 0, uint32(record.size())), record);
}

// A failed start on a zone file written at a smaller unit keeps it: it is shorter than today's
// table area, but its tiles are valid.
TEST_F(DiskCacheWriteTest, FailedStartKeepsAFileWrittenAtASmallerUnit)
{
    const Bytes kept = qortest::LetterRecord(Tile(1), 'V', true);
    const mapwriter::TZoneFile file =
        mapwriter::EncodeZoneFile(kZoneTiles, 512, {{0, qortest::LetterRecord(Tile(0), 'U', true)}, {1, kept}});
    ASSERT_EQ(file.bytes.size(), 1536u);
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    TTilesDiskCache::SetStorageUnitSize(4096);
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    int32 start = 0;
    bool limited = false;
    {
        // A reservation too large for the file's buffer reaches the disk, which refuses it.
        ScopedFileSizeLimit limit(1536);
        limited = limit.IsSet();
        start = Update().NewTileStart(Tile(2), 1u << 20, false);
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(m_Tree.ReadZoneFile(kZone), file.bytes);
    EXPECT_EQ(ReadTile(Tile(1), 0, uint32(kept.size())), kept);
}

// Clearing the zone files under a download: its commit finds no writer (9, 0), and the tile is
// reported cancelled instead of written.
TEST_F(DiskCacheWriteTest, DeleteStorageDataCancelsTheTilesInWriting)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    Bytes record = qortest::LetterRecord(Tile(3), 'D', true);
    const int32 start = Update().NewTileStart(Tile(3), uint32(record.size()), false);
    ASSERT_GT(start, 0);
    EXPECT_TRUE(Update().DeleteStorageData());
    EXPECT_FALSE(qortest::AppMapsRoot::Exists(m_Tree.ZonePath(kZone)));
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(kZone), 0u);
    uint32 size = uint32(record.size());
    EXPECT_FALSE(Update().NewTileData(Tile(3), uint32(start), record.data(), size, false, start));
    EXPECT_EQ(LastError().m_Type, pz::Exception::eInvalidValue);
    EXPECT_EQ(LastError().m_SysErr, 0);
    Update().PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"cancelled " + std::to_string(Tile(3)) + " new"});
}

TEST_F(DiskCacheWriteTest, CancelledUpdateIsReportedAsAnUpdate)
{
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, 512, {{2, qortest::LetterRecord(Tile(2), 'C', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_GT(Update().NewTileStart(Tile(2), 10, true), 0);
    Update().NewTileCancel(Tile(2), true);
    Update().PublishChanges();
    Tick();
    EXPECT_EQ(m_Listener.Take(), std::vector<std::string>{"cancelled " + std::to_string(Tile(2)) + " update"});
}

} // namespace TilesDiskCacheWrite_test
} // namespace
