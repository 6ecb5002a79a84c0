/*
 * Drives CSIndexSearcher, its estimation table and the result hash table against small hand-built
 * indexes and checks the exact bits, slots and counts that come out. A test first appends encoded
 * lists to sections, then Install encodes them into a map and creates the engine over it, and
 * AddToken attaches list ranges to query tokens. Some tests hand one list or prepared items
 * straight to a single step; the Estimate tests go further and decode lists into bits, combine
 * tokens and, in several cases, register the surviving numbers as items. Location numbers count
 * from 1 in lists and from 0 as slots, so number 5 is slot 4, except where the estimate hashes the
 * numbers itself. The last test follows place keys through CSKeyRangeSearcher over three selected
 * maps.
 */
#include "support/CaptureLog.h"
#include "support/FlushedEntries.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <MapWriter/EntryListWriter.h>
#include <MapWriter/LocationHeadWriter.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SIndexSearcher_test {

using qortest::ELocMapKind;
using qortest::LocationIndexMap;
using Token = CSKeywordTokens::Token;
using Item = CSSearchHashTable::Item;

// A region whose main-index sections hold the lists a test adds, with a hash table of hashSize
// entries (0: none) and the kind bounds given; an engine over it with its own tokens, map
// selection and search results.
class IndexSearch : public qortest::PlatformTest {
protected:
    // Users go before what they point to: results, tokens, the rows the tokens point at, map
    // selection, engine, and the map last. The hook is cleared first because tests install lambdas
    // that capture their own locals by reference, and those locals are gone by the time this runs.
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
    // The range of list appended to section.
    CDBTools::TTokenRange List(uint32 section, const std::vector<uint8_t>& list, bool plain = false)
    {
        // Sections skipped on the way are created empty; Install later gives each of them one
        // placeholder byte.
        if (m_Sections.size() <= section)
            m_Sections.resize(section + 1);
        // Offsets count from the start of the section and the end is exclusive, so three two-byte
        // lists added to one section get 0..2, 2..4 and 4..6. Lists have to be added before
        // Install, which encodes the sections as they are at that moment.
        CDBTools::TTokenRange r;
        r.m_Table = section;
        r.m_Start = m_Sections[section].size();
        r.m_End = r.m_Start + list.size();
        r.m_InternalKey = plain ? 1 : 0;
        m_Sections[section].insert(m_Sections[section].end(), list.begin(), list.end());
        return r;
    }
    // Builds everything bottom-up: map, search info, engine, map selection, tokens, results. It
    // may run again within one test, but the tokens added before are then gone, while m_Sections
    // keeps its bytes unless the test clears it. A failed ASSERT leaves this helper and not the
    // calling test, which runs on.
    void Install(ELocMapKind kind, uint32 hashSize, const std::vector<uint32>& bounds = {})
    {
        mapwriter::TLocIndexDesc d;
        d.version = kind == ELocMapKind::ePlainKeys ? 1 : 2;
        d.sections = m_Sections.empty() ? std::vector<std::vector<uint8_t>>{{}} : m_Sections;
        for (auto& s : d.sections) // an empty section reads as none
            if (s.empty())
                s.push_back(0);
        // The number of entries is what matters to the tests: it becomes m_hashSize of the
        // estimation table, and with 0 the estimate turns to its own hash of location numbers.
        d.hash.assign(hashSize, 0);
        for (size_t i = 0; i < bounds.size() && i < 9; ++i)
            d.kindBounds[i] = bounds[i];
        LocationIndexMap::TRegion region;
        region.location = mapwriter::EncodeLocIndex(d);
        ASSERT_FALSE(region.location.empty());
        m_pResults.reset();
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        // The separate reset destroys the old map before the new one is constructed; reset(new
        // ...) alone would construct the new one first and have both alive for a moment.
        m_Map.reset(); // one fake storage at a time
        m_Map.reset(new LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(kind, {}, 16));
        ASSERT_TRUE(m_Map->PutRegions({region}));
        m_pInfo.reset(new TLocationSearchInfo);
        m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
        m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
        ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
        ASSERT_TRUE(m_pMaps->Load(0));
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        // The engine gets raw pointers while the fixture keeps the ownership. A searcher is built
        // from the engine alone, so these have to be set before the first search.
        m_pEngine->m_pMaps = m_pMaps.get();
        m_pEngine->m_pTokens = m_pTokens.get();
        m_pEngine->m_pSearchResults = m_pResults.get();
    }
    // A main token of query word `word` with its ranges in map 0.
    Token& AddToken(const char16_t* text, uint32 word, const std::vector<CDBTools::TTokenRange>& ranges,
                    uint16 kind = CSKeywordTokens::kKindWord)
    {
        // m_Rows is a deque so that adding a row leaves the earlier rows at their addresses. Each
        // token keeps a pointer to its row, and a vector would leave those pointers dangling when
        // it grows.
        m_Rows.emplace_back();
        for (const CDBTools::TTokenRange& r : ranges)
            m_Rows.back().m_ranges.push_back(r);
        Token t;
        t.m_text.SetString(text);
        // One bit per query word, so word has to stay below 64. Two tokens with the same word
        // would be indistinguishable in the hit masks.
        t.m_mask = uint64(1) << word;
        t.m_kind = kind;
        t.m_nextAux = CSKeywordTokens::kNoAux;
        t.m_ranges = &m_Rows.back();
        m_pTokens->m_tokens.push_back(t);
        return m_pTokens->m_tokens.back();
    }
    CSSearchHashTable& Table() { return *m_pResults->GetHashTable(); }
    qortest::TFlushedEntries m_Flushed;
    // Items by slot, in table order.
    std::vector<uint32> Slots()
    {
        return m_Flushed.RecordIndices(Table(), 0);
    }
    // The numbers must not descend, since the list stores steps: {2, 5} becomes 02 03. Equal
    // neighbours are allowed and give a step of 0, so {7, 7, 40} becomes 07 00 21. No position
    // bytes are written, so such a list suits tokens that are not of the CJ kind.
    static std::vector<uint8_t> NewList(const std::vector<uint32>& ids)
    {
        std::vector<mapwriter::TEntryNew> e;
        for (uint32 id : ids)
            e.push_back({id, 0});
        return mapwriter::EncodeEntryListNew(e, false);
    }

    // Bytes by section number. In a whole search the section number also acts as the index type: a
    // list in section 2 ends up among the other matches, one in section 3 among the house number
    // hits.
    std::vector<std::vector<uint8_t>> m_Sections;
    std::unique_ptr<LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    // Has to outlive the tokens that point into it, so tests that start over reset m_pTokens
    // before they clear this.
    std::deque<CSKeywordTokens::TokenRange> m_Rows;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
};

// Pins the encoders to literal bytes, because the searcher tests build their input with them and
// an encoder error would otherwise look like a decoding error. In LEB128 the low seven bits come
// first: 197 is 0x45 with the continuation bit, 0xC5, then 0x01; 300 is 44 with that bit, 0xAC,
// then 0x02.
TEST(EntryListWriter, GoldenListsBothFormsAndPlaces)
{
    // New form: deltas 1, 2, 197 (two LEB128 bytes), each with its position byte.
    EXPECT_EQ(mapwriter::EncodeEntryListNew({{1, 0}, {3, 2}, {200, 0}}, true),
              (std::vector<uint8_t>{0x01, 0x00, 0x02, 0x02, 0xC5, 0x01, 0x00}));
    EXPECT_EQ(mapwriter::EncodeEntryListNew({{1, 0}, {3, 2}}, false), (std::vector<uint8_t>{0x01, 0x02}));
    // Old form, end of kind 6 at 8: location 2 full (a = 5, d = 10); location 5 with an extra
    // value 7 (a = 10, d = 2 x 5 + 1); location 9 from kind 6's end on (a = 18, d = 16, then the
    // second extra value 300).
    EXPECT_EQ(mapwriter::EncodeEntryListOld({{2, true, 0, false, 0, 0}, {5, false, 0, true, 7, 0}, {9, false, 0, false, 0, 300}},
                                            false, false, 8),
              (std::vector<uint8_t>{0x0A, 0x0B, 0x07, 0x10, 0xAC, 0x02}));
    // Plain: d is the step of a itself, no extras.
    EXPECT_EQ(mapwriter::EncodeEntryListOld({{2, true}, {3, false}}, true, false, 0), (std::vector<uint8_t>{0x05, 0x01}));
    // With a CJ position byte after d.
    EXPECT_EQ(mapwriter::EncodeEntryListOld({{1, false, 4}}, false, true, 100), (std::vector<uint8_t>{0x04, 0x04}));
    // Places are stored as steps too: 2, then 130 - 2 = 128, which needs the two bytes 80 01.
    EXPECT_EQ(mapwriter::EncodePlaceList({2, 130}), (std::vector<uint8_t>{0x02, 0x80, 0x01}));
}

TEST_F(IndexSearch, NewFormatListsDecodeBoundedByTheirBytes)
{
    Install(ELocMapKind::eKeyLengths, 0);
    Token& token = AddToken(u"graz", 0, {});
    struct Case {
        const char* name;
        std::vector<uint8_t> list;
        bool cj;
        bool result;
        std::vector<uint32> slots;
    };
    // Expected slots are the running sums less one: 01, 02 and C5 01 give the numbers 1, 3 and
    // 200, so slots 0, 2 and 199. A zero number is the one case that returns false; a list that
    // breaks off in the middle of an entry still returns true with what was complete.
    const Case cases[] = {
        {"typed list: running sums, 1-based", {0x01, 0x02, 0xC5, 0x01}, false, true, {0, 2, 199}},
        {"a zero id ends with false", {0x00, 0x01}, false, false, {}},
        {"a zero delta repeats the id", {0x01, 0x00}, false, true, {0}},
        // The last entry's LEB128 runs past the list: the entries before it count, nothing past
        // the list is read.
        {"cut delta", {0x01, 0x83}, false, true, {0}},
        {"cut position byte", {0x01, 0x00, 0x02}, true, true, {0}},
        {"position bytes", {0x02, 0x07, 0x01, 0x00}, true, true, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, since items left by the case before would show up in Slots().
        // Its 256 slots leave room for the highest one used, 199.
        ASSERT_TRUE(m_pResults->InitHashTable(256, 8, false));
        // The kind decides whether a position byte follows each step. The same bytes 01 00 are
        // number 1 twice for a word token, but number 1 at position 0 for a CJ token.
        token.m_kind = c.cj ? CSKeywordTokens::kKindCJ : CSKeywordTokens::kKindWord;
        // The list lies alone at the end of its own allocation: a read past it is caught by ASan.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.list.size()]);
        std::memcpy(bytes.get(), c.list.data(), c.list.size());
        CSIndexSearcher searcher(m_pEngine.get());
        EXPECT_EQ(searcher.Search(&token, bytes.get(), false, 2, 0, c.list.size(), false, false, false, -1), c.result);
        EXPECT_EQ(Slots(), c.slots);
    }
}

TEST_F(IndexSearch, RegistrationByIndexTypeAndTokenFlags)
{
    Install(ELocMapKind::eKeyLengths, 0);
    std::vector<std::string> housenumbers;
    // Counts the house number registrations by operation name and passes the neutral value back.
    // It captures a local by reference, so it must not be called once the test body has ended;
    // TearDown removes it.
    CSSearchResults::Hooks() = [&housenumbers](CSSearchResults&, const char* op, bool neutral) {
        if (std::string(op) == "RegisterHNToken")
            housenumbers.push_back(op);
        return neutral;
    };
    // Bits private to this test; they are translated into the two bool fields of the token below.
    enum : uint8 { kCountry = 1, kAddress = 2 };
    // The searched token is query word 1, so a mask that is hit has the value 1 << 1 = 2. Cases
    // that expect no registration leave the remaining fields at 0, and those are not compared.
    struct Case {
        const char* name;
        uint32 type;
        uint16 kind;
        uint8 tokenFlags;
        int forced;
        bool tagNew, mark;
        bool registered;
        uint32 full = 0, marked = 0, other = 0, type3 = 0, type4 = 0, type8 = 0;
        uint8 flags = 0;
        size_t housenumbers = 0;
    };
    const uint16 word = CSKeywordTokens::kKindWord;
    // How the flags add up: 0x04 marks ranking, type 4 adds 0x08 (0x0C), tagNew adds 0x01 to a
    // full match (0x05) and 0x02 to another one (0x06). Types 1, 3 and 8 set none of them. Full
    // matches and type 4 drop country tokens, type 1 drops address parts. A forced type of 0 or
    // more replaces the list's own type in these choices; -1 leaves it.
    const Case cases[] = {
        {"type 0 full, ranking", 0, word, 0, -1, false, false, true, 2, 0, 0, 0, 0, 0, 0x04, 0},
        {"type 0 country token ignored", 0, word, kCountry, -1, false, false, false},
        {"type 0 address part kept", 0, word, kAddress, -1, false, false, true, 2, 0, 0, 0, 0, 0, 0x04, 0},
        {"type 4 mask and flag 3", 4, word, 0, -1, false, false, true, 0, 0, 0, 0, 2, 0, 0x0C, 0},
        {"type 4 country token ignored", 4, word, kCountry, -1, false, false, false},
        {"type 1 other, no ranking flag", 1, word, 0, -1, false, false, true, 0, 0, 2, 0, 0, 0, 0x00, 0},
        {"type 1 address part ignored", 1, word, kAddress, -1, false, false, false},
        {"type 1 country token kept", 1, word, kCountry, -1, false, false, true, 0, 0, 2, 0, 0, 0, 0x00, 0},
        {"category kind is full", 2, CSKeywordTokens::kKindPoiCategory, 0, -1, false, false, true, 2, 0, 0, 0, 0, 0, 0x04, 0},
        {"place key full, country ignored", 2, CSKeywordTokens::kKindPlaceKey, kCountry, -1, false, false, false},
        {"type 3 house numbers", 3, word, 0, -1, false, false, true, 0, 0, 0, 2, 0, 0, 0x00, 1},
        {"type 8 mask, no ranking flag", 8, word, 0, -1, false, false, true, 0, 0, 2, 0, 0, 2, 0x00, 0},
        {"forced type 0 makes it full", 1, word, 0, 0, false, false, true, 2, 0, 0, 0, 0, 0, 0x04, 0},
        {"forced type 3 on type 0", 0, word, 0, 3, false, false, true, 0, 0, 0, 2, 0, 0, 0x00, 1},
        {"tagNew full: flag 0", 0, word, 0, -1, true, false, true, 2, 0, 0, 0, 0, 0, 0x05, 0},
        {"tagNew other: flag 1", 2, word, 0, -1, true, false, true, 0, 0, 2, 0, 0, 0, 0x06, 0},
        {"mark records the marked mask", 0, word, 0, -1, false, true, true, 2, 2, 0, 0, 0, 0, 0x04, 0},
        {"mark ignored for other matches", 2, word, 0, -1, false, true, true, 0, 0, 2, 0, 0, 0, 0x04, 0},
    };
    const std::vector<uint8_t> list = NewList({5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pTokens->m_tokens.clear();
        Token& token = AddToken(u"x", 1, {}, c.kind);
        token.m_bCountry = (c.tokenFlags & kCountry) != 0;
        token.m_bAddressPart = (c.tokenFlags & kAddress) != 0;
        housenumbers.clear();
        ASSERT_TRUE(m_pResults->InitHashTable(16, 4, false));
        CSIndexSearcher searcher(m_pEngine.get());
        std::vector<uint8_t> bytes = list;
        // True is expected for ignored tokens as well: skipping a token is a normal outcome, and
        // only the item count tells it from a registration.
        ASSERT_TRUE(searcher.Search(&token, bytes.data(), false, c.type, 0, bytes.size(), false, c.tagNew, c.mark,
                                    c.forced));
        ASSERT_EQ(Table().m_count, c.registered ? 1u : 0u);
        EXPECT_EQ(housenumbers.size(), c.housenumbers);
        if (!c.registered)
            continue;
        const Item& it = Table().m_entries[0];
        // Number 5 is slot 4. The slot array holds the item's position plus one, so 1 stands for
        // item 0 and 0 is left to mean an empty slot.
        EXPECT_EQ(it.m_recordIndex, 4u);
        EXPECT_EQ(Table().m_slots[4], 1u);
        EXPECT_EQ(it.m_primaryHits, c.full);
        EXPECT_EQ(it.m_requiredHits, c.marked);
        EXPECT_EQ(it.m_allHits, c.other);
        EXPECT_EQ(it.m_hnHits, c.type3);
        EXPECT_EQ(it.m_extraHits, c.type4);
        EXPECT_EQ(it.m_containedHits, c.type8);
        EXPECT_EQ(int(it.m_flags), int(c.flags));
    }
}

TEST_F(IndexSearch, TwoTokensShareOneItemAndFlagsNeedANewBit)
{
    Install(ELocMapKind::eKeyLengths, 0);
    Token& a = AddToken(u"a", 0, {});
    Token& b = AddToken(u"b", 1, {});
    // Room for just two items, which the numbers 3 and 7 of the first list use up. The later steps
    // depend on the table being full.
    ASSERT_TRUE(m_pResults->InitHashTable(16, 2, false));
    CSIndexSearcher searcher(m_pEngine.get());
    std::vector<uint8_t> list = NewList({3, 7});
    ASSERT_TRUE(searcher.Search(&a, list.data(), false, 2, 0, list.size(), false, false, false, -1));
    // a again with tagNew: its bit is known, no flag.
    ASSERT_TRUE(searcher.Search(&a, list.data(), false, 2, 0, list.size(), false, true, false, -1));
    // 0x04 comes from the first search. Had the repeated search counted as a new hit, tagNew would
    // have added 0x02 here.
    EXPECT_EQ(int(Table().m_entries[0].m_flags), 0x04);
    std::vector<uint8_t> one = NewList({3});
    // Number 3 already has its item at slot 2, so this needs no new one: token b adds bit 1 to the
    // mask, 1 | 2 = 3, and as that bit is new, tagNew sets 0x02.
    ASSERT_TRUE(searcher.Search(&b, one.data(), false, 2, 0, one.size(), false, true, false, -1));
    EXPECT_EQ(Slots(), (std::vector<uint32>{2, 6}));
    EXPECT_EQ(Table().m_entries[0].m_allHits, 3u);
    EXPECT_EQ(int(Table().m_entries[0].m_flags), 0x06);
    // A full item array ends registration with false.
    std::vector<uint8_t> third = NewList({9});
    // Number 9 would need a third item. In contrast, number 17 below maps to slot 16, outside the
    // slots 0..15, and is passed over before an item is needed, so that search succeeds even
    // though the table is full.
    EXPECT_FALSE(searcher.Search(&b, third.data(), false, 2, 0, third.size(), false, false, false, -1));
    // Unfiltered lists are not bounded by the estimate: an id past the table's slots is skipped.
    std::vector<uint8_t> far = NewList({17});
    EXPECT_TRUE(searcher.Search(&b, far.data(), false, 2, 0, far.size(), false, false, false, -1));
    EXPECT_EQ(Table().m_count, 2u);
}

TEST_F(IndexSearch, CJPositionsKeepOnlyRunsInOrder)
{
    Install(ELocMapKind::eKeyLengths, 0);
    Token& a = AddToken(u"\u4E2D", 0, {}, CSKeywordTokens::kKindCJ);
    a.m_cjPos = 1;
    Token& b = AddToken(u"\u56FD", 1, {}, CSKeywordTokens::kKindCJ);
    b.m_cjPos = 2;
    // The third argument is true here because the test reads the position masks in m_slotMasks,
    // which the other tables in this file do without.
    ASSERT_TRUE(m_pResults->InitHashTable(16, 8, true));
    CSIndexSearcher searcher(m_pEngine.get());
    // Location 2: B right after A; 4: B before A; 6: a gap; 8: A at a position a 64-bit word
    // cannot record (counts as none).
    std::vector<uint8_t> listA = mapwriter::EncodeEntryListNew({{2, 1}, {4, 3}, {6, 1}, {8, 40}}, true);
    std::vector<uint8_t> listB = mapwriter::EncodeEntryListNew({{2, 2}, {4, 2}, {6, 3}}, true);
    ASSERT_TRUE(searcher.Search(&a, listA.data(), false, 2, 0, listA.size(), false, false, false, -1));
    ASSERT_TRUE(searcher.Search(&b, listB.data(), false, 2, 0, listB.size(), false, false, false, -1));
    // Location 8 is slot 7 and gets its item although its position 40 cannot be recorded. An
    // unusable position costs the position bits, not the registration.
    ASSERT_EQ(Slots(), (std::vector<uint32>{1, 3, 5, 7}));
    EXPECT_EQ(Table().m_entries[0].m_allHits, 3u);
    // Where B does not follow A, the item keeps A's bit alone; B's entry neither adds its own bit
    // nor removes the item.
    EXPECT_EQ(Table().m_entries[1].m_allHits, 1u);
    EXPECT_EQ(Table().m_entries[2].m_allHits, 1u);
    // Slot 1 is location 2. A leaves one bit in each 32-bit half of the mask, and B the bit next
    // to it in both halves, which gives bits 0, 1, 32 and 33.
    EXPECT_EQ(Table().m_slotMasks[1], (1ull << 0) | (1ull << 32) | (1ull << 1) | (1ull << 33));
    EXPECT_EQ(Table().m_slotMasks[7], 0u);
}

TEST_F(IndexSearch, FilterKeepsTheBestMatchedCandidates)
{
    Install(ELocMapKind::eKeyLengths, 0);
    AddToken(u"a", 0, {});
    AddToken(u"b", 1, {});
    AddToken(u"c", 2, {});
    Token& number = AddToken(u"12", 3, {}, CSKeywordTokens::kKindNumber);
    struct TItem {
        uint32 slot, full, other, type3, type4;
    };
    struct Case {
        const char* name;
        bool numeric;
        std::vector<TItem> items;
        uint32 maxMatched;
        std::vector<uint32> kept;
    };
    // The count is the number of different tokens over all masks. In the first case slot 1 has 1 |
    // 2, two tokens; slot 2 has 1 | 6, three; slot 3 has 3 | 4, also three; slot 4 has one. The
    // best is 3, so slots 2 and 3 stay. In the last case the numeric token adds one to both items,
    // giving 3 and 2.
    const Case cases[] = {
        {"three tokens beat two", false, {{1, 1, 2, 0, 0}, {2, 1, 6, 0, 0}, {3, 0, 3, 4, 0}, {4, 4, 0, 0, 0}}, 3, {2, 3}},
        {"a best of one removes nothing", false, {{1, 1, 0, 0, 0}, {2, 0, 2, 0, 0}}, 1, {1, 2}},
        {"a numeric token counts for everyone", true, {{1, 1, 2, 0, 0}, {2, 1, 0, 0, 0}}, 3, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        number.m_bNumeric = c.numeric;
        ASSERT_TRUE(m_pResults->InitHashTable(16, 8, false));
        for (const TItem& t : c.items) {
            // Items are written by hand as registration would leave them: the count goes up first,
            // and the slot then receives that count, which is the item's position plus one.
            Item& it = Table().m_entries[Table().m_count++];
            std::memset(&it, 0, sizeof(it));
            it.m_recordIndex = t.slot;
            it.m_primaryHits = t.full;
            it.m_allHits = t.other;
            it.m_hnHits = t.type3;
            it.m_extraHits = t.type4;
            Table().m_slots[t.slot] = Table().m_count;
        }
        // Compared after the filter: a slot whose item was dropped still holds its old number, so
        // after filtering the items have to be read from the item array and not through the slots.
        std::vector<uint32> slotsBefore(Table().m_slots, Table().m_slots + 16);
        CSIndexSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.Search_FilterMissingHits());
        EXPECT_EQ(searcher.m_maxMatched, c.maxMatched);
        EXPECT_EQ(searcher.m_candidateCount, c.kept.size());
        EXPECT_EQ(Slots(), c.kept);
        // The slot array is left as it was.
        EXPECT_EQ(std::vector<uint32>(Table().m_slots, Table().m_slots + 16), slotsBefore);
    }
}

TEST_F(IndexSearch, FilterRewritesMasksAndTellsInterleavedMisses)
{
    Install(ELocMapKind::eKeyLengths, 0);
    struct Case {
        const char* name;
        uint32 full, other, type3, type4;
        bool interleaved;
        uint32 newOther, newType3;
        uint8 counts[4];
    };
    // In the first case the known mask 0x5 has tokens 0 and 2 and the other mask 0x2 has token 1
    // between them, so the item is interleaved. The new other mask is the union 0x7, with counts 2
    // and 3. In the last case token 1 is in both masks: 0x6 without 0x2 leaves 0x4 for type 3,
    // while the union still has both tokens, 0x6.
    const Case cases[] = {
        // Known {0, 2} around other {1}.
        {"other inside the known ones", 0x5, 0x2, 0, 0, true, 0x7, 0, {2, 3, 0, 0}},
        {"other after the known one", 0x1, 0x2, 0, 0, false, 0x3, 0, {1, 2, 0, 0}},
        {"other below and above", 0x4, 0x9, 0, 0, true, 0xD, 0, {1, 3, 0, 0}},
        // A type-3 token also matched otherwise leaves the type-3 mask.
        {"type 3 shadowed by other", 0x0, 0x2, 0x6, 0, false, 0x6, 0x4, {0, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pResults->InitHashTable(16, 2, false));
        Item& it = Table().m_entries[0];
        std::memset(&it, 0, sizeof(it));
        // A lone item is its own best match, so the filter cannot drop it and the rewritten fields
        // can be read from entry 0.
        Table().m_count = 1;
        it.m_primaryHits = c.full;
        it.m_allHits = c.other;
        it.m_hnHits = c.type3;
        it.m_extraHits = c.type4;
        it.m_primaryHitCount = 0xC0; // the upper two bits are kept
        CSIndexSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.Search_FilterMissingHits());
        EXPECT_EQ((it.m_flags & 0x10) != 0, c.interleaved);
        // The table as a whole records whether an interleaved item was met: 2 if so, otherwise 1.
        EXPECT_EQ(int(Table().m_filterMode), c.interleaved ? 2 : 1);
        // The other mask as it was before the filter is kept here, because m_allHits is
        // overwritten with the union of the masks.
        EXPECT_EQ(it.m_secondaryHits, c.other);
        EXPECT_EQ(it.m_allHits, c.newOther);
        EXPECT_EQ(it.m_hnHits, c.newType3);
        // The count shares its byte with two kept bits: a count of 2 gives 0xC0 | 2 = 0xC2.
        // Reading the byte as a plain count would be wrong whenever those bits are set.
        EXPECT_EQ(int(it.m_primaryHitCount), 0xC0 | c.counts[0]);
        EXPECT_EQ(int(it.m_allHitCount), c.counts[1]);
        EXPECT_EQ(int(it.m_hnHitCount), c.counts[2]);
        EXPECT_EQ(int(it.m_extraHitCount), c.counts[3]);
    }
}

TEST_F(IndexSearch, ExtractPlaceInfoUpToTheLimit)
{
    Install(ELocMapKind::eKeyLengths, 0);
    ASSERT_TRUE(m_pResults->InitHashTable(16, 4, false));
    Table().m_count = 2;
    std::memset(Table().m_entries, 0, 2 * sizeof(Item));
    Table().m_entries[0].m_recordIndex = 1;
    Table().m_entries[0].m_primaryHits = 1;
    Table().m_entries[0].m_extraHits = 4;
    Table().m_entries[0].m_flags = 0x02;
    Table().m_entries[1].m_recordIndex = 5;
    CSIndexSearcher searcher(m_pEngine.get());
    pz::vector<CSKeywordTokens::PlaceToken> places;
    // A limit of 0 is no error; it succeeds and leaves the vector empty.
    ASSERT_TRUE(searcher.ExtractPlaceInfo(0, places));
    EXPECT_TRUE(places.empty());
    ASSERT_TRUE(searcher.ExtractPlaceInfo(5, places));
    ASSERT_EQ(places.size(), 1u);
    // Slot 1 turns back into place number 2. The mask joins the full hit 1 and the type-4 hit 4 to
    // 5, and flag 0x02 of the item becomes m_hitFlag 1.
    EXPECT_EQ(places[0].m_placeId, 2u);
    EXPECT_EQ(places[0].m_mask, 5u);
    EXPECT_EQ(int(places[0].m_hitFlag), 1);
    // The low bound of an interval with nothing in it is the highest value, so that the first
    // number taken in by a minimum replaces it.
    EXPECT_EQ(places[0].m_intervals[3].low, 0xFFFFFFFFu);
}

TEST_F(IndexSearch, CombinationsInOrderWithoutKnownFailuresOrTheRequiredToken)
{
    Install(ELocMapKind::eKeyLengths, 64);
    CSIndexSearcher searcher(m_pEngine.get());
    // Copies the result, since m_combinations belongs to the searcher and is filled anew by the
    // next call.
    auto combos = [&searcher](uint8 n, uint8 k) {
        searcher.GenerateTokenCombinations(n, k);
        return std::vector<uint64>(searcher.m_combinations.begin(), searcher.m_combinations.end());
    };
    // Masks of n tokens with k bits set, in descending order: 110, 101, 011. Later tests rely on
    // this order, as it decides which combination is tried first.
    EXPECT_EQ(combos(3, 2), (std::vector<uint64>{6, 5, 3}));
    EXPECT_EQ(combos(3, 3), (std::vector<uint64>{7}));
    // The second argument is the last token reached when the combination failed. Of 7 just tokens
    // 0 and 1 had been merged, so the recorded failure is 3, and mask 3 is gone from the next
    // list.
    searcher.SaveInvalidTokenCombination(0x7, 1); // bits 0..1 only
    EXPECT_EQ(searcher.m_invalidCombinations.back(), 3u);
    EXPECT_EQ(combos(3, 2), (std::vector<uint64>{6, 5}));
    searcher.m_requiredMask = 4;
    // The required bit 4 changes nothing for pairs, because 3, the one pair without it, is already
    // ruled out as a failure. Among single tokens it leaves 4 and removes 1 and 2.
    EXPECT_EQ(combos(3, 2), (std::vector<uint64>{6, 5}));
    EXPECT_EQ(combos(3, 1), (std::vector<uint64>{4}));
    EXPECT_FALSE(searcher.IsTokenComboValid(0));
}

TEST_F(IndexSearch, EstimationTableLayoutInOneBuffer)
{
    Install(ELocMapKind::eKeyLengths, 130);
    AddToken(u"a", 0, {});
    AddToken(u"b", 1, {});
    AddToken(u".x", 2, {}, CSKeywordTokens::kKindPlaceKey);
    AddToken(u"y", 3, {}, CSKeywordTokens::kKindPlaceKey); // not a "." key
    CSIndexSearcher searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.InitEstimationHashTable());
    const CSEstimationHashTable& e = searcher.m_estimation;
    EXPECT_EQ(e.m_ownHash, 0);
    EXPECT_EQ(e.m_hashSize, 130u);
    // 130 / 64 + 1 = 3 words of 64 bits per set.
    EXPECT_EQ(e.m_words, 3u);
    EXPECT_EQ(e.m_tokenCount, 4);
    EXPECT_EQ(e.m_slotCount, 11);
    EXPECT_EQ(e.m_slotIds, nullptr);
    // The sum is 8 x (12 + 9 + 52 + 22) + 0 + 1 = 761 bytes. The 3 x 4 words are the bit sets of
    // the four tokens, the 3 x 3 words the accumulator, the valid set and the window. A change to
    // the layout has to change this sum too, and the two other tests that depend on the buffer's
    // size.
    EXPECT_EQ(searcher.m_buffer.size(), size_t(8 * (3 * 4 + 3 * 3 + 13 * 4 + 22) + 4 / 8 + 1));
    // Token 2 is the place key whose text starts with a dot, so its bit 4 is required. Token 3 is
    // a place key as well but adds no bit.
    EXPECT_EQ(searcher.m_requiredMask, 4u);
    EXPECT_EQ(searcher.m_savedKind, 255);
    // A token's interval starts empty, with low above high, and grows with the numbers read. The
    // combined intervals start with the highest possible upper bound and can be narrowed.
    EXPECT_EQ(e.m_tokenIntervals[3][10].low, 0xFFFFFFFFu);
    EXPECT_EQ(e.m_tokenIntervals[3][10].high, 0u);
    EXPECT_EQ(e.m_intervals[0].high, 0xFFFFFFFFu);
    EXPECT_EQ(searcher.m_savedIntervals[10].high, 0xFFFFFFFFu);
    // Every array inside the buffer.
    const uint8* begin = searcher.m_buffer.data();
    const uint8* end = begin + searcher.m_buffer.size();
    // The third word of the last token's bits is tested besides its start, so that a set which
    // begins inside the buffer but runs past it is noticed.
    for (const void* p : {(const void*)e.m_acc, (const void*)e.m_valid, (const void*)e.m_window,
                          (const void*)e.m_tokenBits[3], (const void*)(e.m_tokenBits[3] + 2), (const void*)searcher.m_tokenLoaded})
        EXPECT_TRUE(p >= begin && p < end);

    qortest::ScopedCaptureLog log;
    // Allocations from 761 bytes on are refused, which hits the second searcher's buffer; the
    // first one already has its memory. The message built while this is active is far shorter and
    // still gets its storage.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(searcher.m_buffer.size()));
    CSIndexSearcher refused(m_pEngine.get());
    EXPECT_FALSE(refused.InitEstimationHashTable());
    const std::string line = "Error allocating estimation hash table of size: " + std::to_string(searcher.m_buffer.size());
    EXPECT_EQ(log.Matching(line).size(), 1u);
}

// Token lists over a map of 64 hash indexes; the estimate and the registration of Search(more).
class Estimate : public IndexSearch {
protected:
    // Kinds 1..5 and 7 end at 1, kind 6 at end6 (0: no kind 6).
    void InstallWith(uint32 end6) { Install(ELocMapKind::eKeyLengths, 64, {1, 1, 1, 1, 1, 1, end6, end6, 0}); }
    // Reads the valid set bit by bit over the hash size. A result is a slot, so with a hash size
    // from the map, location 2 appears as 1.
    static std::vector<uint32> Bits(const CSEstimationHashTable& e)
    {
        std::vector<uint32> out;
        for (uint32 b = 0; b < e.m_hashSize; ++b)
            if (e.IsValid(b))
                out.push_back(b);
        return out;
    }
};

TEST_F(Estimate, ThreeTokensFallBackToPairsThatMeet)
{
    // 0 and 2 never meet; 0 and 1 meet at 2, 1 and 2 at 3.
    const CDBTools::TTokenRange r0 = List(2, NewList({1, 2})), r1 = List(2, NewList({2, 3})), r2 = List(2, NewList({3, 4}));
    InstallWith(100); // every entry in kind 6
    AddToken(u"a", 0, {r0});
    AddToken(u"b", 1, {r1});
    AddToken(u"c", 2, {r2});
    CSIndexSearcher searcher(m_pEngine.get());
    // Starts as true so that the false expected below shows that Search wrote it.
    bool more = true;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    EXPECT_FALSE(more);
    const CSEstimationHashTable& e = searcher.m_estimation;
    // All three tokens, mask 7, have no common location and fail first. Of the pairs in the order
    // 6, 5, 3, only 5 fails, as {1, 2} and {3, 4} share nothing.
    EXPECT_EQ(std::vector<uint64>(searcher.m_invalidCombinations.begin(), searcher.m_invalidCombinations.end()),
              (std::vector<uint64>{7, 5}));
    // Pair 6 adds slot 2 and pair 3 adds slot 1. Single tokens are not tried once pairs have met;
    // they would have brought in slots 0 and 3 as well.
    EXPECT_EQ(Bits(e), (std::vector<uint32>{1, 2}));
    EXPECT_EQ(e.m_expectedHits, 2u);
    EXPECT_EQ(int(searcher.m_reduced), 1);
    // The window is that of 6 ({1, 2} at location 3): 3 came after 5 failed and built none.
    EXPECT_EQ(e.m_window[0], 1u << 2);
    // Registration kept the two locations; both match two tokens.
    EXPECT_EQ(Slots(), (std::vector<uint32>{1, 2}));
    EXPECT_EQ(searcher.m_maxMatched, 2u);
    EXPECT_EQ(searcher.m_candidateCount, 2u);
}

TEST_F(Estimate, NumericTokensMeetTheOthersUnlessAKind6WindowHoldsThem)
{
    struct Case {
        const char* name;
        uint32 end6;
        uint32 expected;
        std::vector<uint32> valid;
    };
    // The word has slots 0 and 1, the number slots 1 and 4. Without a window they meet at slot 1.
    // With end6 100 both of the word's slots are in the window, and the numeric token does not
    // remove slot 0, so two remain.
    const Case cases[] = {
        {"no kind-6 entry: no window", 0, 1, {1}},
        {"the window keeps the first pass's kind-6 hits", 100, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the sections again so that offsets begin at 0 in each case. The tokens go before
        // the rows they point to.
        m_Sections.clear();
        m_pTokens.reset();
        m_Rows.clear();
        const CDBTools::TTokenRange word = List(2, NewList({1, 2})), number = List(2, NewList({2, 5}));
        InstallWith(c.end6);
        AddToken(u"a", 0, {word});
        AddToken(u"12", 1, {number}, CSKeywordTokens::kKindNumber).m_bNumeric = 1;
        CSIndexSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.InitEstimationHashTable());
        // The vector is a temporary, but it lives until the whole expression has been evaluated,
        // so the buffer outlasts the call.
        ASSERT_TRUE(searcher.Search_Estimate(0, true, std::vector<uint8_t>(16).data()));
        EXPECT_EQ(searcher.m_estimation.m_expectedHits, c.expected);
        EXPECT_EQ(Bits(searcher.m_estimation), c.valid);
        // Zero because all tokens were used together. It is a yes or no and not a number of
        // dropped tokens: going from 16 tokens to one gives 1, just as going from three to two
        // does.
        EXPECT_EQ(int(searcher.m_reduced), 0);
    }
}

TEST_F(Estimate, ARequiredPlaceKeyIsInEveryCombination)
{
    const CDBTools::TTokenRange key = List(2, NewList({1})), word = List(2, NewList({2}));
    InstallWith(0);
    // The text starts with a dot, which makes token 0 required. The pair fails, since locations 1
    // and 2 differ, and of the single tokens mask 1 is allowed while mask 2 lacks the required
    // bit.
    AddToken(u".x", 0, {key}, CSKeywordTokens::kKindPlaceKey);
    AddToken(u"b", 1, {word});
    CSIndexSearcher searcher(m_pEngine.get());
    bool more = false;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    // {b} alone is never tried: the key's location is the only one.
    EXPECT_EQ(Bits(searcher.m_estimation), (std::vector<uint32>{0}));
    EXPECT_EQ(Slots(), (std::vector<uint32>{0}));
}

TEST_F(Estimate, CombinationsStopAtTheirBudget)
{
    struct Case {
        const char* name;
        uint32 tokens;
        uint32 expected;
        uint32 met;
    };
    // No two tokens share a location, so every combination of two or more fails. With 16 tokens
    // all 2^16 - 1 = 65535 are tried, and the 16 single ones bring one location each. With 30
    // tokens the count stops at 65536, long before the single ones, and nothing is found.
    const Case cases[] = {
        // 2^16 - 1 combinations down to single tokens: under the budget.
        {"16 tokens reach single ones", 16, 16, 65535},
        {"30 tokens stop at the budget", 30, 0, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Sections.clear();
        m_pTokens.reset();
        m_Rows.clear();
        std::vector<CDBTools::TTokenRange> ranges;
        for (uint32 t = 0; t < c.tokens; ++t) // no two tokens meet
            ranges.push_back(List(2, NewList({t + 1})));
        InstallWith(0);
        for (uint32 t = 0; t < c.tokens; ++t)
            AddToken(u"w", t, {ranges[t]});
        CSIndexSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.InitEstimationHashTable());
        // Running out of budget is not a failure: the call returns true with an expected count of
        // 0.
        ASSERT_TRUE(searcher.Search_Estimate(0, true, std::vector<uint8_t>(16).data()));
        EXPECT_EQ(searcher.m_estimation.m_expectedHits, c.expected);
        EXPECT_EQ(searcher.m_combinationsMet, c.met);
        EXPECT_EQ(int(searcher.m_reduced), 1);
    }
}

TEST_F(Estimate, SearchFailuresAndTheirCodes)
{
    const CDBTools::TTokenRange good = List(2, NewList({1}));
    InstallWith(0);
    struct Case {
        const char* name;
        std::vector<CDBTools::TTokenRange> ranges;
        bool cancel;
        int32 error;
        const char* line;
    };
    CDBTools::TTokenRange outside = good;
    // The section holds a single byte, so an end of 1000 is far outside it, while the start
    // remains valid.
    outside.m_End = 1000;
    // All three cases make Search return false, so the error code is what tells them apart: 0 for
    // a query that has nothing to look up, 12 for a read that failed, 11 for a cancelled search.
    const Case cases[] = {
        {"no key range: nothing logged", {}, false, 0, nullptr},
        {"a list past its section", {outside}, false, 12, "Failed to read main index estimation for graz"},
        {"cancelled", {good}, true, 11, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pTokens->m_tokens.clear();
        AddToken(u"graz", 0, c.ranges);
        // The engine is shared by the cases, so the code of the case before has to be removed, or
        // the next comparison could see it.
        m_pEngine->m_error = 0;
        m_pInfo->m_aborted = c.cancel ? 1 : 0;
        qortest::ScopedCaptureLog log;
        CSIndexSearcher searcher(m_pEngine.get());
        bool more = true;
        EXPECT_FALSE(searcher.Search(more));
        EXPECT_FALSE(more);
        EXPECT_EQ(m_pEngine->m_error, c.error);
        if (c.line)
            EXPECT_EQ(log.Matching(c.line).size(), 1u);
        else
            EXPECT_TRUE(log.Matching("Search").empty());
    }
    // The last case left the search cancelled, which would end the next search before it got as
    // far as the table.
    m_pInfo->m_aborted = 0;
    // The estimation table cannot be had.
    m_pTokens->m_tokens.clear();
    AddToken(u"graz", 0, {good});
    qortest::ScopedCaptureLog log;
    {
        // For one token and a hash size of 64 the table needs 8 x (2 + 6 + 13 + 22) + 1 = 345
        // bytes, so a limit of 300 refuses it. The inner block ends the faults before the log is
        // read.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(300));
        CSIndexSearcher searcher(m_pEngine.get());
        bool more = false;
        EXPECT_FALSE(searcher.Search(more));
    }
    EXPECT_EQ(log.Matching("Error initializing estimation hash table for map ID: 0").size(), 1u);
}

// Registration reads the numbers the estimate decoded: a list longer than the valid set and one
// no longer register the same entries in list order, a repeated number twice.
TEST_F(Estimate, RegistrationOfDecodedListsKeepsEveryValidEntry)
{
    std::vector<uint32> many;
    for (uint32 id = 1; id <= 40; ++id)
        many.push_back(id);
    // Token a has 40 entries for a valid set of two, b just as many as the set. These are the two
    // situations in which registration could go through the list differently.
    const CDBTools::TTokenRange a = List(2, NewList(many)), b = List(2, NewList({7, 40}));
    // Section 3 makes this a house number list. The repeated 7 is stored as a step of 0.
    const CDBTools::TTokenRange c = List(3, NewList({7, 7, 40}));
    InstallWith(0);
    AddToken(u"a", 0, {a});
    AddToken(u"b", 1, {b});
    AddToken(u"c", 2, {c});
    int hnTokens = 0;
    // Adds 1 for each house number registration. The expected 3 are 7 twice and 40 once, so the
    // repetition must not be dropped while the numbers are decoded and kept.
    CSSearchResults::Hooks() = [&hnTokens](CSSearchResults&, const char* op, bool neutral) {
        hnTokens += std::string(op) == "RegisterHNToken";
        return neutral;
    };
    CSIndexSearcher searcher(m_pEngine.get());
    bool more = false;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    // 7 and 40 are the numbers common to all three lists, hence slots 6 and 39.
    EXPECT_EQ(Bits(searcher.m_estimation), (std::vector<uint32>{6, 39}));
    EXPECT_EQ(searcher.m_decoded.size(), 3u);
    EXPECT_EQ(Slots(), (std::vector<uint32>{6, 39}));
    EXPECT_EQ(hnTokens, 3);
    for (uint32 i = 0; i < 2; ++i) {
        const Item& it = Table().m_entries[i];
        // Tokens a and b give 1 | 2 = 3 in the mask saved by the filter, token c has bit 4 in the
        // house number mask, and together they cover three tokens.
        EXPECT_EQ(it.m_secondaryHits, 3u) << i;
        EXPECT_EQ(it.m_hnHits, 4u) << i;
        EXPECT_EQ(it.m_coveredTokens, 3u) << i;
    }
}

TEST_F(Estimate, PlaceListsJoinTheEstimateAndRegistration)
{
    const CDBTools::TTokenRange word = List(2, NewList({3, 9}));
    // The extra byte moves the place list to offset 1, so that m_entryInfo below is not 0.
    List(5, {0xFF}); // place lists start past a byte
    const CDBTools::TTokenRange place = List(5, mapwriter::EncodePlaceList({9, 12}));
    InstallWith(0);
    AddToken(u"graz", 0, {word});
    // The token has no ranges of its own. Its bit 2 gets into the search through the place record
    // added below, which carries the same mask.
    AddToken(u"x", 1, {});
    // Creates the container for map 0, which has to exist before a place can be added to it.
    ASSERT_TRUE(m_pTokens->PreparePlaceInfoContainers(1));
    CSKeywordTokens::PlaceToken p;
    p.m_mask = 2;
    p.m_placeId = 7;
    // For a place the two values are the start and the length of its list, not start and end: {9,
    // 12} is stored as 09 03, so they are 1 and 2.
    p.m_entryInfo = place.m_Start;
    p.m_entryInfo2 = place.m_End - place.m_Start;
    p.m_hitFlag = 1;
    m_pTokens->m_placeInfo[0].push_back(p);
    CSIndexSearcher searcher(m_pEngine.get());
    bool more = false;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    // The word and the place meet at 9 only.
    EXPECT_EQ(Slots(), (std::vector<uint32>{8}));
    const Item& it = Table().m_entries[0];
    // The place's bit 2 is noted separately and is also in the union with the word, 1 | 2 = 3. The
    // place's m_hitFlag of 1 arrives as flag 0x02 of the item.
    EXPECT_EQ(it.m_placeHits, 2u);
    EXPECT_EQ(it.m_allHits, 3u);
    EXPECT_EQ(int(it.m_flags & 0x02), 0x02);
}

TEST_F(Estimate, OwnHashOfAMapWithoutHashSize)
{
    // Old form on a map without hash table: the estimate hashes location numbers itself.
    // 21,875,035 lands in slot 2 and, that slot taken by 2, in slot 3.
    const uint32 own = CSEstimationHashTable::kOwnHashSize;
    // The 1000 passed to the encoder has to equal the end of kind 6 given to Install below.
    // Entries from there on carry a second extra value, so a reader with another bound would lose
    // its place in the list.
    const CDBTools::TTokenRange list = List(
        0, mapwriter::EncodeEntryListOld({{2, true}, {5, false, 0, true, 7, 0}, {own + 2, false}}, false, false, 1000));
    Install(ELocMapKind::ePlainKeys, 0, {1, 1, 1, 1, 1, 1, 1000, 1000, 0});
    AddToken(u"graz", 0, {list});
    CSIndexSearcher searcher(m_pEngine.get());
    bool more = false;
    ASSERT_TRUE(m_Flushed.Search(searcher, more));
    const CSEstimationHashTable& e = searcher.m_estimation;
    EXPECT_EQ(e.m_ownHash, 1);
    EXPECT_EQ(e.m_hashSize, own);
    EXPECT_EQ(e.m_words, own / 64 + 1);
    const uint64 words = own / 64 + 1;
    // Four bytes for each slot's location number come on top of the bit sets, about 87.5 million
    // bytes in all. The rest follows the same sum as with a hash size from the map, here for one
    // token.
    EXPECT_EQ(searcher.m_buffer.size(), size_t(4ull * own + 8 * (words + 3 * words + 13 + 22) + 1));
    // The slot is the remainder of the number itself, so location 2 is in slot 2 and not in slot
    // 1. The stored number is what tells locations with the same remainder apart.
    EXPECT_EQ(e.m_slotIds[2], 2u);
    EXPECT_EQ(e.m_slotIds[5], 5u);
    EXPECT_EQ(e.m_slotIds[3], own + 2);
    EXPECT_EQ(e.m_usedSlots, 3u);
    // Registration maps each number to its slot: full for 2, other for the rest.
    EXPECT_EQ(Slots(), (std::vector<uint32>{2, 5, 3}));
    EXPECT_EQ(Table().m_entries[0].m_primaryHits, 1u);
    EXPECT_EQ(int(Table().m_entries[0].m_flags & 0x04), 0x04);
    EXPECT_EQ(Table().m_entries[1].m_primaryHits, 0u);
    EXPECT_EQ(Table().m_entries[1].m_allHits, 1u);
}

// The estimate's decoder reads runs of one-byte deltas eight at a time: whatever a group holds
// (a run, steps across bit words, kind 6's bounds inside it, a number past the hash size, a cut
// entry after it), the bits, interval, kind-6 ends and kept numbers are those of reading the
// list entry by entry.
TEST_F(Estimate, DecoderGroupsReadAsEntryByEntry)
{
    constexpr uint32 kHash = 1000, kLow6 = 40, kEnd6 = 70;
    struct TRead {
        bool ok = true;
        std::vector<uint32> bits, ids;
        // The lower bounds start at the maximum and the upper ones at 0, so a list without a
        // kind-6 number leaves its pair untouched. The searcher gets the same start values below,
        // which makes the two results comparable.
        uint32 low = 0xFFFFFFFFu, high = 0, low6 = 0xFFFFFFFFu, high6 = 0;
    };
    // The Part's rules, one entry at a time.
    auto reference = [&](const std::vector<uint8_t>& list) {
        // A plain decoder to compare against. It stops at the first bad entry, but the bits and
        // numbers of the entries before it stay in the result, so a failed read also has an exact
        // expected outcome.
        TRead r;
        std::set<uint32> bits;
        uint64_t id = 0;
        for (size_t at = 0; at < list.size();) {
            uint64_t d = 0;
            bool whole = false;
            for (unsigned shift = 0; at < list.size(); shift += 7) {
                const uint8_t b = list[at++];
                d |= uint64_t(b & 0x7F) << shift;
                if (!(b & 0x80)) {
                    whole = true;
                    break;
                }
            }
            id += d;
            // Fails on an entry cut off by the end of the list, on a number of 0 and on one past
            // the hash size. Number 1000 is still allowed and becomes bit 999.
            if (!whole || id == 0 || id > kHash) {
                r.ok = false;
                break;
            }
            const uint32 b = uint32(id - 1);
            // The bounds are location numbers, whereas the recorded ends are bits: numbers 40 to
            // 69 appear as 39 to 68.
            if (id >= kLow6 && id < kEnd6) {
                r.low6 = std::min(r.low6, b);
                r.high6 = std::max(r.high6, b);
            }
            r.low = std::min(r.low, b);
            r.high = std::max(r.high, b);
            bits.insert(b);
            r.ids.push_back(uint32(id));
        }
        r.bits.assign(bits.begin(), bits.end());
        return r;
    };
    auto run = [](uint32 first, uint32 count, uint32 step) {
        std::vector<uint32> ids;
        for (uint32 i = 0; i < count; ++i)
            ids.push_back(first + i * step);
        return ids;
    };
    auto join = [](std::vector<uint32> a, const std::vector<uint32>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto bytes = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<uint8_t> ones(16, 0x01);
    // The inputs are chosen for where a group of eight can go wrong. Numbers 50 to 79 are bits 49
    // to 78 and cross from word 0 to word 1 at bit 64. Numbers 990 to 1005 fail at 1001, and those
    // up to 1000 have to be kept. Sixteen steps of 1 followed by 0x83 keep all sixteen numbers and
    // then fail.
    const struct Case {
        const char* name;
        std::vector<uint8_t> list;
    } cases[] = {
        {"a run across a bit word", NewList(run(50, 30, 1))},
        {"a run inside kind 6 and one across its end", NewList(run(41, 40, 1))},
        {"one-byte steps over several words", NewList(run(3, 40, 20))},
        {"repeated numbers", NewList({5, 5, 5, 6, 6, 7, 8, 8, 9, 9, 9})},
        {"one- and two-byte deltas mixed", NewList(join(join(run(1, 11, 1), run(300, 9, 130)), run(900, 17, 3)))},
        {"kind 6's start inside a group", NewList(run(35, 10, 1))},
        {"a number past the hash size inside a group", NewList(run(990, 16, 1))},
        {"a first delta of 0", bytes({0x00}, ones)},
        {"a cut entry after a group", bytes(ones, {0x83})},
        {"a list of fewer than eight", NewList({2, 3, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pTokens.reset();
        m_Rows.clear();
        // Kind 6 runs from number 40 to 69 here, so a run can enter or leave it in the middle of a
        // group.
        Install(ELocMapKind::eKeyLengths, kHash, {kLow6, kLow6, kLow6, kLow6, kLow6, kLow6, kEnd6, kEnd6, 0});
        AddToken(u"a", 0, {});
        CSIndexSearcher searcher(m_pEngine.get());
        ASSERT_TRUE(searcher.InitEstimationHashTable());
        const TRead want = reference(c.list);
        std::vector<uint8_t> list = c.list;
        // One number a byte, as the estimate gives room for: a write past it is caught by ASan.
        std::vector<uint32> kept(list.size());
        uint64 recorded = 0;
        TRead got;
        got.ok = searcher.Search_FillTokenMask(list.data(), list.size(), false, false, 0, got.low6, got.high6,
                                               kept.data(), &recorded);
        const CSEstimationHashTable& e = searcher.m_estimation;
        for (uint32 b = 0; b < kHash; ++b)
            if (e.m_tokenBits[0][b >> 6] >> (b & 63) & 1)
                got.bits.push_back(b);
        // Only the first `recorded` numbers were written; the rest of the vector is still the
        // zeros it was created with.
        got.ids.assign(kept.begin(), kept.begin() + recorded);
        got.low = e.m_tokenIntervals[0][0].low;
        got.high = e.m_tokenIntervals[0][0].high;
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.bits, want.bits);
        EXPECT_EQ(got.ids, want.ids);
        EXPECT_EQ(got.low, want.low);
        EXPECT_EQ(got.high, want.high);
        EXPECT_EQ(got.low6, want.low6);
        EXPECT_EQ(got.high6, want.high6);
        // The words noted for the token are those holding its bits, each once.
        ASSERT_NE(e.TokenWords(0), nullptr);
        std::vector<uint32> words(e.TokenWords(0)->m_list.begin(), e.TokenWords(0)->m_list.end());
        std::set<uint32> wantWords;
        for (uint32 b : want.bits)
            wantWords.insert(b >> 6);
        // The set shows that no word is missing or too many, and the size shows that none is
        // listed twice. A missing word would leave bits that the later merges and clears pass
        // over.
        EXPECT_EQ(std::set<uint32>(words.begin(), words.end()), wantWords);
        EXPECT_EQ(words.size(), wantWords.size());
    }
}

// The estimate merges, clears and lists its sets through the words that hold bits; with no word
// noted it walks every word. Both give the same accumulator, window, valid set and failures,
// over combinations that fail, numeric tokens with and without a kind-6 window, and sets spread
// over many words.
TEST_F(Estimate, WordWalksAgreeWithWholeSetWalks)
{
    constexpr uint32 kHash = 1000;
    struct TToken {
        std::vector<uint32> ids;
        bool numeric;
    };
    // Numbers 2, 5, 8 and so on up to 998 put bits into each of the 16 words, so following the
    // noted words saves nothing here and has to give the same as the full walk.
    std::vector<uint32> spread;
    for (uint32 id = 2; id <= kHash; id += 3)
        spread.push_back(id);
    const struct Case {
        const char* name;
        uint32 end6;
        std::vector<TToken> tokens;
    } cases[] = {
        {"0 and 2 never meet", 0, {{{5, 300, 700}, false}, {{300, 650, 700}, false}, {{650, 900}, false}}},
        {"a numeric token outside the window", 0, {{{10, 200, 520}, false}, {{200, 999}, true}}},
        {"a numeric token with a kind-6 window", 600, {{{10, 200, 520}, false}, {{200, 999}, true}}},
        {"only numeric tokens", 600, {{{64, 130}, true}, {{130, 640}, true}}},
        {"a set over every word", 500, {{spread, false}, {{65, 66, 500, 998}, false}, {{3, 66, 998}, true}}},
    };
    struct TState {
        std::vector<uint64> acc, valid, window, invalid;
        uint32 expected = 0, hits = 0;
        int reduced = 0;
    };
    // Runs one estimate from scratch and returns copies of its sets, because the buffer they lie
    // in is gone when the searcher is destroyed at the end.
    auto estimate = [&](const Case& c, bool walkWords) {
        m_Sections.clear();
        m_pTokens.reset();
        m_Rows.clear();
        std::vector<CDBTools::TTokenRange> ranges;
        for (const TToken& t : c.tokens)
            ranges.push_back(List(2, NewList(t.ids)));
        Install(ELocMapKind::eKeyLengths, kHash, {1, 1, 1, 1, 1, 1, c.end6, c.end6, 0});
        for (size_t i = 0; i < c.tokens.size(); ++i)
            AddToken(u"w", uint32(i), {ranges[i]}).m_bNumeric = c.tokens[i].numeric ? 1 : 0;
        CSIndexSearcher searcher(m_pEngine.get());
        TState s;
        // EXPECT is used because ASSERT contains a plain return, which does not compile in a
        // lambda that returns a value.
        EXPECT_TRUE(searcher.InitEstimationHashTable());
        CSEstimationHashTable& e = searcher.m_estimation;
        // Switches the estimate to walking every word. It has to come after the table has been set
        // up, which is when tracking is prepared, and before the estimate fills the sets.
        if (!walkWords) {
            e.m_tokenWords.clear();
            e.m_accWords.m_tracked = e.m_validWords.m_tracked = e.m_windowWords.m_tracked = false;
        }
        // One byte more than asked for keeps the vector from being empty, so there is a buffer to
        // point to whatever size is reported.
        std::vector<uint8_t> buffer(searcher.Search_Estimate_IndexBufferSize(0) + 1);
        EXPECT_TRUE(searcher.Search_Estimate(0, true, buffer.data()));
        s.acc.assign(e.m_acc, e.m_acc + e.m_words);
        s.valid.assign(e.m_valid, e.m_valid + e.m_words);
        s.window.assign(e.m_window, e.m_window + e.m_words);
        s.invalid.assign(searcher.m_invalidCombinations.begin(), searcher.m_invalidCombinations.end());
        s.expected = e.m_expectedHits;
        s.hits = e.m_hits;
        s.reduced = searcher.m_reduced;
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TState words = estimate(c, true), whole = estimate(c, false);
        EXPECT_EQ(words.acc, whole.acc);
        EXPECT_EQ(words.valid, whole.valid);
        EXPECT_EQ(words.window, whole.window);
        EXPECT_EQ(words.invalid, whole.invalid);
        EXPECT_EQ(words.expected, whole.expected);
        EXPECT_EQ(words.hits, whole.hits);
        EXPECT_EQ(words.reduced, whole.reduced);
        // Guards against agreement on nothing: two walks that both found no location would pass
        // the comparisons above.
        EXPECT_NE(whole.expected, 0u);
    }
}

TEST(EstimationHashTable, ProbeWrapsAndAnswersAFullTableAtOnce)
{
    // Zero marks a free slot, so the array has to start cleared, and 0 cannot be stored as a
    // number.
    uint32 ownSlots[3] = {};
    CSEstimationHashTable e;
    e.m_slotIds = ownSlots;
    e.m_hashSize = 3;
    uint32 s = 99;
    // 5 % 3 = 2. Of the numbers tried here, 5, 8, 11 and 14 all have the remainder 2, so each new
    // one has to probe past those before it.
    ASSERT_EQ(e.Probe(5, s), 1);
    EXPECT_EQ(s, 2u);
    ASSERT_EQ(e.Probe(8, s), 1); // home slot 2 taken: wraps to 0
    EXPECT_EQ(s, 0u);
    // A number that is already stored is found at its old slot and takes no new one.
    ASSERT_EQ(e.Probe(5, s), 1);
    EXPECT_EQ(s, 2u);
    // Slots 2 and 0 are taken, so the probe arrives at 1, and the table is now full. Number 14
    // then gets 0 instead of a probe that would go round without end.
    ASSERT_EQ(e.Probe(11, s), 1);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(e.Probe(14, s), 0);
    EXPECT_EQ(e.m_usedSlots, 3u);
}

// The place keys of an address step over three selected maps (the last repeating the region):
// table 1 holds place lists, table 5 the place records whose entry information is read.
class PlaceRanges : public qortest::PlatformTest {
protected:
    // The same order as in the other fixture, users before what they point to. The component hook
    // is global and would otherwise act on the tests that follow.
    void TearDown() override
    {
        CSearchComponentHooks::Hook() = nullptr;
        m_pResults.reset();
        m_pTokens.reset();
        m_pMaps.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<LocationIndexMap> m_Map;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSSearchMaps> m_pMaps;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<CSSearchResults> m_pResults;
};

TEST_F(PlaceRanges, RegisteredUnfilteredExtractedAndTheirEntriesRead)
{
    // Six tables, each with one small entry unless it is replaced below.
    std::vector<std::vector<mapwriter::TClassicEntry>> tables(6, {{"x", {1}}});
    // "graz" reaches places 3 and 7, "grazer" 7 and 12; the head holds 10 places, so 12 has
    // no slot in the candidate table.
    tables[1] = {{"graz", mapwriter::EncodePlaceList({3, 7})}, {"grazer", mapwriter::EncodePlaceList({7, 12})}};
    tables[5].clear();
    // Fourteen records with the keys pa to pn, so that every place number used here has one. Each
    // has two payload bytes, which is the length read back at the end.
    for (int i = 0; i < 14; ++i)
        tables[5].push_back({std::string("p") + char('a' + i), {uint8_t(i), uint8_t(i)}});
    std::vector<std::string> keys;
    for (const auto& t : tables)
        for (const mapwriter::TClassicEntry& e : t)
            keys.push_back(e.key);
    // One code table serves all six tables, so it has to be built from the keys of all of them
    // before the first table is encoded.
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(keys);
    std::vector<mapwriter::TLocationTable> written;
    for (const auto& t : tables)
        written.push_back(mapwriter::EncodeClassicLocationTable(codes, t, true));
    m_Map.reset(new LocationIndexMap);
    m_Map->SetPlaceCount(10);
    ASSERT_TRUE(m_Map->Install(ELocMapKind::eKeyLengths, codes.table, written, 24));

    m_pInfo.reset(new TLocationSearchInfo);
    m_pEngine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), nullptr, nullptr));
    m_pMaps.reset(new CSSearchMaps(m_pEngine.get()));
    // Makes CollectFiles report three maps. The test then works on the last one, index 2, which
    // shows whether results are stored under the right map.
    CSearchComponentHooks::Hook() = [](CSSearchEngine&, TSearchComponentCall& call, bool&) {
        if (std::string(call.m_op) == "CollectFiles")
            call.m_value = 3;
    };
    ASSERT_TRUE(m_pMaps->CollectFiles(pz::Vec2<int>(0, 0)));
    ASSERT_EQ(m_pMaps->GetCount(), 3u);
    m_pEngine->m_pMaps = m_pMaps.get();
    m_pEngine->m_searchKind = 1;
    m_pEngine->m_objectClasses = 0x1;
    m_pEngine->m_query.SetString(u"graz");
    m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
    m_pEngine->m_pTokens = m_pTokens.get();
    // Init makes the tokens from the query text, so the query has to be set before it; no token is
    // added by hand in this test.
    ASSERT_TRUE(m_pTokens->Init());
    ASSERT_TRUE(m_pTokens->PreparePlaceInfoContainers(3));
    m_pResults.reset(new CSSearchResults(m_pEngine.get()));
    m_pEngine->m_pSearchResults = m_pResults.get();

    CSKeyRangeSearcher searcher(m_pEngine.get());
    ASSERT_TRUE(searcher.InitPlaceRanges(2, 1, false, false));
    // One slot for each of the 10 places in the head. Place 12 would be slot 11 and is passed over
    // without an error.
    EXPECT_EQ(m_pResults->GetHashTable()->m_slotCount, 10u);
    // A reference into the container, so the entry information filled in further down is visible
    // through it.
    const pz::vector<CSKeywordTokens::PlaceToken>& places = m_pTokens->m_placeInfo[2];
    // Place 7 is reached by both keys but comes out once, because both hits land on the same slot.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_TRUE(m_pTokens->m_placeInfo[0].empty() && m_pTokens->m_placeInfo[1].empty());
    const uint64 mask = m_pTokens->m_tokens[0].m_mask;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(places[i].m_placeId, i ? 7u : 3u);
        EXPECT_EQ(places[i].m_mask, mask);
        EXPECT_EQ(int(places[i].m_hitFlag), 0); // exact and prefix ranges carry no weight
    }
    // Has to follow InitPlaceRanges, as it completes the places collected there with the start and
    // length of their records.
    ASSERT_TRUE(searcher.FillCollectedPlaceRanges(2));
    for (const CSKeywordTokens::PlaceToken& p : places) {
        EXPECT_NE(p.m_entryInfo, 0u);
        EXPECT_EQ(p.m_entryInfo2, 2u); // the two payload bytes of its record
    }
}

} // namespace SIndexSearcher_test
} // namespace
