#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <MapWriter/TileRecordWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/TileStorageTestSupport.h"

#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TileRecords_test {

using DBReader::CDBReader;
using DBReader::TTileData;
using Bytes = std::vector<uint8_t>;

constexpr uint32 kId = 0x80000001u;
constexpr uint32 kUntouched = 0xDEADBEEFu;

class TileHeaderTest : public qortest::PlatformTest {};

// A tile as a caller hands it to the decoder: zero but for the id (absent sections then read as
// length 0, their sizes taking part in the offsets). marked sets every other field to kUntouched,
// for a header without sections, which must leave them all.
TTileData MarkedTile(uint32 id = kId, bool marked = false)
{
    TTileData tile{};
    tile.m_uiID = id;
    if (marked) {
        for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s)
            tile.m_SectionSize[s] = tile.m_SectionOffset[s] = kUntouched;
        tile.m_RecordsOffset = kUntouched;
    }
    return tile;
}

// Decodes bytes from an exactly sized copy, so that a read past size is a sanitizer finding.
bool Decode(TTileData& tile, const Bytes& bytes, bool cacheForm, size_t size = ~size_t(0))
{
    const Bytes copy(bytes.begin(), bytes.begin() + long(std::min(size, bytes.size())));
    return CDBReader::ReadTileHeader(tile, copy.empty() ? nullptr : copy.data(), uint32(copy.size()), cacheForm, false);
}

// The record headers of the format's examples, both ways: the writer makes exactly these bytes,
// and the reader reads exactly these values. Sections absent from a header keep their sizes.
TEST_F(TileHeaderTest, GoldenHeadersBothWays)
{
    struct Section {
        uint32 index, size, offset;
    };
    struct Case {
        const char* name;
        bool cacheForm;
        Bytes bytes;
        mapwriter::TTileHeaderDesc desc;
        std::vector<Section> sections;
        uint32 recordsOffset;
    };
    const Case cases[] = {
        {"no sections", false, {0x01, 0x00, 0x00, 0x80, 0x00}, {kId, 0, {}, 0, 0}, {}, kUntouched},
        {"no sections, cache form", true, {0x01, 0x00, 0x00, 0x80, 0x00}, {kId, 0, {}, 0, 0}, {}, kUntouched},
        {"names and detailed links", false, {0x01, 0x00, 0x00, 0x80, 0x41, 0x0A, 0x03, 0x14},
         {kId, 0x41, {10, 0, 0, 0, 0, 0, 20}, 3, 0}, {{0, 10, 8}, {6, 20, 18}}, 3},
        {"names and detailed links, cache form", true, {0x01, 0x00, 0x00, 0x80, 0x41, 0x0A, 0x03, 0x14},
         {kId, 0x41, {10, 0, 0, 0, 0, 0, 20}, 3, 0}, {{0, 10, 8}, {6, 20, 18}}, 3},
        // Cache form: the buildings at their stored offset, the links right after the names.
        {"buildings, cache form", true,
         {0x01, 0x00, 0x00, 0x80, 0x51, 0x0A, 0x40, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x14},
         {kId, 0x51, {10, 0, 0, 0, 5, 0, 20}, 3, 0x40}, {{0, 10, 16}, {4, 5, 0x40}, {6, 20, 26}}, 3},
        // Region form: the buildings take their place in the sequence.
        {"buildings, region form", false, {0x01, 0x00, 0x00, 0x80, 0x51, 0x0A, 0x05, 0x03, 0x14},
         {kId, 0x51, {10, 0, 0, 0, 5, 0, 20}, 3, 0}, {{0, 10, 9}, {4, 5, 19}, {6, 20, 24}}, 3},
        {"every section", false, {0x01, 0x00, 0x00, 0x80, 0x7F, 0x01, 0x02, 0x03, 0x84, 0x01, 0x05, 0x06, 0xFF, 0x07},
         {kId, 0x7F, {1, 2, 3, 132, 5, 6, 7}, 0xFF, 0},
         {{0, 1, 14}, {1, 2, 15}, {2, 3, 17}, {3, 132, 20}, {4, 5, 152}, {5, 6, 157}, {6, 7, 163}}, 0xFF},
        // Flag bits 7 and up announce nothing: only the names size follows.
        {"high flag bits", false, {0x01, 0x00, 0x00, 0x80, 0x81, 0x01, 0x0A}, {kId, 0x81, {10}, 0, 0}, {{0, 10, 7}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapwriter::EncodeTileHeader(c.desc, c.cacheForm), c.bytes);
        const bool none = c.desc.flags == 0;
        TTileData tile = MarkedTile(kId, none);
        ASSERT_TRUE(Decode(tile, c.bytes, c.cacheForm));
        EXPECT_EQ(tile.m_Flags, c.desc.flags);
        EXPECT_EQ(tile.m_RecordsOffset, c.recordsOffset);
        for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s) {
            const Section* present = nullptr;
            for (const Section& each : c.sections)
                present = each.index == s ? &each : present;
            if (present) {
                EXPECT_EQ(tile.m_SectionSize[s], present->size) << "section " << s;
                EXPECT_EQ(tile.m_SectionOffset[s], present->offset) << "section " << s;
            } else {
                EXPECT_EQ(tile.m_SectionSize[s], none ? kUntouched : 0u) << "section " << s;
            }
            if (none) {
                EXPECT_EQ(tile.m_SectionOffset[s], kUntouched) << "section " << s;
            }
        }
    }
}

// A header for another tile than asked fails and names where it came from; short ones fail
// without a word, however much of the buffer lies beyond size.
TEST_F(TileHeaderTest, MismatchLogsAndShortHeadersFailSilently)
{
    const Bytes bytes = {0x01, 0x00, 0x00, 0x80, 0x41, 0x0A, 0x03, 0x14};
    for (bool cacheForm : {false, true}) {
        qortest::ScopedCaptureLog log;
        TTileData tile = MarkedTile(0x80000002u);
        EXPECT_FALSE(Decode(tile, bytes, cacheForm));
        const std::string from = cacheForm ? "online cache" : "cmap region";
        EXPECT_EQ(qortest::ReaderErrors(log),
                  std::vector<std::string>({"Invalid grid index TileData.m_uiID(2147483650) != nTileGridId(2147483649) ( from " +
                                            from + " )"}));
    }

    const Bytes every = mapwriter::EncodeTileHeader({kId, 0x7F, {1, 2, 3, 300, 5, 6, 70000}, 9, 77}, true);
    const Bytes tooLong = {0x01, 0x00, 0x00, 0x80, 0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
    qortest::ScopedCaptureLog log;
    for (const Bytes& header : {bytes, every}) {
        for (size_t size = 0; size < header.size(); ++size) {
            TTileData tile = MarkedTile();
            EXPECT_FALSE(Decode(tile, header, true, size)) << size << " of " << header.size();
            // The whole header lies in memory, but only size bytes may be looked at.
            TTileData whole = MarkedTile();
            EXPECT_FALSE(CDBReader::ReadTileHeader(whole, header.data(), uint32(size), true, false)) << size;
        }
    }
    TTileData tile = MarkedTile();
    EXPECT_FALSE(Decode(tile, tooLong, false)) << "a size wider than 32 bits";
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
}

// Sections whose offsets would pass 4 GiB make a broken header, not offsets wrapped back into it.
TEST_F(TileHeaderTest, SectionOffsetsPastFourGigabytesFail)
{
    struct Case {
        const char* name;
        mapwriter::TTileHeaderDesc desc;
        bool cacheForm;
        bool valid;
    };
    // H is 4 + 1 + 5 + 1 + 1 = 12 for the names-and-links headers.
    const Case cases[] = {
        {"links just below the limit", {kId, 0x41, {0xFFFFFFFFu - 12}, 0, 0}, false, true},
        {"links one past the limit", {kId, 0x41, {0xFFFFFFFFu - 11}, 0, 0}, false, false},
        {"two large sections", {kId, 0x03, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0, 0}, false, false},
        {"region buildings push the links over", {kId, 0x51, {0x80000000u, 0, 0, 0, 0x80000000u}, 0, 0}, false, false},
        {"cache buildings stay out of the sum", {kId, 0x51, {0x80000000u, 0, 0, 0, 0x80000000u}, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTileData tile = MarkedTile();
        EXPECT_EQ(Decode(tile, mapwriter::EncodeTileHeader(c.desc, c.cacheForm), c.cacheForm), c.valid);
    }
    TTileData edge = MarkedTile();
    ASSERT_TRUE(Decode(edge, mapwriter::EncodeTileHeader(cases[0].desc, false), false));
    EXPECT_EQ(edge.m_SectionOffset[DBReader::eTileSectionLinks], 0xFFFFFFFFu);
}

// The cache form written from a decoded tile reads back as the same tile; flags 0 write the id
// and the flags alone; a stream that refuses a byte fails the write.
TEST_F(TileHeaderTest, WrittenCacheFormRoundTrips)
{
    const mapwriter::TTileHeaderDesc descs[] = {
        {kId, 0, {}, 0, 0},
        {kId, 0x41, {10, 0, 0, 0, 0, 0, 20}, 3, 0},
        {kId, 0x51, {10, 0, 0, 0, 5, 0, 20}, 3, 0x40},
        {0x0AAAAAAAu, 0x7F, {1, 200, 3, 40000, 5, 6, 0xFFFFFF}, 255, 123456},
        {kId, 0x1A1, {10, 0, 0, 0, 0, 7}, 0, 0},
    };
    for (const mapwriter::TTileHeaderDesc& d : descs) {
        SCOPED_TRACE(d.flags);
        const Bytes cache = mapwriter::EncodeTileHeader(d, true);
        TTileData tile = MarkedTile(d.id);
        ASSERT_TRUE(Decode(tile, cache, true));
        pz::BinMem out;
        ASSERT_TRUE(CDBReader::WriteTileHeader(tile, out));
        const Bytes written(static_cast<const uint8_t*>(out.GetBuffer()),
                            static_cast<const uint8_t*>(out.GetBuffer()) + out.GetSize());
        EXPECT_EQ(written, cache);
        TTileData again = MarkedTile(d.id);
        ASSERT_TRUE(Decode(again, written, true));
        for (uint32 s = 0; s < DBReader::eTileSectionCount; ++s) {
            EXPECT_EQ(again.m_SectionSize[s], tile.m_SectionSize[s]);
            EXPECT_EQ(again.m_SectionOffset[s], tile.m_SectionOffset[s]);
        }
        for (size_t room = 0; room < cache.size(); ++room) {
            Bytes buffer(room + 1);
            pz::BinMem tight(buffer.data(), room, true);
            EXPECT_FALSE(CDBReader::WriteTileHeader(tile, tight)) << room;
        }
    }
}

// Whole records: the sections where the header says, in either form.
TEST_F(TileHeaderTest, RecordSectionsLieWhereTheHeaderSays)
{
    mapwriter::TTileRecordDesc record;
    record.id = kId;
    record.sectionFlags = 0x59;
    record.recordsOffset = 2;
    record.sections[0] = {'n', 'a', 'm', 'e'};
    record.sections[3] = {'n', 'o', 'd'};
    record.sections[4] = {'b', 'l', 'd', 'g', 's'};
    record.sections[6] = {'z', 'z', 'l', 'i', 'n', 'k'};
    for (bool cacheForm : {false, true}) {
        SCOPED_TRACE(cacheForm);
        const Bytes bytes = mapwriter::EncodeTileRecord(record, cacheForm);
        TTileData tile = MarkedTile();
        ASSERT_TRUE(Decode(tile, bytes, cacheForm));
        EXPECT_EQ(tile.m_RecordsOffset, 2u);
        for (uint32 s : {0u, 3u, 4u, 6u}) {
            ASSERT_LE(size_t(tile.m_SectionOffset[s]) + tile.m_SectionSize[s], bytes.size());
            EXPECT_EQ(Bytes(bytes.begin() + tile.m_SectionOffset[s],
                            bytes.begin() + tile.m_SectionOffset[s] + tile.m_SectionSize[s]),
                      record.sections[s])
                << "section " << s;
        }
    }
}

class TileLookupTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::TileReader> m_pTiles;
};

// One tile's header looked up again and again as its bytes and their place change: each lookup
// gives what those bytes decode to there, and each broken one fails and logs as the first did.
TEST_F(TileLookupTest, EachLookupDecodesTheBytesItRead)
{
    m_pTiles.reset(new qortest::TileReader());
    ASSERT_TRUE(m_pTiles->IsValid());
    const uint32 tileId = qttools::TTileIdOps::BuildID(77, 88, 12);
    const uint32 other = qttools::TTileIdOps::BuildID(78, 88, 12);
    // The cache form's buildings offset (5) begins with the byte the region form reads as the
    // buildings size: the same first bytes read apart in the two places.
    mapwriter::TTileHeaderDesc both = {tileId, 0x10, {0, 0, 0, 0, 3}, 0, 5};
    const Bytes twoForms = mapwriter::EncodeTileHeader(both, true);
    mapwriter::TTileHeaderDesc wider = {tileId, 0x10, {0, 0, 0, 0, 7}};
    const Bytes region = mapwriter::EncodeTileHeader(wider, false);
    const Bytes cut(twoForms.begin(), twoForms.begin() + 5);
    mapwriter::TTileHeaderDesc misnamed = {other, 0x10, {0, 0, 0, 0, 5}};
    const Bytes foreign = mapwriter::EncodeTileHeader(misnamed, false);
    struct Step {
        const char* name;
        const Bytes& bytes;
        DBReader::TDataLocation location;
        bool decoded;
        uint32 size, offset; // the buildings section's
        size_t errors;
    };
    const DBReader::TDataLocation kRegion = DBReader::eLocationRegionMap, kCache = DBReader::eLocationOnlineCache;
    const Step steps[] = {
        {"region form", twoForms, kRegion, true, 5, 6, 0},
        {"the same bytes downloaded", twoForms, kCache, true, 3, 5, 0},
        {"back in the region", twoForms, kRegion, true, 5, 6, 0},
        {"a wider section", region, kRegion, true, 7, 6, 0},
        {"cut before the size", cut, kRegion, false, 0, 0, 0},
        {"whole again", twoForms, kRegion, true, 5, 6, 0},
        {"another tile's header", foreign, kRegion, false, 0, 0, 1},
        {"another tile's header again", foreign, kRegion, false, 0, 0, 1},
        {"whole once more", twoForms, kRegion, true, 5, 6, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_pTiles->Storage().Put(tileId, step.bytes, step.location);
        qortest::ScopedCaptureLog log;
        TTileData tile;
        bool found = false;
        const TTileData* header = m_pTiles->Reader().GetTile(tileId, tile, found, DBReader::TReaderCustomization());
        EXPECT_TRUE(found);
        EXPECT_EQ(qortest::ReaderErrors(log).size(), step.errors);
        ASSERT_EQ(header != nullptr, step.decoded);
        if (!header)
            continue;
        EXPECT_EQ(header->m_uiID, tileId);
        EXPECT_EQ(header->m_Flags, 0x10u);
        EXPECT_EQ(header->m_SectionSize[DBReader::eTileSectionBuildings], step.size);
        EXPECT_EQ(header->m_SectionOffset[DBReader::eTileSectionBuildings], step.offset);
    }
}

} // namespace TileRecords_test
} // namespace
