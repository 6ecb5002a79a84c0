/*
 * Checks the search for the one record nearest to a position whose name holds the caller's words
 * and whose kind, object kind and category match. Build writes a small region and notes where the
 * list of each word landed, and Tokens turns those notes into the tokens handed to the searcher,
 * so Build has to run first. Results are told apart by the extra id, which Build sets to the
 * record's hash index. The test that goes through several regions tears the platform down and sets
 * it up again between them.
 */
#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"
#include "support/LocationRecordsTestSupport.h"
#include "support/PlatformFixture.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/LocationRecordWriter.h>
#include <MapWriter/NodeWriter.h>
#include <MapWriter/SplitBlockWriter.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "../../Src/Search/Src/SIndexSearcher_SingleItem.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {
namespace SIndexSearcher_SingleItem_test {

using qortest::ELocRecordForm;
using Token = CSKeywordTokens::Token;

// Hash indexes 1..9: kind 1 below 2, kind 2 below 4, kind 3 below 6, kind 8 below 8, kind 10
// from 8 on.
const std::vector<uint32_t> kBounds = {2, 4, 6, 6, 6, 6, 6, 8, 8};

struct TPlace {
    uint32 id;       // hash index, 1-based
    uint8 kind;      // the record's object kind
    uint16 category; // the node's modifier
    uint32 x, y;     // in the node tile
    std::u16string name;
};

// Places of a region, each filed under its hash index, and word lists of hash indexes in
// entry blocks of one main-index section; the caller's tokens each hold one word's list.
class SingleItem : public qortest::LocationRecordsTest {
protected:
    // Record offsets land in the hash table at id - 1, so ids have to lie in 1 to 9, the size of
    // the table. Indexes without a place keep offset 0; the "nord" list names such a one, index 3.
    void Build(const std::vector<TPlace>& places, const std::map<std::u16string, std::vector<uint32>>& lists,
               bool compressed = false)
    {
        // Only version 3 heads hold the compression flag.
        qortest::LocationRecordsMap& map = Map(compressed ? ELocRecordForm::eCompactArea : ELocRecordForm::eCompact);
        std::vector<uint64_t> hash(9, 0);
        for (const TPlace& p : places) {
            mapwriter::TNodeRecordDesc node = Place(p.kind, p.x, p.y, {map.AddName(p.name)});
            node.hasModifier = true;
            node.modifier = p.category;
            mapwriter::TNodeLocationDesc record = NodeRecord(p.kind, map.AddNode(node));
            record.extraId = p.id;
            hash[p.id - 1] = map.AddRecord(mapwriter::EncodeNodeLocation(record));
        }
        std::vector<std::vector<uint8_t>> sections(2, std::vector<uint8_t>{0});
        for (const auto& list : lists) {
            mapwriter::TSplitBlockGroup group{0, {}};
            for (uint32 id : list.second)
                group.entries.push_back({id, 0});
            const std::vector<uint8_t> block = mapwriter::EncodeSplitBlock({group}, false, compressed);
            CDBTools::TTokenRange r;
            r.m_Table = 1;
            // Start and end are equal because a list is one block and a range ends where its last
            // block starts. The size is taken before the insert, so it is the offset of the new
            // block; the first one starts at 1, behind the section's leading zero byte.
            r.m_Start = r.m_End = sections[1].size();
            sections[1].insert(sections[1].end(), block.begin(), block.end());
            m_Ranges[list.first] = r;
        }
        // The version 3 maps have 64-bit search offsets: 8-byte hash entries.
        map.SetIndex(sections, hash, kBounds, compressed, compressed);
        Open({u"engine"});
        // The reported count is one above the nine hash entries. KindRangesFromTheBounds relies on
        // this 10 as the end of kind 10.
        ASSERT_EQ(m_pMaps->GetLsdHashCount(), 10u);
    }
    // The caller's tokens: word i owns bit i; a word without a list has no range.
    CSKeywordTokens::Tokens Tokens(const std::vector<std::u16string>& words)
    {
        CSKeywordTokens::Tokens out;
        for (size_t i = 0; i < words.size(); ++i) {
            m_Rows.emplace_back();
            auto found = m_Ranges.find(words[i]);
            if (found != m_Ranges.end())
                m_Rows.back().m_ranges.push_back(found->second);
            Token t;
            t.m_text.SetString(words[i].c_str());
            t.m_mask = uint64(1) << i;
            // The token keeps a plain pointer into m_Rows, so the rows have to outlive it. A range
            // changed in the row later is therefore changed for the token too, which
            // BrokenRangeLogsItsOwnLine makes use of.
            t.m_ranges = &m_Rows.back();
            out.push_back(t);
        }
        return out;
    }
    pz::Vec2<int> At(uint32 x, uint32 y) const
    {
        const pz::Envelope<int> tile = m_pMap->NodeEnvelope();
        return pz::Vec2<int>(tile.left + int(x), tile.bottom - int(y));
    }
    void TearDown() override
    {
        m_Rows.clear();
        m_Ranges.clear();
        qortest::LocationRecordsTest::TearDown();
    }

    std::map<std::u16string, CDBTools::TTokenRange> m_Ranges;
    // A deque, as adding at its end leaves the existing rows in place. A vector could move them
    // when it grows and leave the pointers of earlier tokens dangling.
    std::deque<CSKeywordTokens::TokenRange> m_Rows;
};

// Three "Altmarkt" places of kind 3 (hash indexes 4, 5) and 2 (index 2), a POI (index 6) and a
// kind-10 entry (index 9).
const std::vector<TPlace> kPlaces = {
    {2, 7, 1, 10, 10, u"Altmarkt"}, {4, 7, 1, 40, 40, u"Altmarkt"}, {5, 7, 1, 80, 80, u"Altmarkt am See"},
    {6, 12, 3, 60, 60, u"Altmarkt"}, {9, 7, 1, 90, 90, u"Altmarkt"},
};
const std::map<std::u16string, std::vector<uint32>> kLists = {
    {u"alt", {2, 4, 5, 6, 9}}, {u"markt", {2, 4, 5, 6, 9}}, {u"see", {5}}, {u"nord", {3}}};

TEST_F(SingleItem, NearestRecordOfTheKindObjectKindAndCategory)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> words;
        uint8 kind, objectKind, category;
        uint32 x, y;
        bool found;
        uint64 id; // the extra id of the record found
    };
    // From (45, 45) index 4 is 5 away on both axes and index 5 is 35 away, so 4 wins; from (75,
    // 75) it is the other way round. "alt" with "see" leaves index 5 alone, though the position is
    // right on index 4. Kind 2 finds index 2 at (10, 10) even from (80, 80).
    const Case cases[] = {
        {"nearest of two, first", {u"alt", u"markt"}, 3, 7, 1, 45, 45, true, 4},
        {"nearest of two, second", {u"alt", u"markt"}, 3, 7, 1, 75, 75, true, 5},
        {"a later token narrows", {u"alt", u"see"}, 3, 7, 1, 40, 40, true, 5},
        {"another kind of place", {u"alt", u"markt"}, 2, 7, 1, 80, 80, true, 2},
        {"the object kind must match", {u"alt"}, 3, 12, 1, 40, 40, false, 0},
        {"the category must match", {u"alt"}, 3, 7, 2, 40, 40, false, 0},
        {"a token without ranges", {u"alt", u"wald"}, 3, 7, 1, 40, 40, false, 0},
        {"words never in one place of the kind", {u"alt", u"nord"}, 3, 7, 1, 40, 40, false, 0},
    };
    for (const bool compressed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            Build(kPlaces, kLists, compressed);
            {
                // Gone before the heap shuts down in TearDown.
                CSKeywordTokens::Tokens tokens = Tokens(c.words);
                CSIndexSearcher_SingleItem searcher(m_pEngine.get());
                TLocationData out;
                EXPECT_EQ(searcher.Search(tokens, At(c.x, c.y), 0, c.kind, c.objectKind, c.category, true, out), c.found);
                if (c.found) {
                    EXPECT_EQ(out.m_extraId, c.id);
                    EXPECT_EQ(out.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(At(c.x, c.y), out.m_Pos)));
                }
                // The engine's own tokens are back, the caller's too.
                ASSERT_EQ(m_pTokens->m_tokens.size(), 1u);
                EXPECT_EQ(std::u16string(m_pTokens->m_tokens[0].m_text.GetString()), u"engine");
                EXPECT_EQ(tokens.size(), c.words.size());
            }
            // gtest calls TearDown once more after the test body, so the last pass too has to end
            // with the platform set up.
            TearDown();
            PlatformTest::SetUp();
        }
}

// A range starts at the preceding bound less one and ends at the kind's own bound: kind 2 gets 2 -
// 1 = 1 and 4, kind 3 gets 4 - 1 = 3 and 6. Kinds 4, 7, 5 and 6 hold no hash index here and come
// out as 5 to 6. The unlisted kinds 0 and 42 get the range of kind 10.
TEST_F(SingleItem, KindRangesFromTheBounds)
{
    Build(kPlaces, kLists);
    // Ends of kinds 1, 2, 3, 4, 7, 5, 6, 8: 2, 4, 6, 6, 6, 6, 6, 8; start of 10: 8; 10 entries.
    const struct {
        uint8 kind;
        uint32 start, end;
    } cases[] = {{1, 0, 2}, {2, 1, 4}, {3, 3, 6}, {4, 5, 6}, {7, 5, 6}, {5, 5, 6},
                 {6, 5, 6}, {8, 5, 8}, {9, 7, 8}, {10, 7, 10}, {0, 7, 10}, {42, 7, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        CSKeywordTokens::Tokens tokens = Tokens({u"alt"});
        CSIndexSearcher_SingleItem searcher(m_pEngine.get());
        TLocationData out;
        searcher.Search(tokens, At(0, 0), 0, c.kind, 7, 1, true, out);
        EXPECT_EQ(searcher.m_kindStart, c.start);
        EXPECT_EQ(searcher.m_kindEnd, c.end);
    }
    // A kind without hash indexes lays out no table.
    CSKeywordTokens::Tokens tokens = Tokens({u"alt"});
    CSIndexSearcher_SingleItem searcher(m_pEngine.get());
    searcher.m_kindStart = searcher.m_kindEnd = 5;
    EXPECT_FALSE(searcher.InitEstimationHashTable(tokens));
}

TEST_F(SingleItem, TiesKeepTheFirstRecordRead)
{
    std::vector<TPlace> places = kPlaces;
    // Seen from (60, 60), both records are now 20 away on both axes. Index 4 comes first in the
    // lists, and an equal distance must not replace it.
    places[2].x = places[2].y = 40; // index 5 where index 4 is
    Build(places, kLists);
    CSKeywordTokens::Tokens tokens = Tokens({u"alt", u"markt"});
    CSIndexSearcher_SingleItem searcher(m_pEngine.get());
    TLocationData out;
    ASSERT_TRUE(searcher.Search(tokens, At(60, 60), 0, 3, 7, 1, true, out));
    EXPECT_EQ(out.m_extraId, 4u);
}

TEST_F(SingleItem, MergedTokenFillsAndMergesBothRows)
{
    Build(kPlaces, kLists);
    CSKeywordTokens::Tokens tokens = Tokens({u"alt", u"markt"});
    tokens[0].m_mask = 3; // "alt" stands for words 0 and 1
    CSIndexSearcher_SingleItem searcher(m_pEngine.get());
    TLocationData out;
    ASSERT_TRUE(searcher.Search(tokens, At(40, 40), 0, 3, 7, 1, true, out));
    EXPECT_EQ(out.m_extraId, 4u);
    // Bits 0 and 1 (indexes 4 and 5) in both rows.
    EXPECT_EQ(searcher.m_estimation.m_tokenBits[0][0], 3u);
    // Bits count from m_kindStart, which is 3 for kind 3: index 4 is bit 4 - 1 - 3 = 0 and index 5
    // is bit 1, so the word reads 1 + 2 = 3.
    EXPECT_EQ(searcher.m_estimation.m_tokenBits[1][0], 3u);
    EXPECT_EQ(searcher.m_estimation.m_expectedHits, 2u);
}

TEST_F(SingleItem, KindTenEntriesOnlyForPartialTokens)
{
    Build(kPlaces, kLists);
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partial" : "whole word");
        CSKeywordTokens::Tokens tokens = Tokens({u"alt"});
        // Index 9 is in the list of "alt" in both passes, so this flag alone decides whether it is
        // found.
        tokens[0].m_bPartial = partial ? 1 : 0;
        CSIndexSearcher_SingleItem searcher(m_pEngine.get());
        TLocationData out;
        EXPECT_EQ(searcher.Search(tokens, At(0, 0), 0, 10, 7, 1, true, out), partial);
        if (partial) {
            EXPECT_EQ(out.m_extraId, 9u);
        }
    }
}

TEST_F(SingleItem, NamedReadTakesTheRecordList)
{
    Build(kPlaces, kLists);
    CSKeywordTokens::Tokens tokens = Tokens({u"alt", u"markt"});
    CSIndexSearcher_SingleItem searcher(m_pEngine.get());
    TLocationData out;
    // The seventh argument is false here and true in the other tests. From (79, 79) the nearest
    // record is index 5 at (80, 80). The compare below covers 15 characters, the length of the
    // expected text, and lets whatever follows them pass.
    ASSERT_TRUE(searcher.Search(tokens, At(79, 79), 0, 3, 7, 1, false, out));
    EXPECT_EQ(std::u16string(out.m_Name.GetString()).substr(0, 15), u"Altmarkt am See");
}

TEST_F(SingleItem, BrokenRangeLogsItsOwnLine)
{
    Build(kPlaces, kLists);
    CSKeywordTokens::Tokens tokens = Tokens({u"alt"});
    // Offset 5000 lies far beyond the few blocks of section 1. The log line has to name the
    // range's table and this offset, and the engine keeps error 12.
    m_Rows.back().m_ranges[0].m_Start = m_Rows.back().m_ranges[0].m_End = 5000;
    qortest::ScopedCaptureLog log;
    CSIndexSearcher_SingleItem searcher(m_pEngine.get());
    TLocationData out;
    EXPECT_FALSE(searcher.Search(tokens, At(0, 0), 0, 3, 7, 1, true, out));
    EXPECT_EQ(log.Matching("[Single Item] Failed to read main index for index type 1 at offset 5000").size(), 1u);
    EXPECT_EQ(m_pEngine->m_error, 12);
}

} // namespace SIndexSearcher_SingleItem_test
} // namespace
