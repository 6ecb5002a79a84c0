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
