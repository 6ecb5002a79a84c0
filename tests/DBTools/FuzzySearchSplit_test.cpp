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
namespace FuzzySearchSplit_test {

using Bytes = std::vector<uint8_t>;
using mapwriter::EGramPostings;
using qortest::ELocMapKind;
using TRange = CDBTools::TTokenRange;
using TCodes = pz::map<unsigned int, unsigned int>;

constexpr const char* kPostingsRead = "SearchLocIndexTable_Fuzzy: Failed reading the fuzzy main table record -> map ID: 0, ";

// The keys ab, abc, b with their plain split postings, as the gram-index writer's golden vector
// has them: each list is a count and (key number delta, position) per posting.
const Bytes kDirectory = {
    0,  0, 0, 0, 0x62, 0, 0,    0, // b$
    5,  0, 0, 0, 0x63, 0, 0,    0, // c$
    8,  0, 0, 0, 0,    0, 0x61, 0, // ^a
    13, 0, 0, 0, 0,    0, 0x62, 0, // ^b
    16, 0, 0, 0, 0x61, 0, 0x62, 0, // ab
    21, 0, 0, 0, 0x62, 0, 0x63, 0, // bc
    24, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
};
const Bytes kPostings = {2, 1, 2, 2, 1, 1, 2, 3, 2, 1, 0, 1, 0, 1, 3, 0, 2, 1, 1, 1, 1, 1, 2, 2};

struct TWant {
    uint64 start, end;
    uint32 hits;
    uint8 score;
};

bool operator==(const TWant& a, const TWant& b)
{
    return a.start == b.start && a.end == b.end && a.hits == b.hits && a.score == b.score;
}

std::ostream& operator<<(std::ostream& os, const TWant& w)
{
    return os << "[" << w.start << ", " << w.end << " hits " << int64(int32(w.hits)) << " score " << int(w.score) << "]";
}

std::vector<TWant> Wants(const pz::vector<TRange>& ranges)
{
    std::vector<TWant> out;
    for (const TRange& r : ranges)
        out.push_back({r.m_Start, r.m_End, r.m_GramHits, r.m_Score});
    return out;
}

class FuzzySplitTest : public qortest::FuzzyIndexTest {
protected:
    // A split table of the words, two payload bytes each (so entry offsets are not key numbers),
    // and its gram index as the writer makes it in the form; edit may change it first.
    template <class Edit> void Install(const std::vector<std::u16string>& words, EGramPostings form, Edit edit)
    {
        std::vector<mapwriter::TSplitEntry> entries;
        for (const std::u16string& w : words)
            entries.push_back({w, {0xE0, 0xE1}});
        const mapwriter::TGramIndex index = mapwriter::EncodeGramIndex(mapwriter::SplitGramKeys(entries), form);
        qortest::TLocFuzzyBlocks blocks = {index.directory, index.postings, index.recordOffsets, index.wordLengths,
                                           index.records};
        edit(blocks);
        InstallBlocks(mapwriter::EncodeSplitLocationTable(entries), blocks);
    }
    void Install(const std::vector<std::u16string>& words, EGramPostings form = EGramPostings::eSplit)
    {
        Install(words, form, [](qortest::TLocFuzzyBlocks&) {});
    }
    void InstallBlocks(const mapwriter::TLocationTable& table, const qortest::TLocFuzzyBlocks& blocks)
    {
        m_Map.reset();
        m_Map.reset(new qortest::LocationIndexMap);
        ASSERT_TRUE(m_Map->Create(ELocMapKind::eSplit, {}, 64));
        m_Map->SetFuzzy({blocks});
        ASSERT_TRUE(m_Map->Put({table}));
        m_Directory = qortest::LoadFuzzyDirectory(*m_Map);
        m_Entries = m_Directory.size() >= 2 ? unsigned(m_Directory.size() / 2 - 1) : 0;
    }
    CDBTools& Tools() { return m_Map->Tools(); }
    bool Search(const std::u16string& token, pz::vector<TRange>& ranges, bool compressed = false, double ratio = 0.5,
                unsigned char maxErrors = 4)
    {
        return Tools().SearchLocIndexTable_Fuzzy_Split(0, compressed, 0, pz::StringW(token.c_str()), ranges,
                                                       m_Directory.data(), m_Entries, m_SplitCounters, m_Candidates, ratio,
                                                       maxErrors);
    }
    std::vector<TWant> Found(const std::u16string& token, bool compressed = false, double ratio = 0.5,
                             unsigned char maxErrors = 4)
    {
        pz::vector<TRange> ranges;
        EXPECT_TRUE(Search(token, ranges, compressed, ratio, maxErrors));
        return Wants(ranges);
    }

    unsigned int m_Entries = 0;
};

struct TCandidate {
    uint64 key;
    uint32 code;
    uint8 position, hits;
};

bool operator==(const TCandidate& a, const TCandidate& b)
{
    return a.key == b.key && a.code == b.code && a.position == b.position && a.hits == b.hits;
}

std::ostream& operator<<(std::ostream& os, const TCandidate& c)
{
    return os << "[key " << c.key << " gram " << std::hex << c.code << std::dec << " @" << int(c.position) << " hits "
              << int(c.hits) << "]";
}

// Counts and selects the token's candidates straight, at the threshold.
std::vector<TCandidate> Candidates(CDBTools& tools, const std::vector<unsigned int>& directory, unsigned int entries,
                                   bool compressed, const char16_t* token, unsigned int threshold, uint32 records,
                                   std::vector<unsigned>& counted, unsigned int& remaining)
{
    TCodes codes;
    unsigned int total = 0;
    EXPECT_TRUE(CDBTools::FormFuzzyCodesMap(codes, token, int(std::char_traits<char16_t>::length(token)), total));
    DBReader::TBufferPtr buffer(tools.GetReaderPtr());
    unsigned char *postings = nullptr, *area = nullptr;
    EXPECT_TRUE(tools.AllocateFuzzyMainBuffer(codes, entries, directory.data(), buffer, postings, area));
    pz::vector<unsigned char> counters;
    counters.resize(records + 1);
    const unsigned char unused = 0;
    EXPECT_TRUE(tools.CollectFuzzyCandidates_ByFrequency_Split(codes, 0, compressed, 0, directory.data(), postings, entries,
                                                               area, counters, records, unused, remaining, threshold));
    counted.assign(counters.begin(), counters.end());
    CDBTools::TFuzzyObj candidates;
    EXPECT_TRUE(tools.CollectFuzzyCandidates_BySelection_Split(codes, 0, compressed, 0, directory.data(), postings, entries,
                                                               area, counters, candidates));
    std::vector<TCandidate> out;
    for (const CDBTools::TFuzzyRange& c : candidates) {
        EXPECT_EQ(c.m_EntryLength, 0u);
        out.push_back({c.m_EntryOffset, c.m_GramCode, c.m_Position, uint8(c.m_GramHits)});
    }
    candidates.truncate(0);
    counters.truncate(0);
    return out;
}

TEST_F(FuzzySplitTest, GoldenIndexCountsPostingsAndRebuildsWords)
{
    // ab, abc, b at 0, 2 and 4 of the entry data.
    mapwriter::TLocationTable table =
        mapwriter::EncodeSplitLocationTable({{u"ab", {0xE0, 0xE1}}, {u"abc", {0xE2, 0xE3}}, {u"b", {0xE4, 0xE5}}});
    const Bytes offsets = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    InstallBlocks(table, {kDirectory, kPostings, offsets, {2, 3, 1}, 3});
    ASSERT_EQ(m_Entries, 6u);

    // abc: in code order c$ (abc @3), ^a (ab, abc @0), ab (@1), bc (abc @2).
    std::vector<unsigned> counted;
    unsigned int remaining = 0;
    const std::vector<TCandidate> listed = Candidates(Tools(), m_Directory, m_Entries, false, u"abc", 2, 3, counted, remaining);
    EXPECT_EQ(counted, std::vector<unsigned>({0, 2, 4, 0}));
    EXPECT_EQ(remaining, 6u);
    EXPECT_EQ(listed, std::vector<TCandidate>({{1, 0x00610000, 0, 2},
                                               {1, 0x00620061, 1, 2},
                                               {2, 0x00610000, 0, 4},
                                               {2, 0x00620061, 1, 4},
                                               {2, 0x00630062, 2, 4},
                                               {2, 0x00000063, 3, 4}}));
    // ab rebuilds as "ab" + U+FFFD (distance 1 after its stored length 2, score 66): dropped; abc
    // rebuilds whole, its end gram included, and is the single position 2.
    EXPECT_EQ(Found(u"abc"), std::vector<TWant>({{2, 2, 4, 100}}));
    EXPECT_TRUE(m_Candidates.empty());
}

TEST_F(FuzzySplitTest, BitCompressedGoldenBytes)
{
    // The plain lists' numbers as PFor streams (4-bit widths, 8 values a block), bits taken from
    // bit 0 of each byte up. Each list is one block whose widest value, 2 or 3, takes 2 bits: a
    // 1-bit low width with its exceptions would cost more. So each opens with 0x11 (b - 1 = 1,
    // B - 1 = 1), then its values in 2 bits each; ^a's 2, 1, 0, 1, 0 are 0x46 0x00.
    const Bytes directory = {
        0,  0, 0, 0, 0x62, 0, 0,    0, // b$  2, 1, 2, 2, 1
        3,  0, 0, 0, 0x63, 0, 0,    0, // c$  1, 2, 3
        5,  0, 0, 0, 0,    0, 0x61, 0, // ^a  2, 1, 0, 1, 0
        8,  0, 0, 0, 0,    0, 0x62, 0, // ^b  1, 3, 0
        10, 0, 0, 0, 0x61, 0, 0x62, 0, // ab  2, 1, 1, 1, 1
        13, 0, 0, 0, 0x62, 0, 0x63, 0, // bc  1, 2, 2
        15, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    const Bytes postings = {0x11, 0xA6, 0x01, 0x11, 0x39, 0x11, 0x46, 0x00, 0x11, 0x0D, 0x11, 0x56, 0x01, 0x11, 0x29};
    const mapwriter::TGramIndex written = mapwriter::EncodeGramIndex(
        mapwriter::SplitGramKeys({{u"b", {1}}, {u"ab", {2, 3}}, {u"abc", {4}}}), EGramPostings::eSplitCompressed);
    EXPECT_EQ(written.directory, directory);
    EXPECT_EQ(written.postings, postings);

    mapwriter::TLocationTable table =
        mapwriter::EncodeSplitLocationTable({{u"ab", {0xE0, 0xE1}}, {u"abc", {0xE2, 0xE3}}, {u"b", {0xE4, 0xE5}}});
    const Bytes offsets = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    InstallBlocks(table, {directory, postings, offsets, {2, 3, 1}, 3});
    std::vector<unsigned> counted;
    unsigned int remaining = 0;
    EXPECT_EQ(Candidates(Tools(), m_Directory, m_Entries, true, u"abc", 2, 3, counted, remaining),
              std::vector<TCandidate>({{1, 0x00610000, 0, 2},
                                       {1, 0x00620061, 1, 2},
                                       {2, 0x00610000, 0, 4},
                                       {2, 0x00620061, 1, 4},
                                       {2, 0x00630062, 2, 4},
                                       {2, 0x00000063, 3, 4}}));
    EXPECT_EQ(Found(u"abc", true), std::vector<TWant>({{2, 2, 4, 100}}));
}

TEST_F(FuzzySplitTest, AGramTwiceInAKeyCountsTwice)
{
    Install({u"abab", u"abba"});
    std::vector<unsigned> counted;
    unsigned int remaining = 0;
    const std::vector<TCandidate> listed = Candidates(Tools(), m_Directory, m_Entries, false, u"abab", 3, 2, counted, remaining);
    // abab: ^a, ab @1 and @3, ba, b$ = 5; abba: ^a, ab, ba = 3.
    EXPECT_EQ(counted, std::vector<unsigned>({0, 5, 3}));
    EXPECT_EQ(remaining, 8u);
    EXPECT_EQ(listed, std::vector<TCandidate>({{1, 0x00610000, 0, 5},
                                               {1, 0x00620061, 1, 5},
                                               {1, 0x00610062, 2, 5},
                                               {1, 0x00620061, 3, 5},
                                               {1, 0x00000062, 4, 5},
                                               {2, 0x00610000, 0, 3},
                                               {2, 0x00620061, 1, 3},
                                               {2, 0x00610062, 3, 3}}));
}

TEST_F(FuzzySplitTest, AKeyFirstSeenWithTooFewGramsLeftIsNotCounted)
{
    // ab in code order: b$, ^a, ab. cababc holds only ab, twice, met when 1 gram of the 2 needed is
    // left: its two postings would reach the threshold, but the key was first seen too late.
    Install({u"cababc"});
    std::vector<unsigned> counted;
    unsigned int remaining = 9;
    EXPECT_TRUE(Candidates(Tools(), m_Directory, m_Entries, false, u"ab", 2, 1, counted, remaining).empty());
    EXPECT_EQ(counted, std::vector<unsigned>({0, 0}));
    EXPECT_EQ(remaining, 0u);
}

TEST_F(FuzzySplitTest, PlainAndBitCompressedPostingsAgree)
{
    // In key order at 0, 2, ...: abcdefghij, abcdefghijklmnopqrst, augsburg, augsbury, hamborg,
    // hamburg, strasbourg.
    const std::vector<std::u16string> words = {u"augsburg", u"augsbury", u"hamburg", u"hamborg", u"abcdefghij",
                                               u"abcdefghijklmnopqrst", u"strasbourg"};
    struct {
        const char16_t* token;
        std::vector<TWant> want;
    } const cases[] = {
        {u"augsburg", {{4, 4, 9, 100}}},          // augsbury rebuilds as augsbur + U+FFFD: 75, dropped
        {u"hamburg", {{10, 10, 8, 100}}},         // hamborg rebuilds as hamb + U+FFFD + rg: 71
        {u"abcdefghji", {}},                      // abcdefghij rebuilds with two U+FFFD: 60
        {u"abcdefghijklmnopqrts", {{2, 2, 18, 80}}}, // two U+FFFD, distance 4
        {u"strasburg", {{12, 12, 9, 88}}},        // ends before the token: its own length, distance 1
    };
    for (EGramPostings form : {EGramPostings::eSplit, EGramPostings::eSplitCompressed}) {
        Install(words, form);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << pz::StringA(c.token).GetPtr() << (form == EGramPostings::eSplit ? " plain" : " bits"));
            EXPECT_EQ(Found(c.token, form == EGramPostings::eSplitCompressed), c.want);
        }
    }
}

TEST_F(FuzzySplitTest, UnmatchedUnitsCountAsDifferences)
{
    // The transposed end of the token: the classic search reads the key (distance 1, 95); the
    // split search rebuilds it with U+FFFD for ts (distance 4, 80).
    const std::u16string word = u"abcdefghijklmnopqrst", token = u"abcdefghijklmnopqrts";
    {
        qortest::LocationIndexMap classic;
        const std::vector<mapwriter::TClassicEntry> entries = {{"abcdefghijklmnopqrst", {1}}};
        const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes({"abcdefghijklmnopqrst"});
        const mapwriter::TLocationTable table = mapwriter::EncodeClassicLocationTable(codes, entries, true);
        const mapwriter::TGramIndex index =
            mapwriter::EncodeGramIndex(mapwriter::ClassicGramKeys(entries, table), EGramPostings::eClassic);
        ASSERT_TRUE(classic.Create(ELocMapKind::eKeyLengths, codes.table, 64));
        classic.SetFuzzy({{index.directory, index.postings, {}, {}, index.records}});
        ASSERT_TRUE(classic.Put({table}));
        std::vector<unsigned int> directory = qortest::LoadFuzzyDirectory(classic);
        pz::vector<TRange> ranges;
        CDBTools::TFuzzyMap counters;
        ASSERT_TRUE(classic.Tools().SearchLocIndexTable_Fuzzy(0, 0, pz::StringW(token.c_str()), ranges, directory.data(),
                                                              counters, m_Candidates, 0.5, 4));
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].m_Score, 95);
        counters.truncate(0);
    }
    Install({word});
    EXPECT_EQ(Found(token), std::vector<TWant>({{0, 0, 18, 80}}));
}

TEST_F(FuzzySplitTest, TheStoredLengthIsReadOnlyForAWordGoingOnPastTheToken)
{
    // A wrong stored length shows where it is read. strasburg ends before strassburg (its end
    // gram matched): scored over its own 9 units whatever the table says (distance 1, 90).
    // abcdefghij goes on past abcdefghi (U+FFFD where ij was): its stored 10 units give distance
    // 1 (88), a stored 9 gives 0 (100).
    const auto lie = [](qortest::TLocFuzzyBlocks& blocks) { blocks.wordLengths = {9, 3}; };
    Install({u"abcdefghij", u"strasburg"}, EGramPostings::eSplit, lie);
    EXPECT_EQ(Found(u"strassburg"), std::vector<TWant>({{2, 2, 10, 90}}));
    EXPECT_EQ(Found(u"abcdefghi"), std::vector<TWant>({{0, 0, 9, 100}}));
    Install({u"abcdefghij", u"strasburg"});
    EXPECT_EQ(Found(u"abcdefghi"), std::vector<TWant>({{0, 0, 9, 88}}));
}

TEST_F(FuzzySplitTest, ScoresOf75GoAnd76Stay)
{
    // augsbury scores 75 for augsburg and is dropped; its entry offset, past the entry data here,
    // is never read. The vector's earlier fuzzy ranges are cut at the first below 76.
    const auto far = [](qortest::TLocFuzzyBlocks& blocks) { blocks.recordOffsets[8] = 0x70; };
    Install({u"augsburg", u"augsbury"}, EGramPostings::eSplit, far);
    pz::vector<TRange> ranges;
    TRange earlier;
    earlier.m_Start = earlier.m_End = 100;
    earlier.m_GramHits = 3;
    earlier.m_Score = 76;
    ranges.push_back(earlier);
    earlier.m_Start = earlier.m_End = 200;
    earlier.m_Score = 75;
    ranges.push_back(earlier);
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Search(u"augsburg", ranges));
    EXPECT_TRUE(qortest::ComponentErrors(log, "DBTools").empty());
    EXPECT_EQ(Wants(ranges), std::vector<TWant>({{0, 0, 9, 100}, {100, 100, 3, 76}}));
}

TEST_F(FuzzySplitTest, NothingToSearchOrNothingFound)
{
    Install({u"abc", u"abd"});
    pz::vector<TRange> ranges;
    const unsigned int none = 0;
    EXPECT_FALSE(Tools().SearchLocIndexTable_Fuzzy_Split(0, false, 0, pz::StringW(u"abc"), ranges, m_Directory.data(),
                                                         none, m_SplitCounters, m_Candidates, 0.5, 3));
    EXPECT_FALSE(Search(u"a", ranges));
    const size_t before = m_Map->Counts().regionReads.size();
    EXPECT_TRUE(Search(u"xyz", ranges));
    EXPECT_EQ(m_Map->Counts().regionReads.size(), before);
    EXPECT_TRUE(ranges.empty());

    // U+FFFF U+FFFF's gram 0xFFFFFFFF is the end entry's code only: looked up there, its list
    // would end at the guard after the directory.
    Install({u"ab", u"\xFFFF"});
    m_Directory.push_back(0x7FFFFFFF);
    m_Directory.push_back(0);
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(Search(u"\xFFFF\xFFFF", ranges, false, 0.3, 1));
    EXPECT_TRUE(qortest::ComponentErrors(log, "DBTools").empty());
}

TEST_F(FuzzySplitTest, AWorkingBufferThatCannotBeHadEndsWithNothingFound)
{
    // abc's longest list (^a or ab) is 5 bytes: the buffer is 69, from the heap on a fresh map.
    InstallBlocks(mapwriter::EncodeSplitLocationTable({{u"ab", {0xE0}}, {u"abc", {0xE1}}, {u"b", {0xE2}}}),
                  {kDirectory, kPostings, Bytes(24, 0), {2, 3, 1}, 3});
    qortest::ScopedCaptureLog log;
    pz::vector<TRange> ranges;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(69));
        EXPECT_TRUE(Search(u"abc", ranges));
    }
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"SearchLocIndexTable_Fuzzy: Failed allocating memory for fuzzy main index read"}));
}

TEST_F(FuzzySplitTest, BrokenPostingsEndTheWalk)
{
    // One gram, ^a, whose list is the case's bytes; keys 1..2.
    struct {
        const char* name;
        bool compressed;
        Bytes postings;
        const char* message;
    } const cases[] = {
        {"key number 0", false, {1, 0, 0}, "offset 0"},
        {"a key number above R", false, {2, 1, 0, 2, 0}, "offset 0"},
        {"a list ending inside a record", false, {2, 1, 0, 1}, "offset 0"},
        {"a count past the list", true, {0xFF, 0xFF}, "offset 0"},
        {"a refused stream", true, {0x0F}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto broken = [&](qortest::TLocFuzzyBlocks& blocks) {
            blocks.directory = {0, 0, 0, 0, 0, 0, 0x61, 0, uint8_t(c.postings.size()), 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
            blocks.postings = c.postings;
        };
        Install({u"ab", u"ac"}, EGramPostings::eSplit, broken);
        qortest::ScopedCaptureLog log;
        pz::vector<TRange> ranges;
        EXPECT_FALSE(Search(u"ax", ranges, c.compressed, 0.3, 1));
        const std::string message = c.message ? std::string(kPostingsRead) + c.message
                                              : std::string("SearchLocIndexTable_Fuzzy: Error initializing bit decoder");
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({message}));
    }
    // The message names the broken list's own offset: a valid ^a list (ab) at 0, then ax's, key
    // number 0, at 3.
    const auto second = [](qortest::TLocFuzzyBlocks& blocks) {
        blocks.directory = {0, 0, 0, 0, 0, 0, 0x61, 0, 3, 0, 0, 0, 0x61, 0, 0x78, 0, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        blocks.postings = {1, 1, 0, 1, 0, 1};
    };
    Install({u"ab", u"ac"}, EGramPostings::eSplit, second);
    qortest::ScopedCaptureLog log;
    pz::vector<TRange> ranges;
    EXPECT_FALSE(Search(u"ax", ranges, false, 0.3, 1));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>({std::string(kPostingsRead) + "offset 3"}));
}

TEST_F(FuzzySplitTest, AnEntryOffsetPastTheEntryDataFails)
{
    const auto far = [](qortest::TLocFuzzyBlocks& blocks) { blocks.recordOffsets[0] = 0x70; };
    Install({u"augsburg", u"augsbury"}, EGramPostings::eSplit, far);
    pz::vector<TRange> ranges;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Search(u"augsburg", ranges));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"FillMainEntryInfo_Fuzzy: Failed reading the fuzzy main table offset -> map ID: 0, "
                                        "offset 112"}));
}

TEST_F(FuzzySplitTest, AnEntryOffsetThatCannotBeReadFails)
{
    // ab scores 100 against itself, so its entry offset is read; key 3 has none in a 2-key table.
    // The range start is still unset (-1) when the read fails.
    Install({u"ab", u"ac"});
    char16_t word[] = u"ab";
    char16_t token[] = u"ab";
    int rows[9] = {};
    pz::vector<TRange> ranges;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Tools().FillMainEntryInfo_Fuzzy_Split(3, 3, 0, 0, word, token, 2, 1, rows, ranges));
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"FillMainEntryInfo_Fuzzy: Failed reading the fuzzy main table offset -> map ID: 0, "
                                        "offset 4294967295"}));
}

TEST_F(FuzzySplitTest, CountersSaturate)
{
    // 256 postings of aa for key 1 (aa @1): an 8-bit counter that wrapped would read 0, unseen.
    const auto many = [](qortest::TLocFuzzyBlocks& blocks) {
        Bytes postings = {0x80, 0x02, 1, 1};
        for (int i = 1; i < 256; ++i)
            postings.insert(postings.end(), {0, 1});
        const size_t end = postings.size();
        blocks.directory = {0, 0, 0, 0, 0x61, 0, 0x61, 0, uint8_t(end), uint8_t(end >> 8), 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        blocks.postings = postings;
    };
    Install({u"aa"}, EGramPostings::eSplit, many);
    EXPECT_EQ(Found(u"aa", false, 0.3, 1), std::vector<TWant>({{0, 0, 255, 100}}));
}

TEST_F(FuzzySplitTest, AWordFurtherOffInLengthThanTheBoundIsTooFar)
{
    // A bound of 255 (1280 units, maxErrors 255, round(1280 x 0.1992) = 255) and a threshold of
    // 255 that the word's saturated counter reaches: the 255 a's rebuild whole as a prefix of the
    // token, whose distance 1025 read as 255 would score 80 and stay.
    Install({std::u16string(255, u'a')});
    EXPECT_EQ(Found(std::u16string(1280, u'a'), false, 0.1992, 255), std::vector<TWant>());
}

TEST_F(FuzzySplitTest, LongWordsFitTheDistanceRows)
{
    // 200 units, the token's first and last differing: the rows hold the whole rebuilt word.
    std::u16string word = u"k", token = u"t";
    for (int i = 0; i < 198; ++i) {
        word += char16_t('a' + i % 26);
        token += char16_t('a' + i % 26);
    }
    word += u"k";
    token += u"t";
    Install({word});
    pz::vector<TRange> ranges;
    ASSERT_TRUE(Search(token, ranges, false, 0.5, 4));
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].m_Score, 98);
}

} // namespace FuzzySearchSplit_test
} // namespace
