/*
 * Runs the searcher over small split regions made in memory and checks which hash indexes reach
 * the result table, with what masks and tiles, and what the estimate marks beforehand. A test
 * appends blocks with Run, calls Install to write the sections into a map and build the engine
 * over it, and then adds tokens. That order matters: Install copies the sections and creates the
 * token store. Some tests read block by block through an offset, some call the steps of the
 * estimate by hand, and others run the whole query. One test covers the block writer alone.
 */
#include "support/CaptureLog.h"
#include "support/FlushedEntries.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <MapWriter/LocationHeadWriter.h>
#include <MapWriter/PForWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <Search/SIndexSearcher_Split.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <QTreeTools/QTreeDef.h>
#include <Search/SSearchResults.h>

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <algorithm>
#include <map>
#include <vector>

namespace {
namespace SIndexSearcher_Split_test {

using qortest::ELocMapKind;
using qortest::LocationIndexMap;
using Token = CSKeywordTokens::Token;
using Item = CSSearchHashTable::Item;
using Group = mapwriter::TSplitBlockGroup;
using Block = std::vector<Group>;

// Hash indexes 1..64 by kind: ends of kinds 1, 2, 3, 4, 7, 5, 6, 8 and the start of kind 10.
const std::vector<uint32> kBounds = {10, 20, 30, 40, 45, 50, 55, 60, 62};

// A split region whose main-index sections hold the blocks a test adds (plain or compressed as
// m_Compressed says), and an engine over it with its own tokens, map selection and results.
class SplitSearch : public qortest::PlatformTest {
protected:
    // Results, tokens and maps were built on the engine and go before it; the map goes last, since
    // the engine was given its tools. The hook is not a member of the fixture, so it would stay
    // set for later tests, and it may refer to a local variable of the test that set it.
    void TearDown() override
    {
        CSSearchResults::Hooks() = nullptr;
        m_pResults.reset();
        m_pTokens.reset();
        m_Rows.clear();
        m_pMaps.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    // Sections are made on demand. Those skipped over stay empty until Install gives them a zero
    // byte. The reference holds until a higher section makes the list grow, so it is for immediate
    // use.
    std::vector<uint8_t>& Section(uint32 section)
    {
        if (m_Sections.size() <= section)
            m_Sections.resize(section + 1);
        return m_Sections[section];
    }
    // The range over blocks appended to section.
    CDBTools::TTokenRange Run(uint32 section, const std::vector<Block>& blocks, bool positions = false)
    {
        // The blocks take the form m_Compressed asks for now, and Install writes the same flag
        // into the head later. Changing it between the two calls would make the head disagree with
        // the blocks.
        std::vector<std::vector<uint8_t>> bytes;
        for (const Block& b : blocks) {
            bytes.push_back(mapwriter::EncodeSplitBlock(b, positions, m_Compressed));
            EXPECT_FALSE(bytes.back().empty());
        }
        const mapwriter::TSplitBlockRun run = mapwriter::AppendSplitBlocks(Section(section), bytes);
        return Range(section, run.start, run.end);
    }
    static CDBTools::TTokenRange Range(uint32 section, uint64 start, uint64 end)
    {
        CDBTools::TTokenRange r;
        r.m_Table = section;
        r.m_Start = start;
        r.m_End = end;
        return r;
    }
    // Writes what m_Sections holds at this moment; blocks added later do not reach the map. The
    // hash entries are all 0, as the tests look at hash indexes and table entries and not at
    // location records. Bounds after the ninth are ignored.
    void Install(uint32 hashSize = 64, const std::vector<uint32>& bounds = kBounds)
    {
        mapwriter::TLocIndexDesc d;
        d.version = 3;
        d.offsets64 = true; // as the split maps' base values say
        d.sections = m_Sections.empty() ? std::vector<std::vector<uint8_t>>{{}} : m_Sections;
        for (auto& s : d.sections) // an empty section reads as none
            if (s.empty())
                s.push_back(0);
        d.hash.assign(hashSize, 0);
        d.wideHash = true; // 8-byte entries on these maps
        for (size_t i = 0; i < bounds.size() && i < 9; ++i)
            d.kindBounds[i] = bounds[i];
        d.mainCompressed = m_Compressed ? 1 : 0;
        LocationIndexMap::TRegion region;
        region.location = mapwriter::EncodeLocIndex(d);
        ASSERT_FALSE(region.location.empty());
        m_Map.reset(new LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(ELocMapKind::eSplit, {}, 16));
        ASSERT_TRUE(m_Map->PutRegions({region}));
        ASSERT_TRUE(CSSearchMaps::HasSplitIndex(&m_Map->Tools()));
        m_pInfo.reset(new TLocationSearchInfo);
        m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
        ASSERT_TRUE(m_pMaps->Load(0));
        ASSERT_EQ(m_pMaps->IsBitCompressed_MainLocData(), m_Compressed);
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        // One element for map 0, the one map loaded here. SingleTokenQueryReadsWithoutEstimate
        // puts its place token there.
        m_pTokens->m_placeInfo.resize(1);
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        // The engine gets plain pointers while the fixture keeps ownership, so TearDown can end
        // the objects in its own order.
        m_pEngine->m_pMaps = m_pMaps.get();
        m_pEngine->m_pTokens = m_pTokens.get();
        m_pEngine->m_pSearchResults = m_pResults.get();
    }
    // A token of the words in mask with its ranges in map 0, in the main or the merged list.
    Token& AddToken(const char16_t* text, uint64 mask, const std::vector<CDBTools::TTokenRange>& ranges,
                    bool merged = false)
    {
        // A token without ranges gets a row too, an empty one. m_Rows is a deque, so the row
        // pointers of earlier tokens survive later calls.
        m_Rows.emplace_back();
        for (const CDBTools::TTokenRange& r : ranges)
            m_Rows.back().m_ranges.push_back(r);
        Token t;
        t.m_text.SetString(text);
        t.m_mask = mask;
        t.m_kind = CSKeywordTokens::kKindWord;
        t.m_nextAux = CSKeywordTokens::kNoAux;
        t.m_ranges = &m_Rows.back();
        pz::deque<Token>& list = merged ? m_pTokens->m_mergedTokens : m_pTokens->m_tokens;
        list.push_back(t);
        return list.back();
    }
    CSSearchHashTable& Table() { return *m_pResults->GetHashTable(); }
    qortest::TFlushedEntries m_Flushed;
    // Registered hash indexes (1-based) in table order.
    std::vector<uint32> Ids()
    {
        return m_Flushed.RecordIndices(Table(), 1);
    }
    // An interval counts as empty when its low end is 0xFFFFFFFF or lies above its high end.
    static bool NotEmpty(const pz::Interval<unsigned int>& i) { return i.low != 0xFFFFFFFFu && i.low <= i.high; }
    // Bits count from 0 and hash indexes from 1, so callers pass the index less one: index 71 is
    // bit 70, which is bit 6 of word 1.
    static bool HasBit(const uint64* set, uint32 bit) { return (set[bit >> 6] >> (bit & 63) & 1u) != 0; }

    bool m_Compressed = false;
    // TearDown leaves this and m_Compressed as they are. A test that goes through several regions
    // clears the sections itself, or its new blocks follow the old ones.
    std::vector<std::vector<uint8_t>> m_Sections;
    std::unique_ptr<LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    std::deque<CSKeywordTokens::TokenRange> m_Rows;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
};

// In the first result 0x09 counts the nine bytes after it. Then come two groups, tile 3, two
// entries, id 2 and the delta 5 - 2 = 3, followed by the tile delta 7, one entry and 130 as 0x82
// 0x01. Ids start from 0 again in the second group. With positions on, each id is followed by its
// second number, stored as it is and not as a delta; three more bytes make the size 0x0C.
TEST(SplitBlockWriter, GoldenPlainBlocks)
{
    // Two groups: tile 3 with ids 2 and 5, tile 10 (delta 7) with id 130 (two LEB128 bytes).
    const Block block = {{3, {{2, 1}, {5, 4}}}, {10, {{130, 2}}}};
    EXPECT_EQ(mapwriter::EncodeSplitBlock(block, false, false),
              (std::vector<uint8_t>{0x09, 0x02, 0x03, 0x02, 0x02, 0x03, 0x07, 0x01, 0x82, 0x01}));
    EXPECT_EQ(mapwriter::EncodeSplitBlock(block, true, false),
              (std::vector<uint8_t>{0x0C, 0x02, 0x03, 0x02, 0x02, 0x01, 0x03, 0x04, 0x07, 0x01, 0x82, 0x01, 0x02}));
    // A body of 154 bytes takes a two-byte size prefix.
    Group many{0, {}};
    for (uint32 id = 1; id <= 150; ++id)
        many.entries.push_back({id, 0});
    // One byte of group count, one of tile key, two for the entry count 150 and 150 one-byte
    // deltas make 154. With the prefix 0x9A 0x01 that comes to 156.
    const std::vector<uint8_t> bytes = mapwriter::EncodeSplitBlock({many}, false, false);
    ASSERT_EQ(bytes.size(), 156u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{0x9A, 0x01, 0x01, 0x00, 0x96, 0x01}));
    // A run's end is where its last block starts.
    std::vector<uint8_t> section{0xEE};
    // One byte is there already, so the run starts at 1. The first block is two bytes long, so the
    // second and last starts at 1 + 2 = 3.
    const mapwriter::TSplitBlockRun run = mapwriter::AppendSplitBlocks(section, {{0x01, 0x00}, {0x02, 0x00, 0x00}});
    EXPECT_EQ(run.start, 1u);
    EXPECT_EQ(run.end, 3u);
}

TEST_F(SplitSearch, BlocksDecodePlainAndCompressedWithTheirTileKeys)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        m_Compressed = compressed;
        m_Sections.clear();
        // Tile keys run from 0 in each block, ids from 0 in each group.
        const CDBTools::TTokenRange r = Run(1, {{{4, {{3}, {7}}}, {9, {{2}}}}, {{6, {{12}}}}});
        Install();
        Token& token = AddToken(u"graz", 1, {r});
        ASSERT_TRUE(m_pResults->InitHashTable(64, 16, false));
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            uint64 offset = r.m_Start;
            // A call reads one block and moves offset to the byte after it: first to r.m_End,
            // where the second block starts, and then to the end of the section.
            ASSERT_TRUE(searcher.Search(&token, false, 1, offset, false, false, false, -1, true, false));
            EXPECT_EQ(offset, r.m_End) << "past the first block";
            ASSERT_TRUE(searcher.Search(&token, false, 1, offset, false, false, false, -1, true, false));
            EXPECT_EQ(offset, m_Sections[1].size());
            // If the counts were carried on, id 2 of the second group would come out as 7 + 2 = 9,
            // and tile 6 of the second block as 9 + 6 = 15.
            EXPECT_EQ(Ids(), (std::vector<uint32>{3, 7, 2, 12}));
            std::vector<uint32> tiles;
            for (uint32 i = 0; i < Table().m_count; ++i)
                tiles.push_back(Table().m_entries[i].m_tileId);
            EXPECT_EQ(tiles, (std::vector<uint32>{4, 4, 9, 6}));
        }
        // gtest runs TearDown again after the body, so each pass has to end with the platform set
        // up. Calling the base SetUp is enough, as this fixture adds none of its own.
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(SplitSearch, RunsOfOneByteDeltasDecodeAsSingleOnes)
{
    // Ten ids in a row, one two-byte delta, nine more: runs of eight and the numbers between.
    Group group{0, {}};
    std::vector<uint32> ids;
    // The ids 1 to 10 give one run of eight and two single deltas. The step from 10 to 300 is 290
    // and takes two bytes, 0xA2 0x02. The nine deltas after it give another eight and one left
    // over.
    for (uint32 id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 300u, 301u, 303u, 305u, 306u, 307u, 308u, 309u, 310u, 311u})
        group.entries.push_back({id, 0}), ids.push_back(id);
    const CDBTools::TTokenRange r = Run(1, {{group}});
    // The highest id, 311, has to fit the hash table, hence 400 entries instead of 64.
    // InitHashTable below is given the same number.
    Install(400, {400, 400, 400, 400, 400, 400, 400, 400, 0});
    Token& token = AddToken(u"tal", 1, {r});
    ASSERT_TRUE(m_pResults->InitHashTable(400, 64, false));
    CSIndexSearcher_Split searcher(m_pEngine.get());
    uint64 offset = r.m_Start;
    ASSERT_TRUE(searcher.Search(&token, false, 1, offset, false, false, false, -1, true, false));
    EXPECT_EQ(Ids(), ids);
}

TEST_F(SplitSearch, ChineseJapaneseEntriesCarryTheirPosition)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        m_Compressed = compressed;
        m_Sections.clear();
        const CDBTools::TTokenRange r = Run(1, {{{4, {{3, 2}, {7, 5}, {9, 40}}}}}, true);
        Install();
        Token& token = AddToken(u"\u4eac", 1, {r});
        token.m_kind = CSKeywordTokens::kKindCJ;
        ASSERT_TRUE(m_pResults->InitHashTable(64, 16, true));
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            uint64 offset = r.m_Start;
            ASSERT_TRUE(searcher.Search(&token, false, 1, offset, false, false, false, -1, true, false));
            EXPECT_EQ(Ids(), (std::vector<uint32>{3, 7, 9}));
            // The position of the character in each name: bit g - 1 and g + 31; one past the 64-bit
            // word's 32 positions counts as none.
            EXPECT_EQ(Table().m_slotMasks[2], (uint64(1) << 1) | (uint64(1) << 33));
            // Slots count from 0, so slot 6 belongs to hash index 7, whose position 5 gives bits 4
            // and 36. Index 9 has position 40, beyond the 32 that fit: its mask stays 0, yet the
            // entry itself is registered.
            EXPECT_EQ(Table().m_slotMasks[6], (uint64(1) << 4) | (uint64(1) << 36));
            EXPECT_EQ(Table().m_slotMasks[8], 0u);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(SplitSearch, BlockBufferThatCannotGrowFails)
{
    Group big{0, {}};
    for (uint32 id = 1; id <= 60; ++id)
        big.entries.push_back({id, 0});
    const CDBTools::TTokenRange r = Run(1, {{big}});
    Install();
    AddToken(u"wien", 1, {r});
    ASSERT_TRUE(m_pResults->InitHashTable(64, 64, false));
    CSIndexSearcher_Split searcher(m_pEngine.get());
    qortest::ScopedCaptureLog log;
    {
        // The block's body is one byte of group count, one of tile key, one of entry count and 60
        // one-byte deltas, 63 in all, as the log line says. The faults start after the result
        // table and the searcher exist, so the buffer for this block is what cannot be had.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(50));
        EXPECT_FALSE(searcher.Search(0));
    }
    EXPECT_EQ(m_pEngine->m_error, 12);
    EXPECT_EQ(log.Matching("Could not allocate main entry buffer of size 63").size(), 1u);
}

TEST_F(SplitSearch, SectionsSetTheMasksAndFlagsOfTheirKind)
{
    struct Case {
        const char* name;
        uint32 section;
        uint32 full, other, type3, type4, type8;
        uint8 flags;
        bool houseNumber;
    };
    // The case names take the sub-kind as the section's remainder by six: 6 gives 0 and 11 gives
    // 5. Sections 54 and 55 have rules of their own; by remainder 54 would be a full match. The
    // expected masks hold 1 because that is the token's mask, and section 4 sets it in two fields
    // at once.
    const Case cases[] = {
        {"sub-kind 0: full match", 0, 1, 0, 0, 0, 0, 0x01 | 0x04, false},
        {"sub-kind 0 of the second group", 6, 1, 0, 0, 0, 0, 0x01 | 0x04, false},
        {"sub-kind 1: other match", 1, 0, 1, 0, 0, 0, 0x02 | 0x04, false},
        {"sub-kind 4: type-8 mask, no flag 2", 4, 0, 1, 0, 0, 1, 0x02, false},
        {"sub-kind 5: no flag 2", 11, 0, 1, 0, 0, 0, 0x02, false},
        {"54: house-number token and type-3 mask", 54, 0, 0, 1, 0, 0, 0x00, true},
        {"55: type-4 mask and flag 3", 55, 0, 0, 0, 1, 0, 0x08 | 0x04, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Sections.clear();
        const CDBTools::TTokenRange r = Run(c.section, {{{7, {{3}}}}});
        Install();
        Token& token = AddToken(u"linz", 1, {r});
        int houseNumbers = 0;
        // The hook counts the calls named RegisterHNToken and hands back the value it was given.
        // It refers to houseNumbers by reference, so TearDown has to clear it before the counter
        // goes out of scope at the end of the pass.
        CSSearchResults::Hooks() = [&houseNumbers](CSSearchResults&, const char* op, bool neutral) {
            houseNumbers += std::string(op) == "RegisterHNToken";
            return neutral;
        };
        ASSERT_TRUE(m_pResults->InitHashTable(64, 16, false));
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            uint64 offset = r.m_Start;
            ASSERT_TRUE(searcher.Search(&token, false, c.section, offset, false, true, false, -1, true, false));
            ASSERT_EQ(Table().m_count, 1u);
            const Item& item = Table().m_entries[0];
            EXPECT_EQ(item.m_primaryHits, c.full);
            EXPECT_EQ(item.m_allHits, c.other);
            EXPECT_EQ(item.m_hnHits, c.type3);
            EXPECT_EQ(item.m_extraHits, c.type4);
            EXPECT_EQ(item.m_containedHits, c.type8);
            EXPECT_EQ(item.m_flags, c.flags);
            EXPECT_EQ(item.m_tileId, 7u);
            EXPECT_EQ(houseNumbers, c.houseNumber ? 1 : 0);
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(SplitSearch, BrokenBlocksEndWithFalse)
{
    mapwriter::CPForWriter pfor(16, 8);
    pfor.VarByte(1).VarByte(0).VarByte(5000); // one group of 5000 entries in a few bytes
    std::vector<uint8_t> tooMany = pfor.Bytes();
    // The stream is only a few bytes long, so its size fits a prefix of one byte, which holds up
    // to 127.
    tooMany.insert(tooMany.begin(), uint8_t(tooMany.size()));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64 end; // the range's end offset
        bool compressed;
        int32 error;
        const char* line;
    };
    // A bad size gives error 12 and a log line; a bad body gives false alone, with error 0. Nine
    // 0xFF and a 0x01 spell 2^64 - 1, which wraps when added to an offset: 10 plus that is 9. In
    // the third case size 5 puts the block's end at 6, past offset 4 where the range's last block
    // starts. Hash indexes count from 1, so a first delta of 0 is invalid, also inside a run of
    // eight. The byte 0x83 announces another byte that the body does not have.
    const Case cases[] = {
        {"a size past the section", {0x7F, 0x01, 0x01, 0x00, 0x01}, 0, false, 12,
         "Failed to read main index for index type 2 at offset 0"},
        {"a size prefix naming 2^64 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00}, 0, false,
         12, "Failed to read main index for index type 2 at offset 0"},
        {"a block running into the range's last block", {0x05, 0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00}, 4, false, 12,
         "Failed to read main index for index type 2 at offset 0"},
        {"more groups than the body holds", {0x03, 0x05, 0x00, 0x01}, 0, false, 0, nullptr},
        {"more entries than the body holds", {0x04, 0x01, 0x00, 0x09, 0x01}, 0, false, 0, nullptr},
        {"a zero id", {0x04, 0x01, 0x00, 0x01, 0x00}, 0, false, 0, nullptr},
        {"a zero id in a run of one-byte deltas",
         {0x0C, 0x01, 0x00, 0x09, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, 0, false, 0, nullptr},
        {"a delta cut by the body's end", {0x04, 0x01, 0x00, 0x01, 0x83}, 0, false, 0, nullptr},
        {"compressed: more entries than the stream holds", tooMany, 0, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Compressed = c.compressed;
        m_Sections.clear();
        Section(2) = c.bytes;
        Install();
        AddToken(u"wels", 1, {Range(2, 0, c.end)});
        ASSERT_TRUE(m_pResults->InitHashTable(64, 16, false));
        qortest::ScopedCaptureLog log;
        CSIndexSearcher_Split searcher(m_pEngine.get());
        EXPECT_FALSE(searcher.Search(0));
        EXPECT_EQ(m_pEngine->m_error, c.error);
        if (c.line) {
            EXPECT_EQ(log.Matching(c.line).size(), 1u);
        }
        // No case may get as far as a failed buffer request, not even the one with the huge size.
        EXPECT_TRUE(log.Matching("Could not allocate main entry buffer").empty());
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(SplitSearch, SingleTokenQueryReadsWithoutEstimate)
{
    // Kind 10 starts at 62: its entries count in a range's first block only.
    const CDBTools::TTokenRange r = Run(1, {{{1, {{3}, {63}}}}, {{2, {{5}, {64}}}}});
    const CDBTools::TTokenRange places = Run(56, {{{0, {{7}}}}});
    Install();
    AddToken(u"enns", 1, {r});
    CSKeywordTokens::PlaceToken place;
    place.m_mask = 1;
    place.m_placeId = 1;
    // The place token holds the start offset of its block. The search adds the size of the block's
    // body in m_entryInfo2, which is checked below.
    place.m_entryInfo = places.m_Start;
    m_pTokens->m_placeInfo[0].push_back(place);
    CSIndexSearcher_Split searcher(m_pEngine.get());
    bool more = true;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    EXPECT_FALSE(more);
    EXPECT_EQ(searcher.m_estimated, 0);
    EXPECT_EQ(searcher.m_estimation.m_tokenBits, nullptr) << "no estimation table";
    // The ranges' bytes and the size of the last block of each, and the place block's size.
    const uint64 lastBlock = m_Sections[1].size() - r.m_End - 1;
    const uint64 placeBlock = m_Sections[56].size() - 1;
    // Both blocks of section 1 have a body of 5 bytes and a one-byte prefix. The range spans 6
    // bytes, the last block adds 12 - 6 - 1 = 5 and the place block 5 - 1 = 4, so the capacity is
    // 15. That is enough for the entries of these plain blocks, as each takes at least one byte.
    EXPECT_EQ(Table().m_capacity, (r.m_End - r.m_Start) + lastBlock + placeBlock);
    EXPECT_EQ(m_pTokens->m_placeInfo[0][0].m_entryInfo2, placeBlock);
    // Indexes 63 and 64 are both of kind 10. The first block's 63 is registered, while 64 in the
    // second block is left out.
    EXPECT_EQ(Ids(), (std::vector<uint32>{3, 63, 5})) << "no place entry passes the interval test";
}

TEST_F(SplitSearch, RangeEndsAtItsLastBlockStartOrAtItsLastByte)
{
    // Our writer's runs end where the last block starts, a keyword table's prefix range at its
    // last byte: both read every block of the range.
    for (const bool lastByte : {false, true}) {
        SCOPED_TRACE(lastByte ? "last byte" : "last block's start");
        // The sections are not cleared between the two passes, so the second range starts behind
        // the blocks of the first pass.
        CDBTools::TTokenRange r = Run(1, {{{1, {{3}, {9}}}}, {{2, {{5}, {12}}}}});
        if (lastByte)
            r.m_End = m_Sections[1].size() - 1;
        Install();
        AddToken(u"enns", 1, {r});
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            bool more = true;
            ASSERT_TRUE(m_Flushed.Search(searcher, more));
        }
        EXPECT_EQ(m_pEngine->m_error, 0);
        EXPECT_EQ(Ids(), (std::vector<uint32>{3, 9, 5, 12}));
        TearDown();
        PlatformTest::SetUp();
    }
}

// Level-10 tiles at the request's position (0, 0) and ten degrees east of it: the second lies
// far more than the far limit away.
struct TNearFar {
    uint32 nearTile, farTile;
};
TNearFar NearAndFarTiles()
{
    const qttools::CQTDef def;
    return {def.GetTileId(pz::Vec2<int>(0, 0), 10), def.GetTileId(pz::Vec2<int>(32000000, 0), 10)};
}

TEST_F(SplitSearch, FarGroupsAreSkippedOnlyWithoutAnEstimate)
{
    const TNearFar t = NearAndFarTiles();
    ASSERT_NE(t.nearTile, t.farTile);
    // Which of the two tiles has the smaller key depends on the tile numbering, so the test writes
    // the groups in either order and expects the ids in the order of the keys.
    const bool nearFirst = t.nearTile < t.farTile;
    // Group keys ascend within a block.
    const CDBTools::TTokenRange r = nearFirst ? Run(13, {{{t.nearTile, {{3}}}, {t.farTile, {{4}}}}})
                                              : Run(13, {{{t.farTile, {{4}}}, {t.nearTile, {{3}}}}});
    Install();
    Token& token = AddToken(u"ab", 1, {r});
    const struct {
        uint8 estimated;
        std::vector<uint32> ids;
    } cases[] = {{0, {3}}, {1, nearFirst ? std::vector<uint32>{3, 4} : std::vector<uint32>{4, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.estimated));
        // The table is made anew for each case, so the entries of the first do not count in the
        // second. Setting m_estimated by hand stands in for an estimate that has run: the same
        // block and the same far-test argument then keep the far group.
        ASSERT_TRUE(m_pResults->InitHashTable(64, 16, false));
        CSIndexSearcher_Split searcher(m_pEngine.get());
        searcher.m_estimated = c.estimated;
        uint64 offset = r.m_Start;
        ASSERT_TRUE(searcher.Search(&token, false, 13, offset, false, false, false, -1, true, true));
        EXPECT_EQ(Ids(), c.ids);
    }
}

TEST_F(SplitSearch, ShortQueryEstimatesAndSkipsFarGroupsOfHighSections)
{
    // Section 13 is far-tested, 55 never.
    const TNearFar t = NearAndFarTiles();
    const bool nearFirst = t.nearTile < t.farTile;
    const CDBTools::TTokenRange high = nearFirst ? Run(13, {{{t.nearTile, {{14}}}, {t.farTile, {{12}}}}})
                                                 : Run(13, {{{t.farTile, {{12}}}, {t.nearTile, {{14}}}}});
    const CDBTools::TTokenRange own = Run(55, {{{t.farTile, {{16}}}}});
    Install();
    m_pEngine->m_searchKind = 1;
    AddToken(u"ab", 1, {high, own});
    ASSERT_TRUE(m_pTokens->IsShortQuery());
    CSIndexSearcher_Split searcher(m_pEngine.get());
    bool more = false;
    // Here the estimate itself applies the far test. Index 12 never gets its bit in the row, so it
    // is missing from the registered ids as well.
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    EXPECT_EQ(searcher.m_estimated, 1);
    const uint64* row = searcher.m_estimation.m_tokenBits[0];
    EXPECT_TRUE(HasBit(row, 13));
    EXPECT_FALSE(HasBit(row, 11)) << "the far group of section 13";
    EXPECT_TRUE(HasBit(row, 15)) << "section 55 is never far";
    EXPECT_EQ(Ids(), (std::vector<uint32>{14, 16}));
}

TEST_F(SplitSearch, EstimateLeavesOutTokensWithoutRanges)
{
    struct Case {
        const char* name;
        uint32 tokens, present;
        uint32 expected;
        bool loaded;
    };
    // With one of three tokens missing, the lists {5, 8} and {5, 9} share index 5, which makes one
    // hit. With eight of nine missing, the one list left gives both its ids. With nine missing the
    // estimate still returns true, but with 0 hits and the range not loaded.
    const Case cases[] = {
        {"one of three missing", 3, 2, 1, true},
        {"eight missing still reach a round", 9, 1, 2, true},
        {"nine missing end with no hits, nothing read", 10, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Sections.clear();
        const CDBTools::TTokenRange a = Run(1, {{{0, {{5}, {8}}}}});
        const CDBTools::TTokenRange b = Run(2, {{{0, {{5}, {9}}}}});
        Install();
        for (uint32 t = 0; t < c.tokens; ++t) {
            std::vector<CDBTools::TTokenRange> ranges;
            if (t < c.present)
                ranges.push_back(t == 0 ? a : b);
            AddToken(u"w", uint64(1) << t, ranges);
        }
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            // The order for calling the steps by hand: clear the loaded flags and intervals, lay
            // out the estimation table, then estimate. Ranges still marked as done from an earlier
            // estimate would not start clean.
            ASSERT_TRUE(searcher.ResetTokenLoadedFlags(0));
            ASSERT_TRUE(searcher.InitEstimationHashTable());
            ASSERT_TRUE(searcher.Search_Estimate(0));
            EXPECT_EQ(searcher.m_estimation.m_expectedHits, c.expected);
            EXPECT_EQ(searcher.m_reduced, 1) << "the full combination has no hits";
            // A reference into the token's own row, so the checks after the second reset see the
            // same range cleared in place.
            const CDBTools::TTokenRange& first = m_pTokens->m_tokens[0].m_ranges[0].m_ranges[0];
            EXPECT_EQ(first.m_Done, c.loaded ? 1 : 0);
            EXPECT_EQ(NotEmpty(first.m_Intervals[1]), c.loaded) << "kind 1 of hash indexes 5 and 8";
            // A new estimate starts from clean ranges.
            ASSERT_TRUE(searcher.ResetTokenLoadedFlags(0));
            EXPECT_EQ(first.m_Done, 0);
            EXPECT_FALSE(NotEmpty(first.m_Intervals[1]));
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

TEST_F(SplitSearch, MergedTokenFillsTheRowsOfAllItsWordsOnce)
{
    const CDBTools::TTokenRange r = Run(1, {{{0, {{7}}}}});
    Install();
    AddToken(u"sankt", 1, {});
    AddToken(u"polten", 2, {});
    // The two single words have no ranges, so on their own they would have no hits. Mask 3 makes
    // this token stand for both: index 7 appears as bit 6 in both rows, and the two rows together
    // give one hit.
    AddToken(u"sanktpolten", 3, {r}, true);
    CSIndexSearcher_Split searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.ResetTokenLoadedFlags(0));
    ASSERT_TRUE(searcher.InitEstimationHashTable());
    ASSERT_TRUE(searcher.Search_Estimate(0));
    EXPECT_TRUE(HasBit(searcher.m_estimation.m_tokenBits[0], 6));
    EXPECT_TRUE(HasBit(searcher.m_estimation.m_tokenBits[1], 6));
    EXPECT_EQ(searcher.m_estimation.m_expectedHits, 1u);
    EXPECT_EQ(m_pTokens->m_mergedTokens[0].m_ranges[0].m_ranges[0].m_Done, 1);
}

TEST_F(SplitSearch, EstimateFillsEveryEntryOfDenseAndSparseRuns)
{
    // Runs of small deltas cross kind bounds (10, 20, ...; kind 10 from 62) and row words; one
    // runs past a 64-entry table and fails there, what came before it filled.
    struct Case {
        const char* name;
        std::vector<uint32> ids;
        uint32 hashSize;
        bool filled;
        uint32 filledUpTo; // ids above it are not in the row
    };
    auto run = [](uint32 from, uint32 to, uint32 step) {
        std::vector<uint32> ids;
        for (uint32 id = from; id <= to; id += step)
            ids.push_back(id);
        return ids;
    };
    std::vector<uint32> mixed = run(1, 17, 2);
    for (uint32 id : {60u, 61u, 62u, 99u, 100u, 101u, 102u, 103u, 104u, 105u, 106u, 140u})
        mixed.push_back(id);
    std::vector<uint32> eights = run(21, 28, 1); // a group each, of kinds 3 and 4
    for (uint32 id : run(31, 38, 1))
        eights.push_back(id);
    // The ids are halved into two groups, and within each half they have to ascend. The eights
    // split into 21 to 28 of kind 3 and 31 to 38 of kind 4. The run past the table splits into 40
    // to 59 and 60 to 80: the second group fills 60 to 64 and fails at 65, and what is filled
    // stays. In the last case both groups set bits in row words 0, 1 and 2, and the word list must
    // not name these twice.
    const Case cases[] = {
        {"dense across kinds 1 to 3", run(1, 24, 1), 64, true, ~0u},
        {"long dense runs across kinds 1 to 5", run(1, 44, 1), 64, true, ~0u},
        {"groups of eight of one kind each", eights, 64, true, ~0u},
        {"dense across a row word and kinds 6 to 10", run(50, 140, 1), 200, true, ~0u},
        {"deltas of 31 and of 3", run(2, 190, 31), 200, true, ~0u},
        {"eights of deltas of 5 across row words", run(62, 199, 5), 200, true, ~0u},
        {"small and large deltas mixed", mixed, 200, true, ~0u},
        {"a run past the table", run(40, 80, 1), 64, false, 64},
        {"a second group back in the first's row words", {3, 40, 70, 130, 5, 41, 71, 131}, 200, true, ~0u},
    };
    // With the rows' summaries of held words, and without them (no memory for them).
    for (const bool summary : {true, false})
        for (const bool compressed : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain") +
                             (summary ? "" : ", no summary"));
                m_Compressed = compressed;
                m_Sections.clear();
                // Two groups of one block, the ids split between them.
                const size_t half = c.ids.size() / 2;
                Group first{0, {}}, second{1, {}};
                for (size_t i = 0; i < c.ids.size(); ++i)
                    (i < half ? first : second).entries.push_back({c.ids[i], 0});
                const CDBTools::TTokenRange r = Run(1, {{first, second}});
                Install(c.hashSize);
                AddToken(u"au", 1, {r});
                AddToken(u"markt", 2, {r});
                // Gone before the heap shuts down in TearDown.
                std::unique_ptr<CSIndexSearcher_Split> owned(new CSIndexSearcher_Split(m_pEngine.get()));
                CSIndexSearcher_Split& searcher = *owned;
                ASSERT_TRUE(searcher.ResetTokenLoadedFlags(0));
                ASSERT_TRUE(searcher.InitEstimationHashTable());
                ASSERT_EQ(searcher.m_estimation.m_tokenSeenRows, 2);
                // Setting the number of summary rows to 0 after the layout takes the summary away
                // without having to make an allocation fail.
                if (!summary)
                    searcher.m_estimation.m_tokenSeenRows = 0;
                EXPECT_EQ(searcher.Search_Estimate_FillTokenMask(0, 1), c.filled);
                // The row holds exactly the ids decoded, and the range's interval of each kind their
                // lowest and highest bit; the words noted for it are those holding its bits, each once.
                std::map<uint8, std::pair<uint32, uint32>> kinds;
                std::set<uint32> wantWords;
                for (uint32 id = 1; id <= c.hashSize; ++id) {
                    const bool listed = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end() && id <= c.filledUpTo;
                    EXPECT_EQ(HasBit(searcher.m_estimation.m_tokenBits[0], id - 1), listed) << id;
                    if (!listed)
                        continue;
                    wantWords.insert((id - 1) >> 6);
                    const uint8 kind = m_pMaps->GetIndexKind(id);
                    // emplace leaves an entry that is there alone, so the first id of a kind sets
                    // the low end and the next line moves the high end on. This works because the
                    // loop goes through the ids in ascending order.
                    auto found = kinds.emplace(kind, std::make_pair(id - 1, id - 1));
                    found.first->second.second = id - 1;
                }
                const CDBTools::TTokenRange& filled = m_pTokens->m_tokens[0].m_ranges[0].m_ranges[0];
                // Kinds 0 to 10 are all looked at, so a kind none of the ids belongs to must have
                // kept its empty interval.
                for (uint8 k = 0; k < 11; ++k) {
                    SCOPED_TRACE(int(k));
                    auto found = kinds.find(k);
                    ASSERT_EQ(NotEmpty(filled.m_Intervals[k]), found != kinds.end());
                    if (found == kinds.end())
                        continue;
                    EXPECT_EQ(filled.m_Intervals[k].low, found->second.first);
                    EXPECT_EQ(filled.m_Intervals[k].high, found->second.second);
                }
                const CSEstimationHashTable::TWords* words = searcher.m_estimation.TokenWords(0);
                ASSERT_NE(words, nullptr);
                // Comparing sets alone would hide a word noted twice; the size check after it
                // shows that.
                EXPECT_EQ(std::set<uint32>(words->m_list.begin(), words->m_list.end()), wantWords);
                EXPECT_EQ(words->m_list.size(), wantWords.size());
                owned.reset();
                TearDown();
                PlatformTest::SetUp();
            }
}

TEST_F(SplitSearch, RegistrationPassesOverBlocksWithoutValidIds)
{
    // The long word's middle block holds the short word's ids at its first and its last entry;
    // the blocks around it hold none of them and are not read again.
    struct Case {
        const char* name;
        std::vector<uint32> shortWord;
    };
    const Case cases[] = {{"the block's first id", {20}}, {"its last id", {30}}, {"both", {20, 30}}};
    for (const bool compressed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            m_Compressed = compressed;
            m_Sections.clear();
            auto group = [](uint32 tile, std::vector<uint32> ids) {
                Group g{tile, {}};
                for (uint32 id : ids)
                    g.entries.push_back({id, 0});
                return g;
            };
            // The blocks span 1 to 10, 20 to 30 and 40 to 50. A test of a block's span against the
            // valid ids that left out either end would lose index 20 or 30.
            const CDBTools::TTokenRange longWord =
                Run(1, {{group(0, {1, 5, 10})}, {group(1, {20, 25}), group(2, {28, 30})}, {group(3, {40, 50})}});
            std::vector<Group> groups{group(0, c.shortWord)};
            const CDBTools::TTokenRange shortWord = Run(2, {groups});
            Install();
            AddToken(u"weg", 1, {longWord});
            AddToken(u"au", 2, {shortWord});
            {
                // Gone before the heap shuts down in TearDown.
                CSIndexSearcher_Split searcher(m_pEngine.get());
                bool more = true;
                ASSERT_TRUE(m_Flushed.Search(searcher, more));
            }
            EXPECT_EQ(Ids(), c.shortWord);
            // The masks 1 and 2 together give 3. A 1 or a 2 alone would mean that the block with
            // the other word's entry had been passed over.
            for (uint32 i = 0; i < Table().m_count; ++i)
                EXPECT_EQ(Table().m_entries[i].m_allHits, 3u) << "both words registered";
            TearDown();
            PlatformTest::SetUp();
        }
}

// Blocks over thousands of ids are tested through the summary of the valid set's words: a
// valid id at the edge of a summary word, or in the row word a block shares with its neighbour,
// still has its block read again and its long-word entry registered.
TEST_F(SplitSearch, RegistrationFindsValidIdsAtTheEdgesOfTheSummaryWords)
{
    // The bound 9001 is one above the highest id used, so index 9000 still lies below the end of
    // kind 1.
    const std::vector<uint32> wide = {9001, 9001, 9001, 9001, 9001, 9001, 9001, 9001, 0};
    // A summary word stands for 64 row words of 64 bits, 4096 ids. Index 4095 is bit 4094, in row
    // word 63 and summary word 0; index 4097 is bit 4096, in row word 64, the first of summary
    // word 1. Indexes 8191 and 8192 share row word 127 but sit in neighbouring blocks.
    const std::vector<std::vector<uint32>> cases = {{4095}, {4097}, {8191}, {8192}, {100, 9000}, {4200, 8500}};
    for (const bool compressed : {false, true})
        for (const std::vector<uint32>& shortIds : cases) {
            SCOPED_TRACE(testing::PrintToString(shortIds) + (compressed ? ", compressed" : ", plain"));
            m_Compressed = compressed;
            m_Sections.clear();
            auto group = [](uint32 tile, std::vector<uint32> ids) {
                Group g{tile, {}};
                for (uint32 id : ids)
                    g.entries.push_back({id, 0});
                return g;
            };
            // Ids 4095..4097 and 8191..8192 sit on both sides of a word of the summary (4096 ids).
            const CDBTools::TTokenRange longWord = Run(1, {{group(0, {1, 100, 4095, 4200})},
                                                           {group(1, {4097, 5000}), group(2, {8191})},
                                                           {group(3, {8192, 8500, 9000})}});
            const CDBTools::TTokenRange shortWord = Run(2, {{group(0, shortIds)}});
            Install(9000, wide);
            AddToken(u"weg", 1, {longWord});
            AddToken(u"au", 2, {shortWord});
            {
                // Gone before the heap shuts down in TearDown.
                CSIndexSearcher_Split searcher(m_pEngine.get());
                bool more = true;
                ASSERT_TRUE(m_Flushed.Search(searcher, more));
            }
            std::vector<uint32> ids = Ids();
            // The first block holds 4200 while the second starts with 4097, so the order in the
            // table need not be ascending.
            std::sort(ids.begin(), ids.end());
            EXPECT_EQ(ids, shortIds);
            for (uint32 i = 0; i < Table().m_count; ++i)
                EXPECT_EQ(Table().m_entries[i].m_allHits, 3u) << "both words registered";
            TearDown();
            PlatformTest::SetUp();
        }
}

// Runs of small deltas are passed over eight at a time where none of the eight is valid: the
// valid ids among them, wherever they stand in an eight and beside row words, still register.
TEST_F(SplitSearch, RegistrationTakesEveryValidIdOfARun)
{
    struct Case {
        const char* name;
        uint32 step;
        std::vector<uint32> shortWord;
    };
    // Eights count from the start of a group. In the dense run 57 to 64 is one eight and 65 to 72
    // the next, so 63, 64 and 65 lie around both an eight's end and a row word's. The second group
    // starts at 100, so 130 is in the eight 124 to 131, which begins in row word 1 while bit 129
    // is in word 2. In steps of 5 the second eight is 41 to 76, where 66 is the first id in row
    // word 1.
    const Case cases[] = {
        {"the eighth of a dense eight", 1, {8}},
        {"around a row word", 1, {63, 64, 65}},
        {"in the next row word of an eight", 1, {130}},
        {"deltas of 5: the next row word of an eight", 5, {66}},
        {"the run's first and last", 1, {1, 199}},
        {"deltas of 5 across row words", 5, {61, 126, 196}},
    };
    for (const bool compressed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            m_Compressed = compressed;
            m_Sections.clear();
            Group first{0, {}}, second{1, {}};
            // Ids from 100 on go to the second group, where the deltas start from 0 again. Its
            // first delta is 100, or 101 in steps of 5, and still fits one byte.
            for (uint32 id = 1; id <= 199; id += c.step)
                (id < 100 ? first : second).entries.push_back({id, 0});
            const CDBTools::TTokenRange longWord = Run(1, {{first, second}});
            Group shortGroup{0, {}};
            for (uint32 id : c.shortWord)
                shortGroup.entries.push_back({id, 0});
            const CDBTools::TTokenRange shortWord = Run(2, {{shortGroup}});
            Install(200);
            AddToken(u"weg", 1, {longWord});
            AddToken(u"au", 2, {shortWord});
            {
                // Gone before the heap shuts down in TearDown.
                CSIndexSearcher_Split searcher(m_pEngine.get());
                bool more = true;
                ASSERT_TRUE(m_Flushed.Search(searcher, more));
            }
            EXPECT_EQ(Ids(), c.shortWord);
            for (uint32 i = 0; i < Table().m_count; ++i)
                EXPECT_EQ(Table().m_entries[i].m_allHits, 3u) << "both words registered";
            TearDown();
            PlatformTest::SetUp();
        }
}

TEST_F(SplitSearch, KindSixWindowSurvivesTheNumericToken)
{
    // Hash index 52 is of kind 6 (50 to 55), 5 of kind 1; the numeric token holds 5 alone.
    const CDBTools::TTokenRange word = Run(1, {{{0, {{5}, {52}}}}});
    const CDBTools::TTokenRange number = Run(2, {{{0, {{5}}}}});
    Install();
    AddToken(u"tor", 1, {word});
    AddToken(u"12", 2, {number}).m_bNumeric = 1;
    // A plain intersection of the two lists would leave index 5 alone, one hit. Index 52 is
    // missing from the numeric token's list but is of kind 6, the kind the estimate saves, so it
    // stays valid and the count is 2.
    CSIndexSearcher_Split searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.ResetTokenLoadedFlags(0));
    ASSERT_TRUE(searcher.InitEstimationHashTable());
    ASSERT_TRUE(searcher.Search_Estimate(0));
    EXPECT_EQ(searcher.m_savedKind, 6);
    EXPECT_EQ(searcher.m_estimation.m_expectedHits, 2u);
    EXPECT_TRUE(HasBit(searcher.m_estimation.m_valid, 4));
    EXPECT_TRUE(HasBit(searcher.m_estimation.m_valid, 51)) << "kept through the window";
}

TEST_F(SplitSearch, RangesOutsideTheEstimateAreNeverRead)
{
    const CDBTools::TTokenRange near = Run(1, {{{0, {{5}}}}});
    const CDBTools::TTokenRange other = Run(2, {{{0, {{25}}}}}); // kind 3, where the second token has none
    const CDBTools::TTokenRange second = Run(3, {{{0, {{5}}}}});
    Install();
    AddToken(u"bad", 1, {near, other});
    AddToken(u"ischl", 2, {second});
    CSIndexSearcher_Split searcher(m_pEngine.get());
    bool more = false;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    const pz::vector<CDBTools::TTokenRange>& ranges = m_pTokens->m_tokens[0].m_ranges[0].m_ranges;
    EXPECT_TRUE(searcher.UseIndexEntry(ranges[0]));
    EXPECT_FALSE(searcher.UseIndexEntry(ranges[1]));
    EXPECT_EQ(Ids(), (std::vector<uint32>{5}));
    // Registration again, the excluded range now pointing past its section: it is not read.
    m_pTokens->m_tokens[0].m_ranges[0].m_ranges[1].m_Start = 1000;
    m_pTokens->m_tokens[0].m_ranges[0].m_ranges[1].m_End = 1000;
    // The new table makes the second registration start from nothing. A read at offset 1000 would
    // fail with error 12, as in BrokenBlocksEndWithFalse, so true and error 0 show that the range
    // was left alone.
    ASSERT_TRUE(m_pResults->InitHashTable(64, 16, false));
    EXPECT_TRUE(searcher.Search(0));
    EXPECT_EQ(m_pEngine->m_error, 0);
}

// Locations 1..n whose names take words of a small vocabulary; each word's lists per section
// (by hash index) in blocks of a few tile groups, as a map builder files them.
TEST_F(SplitSearch, ThreeWordQueryLeavesTheLocationsOfAllThree)
{
    const uint32 n = 400;
    const uint32 words = 6;
    std::vector<std::set<uint32>> named(words);
    // A fixed start value gives the same lists in each run. The multiplication wraps at 32 bits,
    // which is well defined for unsigned numbers. Two of the five remainders put a word into a
    // name.
    uint32 seed = 12345;
    for (uint32 id = 1; id <= n; ++id)
        for (uint32 w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 5 < 2)
                named[w].insert(id);
        }
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        m_Compressed = compressed;
        m_Sections.clear();
        std::vector<std::vector<CDBTools::TTokenRange>> ranges(words);
        for (uint32 w = 0; w < words; ++w)
            for (const uint32 section : {0u, 7u}) {
                std::vector<Block> blocks;
                for (const uint32 id : named[w]) {
                    // Indexes up to 200 go to section 0 and the rest to section 7, so a word has
                    // up to two ranges.
                    if ((section == 0) != (id <= 200))
                        continue;
                    const uint32 tile = id / 16;
                    // A set is read in ascending order, so equal tiles follow each other and a
                    // tile change opens a new group. Once a block has three groups, the next tile
                    // opens a new block instead: if tiles 0 to 2 all have ids, the first one from
                    // 48 on (48 / 16 = 3) starts the second block.
                    if (blocks.empty() || (blocks.back().back().tileKey != tile && blocks.back().size() == 3))
                        blocks.emplace_back();
                    if (blocks.back().empty() || blocks.back().back().tileKey != tile)
                        blocks.back().push_back({tile, {}});
                    blocks.back().back().entries.push_back({id, 0});
                }
                if (!blocks.empty())
                    ranges[w].push_back(Run(section, blocks));
            }
        Install(n, {n, n, n, n, n, n, n, n, 0});
        const char16_t* texts[] = {u"alt", u"neu", u"markt", u"dorf", u"berg", u"see"};
        // Three of the six words become tokens. The lists of the other three stay in the same
        // sections as data that no token's range points to.
        for (uint32 w = 0; w < 3; ++w)
            AddToken(texts[w], uint64(1) << w, ranges[w]);
        {
            // Gone before the heap shuts down in TearDown.
            CSIndexSearcher_Split searcher(m_pEngine.get());
            bool more = false;
            ASSERT_TRUE(m_Flushed.Search(searcher, more));
            std::set<uint32> want;
            for (const uint32 id : named[0])
                if (named[1].count(id) && named[2].count(id))
                    want.insert(id);
            // Without a common location an empty result would pass the comparison below and show
            // nothing.
            ASSERT_FALSE(want.empty());
            const std::vector<uint32> ids = Ids();
            EXPECT_EQ(std::set<uint32>(ids.begin(), ids.end()), want);
            // The sets are equal by now, so a larger count would mean a location registered twice.
            EXPECT_EQ(ids.size(), want.size());
        }
        TearDown();
        PlatformTest::SetUp();
    }
}

} // namespace SIndexSearcher_Split_test
} // namespace
