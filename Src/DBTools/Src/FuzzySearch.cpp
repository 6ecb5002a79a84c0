// Fuzzy location-index search over classic tables: the token's grams, the gram directory, hit
// counting per key with the admission rule, candidate selection, scoring by edit distance, and the
// merge, order and cut shared with the split tables.
//
//   classic postings of a gram: (varint entry offset delta, varint entry length,
//                                varint key number delta) per key holding the gram
#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>
#include <DBTools/TokenRange.h>

#include <DBReader/Storage/Header/MapBaseValues.h>

#include <algorithm>

#include "FuzzyIndexTable.h"

using dbtools_fuzzy::TFuzzyTable;
using TCodes = pz::map<unsigned int, unsigned int>;

namespace dbtools_fuzzy {

namespace {

// Whether table's parts of the four gram-index blocks lie within the region file of mapIndex; one
// lock and one region lookup for all four.
bool BlocksInRegionFile(const DBReader::CDBReader& reader, uint32 mapIndex, const DBReader::TLocationHead& head,
                        unsigned int table)
{
    DBReader::CStorageSync sync(&reader);
    DBReader::IDBStorage* storage = reader.GetStorage();
    DBReader::CInstalledMapsList* maps = storage ? storage->GetMapList() : nullptr;
    const DBReader::CInstalledMapsList::TRegion* region = maps ? maps->GetRegion(mapIndex) : nullptr;
    if (!region)
        return false;
    for (const DBReader::TLocBlock* block : {&head.m_Block1, &head.m_Block2, &head.m_Block3, &head.m_Block4}) {
        // The sum is made in 64 bits: an offset and a size from the file that together pass 2^32
        // are compared at full value instead of wrapping to a small one. A part that ends exactly
        // at the file's end is accepted.
        const uint64 start = uint64(block->m_Start) + block->m_PartOffsets[table];
        if (uint64(region->m_LocOffset) + start + block->m_PartSizes[table] > region->m_FileSize)
            return false;
    }
    return true;
}

} // namespace

// The base table and entry data are checked first, then the four gram-index blocks. out is filled
// before the last check, so its contents count only when the result is true.
bool FindFuzzyTable(const DBReader::CDBReader* reader, unsigned int map, unsigned int table, TFuzzyTable& out)
{
    if (!dbtools_loc::FindLocTable(reader, map, table, out.loc) || !dbtools_loc::TableInRegionFile(*reader, out.loc))
        return false;
    const DBReader::TLocationHead* head = reader->LocHeader(map);
    out.directoryBytes = head->m_Block1.m_PartSizes[table];
    out.postingsOffset = head->m_Block2.m_PartOffsets[table];
    out.postingsSize = head->m_Block2.m_PartSizes[table];
    out.recordOffsets = head->m_Block3.m_PartOffsets[table];
    out.recordOffsetsSize = head->m_Block3.m_PartSizes[table];
    out.wordLengths = head->m_Block4.m_PartOffsets[table];
    out.wordLengthsSize = head->m_Block4.m_PartSizes[table];
    out.records = head->m_PartValues[table];
    return BlocksInRegionFile(*reader, out.loc.mapIndex, *head, table);
}

// A binary search over pairs: entry i has its offset at directory[2 * i] and its code at
// directory[2 * i + 1]. With {0,5, 12,9, 20,0} and two entries, code 9 is first compared with 5,
// then found at entry 1, whose list is bytes 12 to 20.
int FindGram(const unsigned int* directory, unsigned int entries, unsigned int code)
{
    // Entries 0..entries-1 only: the end entry holds no code, and the list of a code taken from it
    // would end past the array.
    int64 lo = 0, hi = int64(entries) - 1;
    while (lo <= hi) {
        const int64 mid = (lo + hi) / 2;
        const unsigned int at = directory[2 * mid + 1];
        if (code > at)
            lo = mid + 1;
        else if (code < at)
            hi = mid - 1;
        else
            return int(mid);
    }
    return -1;
}

// Codes absent from the directory pass, as they have no list to read. For the last code entry,
// index 2 * i + 2 is the end entry's offset, so the directory must include that entry. An empty
// list passes here, while ReadPostings refuses it.
bool PostingsFit(const TCodes& codes, const unsigned int* directory, unsigned int entries, uint32 postingsSize,
                 uint32& bad)
{
    for (const auto& code : codes) {
        const int i = FindGram(directory, entries, code.first);
        if (i >= 0 && (directory[2 * i] > directory[2 * i + 2] || directory[2 * i + 2] > postingsSize)) {
            bad = directory[2 * i];
            return false;
        }
    }
    return true;
}

bool ReadExactly(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, uint32 mapIndex,
                 uint32 kind, uint64 relative, uint8* buffer, uint32 size)
{
    DBReader::TOffset at = 0;
    if (!dbtools_loc::ToReaderOffset(0, relative, at))
        return false;
    // The result is compared with the size asked for, so a short count fails just as an error
    // value does.
    return reader.ReadMapData(mapIndex, at, buffer, size, DBReader::TMapDataTypes(kind), custom, nullptr) == int32(size);
}

void LogPostingsRead(const char* function, uint32 mapIndex, uint32 offset)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> SearchLocIndexTable_Fuzzy: Failed reading the fuzzy main table record -> map ID: %u, offset %u",
              "DBTools", function, mapIndex, offset);
}

// The offsets are tested again here because the public entry points reach this with a directory
// their caller supplies. The buffer's size is not known here: it must hold the longest list of the
// token's codes, which is what AllocateFuzzyMainBuffer provides.
bool ReadPostings(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                  const unsigned int* directory, int i, uint8* postings, uint32& length, const char* function)
{
    const uint32 begin = directory[2 * i], end = directory[2 * i + 2];
    // Reversed offsets give length 0 rather than a huge wrapped difference.
    length = end >= begin ? end - begin : 0;
    if (end < begin || end > t.postingsSize || length == 0 ||
        !ReadExactly(reader, custom, t.loc.mapIndex, 18, uint64(t.postingsOffset) + begin, postings, length)) {
        LogPostingsRead(function, t.loc.mapIndex, begin);
        return false;
    }
    return true;
}

// Works in three passes: a sort by start that brings duplicates together, a merge that leaves one
// range per start, and a sort into presentation order followed by the cut. It treats the whole
// vector, including ranges that were there before the fuzzy search added its own.
void OrderAndCut(pz::vector<CDBTools::TTokenRange>& ranges, uint8 cut)
{
    using TRange = CDBTools::TTokenRange;
    // All bits set in m_GramHits marks an exact or prefix range; a fuzzy one carries its real hit
    // count there.
    const auto fuzzy = [](const TRange& r) { return r.m_GramHits != 0xFFFFFFFFu; };
    // Stability matters: fuzzy ranges with the same start keep the order they were added in, which
    // decides the one the merge keeps.
    std::stable_sort(ranges.begin(), ranges.end(), [&](const TRange& a, const TRange& b) {
        if (a.m_Start != b.m_Start)
            return a.m_Start < b.m_Start;
        return !fuzzy(a) && fuzzy(b);
    });
    // Of the ranges at one start the first exact or prefix one stays, else the last fuzzy one.
    for (size_t i = 1; i < ranges.size();) {
        if (ranges[i].m_Start != ranges[i - 1].m_Start) {
            ++i;
            continue;
        }
        // i stays where it is after an erase, because the next range has moved into place. With
        // fuzzy A and fuzzy B at start 10 and C at 20, A is erased, then B and C differ and i
        // moves on. If the earlier range is fuzzy the later one is too, since the sort put the
        // others first.
        ranges.erase(fuzzy(ranges[i - 1]) ? &ranges[i - 1] : &ranges[i]);
    }
    // Starts are unique after the merge, so the final comparison by start leaves no ties and the
    // order does not depend on how the ranges came in.
    std::stable_sort(ranges.begin(), ranges.end(), [&](const TRange& a, const TRange& b) {
        if (a.m_WholeKey != b.m_WholeKey)
            return a.m_WholeKey > b.m_WholeKey;
        if (fuzzy(a) != fuzzy(b))
            return !fuzzy(a);
        if (a.m_Score != b.m_Score)
            return a.m_Score > b.m_Score;
        const uint64 lengthA = a.m_End - a.m_Start, lengthB = b.m_End - b.m_Start;
        if (lengthA != lengthB)
            return lengthA > lengthB;
        return a.m_Start < b.m_Start;
    });
    // A score equal to cut stays. The first fuzzy range below it takes everything behind it along,
    // whatever the kind or score of what follows.
    for (size_t i = 0; i < ranges.size(); ++i)
        if (fuzzy(ranges[i]) && ranges[i].m_Score < cut) {
            ranges.erase(ranges.begin() + i, ranges.end());
            break;
        }
}

// The threshold uses length + 1 because that is how many grams FormFuzzyCodesMap counts for a
// token. With length 6, ratio 0.5 and maxErrors 2, 3.5 rounds to a threshold of 4, and the
// distance is the least of 3, 2 and 5, so 2.
void SearchBounds(int length, double ratio, unsigned char maxErrors, uint32& threshold, uint8& maxDistance)
{
    const auto round = [](double v) { return int(v < 0 ? v - 0.5 : v + 0.5); };
    threshold = uint32(round((length + 1) * ratio));
    maxDistance = std::min({uint8(round(length * ratio)), uint8(maxErrors), uint8(length - 1)});
}

bool WithinDistance(uint8& distance, char16_t* word, uint32 units, char16_t* token, uint32 length, uint8 maxDistance,
                    int* rows)
{
    // The smaller length is taken from the larger so that the unsigned difference cannot wrap. A
    // word of 9 units against a token of 5 is 4 apart and fails a bound of 2; distance then keeps
    // the value the caller gave it.
    const uint32 apart = units > length ? units - length : length - units;
    if (apart > maxDistance)
        return false;
    CDBTools::CalculateStringScore(distance, word, units, token, length, maxDistance, rows);
    return distance <= maxDistance;
}

bool TokenCodes(const pz::StringW& token, int length, const unsigned int* directory, unsigned int entries,
                const TFuzzyTable& t, TCodes& codes, const char* function)
{
    unsigned int total = 0;
    if (!CDBTools::FormFuzzyCodesMap(codes, token.GetPtr(), length, total))
        return false;
    uint32 bad = 0;
    // Checked before any list is read, so a directory that does not match its postings ends the
    // search before a buffer is sized from it.
    if (!PostingsFit(codes, directory, entries, t.postingsSize, bad)) {
        LogPostingsRead(function, t.loc.mapIndex, bad);
        return false;
    }
    return true;
}

} // namespace dbtools_fuzzy

namespace {

constexpr const char* kFuzzyKeyReadFailed = "Failed reading base table record";
// The distance rows' least size, 1536 bytes (127 units), grown where a word can be longer.
constexpr uint32 kFuzzyRowBytes = 0x600;

// Walks a classic list: f(entry offset, entry length, key number) per record. False for a record
// that does not end within the list, a key number above records or an entry past the entry data.
template <class F>
bool WalkClassicPostings(const uint8* p, uint32 length, uint64 entrySize, uint32 records, F f)
{
    // Both values are running sums, and an entry's offset counts from the start of the entry
    // before it, not from its end. Records (5, 3, 1) and (10, 4, 2) give f(5, 3, 1) and f(15, 4,
    // 3).
    uint64 offset = 0;
    uint32 key = 0;
    for (uint32 at = 0; at < length;) {
        uint64 delta = 0;
        uint32 entryLength = 0, keyDelta = 0, n = 0;
        if ((n = dbtools_loc::ReadVarint(p + at, length - at, delta)) == 0)
            return false;
        at += n;
        if ((n = dbtools_loc::ReadVarint(p + at, length - at, entryLength)) == 0)
            return false;
        at += n;
        if ((n = dbtools_loc::ReadVarint(p + at, length - at, keyDelta)) == 0)
            return false;
        at += n;
        // Written as subtractions, which cannot wrap because offset stays within entrySize and key
        // within records. With entrySize 100 and offset 90, a delta of 10 passes and 11 is
        // refused.
        if (delta > entrySize - offset || keyDelta > records - key)
            return false;
        offset += delta;
        key += keyDelta;
        if (entryLength > entrySize - offset)
            return false;
        // f has already run for the good records when a later one turns out bad, so a caller must
        // discard what it gathered once the walk returns false.
        f(offset, entryLength, key);
    }
    return true;
}

// Counting and selection over a table already found: the search finds it once, the public entry
// points each for themselves.
bool CountClassic(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                  TCodes& codes, const unsigned int* directory, unsigned char* postings, unsigned int* counter,
                  uint32 records, unsigned int& remaining, unsigned int threshold, const char* function)
{
    // A key's counter becomes the sum of the token's counts of the grams they share, however often
    // the key itself holds them. While the lists are walked, remaining is the most hits a key not
    // yet seen could still collect. The counters must be zero on entry.
    const uint32 entries = t.DirectorySize() / 8;
    remaining = 0;
    for (const auto& code : codes)
        remaining += code.second;
    for (const auto& code : codes) {
        const int i = dbtools_fuzzy::FindGram(directory, entries, code.first);
        if (i >= 0) {
            uint32 length = 0;
            if (!dbtools_fuzzy::ReadPostings(reader, custom, t, directory, i, postings, length, function))
                return false;
            const uint32 left = remaining;
            const bool walked = WalkClassicPostings(postings, length, t.loc.entrySize, records, [&](uint64, uint32, uint32 k) {
                // A key already counted goes on collecting to the end; the limit applies to new
                // keys. With seven different grams and a threshold of 4, the first four lists may
                // open a counter (7, 6, 5 and 4 left), the last three may not.
                if (counter[k] != 0)
                    counter[k] += code.second;
                else if (left >= threshold)
                    counter[k] = code.second; // a key first seen this late can still reach the threshold
            });
            if (!walked) {
                dbtools_fuzzy::LogPostingsRead(function, t.loc.mapIndex, directory[2 * i]);
                return false;
            }
        }
        // Taken off for grams missing from the directory as well: no key can gain hits from them.
        remaining -= code.second;
    }
    // From here remaining has another meaning: the number of keys that reached the threshold,
    // which the search uses to reserve its candidates.
    remaining = dbtools_fuzzy::ClearBelowThreshold(counter, records, threshold, false);
    return true;
}

bool SelectClassic(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                   TCodes& codes, const unsigned int* directory, unsigned char* postings, unsigned int* counter,
                   uint32 records, CDBTools::TFuzzyObj& candidates, const char* function)
{
    // A second pass over the same lists, since counting keeps no entry positions. It uses up the
    // counters: each key taken is set to zero, so a second selection needs a new count.
    const uint32 entries = t.DirectorySize() / 8;
    bool stored = true;
    for (const auto& code : codes) {
        const int i = dbtools_fuzzy::FindGram(directory, entries, code.first);
        if (i < 0)
            continue;
        uint32 length = 0;
        if (!dbtools_fuzzy::ReadPostings(reader, custom, t, directory, i, postings, length, function))
            return false;
        const bool walked =
            WalkClassicPostings(postings, length, t.loc.entrySize, records, [&](uint64 offset, uint32 entryLength, uint32 k) {
                // Zero means that the key missed the threshold or was already taken from an
                // earlier list.
                if (counter[k] == 0)
                    return;
                const size_t before = candidates.size();
                candidates.push_back(CDBTools::TFuzzyRange(offset, entryLength, 0, 0, counter[k]));
                // A push_back that leaves the size unchanged was refused memory. The walk has no
                // way to stop from inside f, so the flag is tested once the list is done.
                stored = stored && candidates.size() == before + 1;
                counter[k] = 0; // each key once, at its first gram
            });
        if (!walked) {
            dbtools_fuzzy::LogPostingsRead(function, t.loc.mapIndex, directory[2 * i]);
            return false;
        }
        if (!stored)
            return false;
    }
    return true;
}

// The names the search logs under, as if it had called the public entry points.
constexpr const char* kByFrequency = "CDBTools::CollectFuzzyCandidates_ByFrequency";
constexpr const char* kBySelection = "CDBTools::CollectFuzzyCandidates_BySelection";

} // namespace

// Each gram is a pair of neighbouring units, the later one in the high 16 bits. The first pairs
// text[0] with zero, and the last pairs the final unit with text[length], so text must be readable
// one unit past length. With a zero there, "aaa" gives 0x00610000 once, 0x00610061 twice and
// 0x00000061 once, and count is 4. codes is not cleared, so existing entries keep their counts and
// grow.
bool CDBTools::FormFuzzyCodesMap(TCodes& codes, char16_t const* text, int const& length, unsigned int& count)
{
    count = 0;
    if (length < 0)
        return true;
    const auto add = [&](unsigned int code) {
        TCodes::iterator at = codes.find(code);
        if (at != codes.end()) {
            // The value is how often the token holds the gram; counting and the presence test use
            // it as the gram's weight.
            ++at->second;
        } else if (!codes.insert(TCodes::value_type(code, 1u)).second) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> SearchLocIndexTable_Fuzzy: Failed storing unique codes: %u", "DBTools",
                      PZ_FUNC_NAME, code);
            return false;
        }
        ++count;
        return true;
    };
    if (!add(unsigned(text[0]) << 16))
        return false;
    for (int i = 0; i < length; ++i)
        if (!add(unsigned(text[i + 1]) << 16 | text[i]))
            return false;
    return true;
}

bool CDBTools::AllocateFuzzyMainBuffer(TCodes& codes, unsigned int const& entries, unsigned int const* directory,
                                       DBReader::TBufferPtr& buffer, unsigned char*& postings, unsigned char*& area)
{
    // One buffer serves every list in turn, so the longest decides its size and each read
    // overwrites the one before.
    uint32 longest = 0;
    for (const auto& code : codes) {
        const int i = dbtools_fuzzy::FindGram(directory, entries, code.first);
        if (i >= 0 && directory[2 * i + 2] >= directory[2 * i])
            longest = std::max<uint32>(longest, directory[2 * i + 2] - directory[2 * i]);
    }
    // None of the token's grams has any postings, so there is nothing to read.
    if (longest == 0)
        return false;
    // The 64 bytes in front of the postings are the bit decoder's exception slots.
    if (!buffer.Allocate(size_t(longest) + 64)) {
        dbtools_loc::LogError(PZ_FUNC_NAME, "SearchLocIndexTable_Fuzzy: Failed allocating memory for fuzzy main index read");
        return false;
    }
    area = buffer.Get();
    postings = buffer.Get() + 64;
    return true;
}

bool CDBTools::CollectFuzzyCandidates_VerifyGramPresence(TCodes& codes, unsigned int const& entries,
                                                         unsigned int const&, unsigned int const* directory,
                                                         unsigned int const& threshold)
{
    if (entries == 0)
        return false;
    // The sum is the most hits any key could reach, with all the grams found in one key. If it
    // stays below the threshold, no key can qualify and the postings need not be read.
    uint32 sum = 0;
    for (const auto& code : codes) {
        if (dbtools_fuzzy::FindGram(directory, entries, code.first) < 0)
            continue;
        sum += code.second;
        if (sum >= threshold)
            return true;
    }
    return false;
}

bool CDBTools::CollectFuzzyCandidates_ByFrequency(TCodes& codes, int const& map, unsigned int const& table,
                                                  unsigned int const* directory, unsigned char* postings,
                                                  TFuzzyMap& counters, unsigned int const& records,
                                                  unsigned int& remaining, unsigned int const& threshold)
{
    TFuzzyTable t;
    // Key numbers run up to records inclusive, hence the extra slot. The counters are not zeroed
    // here, so the caller has to do it before the call.
    if (!m_pReader || !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t) ||
        counters.size() < size_t(records) + 1)
        return false;
    return CountClassic(*m_pReader, m_Customization, t, codes, directory, postings, counters.data(), records, remaining,
                        threshold, PZ_FUNC_NAME);
}

bool CDBTools::CollectFuzzyCandidates_BySelection(TCodes& codes, int const& map, unsigned int const& table,
                                                  unsigned int const* directory, unsigned char* postings,
                                                  TFuzzyMap& counters, TFuzzyObj& candidates)
{
    TFuzzyTable t;
    if (!m_pReader || !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t) || counters.empty())
        return false;
    // Capped at the last index the counters have: a list with a higher key number then fails the
    // walk instead of indexing past them. With 101 counters and 500 records the limit is 100. The
    // test for empty counters above keeps size() - 1 from wrapping.
    const uint32 records = uint32(std::min<size_t>(t.records, counters.size() - 1));
    return SelectClassic(*m_pReader, m_Customization, t, codes, directory, postings, counters.data(), records, candidates,
                         PZ_FUNC_NAME);
}

bool CDBTools::FillMainEntryInfo_Fuzzy(TFuzzyRange& candidate, unsigned int map, unsigned int const& table,
                                       char16_t* token, int length, unsigned char maxDistance, int* rows,
                                       pz::vector<TTokenRange>& ranges)
{
    if (!m_pReader)
        return false;
    DBReader::CDBReader& reader = *m_pReader;
    dbtools_loc::TLocTable t;
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    // Without base values the limit is 0, and every key is refused below as too long.
    const uint16 maxKey = values ? values->SEARCH_WORD : 0;
    TTokenRange range;
    // An entry begins with a varint key length and the coded key, and m_Start is moved past both.
    // An entry at 1000 with 50 bytes, a one-byte length and a 6-byte key ends as the range 1007 to
    // 1050.
    range.m_Start = candidate.m_EntryOffset;
    range.m_End = candidate.m_EntryOffset + candidate.m_EntryLength;
    range.m_GramHits = candidate.m_GramHits;
    range.m_Score = 0;
    uint8 head[5];
    uint32 keyLength = 0, used = 0;
    const uint64 entryEnd = range.m_End;
    // Five bytes hold the longest varint of a 32-bit value. Shorter entries are read just to their
    // end, and an empty one gives 0 and is refused.
    const uint32 want = uint32(std::min<uint64>(sizeof(head), entryEnd >= range.m_Start ? entryEnd - range.m_Start : 0));
    // The order of the tests matters: the table must be found before its entry size and offsets
    // are used, and the varint must be decoded before keyLength and used are compared with the
    // rest of the entry.
    if (!dbtools_loc::FindLocTable(&reader, map, table, t) || entryEnd > t.entrySize || want == 0 ||
        !dbtools_fuzzy::ReadExactly(reader, m_Customization, t.mapIndex, 8, uint64(t.entryOffset) + range.m_Start, head,
                                    want) ||
        (used = dbtools_loc::ReadVarint(head, want, keyLength)) == 0 || keyLength == 0 || keyLength > maxKey ||
        keyLength > entryEnd - range.m_Start - used) {
        dbtools_loc::LogError(PZ_FUNC_NAME, kFuzzyKeyReadFailed);
        return false;
    }
    range.m_Start += used;
    DBReader::TBufferPtr code(m_pReader), text(m_pReader);
    const uint32 room = uint32(maxKey) + 1;
    if (!code.Allocate(keyLength) || !text.Allocate(room))
        return false;
    if (!dbtools_fuzzy::ReadExactly(reader, m_Customization, t.mapIndex, 8, uint64(t.entryOffset) + range.m_Start,
                                    code.Get(), keyLength)) {
        dbtools_loc::LogError(PZ_FUNC_NAME, kFuzzyKeyReadFailed);
        return false;
    }
    // The decoded text must have exactly as many characters as the coded key has bytes; otherwise
    // the entry is refused.
    if (reader.ParseIHT(code.Get(), keyLength, text.Get(), room) != int(keyLength))
        return false;
    range.m_Start += keyLength;
    const char* key = reinterpret_cast<const char*>(text.Get());
    pz::StringW converted(key);
    unsigned char d = 255;
    // A key that is too far off is no failure: nothing is added and the result is still true. The
    // length test also guards the division in the score.
    if (dbtools_fuzzy::WithinDistance(d, converted.GetPtr(), converted.GetLength(), token, unsigned(length), maxDistance,
                                      rows) &&
        length > 0) {
        // The share of the token left after the edits, in whole percent: length 8 and distance 2
        // give 75, length 3 and distance 1 give 66.
        range.m_Score = uint8((length - d) * 100 / length);
        range.m_InternalKey = key[0] == '.' ? 1 : 0;
        range.m_Table = table;
        ranges.push_back(range);
    }
    return true;
}

void CDBTools::GetFuzzyBufferSizes(unsigned int map, unsigned int table, unsigned int& directorySize,
                                   unsigned int& postingsSize, unsigned int& mapIndex)
{
    // Zeroed first, so a table that cannot be found reports sizes of 0.
    directorySize = postingsSize = mapIndex = 0;
    TFuzzyTable t;
    if (!dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), map, table, t))
        return;
    // Whole entries, the end entry too: every code's list ends at the next entry's offset.
    const uint32 entries = t.DirectorySize() / 8;
    // Rounded down to whole entries: 35 stored bytes leave 27 without the end entry, so 3 codes,
    // and 4 x 8 = 32 bytes are reported.
    directorySize = entries ? (entries + 1) * 8 : 0;
    postingsSize = t.postingsSize;
    mapIndex = t.loc.mapIndex;
}

bool CDBTools::SearchLocIndexTable_Fuzzy(int map, unsigned int const& table, pz::StringW const& token,
                                         pz::vector<TTokenRange>& ranges, unsigned int* directory, TFuzzyMap& counters,
                                         TFuzzyObj& candidates, double ratio, unsigned char maxErrors)
{
    // The caller has already read the table's directory, end entry included, in the size
    // GetFuzzyBufferSizes reports. The counters and candidates are the caller's too and are reset
    // here, so they can be reused from one search to the next.
    if (!m_pReader || !directory)
        return false;
    const int length = int(token.GetLength());
    TFuzzyTable t;
    if (length < 2 || !dbtools_fuzzy::FindFuzzyTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    const uint32 entries = t.DirectorySize() / 8, records = t.records;
    // R sizes the counters: a gram index has no more keys than its table has records.
    if (t.DirectorySize() < 8 || records > t.loc.baseSize / 8)
        return false;
    uint32 threshold = 0;
    uint8 maxDistance = 0;
    TCodes codes;
    if (!dbtools_fuzzy::BeginSearch(token, length, ratio, maxErrors, directory, entries, t, counters, codes, threshold,
                                    maxDistance, PZ_FUNC_NAME))
        return false;
    DBReader::TBufferPtr buffer(m_pReader);
    unsigned char *postings = nullptr, *area = nullptr;
    // A token whose grams have no postings is a finished search without matches, so the result is
    // true and ranges stays as it was.
    if (!AllocateFuzzyMainBuffer(codes, entries, directory, buffer, postings, area))
        return true;
    if (!CollectFuzzyCandidates_VerifyGramPresence(codes, entries, entries, directory, threshold))
        return true;
    unsigned int remaining = 0;
    if (!CountClassic(*m_pReader, m_Customization, t, codes, directory, postings, counters.data(), records, remaining,
                      threshold, kByFrequency))
        return false;
    candidates.clear();
    // remaining now holds the number of surviving keys, so one reservation covers the selection.
    candidates.reserve(remaining);
    if (!SelectClassic(*m_pReader, m_Customization, t, codes, directory, postings, counters.data(), records, candidates,
                       kBySelection))
        return false;
    ranges.reserve(ranges.size() + candidates.size());
    // The rows hold 3 x (key + 1) values; a decoded key is at most the maximum key length.
    const DBReader::CMapBaseValues* values = m_pReader->MapBaseValues();
    const size_t keyUnits = size_t(values ? values->SEARCH_WORD : 0) + 1;
    // Sized exactly (not a pooled scratch), so that a row past its end shows under the sanitizers.
    pz::vector<int> rows;
    // The larger of the fixed size and the need of the longest key: a SEARCH_WORD of 200 gives 3 x
    // 202 = 606 values, more than the 384 that 1536 bytes hold with four-byte integers.
    rows.resize(std::max<size_t>(kFuzzyRowBytes / sizeof(int), 3 * (keyUnits + 1)));
    if (rows.empty())
        return false;
    // The distance functions take a non-const pointer and token is const, so they work on a copy.
    pz::StringW copy(token);
    for (TFuzzyRange& candidate : candidates) {
        if (candidate.m_GramHits < threshold)
            continue;
        // One unreadable entry ends the whole search with false; the ranges added before it stay
        // in the vector, neither merged nor ordered.
        if (!FillMainEntryInfo_Fuzzy(candidate, t.loc.mapIndex, table, copy.GetPtr(), length, maxDistance,
                                     rows.data(), ranges))
            return false;
    }
    dbtools_fuzzy::OrderAndCut(ranges, 75);
    candidates.clear();
    return true;
}
