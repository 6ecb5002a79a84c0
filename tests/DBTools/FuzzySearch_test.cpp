#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>
#include <DBTools/TokenRange.h>
#include <MapWriter/GramIndexWriter.h>
#include <MapWriter/LocationIndexWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/FuzzyIndexFixture.h"
#include "support/FuzzyIndexTestSupport.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace FuzzySearch_test {

using Bytes = std::vector<uint8_t>;
using qortest::ELocMapKind;
using TRange = CDBTools::TTokenRange;
using TCodes = pz::map<unsigned int, unsigned int>;

constexpr const char* kPostingsRead = "SearchLocIndexTable_Fuzzy: Failed reading the fuzzy main table record -> map ID: 0, ";

// The keys ab, abc, b (numbers 1, 2, 3). Their grams, (next << 16) | previous:
//   ab:  ^a 0x00610000, ab 0x00620061, b$ 0x00000062
//   abc: ^a, ab, bc 0x00630062, c$ 0x00000063
//   b:   ^b 0x00620000, b$
// Classic entries (length varint, one code byte, payload) at 0, 4 and 9, 4, 5 and 3 bytes long.
const std::vector<mapwriter::TClassicEntry> kThreeKeys = {{"ab", {0xA1, 0xA2}}, {"abc", {0xB1, 0xB2, 0xB3}}, {"b", {0xC1}}};
const Bytes kClassicDirectory = {
    0,  0, 0, 0, 0x62, 0,    0,    0,    // b$     @0
    6,  0, 0, 0, 0x63, 0,    0,    0,    // c$     @6
    9,  0, 0, 0, 0,    0,    0x61, 0,    // ^a     @9
    15, 0, 0, 0, 0,    0,    0x62, 0,    // ^b     @15
    18, 0, 0, 0, 0x61, 0,    0x62, 0,    // ab     @18
    24, 0, 0, 0, 0x62, 0,    0x63, 0,    // bc     @24
    27, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, // the end entry
};
// (entry offset delta, entry length, key number delta) per key.
const Bytes kClassicPostings = {
    0, 4, 1, 9, 3, 2, // b$: ab, b
    4, 5, 2,          // c$: abc
    0, 4, 1, 4, 5, 1, // ^a: ab, abc
    9, 3, 3,          // ^b: b
    0, 4, 1, 4, 5, 1, // ab: ab, abc
    4, 5, 2,          // bc: abc
};
// Split postings: count, then (key number delta, position) per posting; the same directory codes.
const Bytes kSplitDirectory = {
    0,  0, 0, 0, 0x62, 0,    0,    0,    //
    5,  0, 0, 0, 0x63, 0,    0,    0,    //
    8,  0, 0, 0, 0,    0,    0x61, 0,    //
    13, 0, 0, 0, 0,    0,    0x62, 0,    //
    16, 0, 0, 0, 0x61, 0,    0x62, 0,    //
    21, 0, 0, 0, 0x62, 0,    0x63, 0,    //
    24, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, //
};
const Bytes kSplitPostings = {
    2, 1, 2, 2, 1, // b$: ab @2, b @1
    1, 2, 3,       // c$: abc @3
    2, 1, 0, 1, 0, // ^a: ab @0, abc @0
    1, 3, 0,       // ^b: b @0
    2, 1, 1, 1, 1, // ab: ab @1, abc @1
    1, 2, 2,       // bc: abc @2
};

TEST(GramIndexWriter, ThreeKeysMakeTheGoldenBytes)
{
    const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes({"ab", "abc", "b"});
    const mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, kThreeKeys, true);
    const std::vector<mapwriter::TGramKey> keys = mapwriter::ClassicGramKeys(kThreeKeys, table);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].word, u"abc");
    EXPECT_EQ(std::vector<uint64_t>({keys[0].entryOffset, keys[1].entryOffset, keys[2].entryOffset}),
              std::vector<uint64_t>({0, 4, 9}));
    EXPECT_EQ(std::vector<uint32_t>({keys[0].entryLength, keys[1].entryLength, keys[2].entryLength}),
              std::vector<uint32_t>({4, 5, 3}));

    const mapwriter::TGramIndex classic = mapwriter::EncodeGramIndex(keys, mapwriter::EGramPostings::eClassic);
    EXPECT_EQ(classic.directory, kClassicDirectory);
    EXPECT_EQ(classic.postings, kClassicPostings);
    EXPECT_EQ(classic.records, 3u);
    EXPECT_TRUE(classic.recordOffsets.empty() && classic.wordLengths.empty());

    const std::vector<mapwriter::TGramKey> split = mapwriter::SplitGramKeys({{u"b", {1}}, {u"ab", {2, 3}}, {u"abc", {4}}});
    const mapwriter::TGramIndex plain = mapwriter::EncodeGramIndex(split, mapwriter::EGramPostings::eSplit);
    EXPECT_EQ(plain.directory, kSplitDirectory);
    EXPECT_EQ(plain.postings, kSplitPostings);
    EXPECT_EQ(plain.recordOffsets, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(plain.wordLengths, Bytes({2, 3, 1}));
}

class FuzzySearchTest : public qortest::FuzzyIndexTest {
protected:
    // A classic table of the keys (with key lengths) and its gram index as the writer makes it,
    // or the one given.
    void InstallClassic(const std::vector<mapwriter::TClassicEntry>& entries, const qortest::TLocFuzzyBlocks* fuzzy = nullptr,
                        uint16_t maxKey = 64)
    {
        std::vector<std::string> texts;
        for (const auto& e : entries)
            texts.push_back(e.key);
        const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(texts);
        const mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, entries, true);
        qortest::TLocFuzzyBlocks blocks;
        if (fuzzy) {
            blocks = *fuzzy;
        } else {
            const mapwriter::TGramIndex index = mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(entries, table),
                                                                           mapwriter::EGramPostings::eClassic);
            blocks = {index.directory, index.postings, {}, {}, index.records};
        }
        Install(ELocMapKind::eKeyLengths, codes.table, {table}, blocks, maxKey);
    }
    void Install(ELocMapKind kind, const Bytes& codeTable, const std::vector<mapwriter::TLocationTable>& tables,
                 const qortest::TLocFuzzyBlocks& blocks, uint16_t maxKey)
    {
        m_Map.reset();
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(kind, codeTable, maxKey));
        m_Map->SetFuzzy({blocks});
        ASSERT_TRUE(m_Map->Put(tables));
        LoadDirectory();
    }
    void LoadDirectory() { m_Directory = qortest::LoadFuzzyDirectory(*m_Map); }
    CDBTools& Tools() { return m_Map->Tools(); }
    size_t Reads() const { return m_Map->Counts().regionReads.size(); }
    bool Search(const char16_t* token, pz::vector<TRange>& ranges, double ratio = 0.5, unsigned char maxErrors = 3)
    {
        return Tools().SearchLocIndexTable_Fuzzy(0, 0, pz::StringW(token), ranges,
                                                 m_Directory.empty() ? nullptr : m_Directory.data(), m_Counters,
                                                 m_Candidates, ratio, maxErrors);
    }

};

struct TWant {
    uint64 start, end;
    uint32 hits;
    uint8 score, wholeKey;
};

bool operator==(const TWant& a, const TWant& b)
{
    return a.start == b.start && a.end == b.end && a.hits == b.hits && a.score == b.score && a.wholeKey == b.wholeKey;
}

std::ostream& operator<<(std::ostream& os, const TWant& w)
{
    return os << "[" << w.start << ", " << w.end << " hits " << int64(int32(w.hits)) << " score " << int(w.score)
              << (w.wholeKey ? " whole]" : "]");
}

std::vector<TWant> Wants(const pz::vector<TRange>& ranges)
{
    std::vector<TWant> out;
    for (const TRange& r : ranges)
        out.push_back({r.m_Start, r.m_End, r.m_GramHits, r.m_Score, r.m_WholeKey});
    return out;
}

TRange Made(uint64 start, uint64 end, uint32 hits, uint8 score, uint8 wholeKey)
{
    TRange r;
    r.m_Start = start;
    r.m_End = end;
    r.m_Table = 0;
    r.m_GramHits = hits;
    r.m_Score = score;
    r.m_WholeKey = wholeKey;
    return r;
}

// Grams

class FuzzyGrams : public qortest::PlatformTest {};

TEST_F(FuzzyGrams, CodesAndCountsOfTheToken)
{
    struct {
        const char16_t* text;
        int length;
        unsigned int count;
        std::vector<std::pair<unsigned int, unsigned int>> codes;
    } const cases[] = {
        {u"ab", 2, 3, {{0x00000062, 1}, {0x00610000, 1}, {0x00620061, 1}}},
        {u"abba", 4, 5, {{0x00000061, 1}, {0x00610000, 1}, {0x00610062, 1}, {0x00620061, 1}, {0x00620062, 1}}},
        {u"abab", 4, 5, {{0x00000062, 1}, {0x00610000, 1}, {0x00610062, 1}, {0x00620061, 2}}},
        {u"ab", -1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pz::StringA(c.text).GetPtr());
        TCodes codes;
        unsigned int count = 99;
        EXPECT_TRUE(CDBTools::FormFuzzyCodesMap(codes, c.text, c.length, count));
        EXPECT_EQ(count, c.count);
        std::vector<std::pair<unsigned int, unsigned int>> got;
        for (const auto& code : codes)
            got.push_back({code.first, code.second});
        EXPECT_EQ(got, c.codes);
    }
}

// The classic search

TEST_F(FuzzySearchTest, GoldenIndexCountsSelectsAndScores)
{
    const qortest::TLocFuzzyBlocks golden = {kClassicDirectory, kClassicPostings, {}, {}, 3};
    InstallClassic(kThreeKeys, &golden);
    ASSERT_EQ(m_Directory.size(), kClassicDirectory.size() / 4);

    // abc: ^a, ab, bc, c$ at threshold 2; in code order c$ sees abc first, ^a ab.
    TCodes codes;
    unsigned int total = 0, remaining = 0;
    ASSERT_TRUE(CDBTools::FormFuzzyCodesMap(codes, u"abc", 3, total));
    DBReader::TBufferPtr buffer(Tools().GetReaderPtr());
    unsigned char *postings = nullptr, *area = nullptr;
    ASSERT_TRUE(Tools().AllocateFuzzyMainBuffer(codes, 6, m_Directory.data(), buffer, postings, area));
    EXPECT_EQ(postings, area + 64);
    CDBTools::TFuzzyMap counters;
    counters.resize(4);
    ASSERT_TRUE(Tools().CollectFuzzyCandidates_ByFrequency(codes, 0, 0, m_Directory.data(), postings, counters, 3,
                                                            remaining, 2));
    EXPECT_EQ(std::vector<unsigned int>(counters.begin(), counters.end()), std::vector<unsigned int>({0, 2, 4, 0}));
    EXPECT_EQ(remaining, 2u);
    // At threshold 3 ab's 2 is cleared, and remaining counts the one survivor.
    CDBTools::TFuzzyMap strict;
    strict.resize(4);
    unsigned int survivors = 0;
    ASSERT_TRUE(Tools().CollectFuzzyCandidates_ByFrequency(codes, 0, 0, m_Directory.data(), postings, strict, 3, survivors, 3));
    EXPECT_EQ(std::vector<unsigned int>(strict.begin(), strict.end()), std::vector<unsigned int>({0, 0, 4, 0}));
    EXPECT_EQ(survivors, 1u);
    CDBTools::TFuzzyObj candidates;
    ASSERT_TRUE(Tools().CollectFuzzyCandidates_BySelection(codes, 0, 0, m_Directory.data(), postings, counters, candidates));
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(std::vector<uint64>({candidates[0].m_EntryOffset, candidates[1].m_EntryOffset}), std::vector<uint64>({4, 0}));
    EXPECT_EQ(std::vector<uint32>({candidates[0].m_EntryLength, candidates[1].m_EntryLength}), std::vector<uint32>({5, 4}));
    EXPECT_EQ(std::vector<uint32>({candidates[0].m_GramHits, candidates[1].m_GramHits}), std::vector<uint32>({4, 2}));
    EXPECT_EQ(std::vector<unsigned int>(counters.begin(), counters.end()), std::vector<unsigned int>({0, 0, 0, 0}));

    // abc itself scores 100 from its payload; ab (distance 1) scores 66 and is cut.
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(u"abc", ranges));
    EXPECT_EQ(Wants(ranges), std::vector<TWant>({{6, 9, 4, 100, 0}}));
    EXPECT_TRUE(m_Candidates.empty());
}

TEST_F(FuzzySearchTest, TheBufferSizesCountWholeEntries)
{
    // Stray bytes after the end entry are no entry: the caller loads the six codes and the end.
    Bytes directory = kClassicDirectory;
    directory.insert(directory.end(), {1, 2, 3, 4});
    const qortest::TLocFuzzyBlocks blocks = {directory, kClassicPostings, {}, {}, 3};
    InstallClassic(kThreeKeys, &blocks);
    unsigned int bytes = 0, postings = 0, index = 9;
    Tools().GetFuzzyBufferSizes(0, 0, bytes, postings, index);
    EXPECT_EQ(bytes, kClassicDirectory.size());
    EXPECT_EQ(postings, kClassicPostings.size());
    EXPECT_EQ(index, 0u);
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(u"abc", ranges));
    EXPECT_EQ(ranges.size(), 1u);
}

TEST_F(FuzzySearchTest, ThresholdRoundsHalfUpAndTheBoundCapsTheDistance)
{
    // abcdef at ratio 0.5: threshold round(3.5) = 4 grams. abdcef holds 4 of them (^a ab ef f$)
    // at distance 1 (a transposition).
    InstallClassic({{"abdcef", {1}}, {"abzzzz", {2}}});
    struct {
        double ratio;
        unsigned char maxErrors;
        size_t found;
    } const cases[] = {{0.5, 3, 1}, {0.5, 1, 1}, {0.5, 0, 0}, {0.65, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " / " << int(c.maxErrors));
        pz::vector<TRange> ranges;
        EXPECT_TRUE(Search(u"abcdef", ranges, c.ratio, c.maxErrors));
        ASSERT_EQ(ranges.size(), c.found);
        if (c.found) {
            EXPECT_EQ(ranges[0].m_Score, 83); // (6 - 1) x 100 / 6
        }
    }
    // Of abzqrs's grams the directory holds ^a, ab and bz: 3 of the 4 the presence test needs,
    // so nothing is read.
    const size_t before = Reads();
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(u"abzqrs", ranges));
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(Reads(), before);
}

TEST_F(FuzzySearchTest, TheRatioBoundsTheDistance)
{
    // abcdefgh is 2 from abcdefghij (80); maxErrors 3 and length - 1 allow it, the ratio decides:
    // round(10 x 0.1) = 1 refuses it, round(10 x 0.2) = 2 takes it.
    InstallClassic({{"abcdefgh", {1}}});
    struct {
        double ratio;
        std::vector<TWant> want;
    } const cases[] = {{0.1, {}}, {0.2, {{3, 4, 8, 80, 0}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        pz::vector<TRange> ranges;
        EXPECT_TRUE(Search(u"abcdefghij", ranges, c.ratio, 3));
        EXPECT_EQ(Wants(ranges), c.want);
    }
}

TEST_F(FuzzySearchTest, TheBoundIsTakenInEightBits)
{
    // A token of 257 units: its length - 1 is 0 as a byte, so only a distance of 0 passes. The key
    // is the token without its last unit (distance 1, 99 were the bound 3).
    std::string key;
    for (int i = 0; i < 256; ++i)
        key += char('a' + i % 26);
    std::u16string token(key.begin(), key.end());
    token += u'z';
    InstallClassic({{key, {1}}}, nullptr, 1024);
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(token.c_str(), ranges, 0.5, 3));
    EXPECT_TRUE(ranges.empty());
    token.pop_back();
    EXPECT_TRUE(Search(token.c_str(), ranges, 0.5, 3));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Score, 100);
}

TEST_F(FuzzySearchTest, AKeyFurtherOffInLengthThanTheBoundIsTooFar)
{
    // Prefix stripping leaves the length difference as the distance, held in one byte: at a bound
    // of 255 (1024 units, maxErrors 255, round(1024 x 0.249) = 255) a 700-unit prefix of the token
    // (distance 324) read as 255 would score 75 and stay.
    std::string key;
    for (int i = 0; i < 700; ++i)
        key += char('a' + i % 26);
    std::u16string token(key.begin(), key.end());
    for (int i = 700; i < 1024; ++i)
        token += char16_t('a' + i % 26);
    InstallClassic({{key, {1}}}, nullptr, 1024);
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(token.c_str(), ranges, 0.249, 255));
    EXPECT_TRUE(ranges.empty());
}

TEST_F(FuzzySearchTest, NothingToSearchOrNothingFound)
{
    InstallClassic(kThreeKeys);
    pz::vector<TRange> ranges;
    EXPECT_FALSE(Search(u"a", ranges)) << "one unit";
    EXPECT_FALSE(Tools().SearchLocIndexTable_Fuzzy(0, 0, pz::StringW(u"abc"), ranges, nullptr, m_Counters, m_Candidates,
                                                   0.5, 3));
    const size_t before = Reads();
    EXPECT_TRUE(Search(u"xyz", ranges)) << "no gram in the directory";
    EXPECT_EQ(Reads(), before);
    EXPECT_TRUE(ranges.empty());

    // No gram index, or only its end entry.
    for (const Bytes& directory : {Bytes{}, Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}) {
        const qortest::TLocFuzzyBlocks blocks = {directory, {}, {}, {}, 0};
        InstallClassic(kThreeKeys, &blocks);
        std::vector<unsigned int> any(4, 0);
        EXPECT_FALSE(Tools().SearchLocIndexTable_Fuzzy(0, 0, pz::StringW(u"abc"), ranges, any.data(), m_Counters,
                                                       m_Candidates, 0.5, 3));
    }
}

TEST_F(FuzzySearchTest, TheEndEntryIsNoCode)
{
    // U+FFFF U+FFFF has the gram 0xFFFFFFFF, which no key holds but the end entry carries: looked
    // up past the codes, its list would end at the entry after the directory (a guard here, far
    // past the postings). The key U+FFFF holds the token's other two grams, at distance 1 (50).
    InstallClassic({{"ab", {1}}, {"\xEF\xBF\xBF", {2}}});
    m_Directory.push_back(0x7FFFFFFF);
    m_Directory.push_back(0);
    pz::vector<TRange> ranges;
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Search(u"\xFFFF\xFFFF", ranges, 0.3, 1));
    EXPECT_TRUE(qortest::ComponentErrors(log, "DBTools").empty());
    EXPECT_TRUE(ranges.empty());
}

TEST_F(FuzzySearchTest, BrokenPostingsEndTheWalk)
{
    // One gram, ^a, whose list is the case's bytes; the table's entry data is 12 bytes.
    struct {
        const char* name;
        Bytes postings;
    } const cases[] = {
        {"a key number above R", {0, 4, 4}},
        {"an entry past the entry data", {9, 4, 1}},
        {"an offset past the entry data", {13, 0, 1}},
        {"a list ending inside a record", {0, 4, 1, 4}},
        {"a varint running off the list", {0, 4, 0x81}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t n = uint8_t(c.postings.size());
        const qortest::TLocFuzzyBlocks blocks = {{0, 0, 0, 0, 0, 0, 0x61, 0, n, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                                                 c.postings, {}, {}, 3};
        InstallClassic(kThreeKeys, &blocks);
        qortest::ScopedCaptureLog log;
        pz::vector<TRange> ranges;
        EXPECT_FALSE(Search(u"ax", ranges, 0.3, 1));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({std::string(kPostingsRead) + "offset 0"}));
    }
    // The message names the broken list's own offset: a valid ^a list (ab) at 0, then ax's at 3.
    const qortest::TLocFuzzyBlocks second = {
        {0, 0, 0, 0, 0, 0, 0x61, 0, 3, 0, 0, 0, 0x61, 0, 0x78, 0, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {0, 4, 1, 0, 4, 4}, {}, {}, 3};
    InstallClassic(kThreeKeys, &second);
    qortest::ScopedCaptureLog log;
    pz::vector<TRange> ranges;
    EXPECT_FALSE(Search(u"ax", ranges, 0.3, 1));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({std::string(kPostingsRead) + "offset 3"}));
}

TEST_F(FuzzySearchTest, AKeyWhoseCodeIsShorterThanItsLengthFails)
{
    mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes({"ab", "abc", "b"});
    mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, kThreeKeys, true);
    table.entryData[4] = 2; // abc's one code byte claims two
    const mapwriter::TGramIndex index =
        mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(kThreeKeys, table), mapwriter::EGramPostings::eClassic);
    Install(ELocMapKind::eKeyLengths, codes.table, {table}, {index.directory, index.postings, {}, {}, 3}, 16);
    pz::vector<TRange> ranges;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Search(u"abc", ranges));
    EXPECT_TRUE(qortest::ComponentErrors(log, "DBTools").empty());
}

TEST_F(FuzzySearchTest, AKeyThatCannotBeReadFails)
{
    mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes({"ab", "abc", "b"});
    mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, kThreeKeys, true);
    table.entryData[4] = 0x30; // abc's code length: past the maximum key length and its entry
    const mapwriter::TGramIndex index =
        mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(kThreeKeys, table), mapwriter::EGramPostings::eClassic);
    Install(ELocMapKind::eKeyLengths, codes.table, {table}, {index.directory, index.postings, {}, {}, 3}, 16);
    pz::vector<TRange> ranges;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Search(u"abc", ranges));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({"Failed reading base table record"}));
}

TEST_F(FuzzyGrams, AGramThatCannotBeStoredFails)
{
    TCodes codes;
    unsigned int count = 0;
    qortest::ScopedCaptureLog log;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(2));
        EXPECT_FALSE(CDBTools::FormFuzzyCodesMap(codes, u"ab", 2, count));
    }
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"SearchLocIndexTable_Fuzzy: Failed storing unique codes: 6422625"}));
}

TEST_F(FuzzySearchTest, AWorkingBufferThatCannotBeHadEndsWithNothingFound)
{
    // abc's longest list (^a or ab) is 6 bytes: the buffer is 70. The reader's pool has no buffer
    // yet, so the heap is asked.
    const qortest::TLocFuzzyBlocks golden = {kClassicDirectory, kClassicPostings, {}, {}, 3};
    InstallClassic(kThreeKeys, &golden);
    const std::vector<std::string> refused = {"SearchLocIndexTable_Fuzzy: Failed allocating memory for fuzzy main index read"};
    TCodes codes;
    unsigned int total = 0;
    ASSERT_TRUE(CDBTools::FormFuzzyCodesMap(codes, u"abc", 3, total));
    {
        qortest::ScopedCaptureLog log;
        DBReader::TBufferPtr buffer(Tools().GetReaderPtr());
        unsigned char *postings = nullptr, *area = nullptr;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(70));
        EXPECT_FALSE(Tools().AllocateFuzzyMainBuffer(codes, 6, m_Directory.data(), buffer, postings, area));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), refused);
    }
    qortest::ScopedCaptureLog log;
    pz::vector<TRange> ranges;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(70));
        EXPECT_TRUE(Search(u"abc", ranges));
    }
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), refused);
}

TEST_F(FuzzySearchTest, LongKeysGrowTheDistanceRows)
{
    // 200 units whose first and last differ from the token's: all 200 are compared.
    std::string key = "k";
    std::u16string token = u"t";
    for (int i = 0; i < 198; ++i) {
        key += char('a' + i % 26);
        token += char16_t('a' + i % 26);
    }
    key += "k";
    token += u"t";
    InstallClassic({{key, {1}}}, nullptr, 1024);
    pz::vector<TRange> ranges;
    EXPECT_TRUE(Search(token.c_str(), ranges, 0.5, 4));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Score, 98); // two substitutions: (200 - 4) x 100 / 200
}

// Merging, ordering and cutting

TEST_F(FuzzySearchTest, MergedOrderedAndCut)
{
    // augsburg at ratio 0.5 finds augsbury (distance 2, score 75) and augsburg (100). The
    // vector already holds an exact range at augsburg's payload and fuzzy ones of earlier calls.
    InstallClassic({{"augsburg", {1}}, {"augsbury", {2}}});
    pz::vector<TRange> first;
    ASSERT_TRUE(Search(u"augsburg", first));
    ASSERT_EQ(Wants(first), std::vector<TWant>({{3, 4, 9, 100, 0}, {7, 8, 7, 75, 0}}));

    const auto earlier = [] {
        pz::vector<TRange> ranges;
        ranges.push_back(Made(3, 4, 0xFFFFFFFFu, 100, 0)); // exact at augsburg: the fuzzy one goes
        ranges.push_back(Made(7, 8, 3, 90, 0));            // fuzzy at augsbury: the later one stays
        ranges.push_back(Made(100, 140, 0xFFFFFFFFu, 100, 1));
        ranges.push_back(Made(200, 201, 5, 80, 1)); // whole key first, even fuzzy
        ranges.push_back(Made(300, 310, 5, 80, 0));
        ranges.push_back(Made(400, 420, 5, 80, 0)); // longer first at one score
        ranges.push_back(Made(500, 520, 5, 80, 0)); // then the smaller start
        ranges.push_back(Made(600, 601, 5, 74, 0)); // cut, and all after it
        ranges.push_back(Made(700, 701, 5, 76, 0));
        ranges.push_back(Made(800, 900, 0xFFFFFFFFu, 100, 0));
        return ranges;
    };
    pz::vector<TRange> ranges = earlier();
    ASSERT_TRUE(Search(u"augsburg", ranges));
    EXPECT_EQ(Wants(ranges), std::vector<TWant>({{100, 140, 0xFFFFFFFFu, 100, 1},
                                                 {200, 201, 5, 80, 1},
                                                 {800, 900, 0xFFFFFFFFu, 100, 0},
                                                 {3, 4, 0xFFFFFFFFu, 100, 0},
                                                 {400, 420, 5, 80, 0},
                                                 {500, 520, 5, 80, 0},
                                                 {300, 310, 5, 80, 0},
                                                 {700, 701, 5, 76, 0},
                                                 {7, 8, 7, 75, 0}}));
    EXPECT_TRUE(m_Candidates.empty());

    // A whole-key 74 sorts right after the whole-key 80: every range after it goes, exact or
    // fuzzy, whatever its own score.
    pz::vector<TRange> cut = earlier();
    cut.push_back(Made(250, 251, 5, 74, 1));
    ASSERT_TRUE(Search(u"augsburg", cut));
    EXPECT_EQ(Wants(cut), std::vector<TWant>({{100, 140, 0xFFFFFFFFu, 100, 1}, {200, 201, 5, 80, 1}}));
}

} // namespace FuzzySearch_test
} // namespace
