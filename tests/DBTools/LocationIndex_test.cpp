#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/LocationIndexWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {
namespace LocationIndex_test {

using Bytes = std::vector<uint8_t>;
using qortest::ELocMapKind;
using TRange = CDBTools::TTokenRange;

// The five keys aa, ab, abc, abd, b with the one-byte payloads 0x10..0x14.
//
// Codes (a balanced tree over the six symbols they need): end "00", "b" 010, "c" 011, "d" 10,
// "aa" 110, "ab" 111; bits fill each byte from its least significant bit. So aa = 110 00 = 0x03,
// ab = 111 00 = 0x07, abc = 111 011 = 0x37, abd = 111 10 = 0x0F, b = 010 = 0x02.
const std::vector<uint16_t> kCodeValues = {1, 3, 4, 1, 4, 5, 5, 1, 5, 6, 0x0000, 0x0062, 0x0063, 0x0064, 0x6161, 0x6261};
const std::vector<std::pair<uint16_t, std::string>> kCodes = {{0x0000, "00"},  {0x0062, "010"}, {0x0063, "011"},
                                                               {0x0064, "10"},  {0x6161, "110"}, {0x6261, "111"}};
const Bytes kClassicBase = {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,
                            9, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0};
const Bytes kClassicEntries = {1, 0x03, 0x10, 1, 0x07, 0x11, 1, 0x37, 0x12, 1, 0x0F, 0x13, 1, 0x02, 0x14};
const Bytes kPlainBase = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,
                          6, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
const Bytes kPlainEntries = {0x03, 0x10, 0x07, 0x11, 0x37, 0x12, 0x0F, 0x13, 0x02, 0x14};

// The trie: root -a-> "a" -a-> "aa", -b-> "ab" -c-> "abc", -d-> "abd"; root -b-> "b". Entry data
// in key order, one byte each: aa [0], ab [1], abc [2], abd [3], b [4]; A and E relative to the
// parent's start.
const Bytes kSplitBase = {
    3, 7, 10, 10,                   // N = 3, level lengths 7, 10, 10 (level 3 is the rest)
    0, 2, 0x61, 0, 1, 7, 5,         // root: A 0, C 2, a @0, b @7, E 5
    0, 2, 0x61, 0, 1, 3, 4, 4, 0, 5, // "a": A 0, a @0, b @3, E 4 | "b": A 4, C 0, E 5
    0, 0, 1, 1, 2, 0x63, 0, 1, 3, 4, // "aa": A 0, E 1 | "ab": A 1, c @0, d @3, E 4
    1, 0, 2, 2, 0, 3,               // "abc": A 1, E 2 | "abd": A 2, E 3
};
const Bytes kSplitEntries = {0x10, 0x11, 0x12, 0x13, 0x14};

std::vector<mapwriter::TClassicEntry> FiveKeys()
{
    return {{"aa", {0x10}}, {"ab", {0x11}}, {"abc", {0x12}}, {"abd", {0x13}}, {"b", {0x14}}};
}

std::vector<mapwriter::TSplitEntry> FiveSplitKeys()
{
    return {{u"aa", {0x10}}, {u"ab", {0x11}}, {u"abc", {0x12}}, {u"abd", {0x13}}, {u"b", {0x14}}};
}

mapwriter::TIndexTextCodes Codes()
{
    return {mapwriter::EncodeHuffman(5, 6, kCodeValues), kCodes};
}

TEST(LocationIndexWriter, FiveKeysMakeTheGoldenBytes)
{
    const mapwriter::TIndexTextCodes built = mapwriter::BuildIndexTextCodes({"aa", "ab", "abc", "abd", "b"});
    EXPECT_EQ(built.codes, kCodes);
    EXPECT_EQ(built.table, mapwriter::EncodeHuffman(5, 6, kCodeValues));

    const mapwriter::TLocationTable classic = mapwriter::EncodeClassicLocationTable(Codes(), FiveKeys(), true);
    EXPECT_EQ(classic.baseTable, kClassicBase);
    EXPECT_EQ(classic.entryData, kClassicEntries);
    const mapwriter::TLocationTable plain = mapwriter::EncodeClassicLocationTable(Codes(), FiveKeys(), false);
    EXPECT_EQ(plain.baseTable, kPlainBase);
    EXPECT_EQ(plain.entryData, kPlainEntries);
    const mapwriter::TLocationTable split = mapwriter::EncodeSplitLocationTable(FiveSplitKeys());
    EXPECT_EQ(split.baseTable, kSplitBase);
    EXPECT_EQ(split.entryData, kSplitEntries);
}

struct TWant {
    uint64 start, end;
    uint8 wholeKey;
};

std::vector<TWant> Ranges(const pz::vector<TRange>& ranges)
{
    std::vector<TWant> out;
    for (const TRange& r : ranges)
        out.push_back({r.m_Start, r.m_End, r.m_WholeKey});
    return out;
}

bool operator==(const TWant& a, const TWant& b)
{
    return a.start == b.start && a.end == b.end && a.wholeKey == b.wholeKey;
}

std::ostream& operator<<(std::ostream& os, const TWant& w)
{
    return os << "[" << w.start << ", " << w.end << (w.wholeKey ? " whole]" : "]");
}

class LocationIndexTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_Map.reset();
        qortest::PlatformTest::TearDown();
    }
    void Install(ELocMapKind kind, const std::vector<mapwriter::TLocationTable>& tables, uint16_t maxKey = 16,
                 const Bytes& codeTable = mapwriter::EncodeHuffman(5, 6, kCodeValues),
                 const std::vector<qortest::TLocSizeClaim>& claims = {})
    {
        m_Map.reset(); // its storage scope ends before the next one begins
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(kind, codeTable, maxKey));
        ASSERT_TRUE(m_Map->Put(tables, claims));
    }
    CDBTools& Tools() { return m_Map->Tools(); }
    std::vector<TWant> Search(const char16_t* token, bool exact, bool* result = nullptr)
    {
        pz::vector<TRange> ranges;
        const bool ok = Tools().SearchLocIndexTable(0, kTable, pz::StringW(token), ranges, exact);
        if (result)
            *result = ok;
        else
            EXPECT_TRUE(ok) << "token " << pz::StringA(token).GetPtr();
        return Ranges(ranges);
    }
    std::vector<TWant> SearchSplit(const char16_t* token, bool exact, bool* result = nullptr, unsigned int table = 0)
    {
        pz::vector<TRange> ranges;
        const bool ok = Tools().SearchLocIndexTable_Split(0, table, pz::StringW(token), ranges, exact);
        if (result)
            *result = ok;
        else
            EXPECT_TRUE(ok);
        return Ranges(ranges);
    }

    const unsigned int kTable = 0;
    std::unique_ptr<qortest::LocationIndexMap> m_Map;
};

// Classic tables

TEST_F(LocationIndexTest, ClassicPrefixFindsTheMiddleKeyThenItsNeighbours)
{
    // The length-prefixed keys and the plain ones, each read as its map kind says.
    const struct {
        ELocMapKind kind;
        Bytes base, entries;
        std::vector<TWant> prefix;
        TWant exactAb, exactB;
    } cases[] = {
        {ELocMapKind::eKeyLengths, kClassicBase, kClassicEntries, {{5, 6, 1}, {8, 9, 0}, {11, 12, 0}}, {5, 6, 1}, {14, 15, 1}},
        {ELocMapKind::ePlainKeys, kPlainBase, kPlainEntries, {{3, 4, 1}, {5, 6, 0}, {7, 8, 0}}, {3, 4, 1}, {9, 10, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Install(c.kind, {{c.base, c.entries}});
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Search(u"ab", false), c.prefix);
        EXPECT_EQ(Search(u"ab", true), std::vector<TWant>{c.exactAb});
        // The last record's entry ends at the entry data size.
        EXPECT_EQ(Search(u"b", true), std::vector<TWant>{c.exactB});
        EXPECT_TRUE(Search(u"a", true).empty());
        EXPECT_TRUE(Search(u"abe", false).empty());
        EXPECT_EQ(Search(u"a", false).size(), 4u);
        EXPECT_TRUE(Search(u"", false).empty());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(LocationIndexTest, ClassicSearchReadsOnlyTheMiddleAndItsNeighbours)
{
    // Records 0 and 4 are broken: a search that reads them fails. The binary search starts at
    // record 2 (abc), and each scan stops at its first other key.
    Bytes entries = kClassicEntries;
    entries[0] = 3;
    entries[12] = 3;
    Install(ELocMapKind::eKeyLengths, {{kClassicBase, entries}});
    EXPECT_EQ(Search(u"abc", false), std::vector<TWant>({{8, 9, 1}}));
    EXPECT_EQ(Search(u"abc", true), std::vector<TWant>({{8, 9, 1}}));
}

TEST_F(LocationIndexTest, ClassicRecordCostsItsPairAndOneKeyRead)
{
    // abc is the middle record; each scan stops at its first neighbour: three records.
    for (const ELocMapKind kind : {ELocMapKind::eKeyLengths, ELocMapKind::ePlainKeys}) {
        SCOPED_TRACE(int(kind));
        Install(kind, {kind == ELocMapKind::eKeyLengths ? mapwriter::TLocationTable{kClassicBase, kClassicEntries}
                                                       : mapwriter::TLocationTable{kPlainBase, kPlainEntries}});
        const size_t before = m_Map->Counts().regionReads.size();
        EXPECT_EQ(Search(u"abc", true).size(), 1u);
        EXPECT_EQ(m_Map->Counts().regionReads.size() - before, 6u);
    }
}

TEST_F(LocationIndexTest, ClassicRangeFieldsAndTheVectorKept)
{
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes({".x1", "a"});
    Install(ELocMapKind::eKeyLengths,
            {mapwriter::EncodeClassicLocationTable(codes, {{".x1", {1}}, {"a", {2}}}, true)}, 16, codes.table);
    // A fuzzy range already there stays, and the whole vector is sorted: the exact one first.
    pz::vector<TRange> ranges;
    ranges.push_back(TRange());
    ranges[0].m_Start = 0;
    ranges[0].m_End = 100;
    ranges[0].m_GramHits = 3;
    ranges[0].m_Table = 7;
    ASSERT_TRUE(Tools().SearchLocIndexTable(0, kTable, pz::StringW(u".x"), ranges, false));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].m_GramHits, 3u);
    const TRange& r = ranges[0];
    EXPECT_EQ(r.m_GramHits, 0xFFFFFFFFu);
    EXPECT_EQ(r.m_Score, 100);
    EXPECT_EQ(r.m_InternalKey, 1);
    EXPECT_EQ(r.m_WholeKey, 0);
    EXPECT_EQ(r.m_Table, kTable);
    for (const pz::Interval<unsigned int>& i : r.m_Intervals) {
        EXPECT_EQ(i.low, 0xFFFFFFFFu);
        EXPECT_EQ(i.high, 0u);
    }
    // The copy keeps the empty intervals as they are.
    const TRange copy(r);
    EXPECT_EQ(copy.m_Intervals[10].low, 0xFFFFFFFFu);
    EXPECT_EQ(copy.m_Start, r.m_Start);
}

TEST_F(LocationIndexTest, ClassicPrefixLongerThanTheKeyLengthMatchesOnThatMany)
{
    Install(ELocMapKind::eKeyLengths, {{kClassicBase, kClassicEntries}}, 3);
    EXPECT_EQ(Search(u"abcz", false), (std::vector<TWant>{{8, 9, 0}}));
    EXPECT_EQ(Search(u"abdzz", false), (std::vector<TWant>{{11, 12, 0}}));
}

TEST_F(LocationIndexTest, ClassicBaseTableUnderOneRecordIsSearchedEmpty)
{
    Install(ELocMapKind::eKeyLengths, {{Bytes(kClassicBase.begin(), kClassicBase.begin() + 7), kClassicEntries}});
    EXPECT_TRUE(Search(u"ab", false).empty());
}

TEST_F(LocationIndexTest, ClassicSearchWithoutReaderFails)
{
    CDBTools unbound;
    pz::vector<TRange> ranges;
    EXPECT_FALSE(unbound.SearchLocIndexTable(0, kTable, pz::StringW(u"ab"), ranges, false));
    EXPECT_FALSE(unbound.SearchLocIndexTable_Split(0, kTable, pz::StringW(u"ab"), ranges, false));
}

// A record whose key length reaches past its entry or past the map's keys, whose key code does
// not end within it or whose key is longer than the map's, and a head whose sizes the region file
// cannot hold, fail the search with both lines.
TEST_F(LocationIndexTest, ClassicBrokenKeysFailTheRecord)
{
    Bytes longLength = kClassicEntries;
    longLength[6] = 3; // abc's key would run into abd's entry
    Bytes endless = kClassicEntries;
    endless[7] = 0xFF; // ab, ab, then a code cut by the key's end
    Bytes farEntry = kClassicBase;
    farEntry[16] = 200; // abc's entry past the entry data
    // abc with a long payload, its length 17 then within the entry but past the 16 of the map.
    std::vector<mapwriter::TClassicEntry> padded = FiveKeys();
    padded[2].payload.assign(20, 0x12);
    mapwriter::TLocationTable overlong = mapwriter::EncodeClassicLocationTable(Codes(), padded, true);
    overlong.entryData[6] = 17;
    const struct {
        const char* name;
        mapwriter::TLocationTable table;
        uint16_t maxKey;
        std::vector<qortest::TLocSizeClaim> claims;
        const char16_t* token;
    } cases[] = {
        {"length past the entry", {kClassicBase, longLength}, 16, {}, u"abc"},
        {"key not ending within its length", {kClassicBase, endless}, 16, {}, u"abc"},
        {"entry past the entry data", {farEntry, kClassicEntries}, 16, {}, u"abc"},
        {"length past the maximum key length", overlong, 16, {}, u"abc"},
        {"key longer than the maximum key length", {kClassicBase, kClassicEntries}, 2, {}, u"abc"},
        {"entry data past the file", {kClassicBase, kClassicEntries}, 16, {{0, 40, uint64_t(1) << 40}}, u"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(ELocMapKind::eKeyLengths, {c.table}, c.maxKey, mapwriter::EncodeHuffman(5, 6, kCodeValues), c.claims);
        qortest::ScopedCaptureLog log;
        bool ok = true;
        Search(c.token, true, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  (std::vector<std::string>{"Failed reading base table record", "Failed reading base table record(2)"}));
    }
}

// Place entries and the single-key comparison

TEST_F(LocationIndexTest, PlaceEntriesSkipTheKeyByItsLength)
{
    // Length-prefixed entries on a map whose keys otherwise carry no length.
    Install(ELocMapKind::ePlainKeys, {{kClassicBase, kClassicEntries}});
    unsigned long start = 0, length = 0;
    ASSERT_TRUE(Tools().FillPlaceEntryInfo(1, 0, kTable, start, length));
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(length, 1u);
    ASSERT_TRUE(Tools().FillPlaceEntryInfo(4, 0, kTable, start, length));
    EXPECT_EQ(start, 14u);
    EXPECT_EQ(length, 1u);

    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Tools().FillPlaceEntryInfo(5, 0, kTable, start, length));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>{"Failed reading base table record"});
}

TEST_F(LocationIndexTest, CompareUTF8SearchTokenReadsTheKeyAtTheOffset)
{
    Install(ELocMapKind::ePlainKeys, {{kPlainBase, kPlainEntries}});
    char buffer[16] = {};
    pz::StringAS token(buffer, sizeof(buffer));
    token = "ab";
    {
        // The reader's pool has no buffer yet: none can be had.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(Tools().CompareUTF8SearchToken(token, 2, true, 0), -1);
    }
    EXPECT_EQ(Tools().CompareUTF8SearchToken(token, 2, true, 0), 0);
    EXPECT_LT(Tools().CompareUTF8SearchToken(token, 4, true, 0), 0); // against abc
    EXPECT_GT(Tools().CompareUTF8SearchToken(token, 0, true, 0), 0); // against aa
    token = "a";
    EXPECT_EQ(Tools().CompareUTF8SearchToken(token, 4, false, 0), 0);
    EXPECT_EQ(Tools().CompareUTF8SearchToken(token, 0xFFFFFF00u, false, 0), INT_MAX);
    CDBTools unbound;
    EXPECT_EQ(unbound.CompareUTF8SearchToken(token, 0, false, 0), -1);
}

// Split tables

TEST_F(LocationIndexTest, SplitRangesOfTheFiveKeys)
{
    Install(ELocMapKind::eSplit, {{kSplitBase, kSplitEntries}});
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(SearchSplit(u"ab", false), std::vector<TWant>({{1, 3, 1}}));
    EXPECT_EQ(SearchSplit(u"ab", true), std::vector<TWant>({{1, 1, 1}}));
    EXPECT_EQ(SearchSplit(u"abd", true), std::vector<TWant>({{3, 3, 1}}));
    EXPECT_EQ(SearchSplit(u"b", false), std::vector<TWant>({{4, 4, 1}}));
    // "a" is only the start of longer keys.
    EXPECT_TRUE(SearchSplit(u"a", true).empty());
    EXPECT_EQ(SearchSplit(u"a", false), std::vector<TWant>({{0, 3, 0}}));
    // The root's range, its end inclusive.
    EXPECT_EQ(SearchSplit(u"", false), std::vector<TWant>({{0, 4, 0}}));
    // Units past the three levels are not looked at.
    EXPECT_EQ(SearchSplit(u"abcz", false), std::vector<TWant>({{2, 2, 1}}));
    EXPECT_TRUE(SearchSplit(u"c", false).empty());
    EXPECT_TRUE(SearchSplit(u"abe", true).empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LocationIndexTest, SplitChildCodesWrapAndEmptyDataIsSearchedEmpty)
{
    // One child whose code delta 0x10061 wraps to "a"; then a table without entry data.
    const Bytes wrapped = {1, 7, 0, 1, 0xE1, 0x80, 0x04, 0, 1, 0, 0, 1};
    const mapwriter::TLocationTable none = mapwriter::EncodeSplitLocationTable({});
    Install(ELocMapKind::eSplit, {{wrapped, {0x10}}, none});
    EXPECT_EQ(SearchSplit(u"a", true), std::vector<TWant>({{0, 0, 1}}));
    pz::vector<TRange> ranges;
    ASSERT_TRUE(Tools().SearchLocIndexTable_Split(0, 1, pz::StringW(u""), ranges, false));
    EXPECT_TRUE(ranges.empty());
}

TEST_F(LocationIndexTest, SplitPlaceEntryByPlaceId)
{
    const mapwriter::TLocationTable table =
        mapwriter::EncodeSplitLocationTable({{u".x17", {1, 2}}, {u".x170", {3}}, {u".x2", {4}}, {u"a", {5}}});
    Install(ELocMapKind::eSplit, {table});
    unsigned long start = 99;
    ASSERT_TRUE(Tools().FillPlaceEntryInfo_Split(17, 0, kTable, start));
    EXPECT_EQ(start, 0u);
    ASSERT_TRUE(Tools().FillPlaceEntryInfo_Split(2, 0, kTable, start));
    EXPECT_EQ(start, 3u);
    pz::vector<TRange> ranges;
    ASSERT_TRUE(Tools().SearchLocIndexTable_Split(0, kTable, pz::StringW(u".x1"), ranges, false));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_InternalKey, 1);

    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Tools().FillPlaceEntryInfo_Split(18, 0, kTable, start));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>{"Place entry info: 18 / 0 not found in map in map 0"});
}

// Counts that the table's bytes cannot hold, and windows at the table's end, fail as reads.
TEST_F(LocationIndexTest, SplitMalformedTablesFailAsReads)
{
    Bytes manyLevels = kSplitBase;
    manyLevels[0] = 0x80 | 40; // 40 + 128 * 3 levels in 37 bytes
    Bytes manyChildren = kSplitBase;
    manyChildren[5] = 0x7F; // the root's child count
    // The last node's C is cut by the table's end: its next byte belongs to the entry data.
    Bytes cut(kSplitBase.begin(), kSplitBase.end() - 1);
    cut.back() = 0x80;
    // 2^21 levels, which a base table of the 16 MiB the head claims could hold; the file cannot.
    Bytes claimedLevels = {0x80, 0x80, 0x01};
    claimedLevels.insert(claimedLevels.end(), kSplitBase.begin() + 1, kSplitBase.end());
    const mapwriter::TLocationTable sound = {kSplitBase, kSplitEntries};
    const Bytes cutEntries = {0x00, 0x11, 0x12, 0x13, 0x14};
    const struct {
        const char* name;
        std::vector<mapwriter::TLocationTable> tables; // the last one is searched
        std::vector<qortest::TLocSizeClaim> claims;
        const char16_t* token;
        std::string line;
        bool placeFails; // the place key's walk meets the fault too
    } cases[] = {
        {"level count", {{manyLevels, kSplitEntries}}, {}, u"ab", "at offset 0", true},
        {"child count", {{manyChildren, kSplitEntries}}, {}, u"ab", "at offset 4", true},
        {"window at the end", {{cut, cutEntries}}, {}, u"abd", "at offset 34", false},
        // The offset counts from the start of the base tables, the first table's 37 bytes too.
        {"window at the end of the second table", {sound, {cut, cutEntries}}, {}, u"abd", "at offset 71", false},
        {"base table past the file", {{claimedLevels, kSplitEntries}}, {{0, 16u << 20, 5}}, u"ab", "at offset 0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Install(ELocMapKind::eSplit, c.tables, 16, mapwriter::EncodeHuffman(5, 6, kCodeValues), c.claims);
        const unsigned int table = unsigned(c.tables.size() - 1);
        qortest::ScopedCaptureLog log;
        bool ok = true;
        EXPECT_TRUE(SearchSplit(c.token, true, &ok, table).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>({"Failed reading base table record from map 0 " + c.line}));
        if (!c.placeFails)
            continue;
        log.Clear();
        unsigned long start = 0;
        EXPECT_FALSE(Tools().FillPlaceEntryInfo_Split(17, 0, kTable, start));
        const std::vector<std::string> place = qortest::ComponentErrors(log, "DBTools");
        ASSERT_FALSE(place.empty());
        EXPECT_EQ(place.back(), "Failed finding place entry info for place ID: 17 / 0 in map 0");
    }
}

// A node's A and E must place its range within its parent's, non-empty: anything else would reach
// callers as a range outside the entry data or one that ends before it starts.
TEST_F(LocationIndexTest, SplitRangesOutsideTheirParentFailAsReads)
{
    const struct {
        const char* name;
        size_t at;
        uint8_t value;
        const char16_t* token;
        bool exact;
        std::string line;
    } cases[] = {
        {"E of 0, an end below the start", 17, 0, u"a", false, "at offset 11"}, // "a"'s E
        {"E past the parent's end", 17, 6, u"a", false, "at offset 11"},
        {"A past the entry data", 18, 9, u"b", true, "at offset 18"}, // "b"'s A
        {"A at the node's end", 24, 4, u"ab", false, "at offset 24"}, // "ab"'s A
        // Exact walks read no E: the child abc, A 1 below ab, starts past the entry data.
        {"A that takes a child past the entry data", 24, 4, u"abc", true, "at offset 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes base = kSplitBase;
        base[c.at] = c.value;
        Install(ELocMapKind::eSplit, {{base, kSplitEntries}});
        qortest::ScopedCaptureLog log;
        bool ok = true;
        EXPECT_TRUE(SearchSplit(c.token, c.exact, &ok).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>({"Failed reading base table record from map 0 " + c.line}));
    }
}

TEST_F(LocationIndexTest, SplitWindowThatCannotBeHadFails)
{
    Install(ELocMapKind::eSplit, {{kSplitBase, kSplitEntries}});
    qortest::ScopedCaptureLog log;
    bool ok = true;
    {
        // The reader's pool has no buffer yet: the first window, of the level count, is refused.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        SearchSplit(u"ab", true, &ok);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({"Failed allocating buffer of size 5"}));
    // With the memory there, the same table is searched.
    EXPECT_EQ(SearchSplit(u"ab", true), std::vector<TWant>({{1, 1, 1}}));
    // Then from the reader's pool alone: the same search again asks the heap for nothing.
    const pz::StringW token(u"ab");
    pz::vector<TRange> ranges;
    ranges.reserve(1);
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    ASSERT_TRUE(Tools().SearchLocIndexTable_Split(0, kTable, token, ranges, true));
    EXPECT_EQ(ranges.size(), 1u);
    EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u);
}

// The order of ranges

TEST(TokenRangeOrder, WholeKeyGramHitsLengthTableThenStart)
{
    const auto make = [](uint8 whole, uint32 grams, uint64 start, uint64 end, uint32 table) {
        TRange r;
        r.m_WholeKey = whole;
        r.m_GramHits = grams;
        r.m_Start = start;
        r.m_End = end;
        r.m_Table = table;
        return r;
    };
    const struct {
        const char* name;
        TRange a, b;
    } cases[] = {
        {"whole key first", make(1, 2, 0, 1, 0), make(0, 0xFFFFFFFFu, 0, 50, 9)},
        {"exact search before fuzzy", make(0, 0xFFFFFFFFu, 0, 1, 0), make(0, 7, 0, 50, 9)},
        {"longer range first", make(0, 5, 10, 30, 0), make(0, 5, 0, 10, 9)},
        {"higher table first", make(0, 5, 10, 20, 4), make(0, 5, 0, 10, 3)},
        {"then lower start", make(0, 5, 0, 10, 3), make(0, 5, 20, 30, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TRange::freqCompare(c.a, c.b)) << c.name;
        EXPECT_FALSE(TRange::freqCompare(c.b, c.a)) << c.name;
    }
    EXPECT_FALSE(TRange::freqCompare(cases[4].a, cases[4].a));
}

} // namespace LocationIndex_test
} // namespace
