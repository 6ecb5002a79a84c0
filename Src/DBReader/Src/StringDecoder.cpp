// The string reader's section loading and its record decoders (pointer and chunked forms).
#include <DBReader/StringReader.h>

#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include "BitSources.h"
#include "ReaderLog.h"

#include <cstring>
#include "StringCodes.h"

namespace DBReader {

namespace {


template <class T> void Release(T*& p)
{
    pz::HeapFree(p);
    p = nullptr;
}

void LogLanguageIndex(const char* function, uint32 language)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Invalid language index : unLang( %d )", "DBReader", function, int(language));
}

bool TestBit(const uint8* mask, uint32 bit)
{
    return (mask[bit >> 3] >> (bit & 7)) & 1;
}
void SetBit(uint8* mask, uint32 bit)
{
    mask[bit >> 3] |= uint8(1u << (bit & 7));
}

// The letters of a packed code word, first letter lowest.
void Letters(int32 word, uint32 count, char* out)
{
    for (uint32 i = 0; i < count; ++i)
        out[i] = char(uint32(word) >> (8 * i) & 0xFF);
    out[count] = 0;
}

} // namespace

// What the header and the language fields of a record say.
struct CStringReader::THeader {
    uint32 n = 1;            // entries
    bool spoken = false;     // entry 0 has a spoken form, further ones say so themselves
    bool hasReference = false; // entry 0's language is a record of the map
    uint8 first = 0;         // entry 0's language (0 when out of range)
    bool firstLatin = false;
    int bestScore = 0;
    uint32 best = 0;         // the chosen entry
    uint8 bestRecord = 0;    // its language record
    int32 marker = -1;       // the entry whose spoken form the tag carries; -1 none
    uint32 badLanguage = 0;  // a further entry's language out of range, for the decoder's log
};

CStringReader::CStringReader(ILanguageUtils* languageUtils) : m_pLangUtils(languageUtils)
{
    PZ_ASSERT(m_pLangUtils != nullptr);
}

CStringReader::~CStringReader()
{
    Release(m_pBuffer);
    Release(m_pOffBuffer);
    Release(m_LangMask);
    Release(m_pStrIdx);
    Release(m_pDecodedMask);
    Release(m_pStrPos);
    Release(m_pSpokenMask);
}

bool CStringReader::ReadLanguages(pz::Stream& stream)
{
    uint32 first = 0, packed = 0, reserved = 0;
    uint16 count = 0, largest = 0, maxLen = 0;
    if (!stream.Read(first) || !stream.Read(count) || !stream.Read(largest) || !stream.Read(maxLen) ||
        !stream.Read(packed) || !stream.Read(reserved))
        return false;
    m_usLangCount = count;
    m_usMaxStrLen = maxLen;
    m_uPackedSizeField = packed;
    m_uReservedField = reserved;

    Release(m_pStrIdx);
    Release(m_pStrPos);
    Release(m_LangMask);
    Release(m_pDecodedMask);
    Release(m_pSpokenMask);
    // A map without languages still gets the work areas of one, so that no pointer is null.
    const uint32 slots = count ? count : 1;
    m_pStrIdx = static_cast<uint16*>(strcodes::Alloc(uint64(slots) * 2));
    m_pStrPos = static_cast<int32*>(strcodes::Alloc(uint64(slots) * 4));
    // A record holds a language in one byte, so languages past 255 never reach a mask: capping
    // the count keeps the width within its byte (for any count it would be below 2032) and
    // the masks within the bits that can be set.
    m_ucMaskBytes = uint8((count < 0xFF ? count : 0xFF) / 8 + 2);
    m_LangMask = static_cast<uint8*>(strcodes::Alloc(m_ucMaskBytes));
    m_pDecodedMask = static_cast<uint8*>(strcodes::Alloc(m_ucMaskBytes));
    m_pSpokenMask = static_cast<uint8*>(strcodes::Alloc(m_ucMaskBytes));
    m_bAllocFailed = false;
    if (!m_LangMask) {
        m_bAllocFailed = true;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> CStringReader failed allocating m_LangMask[%i]", "DBReader", PZ_FUNC_NAME, int(m_ucMaskBytes));
        return false;
    }
    if (!m_pStrIdx || !m_pStrPos || !m_pDecodedMask || !m_pSpokenMask) {
        m_bAllocFailed = true;
        return false;
    }

    // The scores belong to the records being replaced.
    for (TScoreMemo& memo : m_ScoreMemos)
        memo.m_Scores.clear();
    if (!m_Languages.Load(stream, count, largest)) {
        m_bAllocFailed = m_Languages.IsAllocFailed();
        return false;
    }
    m_pLanguageRecords = m_Languages.GetRecords();
    m_usMaxPackedSize = uint16(2 * (packed & 0xFFFF));
    const uint64 allBytes = (uint64(maxLen) + 1) * (uint64(count) + 1) * 2;
    if (allBytes > 0x7FFFFFFFu)
        return false;
    m_uAllLangBufSize = uint32(allBytes);

    // Room for one record whatever the other values say: a record is always read whole.
    Release(m_pBuffer);
    Release(m_pOffBuffer);
    const uint32 bufferBytes =
        m_uAllLangBufSize + 1 > uint32(m_usMaxPackedSize) + 2 ? m_uAllLangBufSize + 1 : uint32(m_usMaxPackedSize) + 2;
    m_pBuffer = static_cast<uint8*>(strcodes::Alloc(bufferBytes));
    if (!m_pBuffer) {
        m_bAllocFailed = true;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> CStringReader failed allocating m_pBuffer[%i]", "DBReader", PZ_FUNC_NAME, int(m_uAllLangBufSize));
        return false;
    }
    m_uBufferBytes = bufferBytes;
    return true;
}

bool CStringReader::ReadOtm(pz::Stream& stream)
{
    // A fixed name: the dictionaries' loading may log under a name of its own first, which would
    // overwrite the thread's buffer that PZ_FUNC_NAME points into.
    return m_Otm.LoadSection(stream, "DBReader::CStringReader::ReadOtm");
}

uint32 CStringReader::GetResultBytes(uint32 units) const
{
    if (units == 0)
        return m_uAllLangBufSize;
    // Two units: a name, its tag, its spoken form, ")" and a terminator; or two names and what a
    // dual name's format adds (as much as a tag).
    return GetMaxStringSize() * units + (units >= 2 ? (kSpokenTagUnits + 1) * 2 : 0);
}

int32 CStringReader::GetLanguageId(uint8 i) const
{
    const pz::TLanguageCode* record = Record(i);
    return record ? record->m_Language : -1;
}

const pz::TLanguageCode* CStringReader::Record(uint32 index) const
{
    // Record 255 would be language 256, which no record can hold: (language - 1) of an absent
    // language 0 lands there.
    return m_pLanguageRecords && index <= m_usLangCount && index < 0xFF ? &m_pLanguageRecords[index].m_Code : nullptr;
}

uint32 CStringReader::AddLangAndRegToPhoneme(const char* language, const char* region, const char* script, char16_t* out,
                                             bool plain)
{
    uint32 at = 0;
    out[at++] = plain ? u'S' : u'P';
    out[at++] = u'[';
    for (uint32 i = 0; i < 3; ++i)
        out[at++] = char16_t(uint8(language[i]));
    out[at++] = u'-';
    for (uint32 i = 0; i < 3; ++i)
        out[at++] = char16_t(uint8(region[i]));
    out[at++] = u'-';
    for (uint32 i = 0; i < 4; ++i)
        out[at++] = char16_t(uint8(script[i]));
    out[at++] = u']';
    if (!plain)
        out[at++] = u'(';
    return at;
}

uint8* CStringReader::ScoreRows(const pz::TLanguageCode& wanted)
{
    const uint32 records = uint32(m_usLangCount) + 1;
    if (records > kMaxMemoRecords)
        return nullptr;
    for (TScoreMemo& memo : m_ScoreMemos)
        if (!memo.m_Scores.empty() && memo.m_Wanted.m_Language == wanted.m_Language &&
            memo.m_Wanted.m_Region == wanted.m_Region && memo.m_Wanted.m_Script == wanted.m_Script &&
            memo.m_Wanted.m_Variant == wanted.m_Variant)
            return memo.m_Scores.data();
    TScoreMemo& memo = m_ScoreMemos[m_uNextScoreMemo];
    m_uNextScoreMemo = (m_uNextScoreMemo + 1) % kScoreMemos;
    memo.m_Scores.resize(records * records);
    if (memo.m_Scores.size() != records * records) {
        memo.m_Scores.clear();
        return nullptr;
    }
    std::memset(memo.m_Scores.data(), 0xFF, memo.m_Scores.size());
    memo.m_Wanted = wanted;
    return memo.m_Scores.data();
}

int CStringReader::MatchCost(uint8* rows, const pz::TLanguageCode& wanted, uint32 code, uint32 reference) const
{
    if (!rows)
        return wanted.MatchCostISO(*Record(code), *Record(reference));
    uint8& known = rows[reference * (uint32(m_usLangCount) + 1) + code];
    if (known == 0xFF)
        known = uint8(wanted.MatchCostISO(*Record(code), *Record(reference)));
    return known;
}

template <class TBits>
bool CStringReader::ReadHeader(TBits& bits, const pz::TLanguageCode* wanted, uint32 count, THeader* hs, bool fillMask)
{
    // The layout is read once; each wanted language keeps its own choice of entry.
    THeader& h = hs[0];
    const uint32 languageBits = m_Languages.GetLanguageIndexBits();
    const uint32 limit = uint32(m_usLangCount) + 2;
    uint32 multi = 0, counted = 0, extra = 0, spoken = 0, first = 0;
    if (!bits.Bit(multi) || (multi && !bits.Bit(counted)) ||
        (counted && !bits.Take(m_Languages.GetEntryCountBits(), extra)) || !bits.Bit(spoken) ||
        !bits.Take(languageBits, first))
        return false;
    h.n = !multi ? 1 : !counted ? 2 : extra + 2;
    // More entries than the map has languages would outrun the per-record tables.
    if (h.n > m_usLangCount)
        return false;
    h.spoken = spoken != 0;
    const uint32 l1 = first + 1;
    h.hasReference = l1 < limit && l1 <= 0xFF;
    const pz::TLanguageCode* reference = h.hasReference ? Record(l1 - 1) : nullptr;
    if (reference) {
        h.first = uint8(l1);
        h.firstLatin = reference->m_Script == strcodes::kLatn;
        h.bestRecord = uint8(l1 - 1);
    }
    h.marker = h.spoken ? 0 : -1;
    for (uint32 j = 1; j < count; ++j)
        hs[j] = h;
    // The scores of each wanted language, remembered from record to record.
    uint8* rows[4] = {nullptr, nullptr, nullptr, nullptr};
    if (reference)
        for (uint32 j = 0; j < count && j < 4; ++j)
            rows[j] = ScoreRows(wanted[j]);
    const uint32 referenceRecord = l1 - 1;
    if (reference)
        for (uint32 j = 0; j < count; ++j)
            hs[j].bestScore = MatchCost(j < 4 ? rows[j] : nullptr, wanted[j], referenceRecord, referenceRecord);
    if (fillMask)
        m_LangMask[m_ucMaskBytes - 1] = h.first;
    m_pStrIdx[0] = 0;
    std::memset(m_pSpokenMask, 0, m_ucMaskBytes);
    if (h.spoken)
        SetBit(m_pSpokenMask, 0);

    uint32 largestIndex = 0;
    for (uint32 k = 1; k < h.n; ++k) {
        uint32 value = 0, index = 0;
        if (!bits.Take(languageBits, value) || !bits.Take(languageBits, index))
            return false;
        const uint32 l = value + 1;
        if (l >= limit || l > 0xFF || (l - 1) / 8 >= uint32(m_ucMaskBytes) - 1) {
            h.badLanguage = l;
            return false;
        }
        // An index repeats an earlier entry's or is the next new one: the texts are stored in
        // first-use order, which a skipped index would leave without a meaning.
        if (index >= h.n || index > largestIndex + 1)
            return false;
        if (index > largestIndex)
            largestIndex = index;
        m_pStrIdx[k] = uint16(index);
        if (fillMask)
            SetBit(m_LangMask, l - 1);
        const pz::TLanguageCode& code = *Record(l - 1);
        for (uint32 j = 0; j < count; ++j) {
            THeader& o = hs[j];
            // Without a reference language no entry outscores entry 0.
            int s = reference ? MatchCost(j < 4 ? rows[j] : nullptr, wanted[j], l - 1, referenceRecord) : 0;
            if (s <= 2 && o.firstLatin)
                s = 0;
            if (o.n == 2 && code.m_Variant == 0 && o.bestScore == 2)
                o.bestScore = 0;
            if (s > o.bestScore) {
                o.bestScore = s;
                o.best = k;
                o.bestRecord = uint8(l - 1);
                o.marker = -1;
            }
        }
        if (h.spoken) {
            uint32 has = 0;
            if (!bits.Bit(has))
                return false;
            if (has) {
                SetBit(m_pSpokenMask, k);
                for (uint32 j = 0; j < count; ++j)
                    if (hs[j].best == k)
                        hs[j].marker = int32(k);
            }
        }
    }
    return true;
}

bool CStringReader::DecodeEntry(const uint8* record, uint32 index, char16_t* out, uint32& bitPos, uint32 bitLimit,
                                uint32 capacity)
{
    // A text shared by entries is decoded again from where it was first found.
    if (TestBit(m_pDecodedMask, index)) {
        uint32 again = uint32(m_pStrPos[index]);
        return m_Otm.DecodeString(record, out, again, bitLimit, capacity);
    }
    SetBit(m_pDecodedMask, index);
    m_pStrPos[index] = int32(bitPos);
    return m_Otm.DecodeString(record, out, bitPos, bitLimit, capacity);
}

bool CStringReader::DecompressStrings(const char* data, const pz::TLanguageCode* wanted, uint32 count, char16_t* buffer,
                                      pz::StringW* out, uint32 dataBytes)
{
    // Four languages make the most a caller asks for; more go one at a time.
    constexpr uint32 kMaxWanted = 4;
    if (!m_pBuffer || !data || !buffer || count == 0 || count > kMaxWanted)
        return false;
    std::memset(m_LangMask, 0, m_ucMaskBytes);
    std::memset(m_pDecodedMask, 0, m_ucMaskBytes);
    const uint8* record = reinterpret_cast<const uint8*>(data);
    const uint32 maxBytes = uint32(m_usMaxPackedSize) + 2;
    const uint32 bitLimit = (dataBytes < maxBytes ? dataBytes : maxBytes) * 8;
    // The header's layout does not depend on the language: only the chosen entry does.
    uint32 best[kMaxWanted] = {};
    uint32 last = 0, p = 0;
    THeader hs[kMaxWanted];
    bits::CRecordBits source(record, p, bitLimit);
    if (!ReadHeader(source, wanted, count, hs, true))
        return false;
    for (uint32 k = 0; k < count; ++k) {
        best[k] = hs[k].best;
        last = hs[k].best > last ? hs[k].best : last;
    }
    const THeader& h = hs[0];
    const uint32 nameUnits = uint32(m_usMaxStrLen) + 1;
    // Each name straight into its place; a failure leaves none of them, as out came in empty.
    for (uint32 i = 0; i <= last && i < h.n; ++i) {
        const uint32 index = m_pStrIdx[i];
        buffer[0] = 0;
        if (!DecodeEntry(record, index, buffer, p, bitLimit, nameUnits)) {
            for (uint32 k = 0; k < count; ++k)
                out[k].Empty();
            return false;
        }
        for (uint32 k = 0; k < count; ++k)
            if (best[k] == i)
                out[k] = buffer;
    }
    buffer[0] = 0;
    return true;
}

bool CStringReader::DecompressString(const char* data, uint32 offset, const pz::TLanguageCode& wanted, char16_t** out,
                                     char** offOut, uint8* entriesOut, bool withTag, uint16 country, uint32 dataBytes)
{
    if (!m_pBuffer || !data)
        return false;
    const bool allEntries = entriesOut != nullptr;
    const uint32 offBytes = (m_uAllLangBufSize + 2 > uint32(m_usMaxPackedSize) + 2 ? m_uAllLangBufSize + 2
                                                                                  : uint32(m_usMaxPackedSize) + 2) +
                            15;
    if ((allEntries || !out) && !m_pOffBuffer) {
        m_pOffBuffer = static_cast<char16_t*>(strcodes::Alloc(offBytes));
        if (!m_pOffBuffer) {
            LogReaderError(PZ_FUNC_NAME, "Failed to allocate m_pOffBuffer!");
            return false;
        }
    }
    char16_t* area = m_pOffBuffer;
    char16_t** target = out ? out : &area;
    if (!out && offOut)
        *offOut = reinterpret_cast<char*>(m_pOffBuffer);
    std::memset(m_LangMask, 0, m_ucMaskBytes);
    std::memset(m_pDecodedMask, 0, m_ucMaskBytes);
    if (allEntries) {
        *target = m_pOffBuffer;
        *entriesOut = 0;
        withTag = false;
    }
    char16_t* start = *target;
    start[0] = 0;

    const uint8* record = reinterpret_cast<const uint8*>(data) + offset;
    const uint32 maxBytes = uint32(m_usMaxPackedSize) + 2;
    // dataBytes counts from data, the record starts offset bytes later.
    const uint32 available = offset < dataBytes ? dataBytes - offset : 0;
    const uint32 bitLimit = (available < maxBytes ? available : maxBytes) * 8;
    uint32 p = 0;
    bits::CRecordBits source(record, p, bitLimit);
    THeader h;
    if (!ReadHeader(source, &wanted, 1, &h, true)) {
        if (h.badLanguage)
            LogLanguageIndex(PZ_FUNC_NAME, h.badLanguage);
        start[0] = 0;
        return false;
    }
    if (allEntries)
        *entriesOut = uint8(h.n - 1);

    const uint32 nameUnits = uint32(m_usMaxStrLen) + 1;
    const uint32 areaUnits = offBytes / 2;
    char16_t* pos = start;
    for (uint32 i = 0; i < h.n; ++i) {
        uint32 capacity = nameUnits;
        if (allEntries) {
            // Each entry is followed by one more unit that closes the list.
            const uint32 used = uint32(pos - start);
            if (used + 2 > areaUnits)
                return false;
            if (capacity > areaUnits - used - 1)
                capacity = areaUnits - used - 1;
        }
        if (!DecodeEntry(record, m_pStrIdx[i], pos, p, bitLimit, capacity)) {
            start[0] = 0;
            return false;
        }
        if (allEntries) {
            pos += pz::wcslen(pos) + 1;
            *pos = 0;
            continue;
        }
        if (i != h.best) {
            start[0] = 0;
            continue;
        }
        if (!withTag)
            return true;
        pos += pz::wcslen(pos) + 1;
        break;
    }
    if (allEntries)
        return true;

    // The tag: the chosen entry's language, region and script, and its spoken form.
    const pz::TLanguageCode& code = *Record(h.bestRecord);
    char language[4], region[4], script[5];
    Letters(code.m_Language, 3, language);
    Letters(code.m_Region, 3, region);
    Letters(code.m_Script, 4, script);
    if (country != 255 && code.m_Region == strcodes::kZZZ) {
        char iso[4] = {0, 0, 0, 0};
        if (m_pLangUtils && m_pLangUtils->GetCountryISOStr(iso, country))
            std::memcpy(region, iso, 3);
    }
    if (!h.spoken || h.marker < 0) {
        pos += AddLangAndRegToPhoneme(language, region, script, pos, true);
        *pos = 0;
        return true;
    }
    char16_t* form = pos + AddLangAndRegToPhoneme(language, region, script, pos, false);
    // The spoken forms follow every text: the texts after the chosen one are passed over first.
    for (uint32 i = h.best + 1; i < h.n; ++i) {
        const uint32 index = m_pStrIdx[i];
        if (TestBit(m_pDecodedMask, index))
            continue;
        SetBit(m_pDecodedMask, index);
        if (!m_Otm.DecodeString(record, form, p, bitLimit, nameUnits)) {
            start[0] = 0;
            return false;
        }
    }
    for (uint32 e = 0; e <= uint32(h.marker); ++e) {
        if (!TestBit(m_pSpokenMask, e))
            continue;
        if (!m_Otm.DecodeString(record, form, p, bitLimit, nameUnits)) {
            start[0] = 0;
            return false;
        }
    }
    const uint32 length = pz::wcslen(form);
    form[length] = u')';
    form[length + 1] = 0;
    return true;
}

bool CStringReader::DecompressString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill,
                                     const pz::TLanguageCode& wanted, char16_t*& out)
{
    if (!out) {
        LogReaderError(PZ_FUNC_NAME, "String decompress buffer not valid!");
        return false;
    }
    out[0] = 0;
    if (!m_pDecodedMask)
        return false;
    std::memset(m_pDecodedMask, 0, m_ucMaskBytes);
    // No record is longer than the largest one of the map, whichever form reads it.
    const uint32 start = bitCounter;
    bits::CChunkBits source(accumulator, refill, bitCounter);
    THeader h;
    if (!ReadHeader(source, &wanted, 1, &h, false)) {
        if (h.badLanguage)
            LogLanguageIndex(PZ_FUNC_NAME, h.badLanguage);
        return false;
    }
    const uint32 target = m_pStrIdx[h.best];
    const uint32 bitLimit = (uint32(m_usMaxPackedSize) + 2) * 8;
    uint32 texts = 0;
    for (uint32 i = 0; i < h.n; ++i) {
        const uint32 index = m_pStrIdx[i];
        if (TestBit(m_pDecodedMask, index))
            continue;
        SetBit(m_pDecodedMask, index);
        if (!m_Otm.DecodeString(accumulator, bitCounter, refill, out, uint32(m_usMaxStrLen) + 1) ||
            bitCounter - start > bitLimit) {
            out[0] = 0;
            return false;
        }
        if (texts++ == target)
            return true;
    }
    out[0] = 0;
    return false;
}

} // namespace DBReader
