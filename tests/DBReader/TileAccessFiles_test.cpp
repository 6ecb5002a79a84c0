/*
 * Stores one encoded tile record in a zone file, a region map or a world map, opens a reader over
 * that tree and compares what it reads with the encoded bytes. Each kind of file gets a new tree,
 * so a hit can only come from the file just written. GetTile has to succeed first, because the
 * section offsets it decodes tell the later ReadMapData checks which slice of the record to
 * expect. The location reported by each read must name the kind of file that was written.
 */
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/ZoneFileWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TileAccessFiles_test {

using DBReader::TDataLocation;
using DBReader::TMapDataTypes;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

const uint32 kTile = TTileIdOps::BuildID(1234, 2345, 12);
const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

class TileAccessFiles : public qortest::StorageClientTest {};

// The tile record tables of the reader, over the three kinds of file through the storage client:
// the header decodes in the form of its file, and each type reads its own section.
TEST_F(TileAccessFiles, RecordsOfEveryKindOfFile)
{
    const mapwriter::TTileRecordDesc record = qortest::LetterRecordDesc(kTile, 'a', 0x7F);
    // GetZoneId hands back the zone and, through the pointer, the tile's place inside it. The
    // writers need both to put the record where the reader will look for it.
    uint32 index = 0;
    const uint32 zone = m_Zones.GetZoneId(kTile, &index);
    const uint32 tiles = m_Zones.GetZoneTileCount(12);
    const struct {
        const char* name;
        TDataLocation location;
    } kinds[] = {{"zone file", DBReader::eLocationOnlineCache}, {"region map", DBReader::eLocationRegionMap}, {"world map", DBReader::eLocationWorldMap}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const bool cacheForm = kind.location == DBReader::eLocationOnlineCache;
        const Bytes bytes = mapwriter::EncodeTileRecord(record, cacheForm);
        qortest::StorageMapTree tree;
        ASSERT_TRUE(tree.Install());
        if (kind.location == DBReader::eLocationOnlineCache)
            ASSERT_TRUE(tree.WriteZoneFile(zone, mapwriter::EncodeZoneFile(tiles, 512, {{index, bytes}}).bytes));
        else if (kind.location == DBReader::eLocationRegionMap)
            ASSERT_TRUE(tree.AddRegion("r.cmap", 5, {{zone, mapwriter::EncodeZoneIndex(tiles, {{index, bytes}})}}));
        else
            tree.AddWorldZone(zone, mapwriter::EncodeZoneIndex(tiles, {{index, bytes}}));
        ASSERT_TRUE(tree.Open(&m_Listener));

        DBReader::TTileData header;
        bool found = false;
        ASSERT_EQ(tree.Reader().GetTile(kTile, header, found, kPlain), &header);
        EXPECT_TRUE(found);
        EXPECT_EQ(header.m_Flags, 0x7Fu);
        for (uint32 s = 0; s < 7; ++s)
            EXPECT_EQ(Bytes(bytes.begin() + header.m_SectionOffset[s], bytes.begin() + header.m_SectionOffset[s] + header.m_SectionSize[s]),
                      record.sections[s]) << s;

        const struct {
            TMapDataTypes type;
            int section; // -1: the whole record
        } cases[] = {{DBReader::eMapDataWholeTile, -1}, {DBReader::eMapDataLinks, 6}, {DBReader::eMapDataNodes, 3},
                     {DBReader::eMapDataStrings, 0}, {DBReader::eMapDataAdmin, 5}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.type);
            // Section offsets count from the record's first byte, so the whole record has base 0.
            // The caller's offset of 2 is added on top, which makes the expected slice run from
            // base + 2 up to base + 8.
            const uint32 base = c.section < 0 ? 0 : header.m_SectionOffset[c.section];
            uint8 buffer[6] = {};
            TDataLocation location = DBReader::eLocationNone;
            EXPECT_EQ(tree.Reader().ReadMapData(kTile, 2, buffer, 6, c.type, kPlain, &location), 6);
            EXPECT_EQ(Bytes(buffer, buffer + 6), Bytes(bytes.begin() + base + 2, bytes.begin() + base + 8));
            EXPECT_EQ(location, kind.location);
        }
        // A tile of the same zone that no file holds reads nothing.
        uint8 buffer[4];
        // Starts as a real location, so that eLocationNone afterwards shows that the read did
        // write the out-value.
        TDataLocation location = DBReader::eLocationOnlineCache;
        EXPECT_EQ(tree.Reader().ReadMapData(kTile + 1, 0, buffer, 4, DBReader::eMapDataWholeTile, kPlain, &location), 0);
        EXPECT_EQ(location, DBReader::eLocationNone);
        EXPECT_EQ(tree.Reader().GetTileLocation(kTile), kind.location);
    }
}

} // namespace TileAccessFiles_test
} // namespace
