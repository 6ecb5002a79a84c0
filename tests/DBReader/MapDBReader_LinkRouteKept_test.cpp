// The link records that reads keep between calls are given up when the storage changes: a map
// rewritten and re-opened, a map removed, all map data deleted, a downloaded tile written again.
#include <DBReader/DBStorage.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkRouteKeptMap.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"
#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
namespace MapDBReader_LinkRouteKept_test {

using DBReader::CDBReader;
using DBReader::TLinkRoutingData;

// Reads a link as the routing side does (no buffer, no tile access): its length, -1 when the read
// fails, 0 when the tile is not available.
long ReadLength(CDBReader& reader, uint32 tile, uint32 offset)
{
    std::unique_ptr<TLinkRoutingData> record(new TLinkRoutingData);
    if (!reader.ReadLinkRoute(tile, offset, nullptr, record.get(), 0x380, reader.GetCustomRead(DBReader::eDBAccessRouting), 0))
        return -1;
    return reader.IsTileFound() ? long(record->unLength) : 0;
}

class LinkRouteKept : public qortest::ApiThreadTest {
protected:
    long Length(qortest::RoutingMapTree& map, const std::string& name)
    {
        const uint64 id = map.Id(name);
        return ReadLength(*map.Reader(), uint32(id >> 32), uint32(id));
    }
};

TEST_F(LinkRouteKept, ARewrittenMapIsReadAnewOnceReopened)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(qortest::KeptTilesJson(120))) << map.Error();
    // Twice: the second read is served from the kept tile.
    EXPECT_EQ(Length(map, "a"), 120);
    EXPECT_EQ(Length(map, "a"), 120);
    EXPECT_EQ(Length(map, "c"), 90);
    ASSERT_TRUE(map.WriteJson(qortest::KeptTilesJson(100))) << map.Error();
    ASSERT_TRUE(map.Reader()->Open(nullptr));
    EXPECT_EQ(Length(map, "a"), 100);
    EXPECT_EQ(Length(map, "b"), 80);
    EXPECT_EQ(Length(map, "c"), 90);
}

// More tiles than the reads keep, of a few records to a hundred, read in turn and again: the
// entries that kept one tile take on the next ones, larger and smaller, and every read gives
// its own link's record.
TEST_F(LinkRouteKept, TilesTakingTurnsInTheKeptEntriesReadTheirOwnRecords)
{
    std::string json = qortest::KeptTilesJson(120);
    std::string tiles;
    const uint32 kTiles = 700;
    const auto count = [](uint32 i) { return 1 + (i * 7 % 5) * 25; };
    const auto length = [](uint32 i, uint32 k) { return 10 + (i * 131 + k * 17) % 4000; };
    for (uint32 i = 0; i < kTiles; ++i) {
        tiles += R"(, { "column": )" + std::to_string(3000 + i % 40) + R"(, "row": )" + std::to_string(1000 + i / 40) +
                 R"(, "links": [)";
        for (uint32 k = 0; k < count(i); ++k)
            tiles += std::string(k ? ", " : "") + R"({ "name": "t)" + std::to_string(i) + "_" + std::to_string(k) +
                     R"(", "level": 0, "length": )" + std::to_string(length(i, k)) +
                     R"(, "start": [], "end": [], "speeds": [50, 30] })";
        tiles += "] }";
    }
    const std::string lastTile = R"("end": [], "speeds": [50, 30] } ] })";
    const size_t at = json.rfind(lastTile);
    ASSERT_NE(at, std::string::npos);
    json.insert(at + lastTile.size(), tiles);
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(json)) << map.Error();
    for (uint32 pass = 0; pass < 2; ++pass) {
        for (uint32 i = 0; i < kTiles; ++i) {
            for (uint32 k = 0; k < count(i); k += 12) {
                const std::string name = "t" + std::to_string(i) + "_" + std::to_string(k);
                ASSERT_EQ(Length(map, name), long(length(i, k))) << name << ", pass " << pass;
            }
        }
    }
}

TEST_F(LinkRouteKept, RemovedMapDataIsNotAvailable)
{
    const struct {
        const char* name;
        std::function<bool(DBReader::IDBStorageUpdate&, CDBReader&)> remove;
    } cases[] = {
        {"the map deleted, the storage refreshed",
         [](DBReader::IDBStorageUpdate& update, CDBReader& reader) {
             return update.DeleteStorageDataMap(1) && reader.Open(nullptr);
         }},
        {"all map data deleted, the storage refreshed",
         [](DBReader::IDBStorageUpdate& update, CDBReader& reader) {
             return update.DeleteStorageData() && reader.Open(nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::RoutingMapTree map;
        ASSERT_TRUE(map.OpenJson(qortest::KeptTilesJson(120))) << map.Error();
        EXPECT_EQ(Length(map, "a"), 120);
        EXPECT_EQ(Length(map, "c"), 90);
        CDBReader& reader = *map.Reader();
        ASSERT_TRUE(c.remove(*reader.GetStorage()->GetStorageUpd(), reader));
        EXPECT_EQ(Length(map, "a"), 0);
        EXPECT_EQ(Length(map, "c"), 0);
    }
}

class LinkRouteKeptOnline : public qortest::StorageClientTest {
protected:
    // The tile with these link records, downloaded into the zone file in one piece.
    bool Download(uint32 tile, const Bytes& records)
    {
        Bytes record = qortest::LinkRouteMap::TileBytes(tile, records, 3);
        DBReader::IDBStorageUpdate& update = *m_Tree.Client().GetStorageUpd();
        const int32 start = update.NewTileStart(tile, uint32(record.size()), false);
        uint32 size = uint32(record.size());
        return start >= 0 && update.NewTileData(tile, uint32(start), record.data(), size, false, start);
    }
    // One link of `length` metres.
    static Bytes Records(uint32 length)
    {
        mapwriter::TLinkRouteDesc route = qortest::PlainRoute();
        route.length = length;
        return mapwriter::EncodeLinkRoute(route, nullptr);
    }
    long Length(uint32 tile) { return ReadLength(m_Tree.Reader(), tile, 0); }
};

TEST_F(LinkRouteKeptOnline, ATileDownloadedAgainIsReadAnew)
{
    ASSERT_TRUE(m_Tree.Open(nullptr));
    ASSERT_TRUE(Download(Tile(3), Records(100)));
    EXPECT_EQ(Length(Tile(3)), 100);
    EXPECT_EQ(Length(Tile(3)), 100);
    ASSERT_TRUE(Download(Tile(3), Records(250)));
    EXPECT_EQ(Length(Tile(3)), 250);
}

// A record that does not decode is reported: the storage discards the tile, which is then not
// available rather than failing again from what the read kept.
TEST_F(LinkRouteKeptOnline, ADiscardedTileIsNotAvailable)
{
    ASSERT_TRUE(m_Tree.Open(nullptr));
    const Bytes whole = Records(100);
    ASSERT_TRUE(Download(Tile(3), Bytes(whole.begin(), whole.begin() + 3)));
    EXPECT_EQ(Length(Tile(3)), -1);
    EXPECT_EQ(Length(Tile(3)), 0);
}

} // namespace MapDBReader_LinkRouteKept_test
} // namespace
