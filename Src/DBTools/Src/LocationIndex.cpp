// The classic location-index tables: binary search over the sorted entry offsets, the records'
// keys, place entries and the single-key comparison; the token range order.
//
//   base table (kind 7):  u64 LE entry offset | u64 LE entry offset | ...   (keys ascending)
//   entry (kind 8):       [varint L] key code (L bytes) | payload ... next record's entry
#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>

#include <DBReader/Storage/Header/MapBaseValues.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "LocationIndexTable.h"

using dbtools_loc::TLocTable;

bool CDBTools::TTokenRange::freqCompare(TTokenRange const& a, TTokenRange const& b)
{
    if (a.m_WholeKey != b.m_WholeKey)
        return a.m_WholeKey > b.m_WholeKey;
    if (a.m_GramHits != b.m_GramHits)
        return a.m_GramHits > b.m_GramHits;
    const uint64 lengthA = a.m_End - a.m_Start, lengthB = b.m_End - b.m_Start;
    if (lengthA != lengthB)
        return lengthA > lengthB;
    if (a.m_Table != b.m_Table)
        return a.m_Table > b.m_Table;
    return a.m_Start < b.m_Start;
}

namespace {

constexpr const char* kRecordFailed = "Failed reading base table record";

uint16 MaxKeyLength(const DBReader::CDBReader& reader)
{
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    return values ? values->SEARCH_WORD : 0;
}

bool HasKeyLengths(const DBReader::CDBReader& reader)
{
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    return values && values->CheckExtendedMapCapability(DBReader::EMC_SearchDevelopments);
}

// size bytes of kind type at relative of the area that base starts: the count read, 0 for none.
uint32 ReadLoc(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, uint32 mapIndex, uint64 base,
               uint64 relative, uint8* buffer, uint32 size, uint32 type)
{
    DBReader::TOffset at = 0;
    if (size == 0 || !dbtools_loc::ToReaderOffset(base, relative, at))
        return 0;
    const int32 read = reader.ReadMapData(mapIndex, at, buffer, size, DBReader::TMapDataTypes(type), custom, nullptr);
    return read > 0 ? uint32(read) : 0;
}

// Record r's entry offset, and where its entry ends: the next record's entry, or the entry data
// size for the last record. False when a record cannot be read or the entry lies outside the
// entry data.
bool ReadRecordBounds(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TLocTable& t,
                      int record, uint64& entry, uint64& end)
{
    if (record < 0 || uint64(record) >= t.baseSize / 8)
        return false;
    uint8 bytes[16];
    const uint64 at = uint64(record) * 8;
    // A trailing part of a record counts as none: the last whole record ends at the data size.
    const bool last = at + 16 > t.baseSize;
    const uint32 want = last ? 8 : 16;
    if (ReadLoc(reader, custom, t.mapIndex, t.baseOffset, at, bytes, want, 7) != want)
        return false;
    entry = 0;
    end = 0;
    for (int b = 7; b >= 0; --b) {
        entry = entry << 8 | bytes[b];
        if (!last)
            end = end << 8 | bytes[8 + b];
    }
    if (last)
        end = t.entrySize;
    return entry <= end && end <= t.entrySize;
}

// The key length varint at start, read within the entry: its byte count, 0 when it does not end
// there.
uint32 ReadKeyLength(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TLocTable& t,
                     uint64 start, uint64 end, uint32& length)
{
    uint8 bytes[5];
    const uint32 want = uint32(std::min<uint64>(sizeof(bytes), end - start));
    const uint32 got = ReadLoc(reader, custom, t.mapIndex, t.entryOffset, start, bytes, want, 8);
    return dbtools_loc::ReadVarint(bytes, got, length);
}

} // namespace

bool CDBTools::FillMainEntryInfo(int record, unsigned int map, unsigned int const& table, pz::StringAS& key, bool exact,
                                 int& compare, pz::vector<TTokenRange>& ranges)
{
    compare = -1;
    if (!m_pReader)
        return false;
    DBReader::CDBReader& reader = *m_pReader;
    TLocTable t;
    uint64 entry = 0, end = 0;
    if (!dbtools_loc::FindLocTable(&reader, map, table, t) || !dbtools_loc::TableInRegionFile(reader, t) ||
        !ReadRecordBounds(reader, m_Customization, t, record, entry, end)) {
        dbtools_loc::LogError(PZ_FUNC_NAME, kRecordFailed);
        return false;
    }
    TTokenRange range;
    range.m_Start = entry;
    const uint16 maxKey = MaxKeyLength(reader);
    const bool lengths = HasKeyLengths(reader);
    // The key block in one read: a length varint of at most 5 bytes, then at most maxKey code
    // bytes, all within the entry.
    const uint32 window = uint32(std::min<uint64>(end - entry, uint64(maxKey) + (lengths ? 5 : 0)));
    DBReader::TBufferPtr code(m_pReader), text(m_pReader);
    // A key of the map fits the maximum key length and its terminator; a longer one is no key.
    const uint32 room = uint32(maxKey) + 1;
    if (!code.Allocate(window ? window : 1) || !text.Allocate(room))
        return false;
    const uint32 got = ReadLoc(reader, m_Customization, t.mapIndex, t.entryOffset, entry, code.Get(), window, 8);
    uint32 keyAt = 0, length = got;
    if (lengths) {
        keyAt = dbtools_loc::ReadVarint(code.Get(), got, length);
        // The key is the entry's own and no longer than the map's keys: any other length is a
        // broken record.
        if (keyAt == 0 || length > maxKey || length > end - entry - keyAt) {
            dbtools_loc::LogError(PZ_FUNC_NAME, kRecordFailed);
            return false;
        }
        length = std::min(length, got - keyAt);
        range.m_Start += keyAt;
    }
    const int used = length ? reader.ParseIHT(code.Get() + keyAt, length, text.Get(), room) : -1;
    if (used < 0) {
        dbtools_loc::LogError(PZ_FUNC_NAME, kRecordFailed);
        return false;
    }
    const char* stored = reinterpret_cast<const char*>(text.Get());
    const char* wanted = key.GetPtr();
    if (exact) {
        compare = std::strcmp(wanted, stored);
        if (compare != 0)
            return true;
        range.m_WholeKey = 1;
    } else {
        const size_t n = std::min<size_t>(maxKey, std::strlen(wanted));
        compare = std::strncmp(wanted, stored, n);
        if (compare != 0)
            return true;
        range.m_WholeKey = std::strcmp(wanted, stored) == 0 ? 1 : 0;
    }
    range.m_Start += uint32(used);
    range.m_InternalKey = stored[0] == '.' ? 1 : 0;
    range.m_End = end;
    range.m_Table = table;
    range.m_Score = 100;
    ranges.push_back(range);
    return true;
}

bool CDBTools::SearchLocIndexTable(int map, unsigned int const& table, pz::StringW const& token,
                                   pz::vector<TTokenRange>& ranges, bool exact)
{
    TLocTable t;
    if (!dbtools_loc::FindLocTable(m_pReader.get(), unsigned(map), table, t))
        return false;
    const uint32 units = token.GetLength();
    if (units == 0)
        return true;
    DBReader::TBufferPtr scratch(m_pReader);
    const uint32 room = 4 * units;
    if (!scratch.Allocate(room))
        return false;
    pz::StringAS key(reinterpret_cast<char*>(scratch.Get()), room);
    key.SetString(token.GetPtr());

    const char* function = PZ_FUNC_NAME;
    const auto fill = [&](int record, int& compare) {
        if (FillMainEntryInfo(record, t.mapIndex, table, key, exact, compare, ranges))
            return true;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed reading base table record(%i)", "DBTools", function, record);
        return false;
    };
    int lo = 0, hi = int(t.baseSize / 8) - 1, mid = 0, compare = -1;
    bool matched = false;
    while (lo <= hi) {
        mid = (lo + hi) >> 1;
        if (!fill(mid, compare))
            return false;
        if (compare == 0) {
            matched = true;
            break;
        }
        if (compare > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Matching keys are contiguous around mid: each direction ends at its first other key.
    if (matched && lo < hi) {
        for (int r = mid - 1; r >= lo; --r) {
            if (!fill(r, compare))
                return false;
            if (compare != 0)
                break;
        }
        for (int r = mid + 1; r <= hi; ++r) {
            if (!fill(r, compare))
                return false;
            if (compare != 0)
                break;
        }
    }
    std::sort(ranges.begin(), ranges.end(), TTokenRange::freqCompare);
    return true;
}

bool CDBTools::FillPlaceEntryInfo(int record, unsigned int map, unsigned int const& table, unsigned long& start,
                                  unsigned long& length)
{
    if (!m_pReader)
        return false;
    TLocTable t;
    uint64 entry = 0, end = 0;
    uint32 keyLength = 0, used = 0;
    // Place entries always carry their key's length, whatever the map's capabilities say.
    if (!dbtools_loc::FindLocTable(m_pReader.get(), map, table, t) || !dbtools_loc::TableInRegionFile(*m_pReader, t) ||
        !ReadRecordBounds(*m_pReader, m_Customization, t, record, entry, end) ||
        (used = ReadKeyLength(*m_pReader, m_Customization, t, entry, end, keyLength)) == 0 ||
        keyLength > end - entry - used) {
        dbtools_loc::LogError(PZ_FUNC_NAME, kRecordFailed);
        return false;
    }
    start = entry + used + keyLength;
    length = end - start;
    return true;
}

int CDBTools::CompareUTF8SearchToken(pz::StringAS& token, unsigned long offset, bool exact, unsigned int map)
{
    if (!m_pReader)
        return -1;
    const uint16 maxKey = MaxKeyLength(*m_pReader);
    DBReader::TBufferPtr code(m_pReader), text(m_pReader);
    if (maxKey == 0 || !code.Allocate(maxKey) || !text.Allocate(maxKey))
        return -1;
    const uint32 got = ReadLoc(*m_pReader, m_Customization, map, 0, offset, code.Get(), maxKey, 8);
    // A key that does not fit the scratch is no key of this map.
    if (got == 0 || m_pReader->ParseIHT(code.Get(), got, text.Get(), maxKey) < 0)
        return INT_MAX;
    const char* stored = reinterpret_cast<const char*>(text.Get());
    if (exact)
        return std::strcmp(token.GetPtr(), stored);
    return std::strncmp(token.GetPtr(), stored, std::min<size_t>(token.GetLength(), maxKey));
}
