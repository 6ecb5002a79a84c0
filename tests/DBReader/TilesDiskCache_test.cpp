#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StorageClientFixture.h"

#include <Platform/Utils/Exception.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace TilesDiskCache_test {

using DBReader::TDataLocation;
using DBReader::TTilesDiskCache;
using mapwriter::TZoneTile;

const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
constexpr uint32 kUnit = 512;

class DiskCacheReadTest : public qortest::StorageClientTest {
protected:
    Bytes ReadTile(uint32 tile, uint32 n, TDataLocation* location = nullptr) { return StorageClientTest::ReadTile(tile, 0, n, location); }
    Bytes Record(uint32 tile, char letter, bool cacheForm = false) const { return qortest::LetterRecord(tile, letter, cacheForm); }
    Bytes Index(const std::vector<TZoneTile>& tiles, uint32 count = kZoneTiles) const
    {
        return mapwriter::EncodeZoneIndex(count, tiles);
    }
};

// World map first, then the regions from the highest index down: the last source read wins a
// tile; a tile of one source only is read from it.
TEST_F(DiskCacheReadTest, SourcesInOrderTheLastOneReadWins)
{
    m_Tree.AddWorldZone(kZone, Index({{0, Record(Tile(0), 'W')}, {1, Record(Tile(1), 'W')}}));
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, Index({{0, Record(Tile(0), 'A')}})}}));
    ASSERT_TRUE(m_Tree.AddRegion("b.cmap", 12, {{kZone, Index({{0, Record(Tile(0), 'B')}, {2, Record(Tile(2), 'B')}})}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    EXPECT_EQ(m_Tree.Client().GetLastReadLocation(), DBReader::eLocationRegionMap) << "before any lookup";
    ASSERT_EQ(m_Tree.Client().m_MapList.GetRegionCount(), 2u);
    const char lowest = m_Tree.Client().m_MapList.GetRegion(0)->m_RegionId == 11 ? 'A' : 'B';

    const struct {
        uint32 index;
        char letter;
        TDataLocation location;
    } cases[] = {{0, lowest, DBReader::eLocationRegionMap}, {1, 'W', DBReader::eLocationWorldMap}, {2, 'B', DBReader::eLocationRegionMap}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Bytes expected = Record(Tile(c.index), c.letter);
        TDataLocation location = DBReader::eLocationNone;
        EXPECT_EQ(ReadTile(Tile(c.index), uint32(expected.size()), &location), expected);
        EXPECT_EQ(location, c.location);
        EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(c.index)), c.location);
    }
    EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(3)), DBReader::eLocationNone);
    EXPECT_TRUE(ReadTile(Tile(3), 10).empty());
    EXPECT_EQ(m_Tree.Client().GetExtendedZoneId(), 0x100000u);
}

// A zone whose sources hold every tile never opens its file: an empty zone file, which would fail
// to load, is not looked at; the same file under an incomplete zone is.
TEST_F(DiskCacheReadTest, CompleteZoneNeverOpensItsFile)
{
    const uint32 other = kZone + 1;
    std::vector<TZoneTile> all, one;
    for (uint32 i = 0; i < kZoneTiles; ++i)
        all.push_back({i, Record(Tile(i), 'R')});
    one.push_back({0, Record(Tile(0, other), 'R')});
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, Index(all)}, {other, Index(one)}}));
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, {}));
    ASSERT_TRUE(m_Tree.WriteZoneFile(other, {}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));

    qortest::ScopedCaptureLog log;
    EXPECT_EQ(ReadTile(Tile(5), uint32(Record(Tile(5), 'R').size())), Record(Tile(5), 'R'));
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    EXPECT_TRUE(ReadTile(Tile(0, other), 200).empty());
    EXPECT_EQ(qortest::ReaderErrors(log),
              std::vector<std::string>{"Error loading zone " + std::to_string(other) + " tile 0 ( Err : 6 )"});
}

// Once the world map holds every tile, no region is read: an empty index, which fails to load,
// is never looked at, and the world map's tiles are not overwritten.
TEST_F(DiskCacheReadTest, CompleteWorldMapZoneStopsTheSources)
{
    std::vector<TZoneTile> all;
    for (uint32 i = 0; i < kZoneTiles; ++i)
        all.push_back({i, Record(Tile(i), 'W')});
    m_Tree.AddWorldZone(kZone, Index(all));
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, {}}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    qortest::ScopedCaptureLog log;
    TDataLocation location = DBReader::eLocationNone;
    EXPECT_EQ(ReadTile(Tile(0), uint32(Record(Tile(0), 'W').size()), &location), Record(Tile(0), 'W'));
    EXPECT_EQ(location, DBReader::eLocationWorldMap);
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
}

// The zone file fills only what no map file holds; GetTileLocation tells the three categories.
TEST_F(DiskCacheReadTest, ZoneFileFillsOnlyTheEmptyEntries)
{
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, Index({{0, Record(Tile(0), 'R')}})}}));
    const mapwriter::TZoneFile file =
        mapwriter::EncodeZoneFile(kZoneTiles, kUnit, {{0, Record(Tile(0), 'Z', true)}, {1, Record(Tile(1), 'Z', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    EXPECT_FALSE(m_Tree.Client().IsEmptyOnlineCache());

    TDataLocation location = DBReader::eLocationNone;
    EXPECT_EQ(ReadTile(Tile(0), uint32(Record(Tile(0), 'R').size()), &location), Record(Tile(0), 'R'));
    EXPECT_EQ(location, DBReader::eLocationRegionMap);
    // A zone file's record is read to the end of its storage unit.
    Bytes padded = Record(Tile(1), 'Z', true);
    padded.resize(kUnit, 0);
    EXPECT_EQ(ReadTile(Tile(1), kUnit + 100, &location), padded);
    EXPECT_EQ(location, DBReader::eLocationOnlineCache);
    const struct {
        uint32 index;
        TDataLocation location;
    } cases[] = {{0, DBReader::eLocationRegionMap}, {1, DBReader::eLocationOnlineCache}, {2, DBReader::eLocationNone}};
    for (const auto& c : cases)
        EXPECT_EQ(m_Tree.Client().GetTileLocation(Tile(c.index)), c.location) << c.index;
    EXPECT_TRUE(m_Tree.Client().IsTileCached(Tile(1)));
    EXPECT_FALSE(m_Tree.Client().IsTileCached(Tile(2)));

    // The cached tile decodes in the cache form.
    DBReader::TTileData header;
    bool found = false;
    ASSERT_NE(m_Tree.Reader().GetTile(Tile(1), header, found, kPlain), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(header.m_Flags, 0x09u);
}

TEST_F(DiskCacheReadTest, SizeBit31IsNotPartOfTheSize)
{
    TZoneTile first = {0, Record(Tile(0), 'W')};
    first.highBits = 0x80000000u;
    m_Tree.AddWorldZone(kZone, Index({first, {1, Record(Tile(1), 'X')}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    EXPECT_EQ(ReadTile(Tile(1), uint32(Record(Tile(1), 'X').size())), Record(Tile(1), 'X'));
    EXPECT_EQ(ReadTile(Tile(0), uint32(first.record.size())), first.record);
}

// Zone files held open for reading by this process.
int OpenZoneFiles()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, size_t(n)).find(".dat1") != std::string::npos)
                ++count;
        }
        closedir(dir);
    }
    return count;
}

TEST_F(DiskCacheReadTest, AtMostFifteenZoneFilesOpen)
{
    std::vector<uint32> zones;
    for (uint32 row = 0; row < 3; ++row)
        for (uint32 column = 0; column < 6; ++column)
            zones.push_back(m_Zones.BuildID(column, row, 0));
    for (uint32 zone : zones)
        ASSERT_TRUE(m_Tree.WriteZoneFile(zone, mapwriter::EncodeZoneFile(kZoneTiles, kUnit, {{20, Record(zone, 'Z', true)}}).bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    for (int round = 0; round < 2; ++round)
        for (uint32 zone : zones) {
            ASSERT_EQ(ReadTile(zone, 26), Record(zone, 'Z', true)) << zone;
            EXPECT_LE(OpenZoneFiles(), 15);
        }
    EXPECT_EQ(OpenZoneFiles(), 15);
}

// Each failure of a zone load leaves its pair as the last error, logs the zone and tile, and
// releases the read slot: the next read starts again.
TEST_F(DiskCacheReadTest, ZoneLoadErrorsReleaseTheSlot)
{
    const uint32 zoneA = m_Zones.BuildID(3, 2, 6);
    struct Case {
        const char* name;
        uint32 zone;
        pz::Exception::PTypes type;
        int value;
        std::function<void(qortest::StorageMapTree&)> before, after;
    };
    const auto root = [this](uint32 zone) { return m_Zones.GetTileId(zone, m_Zones.GetZoneTileCount(m_Zones.GetLevel(zone)) - 1); };
    const std::vector<Case> cases = {
        {"an index of no bytes", kZone, pz::Exception::eFileRead, 3,
         [](qortest::StorageMapTree& t) { t.AddRegion("a.cmap", 11, {{kZone, {}}}); }, nullptr},
        {"a size past the bytes", kZone, pz::Exception::eFileRead, 4,
         [](qortest::StorageMapTree& t) { t.AddWorldZone(kZone, {0x01, 0x00, 0x00}); }, nullptr},
        {"a zone file gone", kZone, pz::Exception::eFileOpenClose, 5,
         [this](qortest::StorageMapTree& t) {
             t.WriteZoneFile(kZone, mapwriter::EncodeZoneFile(kZoneTiles, kUnit, {{20, Record(kZone, 'Z', true)}}).bytes);
         },
         [](qortest::StorageMapTree& t) { QFile::remove(QString::fromStdString(t.ZonePath(kZone))); }},
        {"a short tile table", kZone, pz::Exception::eFileRead, 6,
         [](qortest::StorageMapTree& t) { t.WriteZoneFile(kZone, Bytes(10, 0)); }, nullptr},
        {"a region no longer installed", kZone, pz::Exception::eInvalidValue, 8,
         [this](qortest::StorageMapTree& t) { t.AddRegion("a.cmap", 11, {{kZone, Index({{20, Record(kZone, 'R')}})}}); },
         // The table is built while the region is there.
         [](qortest::StorageMapTree& t) {
             uint8 byte;
             t.Reader().ReadMapData(kZone, 0, &byte, 1, DBReader::eMapDataWholeTile, kPlain, nullptr);
             t.Client().DeleteStorageDataMap(11);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::StorageMapTree tree;
        ASSERT_TRUE(tree.Install());
        c.before(tree);
        ASSERT_TRUE(tree.Open(&m_Listener));
        if (c.after)
            c.after(tree);
        qortest::ScopedCaptureLog log;
        Bytes out(64);
        EXPECT_EQ(tree.Reader().ReadMapData(root(c.zone), 0, out.data(), 64, DBReader::eMapDataWholeTile, kPlain, nullptr), 0);
        EXPECT_EQ(LastError().m_Type, c.type);
        EXPECT_EQ(LastError().m_SysErr, c.value);
        const std::vector<std::string> errors = qortest::ReaderErrors(log);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), "Error loading zone " + std::to_string(c.zone) + " tile 20 ( Err : " + std::to_string(c.value) + " )");
    }

    // No memory for the index scratch buffer of a band-A zone: (1, 2); then the zone loads.
    qortest::StorageMapTree tree;
    ASSERT_TRUE(tree.Install());
    const uint32 tile = m_Zones.GetTileId(zoneA, 0);
    tree.AddWorldZone(zoneA, mapwriter::EncodeZoneIndex(5461, {{0, Record(tile, 'W')}}));
    ASSERT_TRUE(tree.Open(&m_Listener));
    Bytes out(200);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(683 + 2 + 4 * 5461));
        EXPECT_EQ(tree.Reader().ReadMapData(tile, 0, out.data(), 200, DBReader::eMapDataWholeTile, kPlain, nullptr), 0);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eAllocMemory);
        EXPECT_EQ(LastError().m_SysErr, 2);
    }
    const Bytes record = Record(tile, 'W');
    EXPECT_EQ(tree.Reader().ReadMapData(tile, 0, out.data(), uint32(record.size()), DBReader::eMapDataWholeTile, kPlain, nullptr),
              int32(record.size()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + record.size()), record);
}

// A zone file that could not be opened is tried again at the next read.
TEST_F(DiskCacheReadTest, FailedLoadIsRetried)
{
    const Bytes bytes = mapwriter::EncodeZoneFile(kZoneTiles, kUnit, {{20, Record(kZone, 'Z', true)}}).bytes;
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, bytes));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(m_Tree.ZonePath(kZone))));
    EXPECT_TRUE(ReadTile(kZone, 26).empty());
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, bytes));
    EXPECT_EQ(ReadTile(kZone, 26), Record(kZone, 'Z', true));
}

// The installed list cannot be listed (its first allocation refused): the open fails, logged.
TEST_F(DiskCacheReadTest, OpenFailsWithoutTheInstalledList)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    qortest::ScopedCaptureLog log;
    bool opened = true;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        opened = m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues());
    }
    EXPECT_FALSE(opened);
    const std::vector<std::string> errors = qortest::ReaderErrors(log);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Loading of the installed map names failed!"), errors.end());
    EXPECT_TRUE(m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()));
}

// A zone table that cannot take every zone of the map files fails the open.
TEST_F(DiskCacheReadTest, OpenFailsWhenTheZoneTableIsFull)
{
    for (uint32 x = 0; x < 600; ++x)
        m_Tree.AddWorldZone(m_Zones.BuildID(x, 0, 6), {});
    ASSERT_TRUE(m_Tree.Create(&m_Listener));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_Tree.OpenReader());
    const std::vector<std::string> errors = qortest::ReaderErrors(log);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Offboard tiles cache full !"), errors.end());
}

// Capacity: the per-level zone counts of level 0 and of the band B and A zone levels, plus 500.
TEST_F(DiskCacheReadTest, OpenSizesTheZoneTableAndReopensTheLastFolder)
{
    mapwriter::TBaseValuesDesc values = qortest::StorageBaseValues();
    values.levelZoneCounts[0] = 100;
    values.levelZoneCounts[3] = 200;
    values.levelZoneCounts[6] = 300;
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(kZoneTiles, kUnit, {{20, Record(kZone, 'Z', true)}});
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, file.bytes));
    ASSERT_TRUE(m_Tree.Create(&m_Listener, values));
    ASSERT_TRUE(m_Tree.OpenReader());
    // 1100 zones: 1579 buckets (the prime after 1100 / 0.7 + 1), 1105 slots.
    EXPECT_EQ(m_Tree.Disk().m_Cache.BucketCount(), 1579u);
    EXPECT_EQ(m_Tree.Disk().m_Cache.SlotCount(), 1105u);
    EXPECT_EQ(ReadTile(kZone, 26), Record(kZone, 'Z', true));

    // Rewritten behind the cache's back: a re-open over the same folder (null) reads it anew.
    Bytes changed = file.bytes;
    const Bytes other = Record(kZone, 'Y', true);
    std::copy(other.begin(), other.end(), changed.begin() + file.positions[0]);
    ASSERT_TRUE(m_Tree.WriteZoneFile(kZone, changed));
    EXPECT_EQ(ReadTile(kZone, 26), Record(kZone, 'Z', true)) << "still the cached chunk";
    ASSERT_TRUE(m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()));
    EXPECT_EQ(ReadTile(kZone, 26), other);
}

// A level holds 16 << L columns by 8 << L rows of tiles, so as many zones at most: a count beyond
// that, or one that wraps the sum, is a damaged map, refused before any table is asked for.
TEST_F(DiskCacheReadTest, ZoneCountsBeyondTheirLevelRefuseTheMap)
{
    const struct {
        uint32 level, count;
        bool opens;
    } cases[] = {
        {0, 128, true},         {0, 129, false},          {3, 8192, true},         {3, 8193, false},
        {6, 100000000, false},  {6, 0xFFFFFF00u, false},  {0, 0xFFFFFFFFu, false}, {4, 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.count) + " zones");
        mapwriter::TBaseValuesDesc values = qortest::StorageBaseValues();
        values.levelZoneCounts[c.level] = c.count;
        ASSERT_TRUE(m_Tree.Create(&m_Listener, values));
        bool opened = false;
        uint64 large = 0;
        {
            // Requests of 64 MB and more are refused at once and counted.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64ul << 20));
            opened = m_Tree.OpenReader();
            large = faults.Requests();
        }
        EXPECT_EQ(c.opens, opened);
        EXPECT_EQ(0u, large);
        // Level 4 is no zone level of these maps: its count sizes nothing.
        if (opened) {
            EXPECT_EQ(m_Tree.Disk().m_Cache.SlotCount() >= uint64(c.count) + 500, c.level != 4);
        }
    }
}

// A region rewritten under the same index: a re-open reads its new zone index, not the one the
// auxiliary cache held, and the tile that moved is read from where it is now.
TEST_F(DiskCacheReadTest, ReopenReadsARewrittenRegionsZoneIndexAnew)
{
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, Index({{0, Record(Tile(0), 'A')}})}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    ASSERT_EQ(ReadTile(Tile(0), uint32(Record(Tile(0), 'A').size())), Record(Tile(0), 'A'));
    // A second present tile lengthens the index, which moves the record along.
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{kZone, Index({{0, Record(Tile(0), 'B')}, {1, Record(Tile(1), 'P')}})}}));
    ASSERT_TRUE(m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()));
    EXPECT_EQ(ReadTile(Tile(0), uint32(Record(Tile(0), 'B').size())), Record(Tile(0), 'B'));
}

// Without a folder there is nothing to scan: the open fails rather than work in "/".
TEST_F(DiskCacheReadTest, EmptyFolderIsRefused)
{
    ASSERT_TRUE(m_Tree.Create(&m_Listener));
    EXPECT_FALSE(m_Tree.Reader().Open(u""));
    EXPECT_FALSE(m_Tree.Reader().GetStorage()->Open(nullptr, m_Tree.Reader().MapBaseValues()));
}

class RefusingTileAccess : public DBReader::ITileAccess {
public:
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return false; }
    const DBReader::TTileData* GetTile(uint32, bool&, DBReader::TDBAccessSlot) override { return nullptr; }
    bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return false; }
};

TEST_F(DiskCacheReadTest, ResizeFileCaches)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    DBReader::CDBStorage_Client& client = m_Tree.Client();
    EXPECT_EQ(client.m_MainCache.m_Cache.chunk_count(), 50u) << "what the reader asks for";
    EXPECT_TRUE(client.ResizeFileCaches(2, 0));
    EXPECT_EQ(client.m_MainCache.m_Cache.chunk_count(), 3u);
    EXPECT_EQ(client.m_AuxCache.m_Cache.chunk_count(), 0u);
    EXPECT_TRUE(client.ResizeFileCaches(0, 5));
    EXPECT_EQ(client.m_MainCache.m_Cache.chunk_count(), 0u);
    EXPECT_EQ(client.m_MainCache.m_Cache.m_Chunks.size(), 0u);
    EXPECT_EQ(client.m_AuxCache.m_Cache.chunk_count(), 5u);

    RefusingTileAccess access;
    EXPECT_FALSE(m_Tree.Reader().ResizeFileCaches(1500, 1500, true, {DBReader::eDBAccessSearch, nullptr, &access}));
    EXPECT_EQ(client.m_MainCache.m_Cache.chunk_count(), 0u);
    EXPECT_EQ(client.m_AuxCache.m_Cache.chunk_count(), 5u);
}

TEST_F(DiskCacheReadTest, TileRegionsAppendInListOrder)
{
    const uint32 zone = m_Zones.BuildID(3, 2, 6);
    const uint32 tile = m_Zones.GetTileId(zone, 7);
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {{zone, {}}, {kZone, {}}}));
    ASSERT_TRUE(m_Tree.AddRegion("b.cmap", 12, {{zone, {}}}));
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    const DBReader::CInstalledMapsList& maps = m_Tree.Client().m_MapList;
    pz::vector<uint32> regions;
    regions.push_back(7);
    m_Tree.Client().GetTileRegions(tile, regions);
    EXPECT_EQ(std::vector<uint32>(regions.begin(), regions.end()),
              std::vector<uint32>({7, maps.GetRegion(0)->m_RegionId, maps.GetRegion(1)->m_RegionId}));
    m_Tree.Client().GetTileRegions(m_Zones.GetTileId(m_Zones.BuildID(4, 2, 6), 0), regions);
    EXPECT_EQ(regions.size(), 3u);
    EXPECT_TRUE(m_Tree.Client().IsEmptyOnlineCache()) << "zones known through their sources only";
}

// Sizes add up unsigned: a region above 2 GiB counts as what it is.
TEST_F(DiskCacheReadTest, StorageTotalSizeSumsTheRegions)
{
    ASSERT_TRUE(m_Tree.Create(&m_Listener));
    ASSERT_TRUE(m_Tree.OpenReader());
    EXPECT_EQ(m_Tree.Client().GetStorageTotalSize(), 0);
    ASSERT_TRUE(m_Tree.AddRegion("a.cmap", 11, {}));
    ASSERT_TRUE(m_Tree.AddRegion("b.cmap", 12, {}));
    ASSERT_TRUE(m_Tree.Client().Open(nullptr, m_Tree.Reader().MapBaseValues()));
    DBReader::CInstalledMapsList& maps = m_Tree.Client().m_MapList;
    ASSERT_EQ(maps.GetRegionCount(), 2u);
    const int64 small = int64(qortest::AppMapsRoot::ReadFile(m_Tree.Root().MapPath("a.cmap")).size());
    EXPECT_EQ(m_Tree.Client().GetStorageTotalSize(), 2 * small);
    // As a 3 GiB file would be listed (its size field is what is summed).
    maps.GetRegion(1)->m_FileSize = 3u << 30;
    EXPECT_EQ(m_Tree.Client().GetStorageTotalSize(), small + (3ll << 30));
}

TEST(DiskCacheNames, ZoneIdOfAPath)
{
    const struct {
        const char16_t* path;
        uint32 version;
        bool ok;
        uint32 zone;
    } cases[] = {
        {u"T/WM_7_128.dat1", 7, true, 128},  {u"T/WM_7_128.dat1", 8, false, 0}, {u"WM_7_128.dat1", 7, false, 0},
        {u"a/b/XY_7_9.DAT1", 7, true, 9},     {u"T/WM_7_.dat1", 7, false, 0},   {u"T/WM__128.dat1", 7, false, 0},
        {u"T/WM_7_128.dat", 7, false, 0},     {u"T/WM_7_1x.dat1", 7, false, 0}, {u"T/WM.dat1", 7, false, 0},
        {u"T/WM_99999999999_1.dat1", 7, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.path).toStdString() + " at " + std::to_string(c.version));
        uint32 zone = 77;
        EXPECT_EQ(TTilesDiskCache::ParseZoneFileName(c.path, c.version, zone), c.ok);
        if (c.ok) {
            EXPECT_EQ(zone, c.zone);
        }
    }
}

TEST_F(DiskCacheReadTest, ZoneFileNames)
{
    ASSERT_TRUE(m_Tree.Open(&m_Listener));
    pz::StringW name;
    m_Tree.Client().GetOnlineStorageFileName(kZone, name);
    EXPECT_EQ(QString::fromStdU16String(name.GetString()).toStdString(), m_Tree.ZonePath(kZone));
    EXPECT_EQ(std::u16string(m_Tree.Client().GetOnlineStorageFileType()), u"*.dat1");
    uint32 zone = 0;
    EXPECT_TRUE(m_Tree.Disk().GetZoneId(name.GetString(), zone));
    EXPECT_EQ(zone, kZone);
}

} // namespace TilesDiskCache_test
} // namespace
