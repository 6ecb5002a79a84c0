// Fuzzy search of split location indexes: postings counted per key in 8-bit counters, plain or
// bit-compressed lists of (key number, gram position), and candidate words rebuilt from their
// matched grams rather than read from the entry data.
//
//   plain postings:   varint count | (varint key number delta, u8 position) x count
//   bit-compressed:   the same numbers as a PFor stream (16-bit values, blocks of 8): var-byte
//                     count, then var-byte key number delta and block-value position per posting
//   kind 19: u64 LE entry offset per key (key k at (k - 1) x 8); kind 20: u8 length per key
#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>
#include <DBTools/TokenRange.h>

#include <DBReader/AreasDecoderPFor.h>

#include <Platform/STL/stl_algo.h>

#include <algorithm>

#include "FuzzyIndexTable.h"

using dbtools_fuzzy::TFuzzyTable;
using TCodes = pz::map<unsigned int, unsigned int>;

namespace {

// The rebuilt word's buffer: unit 0 takes the start gram's empty half, the word starts at unit 1.
constexpr uint32 kSplitWordBuffer = CDBTools::kFuzzyWordUnits + 1;
// Rows of 3 x (word + 1) values for the longest word the buffer holds (513 with its terminator).
constexpr uint32 kSplitRowValues = 3 * (kSplitWordBuffer + 1);
// Split scores of 75 go: the rebuilt words count their unmatched units as differences.
constexpr uint8 kSplitCut = 76;

// The two failures stay apart because VisitSplitPostings logs them differently: eBroken means the
// list's own bytes cannot be followed, eDecoder that the bit decoder could not be set up, in which
// case no posting was delivered. After eBroken, f may already have run for the postings before the
// bad one.
enum class EWalk { eDone, eBroken, eDecoder };

// Walks one list: f(key number, position) per posting. Broken: a posting past the list, or a key
// number 0 or above records (both index the per-key tables).
template <class F> EWalk WalkSplitPostings(bool bitCompressed, const uint8* p, uint32 length, uint8* area, uint32 records, F f)
{
    // Starting from 0 makes the first delta the key number itself. Later deltas add to it, and a
    // delta of 0 is valid there: deltas 3, 0, 2 give keys 3, 3, 5, a gram standing twice in key 3.
    uint32 key = 0;
    const auto next = [&](uint64 delta, uint64 position) {
        // key never exceeds records, so the subtraction cannot wrap, and comparing delta with the
        // room left avoids overflow in key + delta. With 10 records and key 8, a delta of 3 is
        // refused. The sum is 0 only while no key has been reached yet.
        if (delta > records - key || key + delta == 0)
            return false;
        key += uint32(delta);
        f(key, uint8(position));
        return true;
    };
    if (!bitCompressed) {
        uint32 count = 0, at = dbtools_loc::ReadVarint(p, length, count);
        if (at == 0)
            return EWalk::eBroken;
        // The count is not trusted to fit the list: a count too large ends as eBroken at the first
        // posting that runs past length.
        for (uint32 c = 0; c < count; ++c) {
            uint32 delta = 0;
            const uint32 n = dbtools_loc::ReadVarint(p + at, length - at, delta);
            // The comparison is >= because a position byte must still follow the delta. With
            // length 5 and at 3, a one-byte delta leaves index 4 for the position; a two-byte
            // delta leaves nothing.
            if (n == 0 || at + n >= length)
                return EWalk::eBroken;
            at += n;
            if (!next(delta, p[at++]))
                return EWalk::eBroken;
        }
        return EWalk::eDone;
    }
    DBReader::CAreasDecoder_PFor decoder;
    if (!decoder.Init(16, 8) || !decoder.SetBufferToDecode(p, area, 64, length))
        return EWalk::eDecoder;
    uint64 count = 0;
    if (!decoder.DecodeVarByteNumber(count))
        return EWalk::eBroken;
    for (uint64 c = 0; c < count; ++c) {
        uint64 delta = 0, position = 0;
        // Both numbers come from one stream, so delta must be decoded before position, and the
        // short circuit stops at the first failure. The position is cut to its low 8 bits, the
        // width the plain layout stores.
        if (!decoder.DecodeVarByteNumber(delta) || !decoder.DecodeNumber(position) || !next(delta, position & 0xFF))
            return EWalk::eBroken;
    }
    return EWalk::eDone;
}

// Reads and walks entry i's list; false after logging what failed.
template <class F>
bool VisitSplitPostings(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                        bool bitCompressed, const unsigned int* directory, int i, uint8* postings, uint8* area,
                        uint32 records, const char* function, F f)
{
    uint32 length = 0;
    if (!dbtools_fuzzy::ReadPostings(reader, custom, t, directory, i, postings, length, function))
        return false;
    // f is called while the list is still being walked, so a false result can leave the caller's
    // counters or candidates partly updated. Both callers give up at that point.
    const EWalk walked = WalkSplitPostings(bitCompressed, postings, length, area, records, f);
    if (walked == EWalk::eDecoder)
        dbtools_loc::LogError(function, "SearchLocIndexTable_Fuzzy: Error initializing bit decoder");
    else if (walked == EWalk::eBroken)
        dbtools_fuzzy::LogPostingsRead(function, t.loc.mapIndex, directory[2 * i]);
    return walked == EWalk::eDone;
}

void LogOffsetRead(const char* function, uint32 mapIndex, uint64 start)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> FillMainEntryInfo_Fuzzy: Failed reading the fuzzy main table offset -> map ID: %u, offset %u",
              "DBTools", function, mapIndex, uint32(start));
}

// Counting, selection and scoring over a table already found: the search finds it once, the
// public entry points each for themselves.
bool CountSplit(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                TCodes& codes, bool bitCompressed, const unsigned int* directory, unsigned char* postings,
                unsigned int entries, unsigned char* area, unsigned char* counter, uint32 records,
                unsigned int& remaining, unsigned int threshold, const char* function)
{
    remaining = 0;
    // The sum of the weights of all the token's codes. From here to the end of the loop, remaining
    // is the weight of the codes not yet finished.
    for (const auto& code : codes)
        remaining += code.second;
    for (const auto& code : codes) {
        const int i = dbtools_fuzzy::FindGram(directory, entries, code.first);
        // Taken before the subtraction, so it includes the current gram. With five codes of weight
        // 1 and a threshold of 3, left runs 5, 4, 3, 2, 1: the first three codes may admit new
        // keys, while the last two only raise keys already seen.
        const uint32 left = remaining;
        if (i >= 0 && !VisitSplitPostings(reader, custom, t, bitCompressed, directory, i, postings, area, records, function,
                                          [&](uint32 k, uint8) {
                                              // Postings are counted, a gram twice in a key twice;
                                              // the byte saturates rather than wrap to "unseen".
                                              if (counter[k] != 0)
                                                  counter[k] = counter[k] == 255 ? 255 : uint8(counter[k] + 1);
                                              else if (left >= threshold)
                                                  counter[k] = 1;
                                          }))
            return false;
        // Also done for a gram the directory lacks: it has no list to walk, but its weight can no
        // longer help a key reach the threshold.
        remaining -= code.second;
    }
    // From here remaining is a result rather than a weight: the search reads 0 as no key left.
    // SelectSplit depends on this clearing, since it takes a nonzero counter as the mark of a
    // surviving key.
    remaining = dbtools_fuzzy::ClearBelowThreshold(counter, records, threshold, true);
    return true;
}

// Walks the same lists a second time, with the counters as CountSplit left them. Collecting only
// now keeps the postings of rejected keys out of the vector. Each kept posting becomes one
// candidate holding its key, gram, position and the key's hit count.
bool SelectSplit(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                 TCodes& codes, bool bitCompressed, const unsigned int* directory, unsigned char* postings,
                 unsigned int entries, unsigned char* area, const unsigned char* counter, uint32 records,
                 CDBTools::TFuzzyObj& candidates, const char* function)
{
    bool stored = true;
    for (const auto& code : codes) {
        const int i = dbtools_fuzzy::FindGram(directory, entries, code.first);
        if (i >= 0 && !VisitSplitPostings(reader, custom, t, bitCompressed, directory, i, postings, area, records, function,
                                          [&](uint32 k, uint8 position) {
                                              if (counter[k] == 0)
                                                  return;
                                              const size_t before = candidates.size();
                                              candidates.push_back(
                                                  CDBTools::TFuzzyRange(k, 0, code.first, position, counter[k]));
                                              // The vector may fail to grow without raising an
                                              // error, so each append is checked by size. One
                                              // failure sticks even if later appends succeed,
                                              // because a lost posting would leave a gap in the
                                              // rebuilt word.
                                              stored = stored && candidates.size() == before + 1;
                                          }))
            return false;
        if (!stored)
            return false;
    }
    // The search finds the borders between keys by comparing neighbours, so all candidates of a
    // key must stand together.
    pz::hsort(candidates.begin(), candidates.end(),
              [](const CDBTools::TFuzzyRange& a, const CDBTools::TFuzzyRange& b) { return a < b; });
    return true;
}

// Returns true both when a range is appended and when the word is merely too far from the token;
// false means a failed read or an offset outside the entry data. The tables are read as late as
// possible, so that most rejected words cost no read.
bool ScoreSplit(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                unsigned long key, unsigned int hits, unsigned int const& table, char16_t* word, char16_t* token,
                int length, unsigned char maxDistance, int* rows, pz::vector<CDBTools::TTokenRange>& ranges,
                const char* function)
{
    CDBTools::TTokenRange range;
    range.m_GramHits = hits;
    range.m_Score = 0;
    uint32 w = 0;
    // The word is first measured no further than the token's length, or up to its terminator if
    // that comes sooner: against a token of 5 units, a rebuilt word with its 0 at unit 3 gives w =
    // 3.
    const uint32 most = length < 1 ? 0 : std::min<uint32>(uint32(length), CDBTools::kFuzzyWordUnits);
    while (w < most && word[w] != 0)
        ++w;
    unsigned char d = 255;
    if (!dbtools_fuzzy::WithinDistance(d, word, w, token, unsigned(std::max(length, 0)), maxDistance, rows))
        return true;
    // Key numbers start at 1 and both per-key tables are indexed by key - 1, so key 0 would wrap
    // to a huge offset. The flag is tested only where a read follows.
    const bool known = key >= 1 && key <= t.records;
    // If the gram that ends the word was matched, word[w] is 0 and the distance above stands.
    // Otherwise it holds a further unit or the 0xFFFD filler, which cannot tell one missing unit
    // from several.
    if (w == uint32(length) && w < CDBTools::kFuzzyWordUnits && word[w] != 0) {
        // The rebuilt word goes on past the token: its stored length settles where it ends.
        uint8 units = 0;
        if (!known || !dbtools_fuzzy::ReadExactly(reader, custom, t.loc.mapIndex, 20, uint64(t.wordLengths) + key - 1,
                                                  &units, 1)) {
            LogOffsetRead(function, t.loc.mapIndex, range.m_Start);
            return false;
        }
        if (!dbtools_fuzzy::WithinDistance(d, word, std::min<uint32>(units, CDBTools::kFuzzyWordUnits), token,
                                           unsigned(length), maxDistance, rows))
            return true;
    }
    // Whole percent of the token's length, rounded down. One difference in 8 units gives 700 / 8 =
    // 87 and passes; two give 75 and are dropped. A 4-unit token with one difference also lands on
    // 75, so it passes only when exact.
    const uint8 score = uint8((length - d) * 100 / length);
    if (score <= 75)
        return true;
    uint8 bytes[8];
    // Widened to 64 bits before the multiplication, so that 8 x (key - 1) cannot overflow for high
    // key numbers.
    if (!known || !dbtools_fuzzy::ReadExactly(reader, custom, t.loc.mapIndex, 19,
                                              uint64(t.recordOffsets) + 8 * (uint64(key) - 1), bytes, 8)) {
        LogOffsetRead(function, t.loc.mapIndex, range.m_Start);
        return false;
    }
    uint64 start = 0;
    // Builds the little-endian value from its highest byte down, whatever the host's byte order:
    // bytes 2C 01 followed by six zeros give 300.
    for (int b = 7; b >= 0; --b)
        start = start << 8 | bytes[b];
    range.m_Start = start;
    // A key's entries begin within the entry data.
    if (start >= t.loc.entrySize) {
        LogOffsetRead(function, t.loc.mapIndex, range.m_Start);
        return false;
    }
    // Only the beginning is known at this point, so the range is left empty, with both ends at the
    // same offset.
    range.m_End = start;
    range.m_Score = score;
    range.m_InternalKey = word[0] == u'.' ? 1 : 0;
    range.m_Table = table;
    ranges.push_back(range);
    return true;
}

// The names the search logs under, as if it had called the public entry points.
constexpr const char* kByFrequencySplit = "CDBTools::CollectFuzzyCandidates_ByFrequency_Split";
constexpr const char* kBySelectionSplit = "CDBTools::CollectFuzzyCandidates_BySelection_Split";
constexpr const char* kFillSplit = "CDBTools::FillMainEntryInfo_Fuzzy_Split";

} // namespace


bool CDBTools::CollectFuzzyCandidates_ByFrequency_Split(TCodes& codes, int const& map, bool bitCompressed,
                                                        unsigned int const& table, unsigned int const* directory,
                                                        unsigned char* postings, unsigned int const& directoryEntries,
                                                        unsigned char* area, pz::vector<unsigned char>& counters,
                                                        unsigned int const& records, unsigned char const&,
                                                        unsigned int& remaining, unsigned int const& threshold)
{
    TFuzzyTable t;
    // Counters are indexed by key number from 1 to records, hence the extra slot. The sum is done
    // in size_t so that the largest records value does not wrap to 0.
    if (directoryEntries == 0 || counters.size() < size_t(records) + 1 || !m_pReader ||
        !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    return CountSplit(*m_pReader, m_Customization, t, codes, bitCompressed, directory, postings, directoryEntries, area,
                      counters.data(), records, remaining, threshold, PZ_FUNC_NAME);
}

bool CDBTools::CollectFuzzyCandidates_BySelection_Split(TCodes& codes, int const& map, bool bitCompressed,
                                                        unsigned int const& table, unsigned int const* directory,
                                                        unsigned char* postings, unsigned int const& directoryEntries,
                                                        unsigned char* area, pz::vector<unsigned char>& counters,
                                                        TFuzzyObj& candidates)
{
    TFuzzyTable t;
    if (directoryEntries == 0 || counters.empty() || !m_pReader ||
        !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    // Slot 0 belongs to no key, so the highest usable key is size - 1; the empty check above keeps
    // that from wrapping. A posting beyond this limit breaks the walk instead of reading outside
    // the counters.
    const uint32 records = uint32(std::min<size_t>(t.records, counters.size() - 1));
    return SelectSplit(*m_pReader, m_Customization, t, codes, bitCompressed, directory, postings, directoryEntries, area,
                       counters.data(), records, candidates, PZ_FUNC_NAME);
}

// Scores one word the caller has already rebuilt: word points at its first unit, past the start
// gram's empty half, and rows is the caller's work space for the distance. At most one range is
// appended.
bool CDBTools::FillMainEntryInfo_Fuzzy_Split(unsigned long const& key, unsigned int const& hits, unsigned int map,
                                             unsigned int const& table, char16_t* word, char16_t* token, int length,
                                             unsigned char maxDistance, int* rows, pz::vector<TTokenRange>& ranges)
{
    TFuzzyTable t;
    if (!m_pReader || !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), map, table, t))
        return false;
    return ScoreSplit(*m_pReader, m_Customization, t, key, hits, table, word, token, length, maxDistance, rows, ranges,
                      PZ_FUNC_NAME);
}

// Runs in two passes over the postings, count then select, and afterwards rebuilds and scores one
// word per surviving key. A search that finds nothing returns true. After a false result, ranges
// may already hold some unsorted matches.
bool CDBTools::SearchLocIndexTable_Fuzzy_Split(int map, bool bitCompressed, unsigned int const& table,
                                               pz::StringW const& token, pz::vector<TTokenRange>& ranges,
                                               unsigned int* directory, unsigned int const& directoryEntries,
                                               pz::vector<unsigned char>& counters, TFuzzyObj& candidates, double ratio,
                                               unsigned char maxErrors)
{
    if (!m_pReader || !directory)
        return false;
    const int length = int(token.GetLength());
    TFuzzyTable t;
    if (length < 2 || directoryEntries == 0 || !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    const uint32 records = t.records;
    // R sizes the counters: every key has its entry offset and its length stored.
    if (records > t.wordLengthsSize || uint64(records) * 8 > t.recordOffsetsSize)
        return false;
    uint32 threshold = 0;
    uint8 maxDistance = 0;
    TCodes codes;
    if (!dbtools_fuzzy::BeginSearch(token, length, ratio, maxErrors, directory, directoryEntries, t, counters, codes, threshold,
                                    maxDistance, PZ_FUNC_NAME))
        return false;
    DBReader::TBufferPtr buffer(m_pReader);
    unsigned char *postings = nullptr, *area = nullptr;
    // Either call returning false ends the search as one without matches, with ranges untouched.
    if (!AllocateFuzzyMainBuffer(codes, directoryEntries, directory, buffer, postings, area) ||
        !CollectFuzzyCandidates_VerifyGramPresence(codes, directoryEntries, directoryEntries, directory, threshold))
        return true;
    unsigned int remaining = 0;
    if (!CountSplit(*m_pReader, m_Customization, t, codes, bitCompressed, directory, postings, directoryEntries, area,
                    counters.data(), records, remaining, threshold, kByFrequencySplit))
        return false;
    if (remaining == 0)
        return true;
    candidates.clear();
    if (!SelectSplit(*m_pReader, m_Customization, t, codes, bitCompressed, directory, postings, directoryEntries, area,
                     counters.data(), records, candidates, kBySelectionSplit))
        return false;
    size_t keys = 0;
    // In these candidates m_EntryOffset carries the key number, not an offset. Distinct keys are
    // counted because each can add at most one range.
    for (size_t c = 0; c < candidates.size(); ++c)
        keys += c == 0 || candidates[c].m_EntryOffset != candidates[c - 1].m_EntryOffset ? 1 : 0;
    ranges.reserve(ranges.size() + keys);
    pz::vector<int> rows;
    rows.resize(kSplitRowValues);
    // An empty vector after resize means there was no memory for the distance rows. The same rows
    // serve every key.
    if (rows.empty())
        return false;
    // The scoring takes a writable pointer, which the const token cannot give.
    pz::StringW copy(token);
    char16_t buffered[kSplitWordBuffer + 1];
    size_t group = 0;
    for (size_t c = 0; c < candidates.size(); ++c) {
        const TFuzzyRange& candidate = candidates[c];
        if (c == 0 || candidate.m_EntryOffset != candidates[c - 1].m_EntryOffset) {
            group = c;
            std::fill(buffered, buffered + kSplitWordBuffer + 1, char16_t(0xFFFD));
        }
        // Gram p is (unit p - 1, unit p): the word's units p - 1 and p sit at buffer p and p + 1.
        buffered[candidate.m_Position] = char16_t(candidate.m_GramCode & 0xFFFF);
        // The low half of a code is its first unit, the high half its second. For "ab", position 0
        // puts 0 and a at buffer 0 and 1, and position 1, code 0x00620061, puts a and b at 1 and
        // 2. Overlapping grams of a word write the same unit, so their order does not matter. A
        // position is one byte, so writes stay well inside the buffer.
        buffered[candidate.m_Position + 1] = char16_t(candidate.m_GramCode >> 16);
        // The word is complete only after its last gram, so scoring waits until the next candidate
        // has another key or there is none.
        const bool last = c + 1 == candidates.size() || candidates[c + 1].m_EntryOffset != candidate.m_EntryOffset;
        if (!last)
            continue;
        const unsigned long key = static_cast<unsigned long>(candidate.m_EntryOffset);
        // Every candidate of a key carries the same counter value, so the first one speaks for the
        // group. It stops at 255.
        const unsigned int hits = candidates[group].m_GramHits;
        if (!ScoreSplit(*m_pReader, m_Customization, t, key, hits, table, buffered + 1, copy.GetPtr(), length,
                        maxDistance, rows.data(), ranges, kFillSplit))
            return false;
    }
    // Works on the whole vector, including ranges the caller had in it before this search.
    dbtools_fuzzy::OrderAndCut(ranges, kSplitCut);
    candidates.clear();
    return true;
}
