// The reader's name operations: string records read from a tile's string data under the strings
// lock and decoded by the string reader into the result buffer of the caller's slot or thread.
#include <DBReader/MapDBReader.h>

#include <DBReader/DBStorage.h>
#include <DBReader/StringReader.h>

#include <Platform/IO/Log.h>
#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>

#include "ReaderLog.h"

#include <cstring>
#include "StringCodes.h"

namespace DBReader {

// Static, so one lock serves the readers together. It guards the result buffers and the string
// reader's single read buffer. It is taken again by a thread that already holds it, as when
// ReadString_ChunkRead reaches GetStringBuffer, so it has to stay re-entrant.
pz::ThreadSync TStringBuffs::m_locker;

namespace {

// What a read gives when there is no buffer to put a text into.
const char16_t kNoText[1] = {0};

// The log names of the operations that hand their name down to the record read and the decode:
// a name from PZ_FUNC_NAME lives in the thread's one buffer, which the next use overwrites.
const char kReadStringName[] = "DBReader::CDBReader::ReadString";
const char kReadString2LangsName[] = "DBReader::CDBReader::ReadString_2Langs";
const char kReadStringAllLanguagesName[] = "DBReader::CDBReader::ReadStringAllLanguages";
const char kReadStringAndPhonemeName[] = "DBReader::CDBReader::ReadStringAndPhoneme";

void LogDecodeFailure(const char* function, const char* operation, uint32 offset, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> %s failed decompressing string from offset(%i) in tile (%u)!", "DBReader", function, operation,
              int(offset), tileId);
}

// Gives buffer at least bytes; false (the buffer kept) without memory.
bool Fit(TStringBuffs::TBuffer& buffer, uint32 bytes)
{
    if (buffer.m_pData && buffer.m_uBytes >= bytes)
        return true;
    // The new block is obtained before the old one is freed, so that a failure leaves the buffer
    // usable. The old text is not carried over, and pointers handed out earlier are invalid after
    // growth.
    char16_t* grown = static_cast<char16_t*>(strcodes::Alloc(bytes));
    if (!grown)
        return false;
    pz::HeapFree(buffer.m_pData);
    buffer.m_pData = grown;
    buffer.m_uBytes = bytes;
    return true;
}

// Copies text into out, cut to room units with its terminator.
void CopyText(char16_t* out, uint32 room, const char16_t* text)
{
    // room counts UTF-16 units and must be at least 1, since the terminator is written in any
    // case. With room 4, "Berlin" becomes "Ber" and a terminator.
    uint32 i = 0;
    for (; i + 1 < room && text[i]; ++i)
        out[i] = text[i];
    out[i] = 0;
}

// The comparison form of a dual name's half: folded, trimmed.
pz::StringW Folded(const char16_t* text)
{
    pz::StringW folded(text);
    pz::vector<char16_t> units;
    // Normalising works in place, so it gets a writable copy that includes the terminator. If the
    // vector could not be sized, the text comes back unfolded, which makes the comparison stricter
    // but still valid.
    units.resize(pz::wcslen(text) + 1);
    if (units.size() != pz::wcslen(text) + 1)
        return folded;
    std::memcpy(units.data(), text, units.size() * 2);
    pz::wcs_normalize(units.data(), true);
    folded.SetString(units.data());
    return folded.Trimmed();
}

// A refill of a chunked name read: the next 8 bytes at the source's offset, as ReadMapByte
// gives them, from the window while it holds them, else from a new window read there. Only a
// window cut short by the end of the data serves a short chunk; nothing read falls back to
// ReadMapByte, which fails and logs as a plain refill would.
bool RefillFromWindow(CDBReader& reader, TStringBuffs::TChunkSource& source)
{
    using TSource = TStringBuffs::TChunkSource;
    // Unified and link data encode more than a byte count in the read size: read as they were.
    if (source.m_Type == eMapDataUnified || source.m_Type == eMapDataLinks)
        return reader.ReadMapByte(source.m_nTileId, source.m_Offset, source.m_Accumulator, source.m_Type,
                                  source.m_Customization);
    // Wraps to a large value when the offset lies before the window; the first test below rejects
    // that case.
    const uint32 at = source.m_Offset - source.m_WindowStart;
    // A full window has to hold 8 whole bytes from here. Were it 64 bytes long, position 56 would
    // be served from it, while 57 would cause a new read starting there. A short window also
    // serves its last few bytes.
    const bool held = source.m_Offset >= source.m_WindowStart && at < source.m_WindowBytes &&
                      (at + 8 <= source.m_WindowBytes || source.m_WindowBytes < TSource::kWindowBytes);
    if (!held) {
        const int32 read = reader.ReadMapData(source.m_nTileId, source.m_Offset, source.m_Window, TSource::kWindowBytes,
                                              source.m_Type, source.m_Customization, nullptr);
        // The new window begins exactly at the wanted offset, so the copy below starts at its
        // first byte. After a failed read the size is 0, and the next refill cannot take the
        // window for a valid one.
        source.m_WindowStart = source.m_Offset;
        source.m_WindowBytes = read > 0 ? uint32(read) : 0;
        if (read <= 0)
            return reader.ReadMapByte(source.m_nTileId, source.m_Offset, source.m_Accumulator, source.m_Type,
                                      source.m_Customization);
    }
    const uint32 from = source.m_Offset - source.m_WindowStart;
    const uint32 left = source.m_WindowBytes - from;
    std::memcpy(&source.m_Accumulator, source.m_Window + from, left < 8 ? left : 8);
    // Moves by a full 8 even after a short chunk. The next offset then lies beyond the short
    // window, so the refill after the last bytes goes to a new read instead of serving them twice.
    source.m_Offset += 8;
    return true;
}

} // namespace

// For callers that need a text to stay put while they use it: with the lock held, other threads
// cannot start a locked name read into the shared buffers. The holder gets a null lock if the lock
// could not be started.
CStringsLockHolder GetStringsLocker()
{
    return CStringsLockHolder(TStringBuffs::m_locker.StartSync(true) ? &TStringBuffs::m_locker : nullptr);
}

// In bytes, not in UTF-16 units: ReadStringAutoLang halves it to get the room for a copy. It is 0
// without a string reader.
uint32 CDBReader::GetMaxStringSize() const
{
    return m_pStringReader ? m_pStringReader->GetMaxStringSize() : 0;
}

// The size a caller must provide for the mask of ReadStringAllLanguages, which clears and fills
// that many bytes.
uint8 CDBReader::GetMaxStringLangMaskBytes() const
{
    return m_pStringReader ? m_pStringReader->GetMaxStringLangMaskBytes() : 0;
}

// The result counts languages from 1, as ReadStringAutoLang compares it with a mask bit's index
// plus one; 0 stands for no choice.
uint8 CDBReader::GetBestMapLangId(int scriptHint, uint8* mask)
{
    return m_pStringReader ? m_pStringReader->GetBestMapLanguageIdx(scriptHint, mask) : 0;
}

uint8 CDBReader::GetBestMapLangId(const pz::TLanguageCode& wanted, uint8* mask)
{
    return m_pStringReader ? m_pStringReader->GetBestMapLanguageIdx(wanted, mask) : 0;
}

bool CDBReader::AreAbbrevPairs(const pz::StringW& a, const pz::StringW& b) const
{
    return m_pStringReader && m_pStringReader->AreAbbrevPairs(a, b);
}

bool CDBReader::IsAbbrevWord(const pz::StringW& w) const
{
    return m_pStringReader && m_pStringReader->IsAbbrevWord(w);
}

bool CDBReader::IsConjunctionWord(const pz::StringW& w) const
{
    return m_pStringReader && m_pStringReader->IsConjunctionWord(w);
}

// The lock is released on return, but the pointer stays usable until the buffer is grown or
// released. Its text lasts only until the next read for the same slot or thread.
char16_t* CDBReader::GetStringBuffer(TDBAccessSlot slot, uint32 units)
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    uint32 bytes = 0;
    return HeldStringBuffer(slot, units, bytes);
}

// The caller must hold the strings lock. units is 1 for a single name, 2 for a dual or tagged one
// and 0 for a record's whole list. bytes receives the buffer's full size, which can be larger than
// the request. A non-null result also tells the caller that the string reader exists.
char16_t* CDBReader::HeldStringBuffer(TDBAccessSlot slot, uint32 units, uint32& bytes)
{
    bytes = 0;
    if (!m_pStringReader)
        return nullptr;
    if (!m_pStringBuffs) {
        m_pStringBuffs = new TStringBuffs();
        if (!m_pStringBuffs)
            return nullptr;
    }
    // A buffer is made at once for the largest request of any kind (a slot that read one name
    // may ask for every entry next), so that it never moves under the automatic choice, which
    // works on it outside the lock; it grows only for the string reader of a larger map.
    uint32 needed = m_pStringReader->GetResultBytes(units);
    // If one name took 400 bytes, two 900 and a whole list 6000, a request for one name would
    // still get a buffer of 6000.
    for (uint32 largest : {m_pStringReader->GetResultBytes(0), m_pStringReader->GetResultBytes(2)})
        needed = largest > needed ? largest : needed;
    TStringBuffs::TBuffer* buffer = nullptr;
    // Slots up to eDBAccessSearch have a fixed buffer each, shared by whoever reads with that
    // slot. For higher values the calling thread gets a buffer of its own.
    if (slot <= eDBAccessSearch) {
        buffer = &m_pStringBuffs->m_Slots[slot];
    } else {
        const pthread_t self = pthread_self();
        auto found = m_pStringBuffs->m_Threads.find(self);
        if (found == m_pStringBuffs->m_Threads.end()) {
            auto added = m_pStringBuffs->m_Threads.insert(pz::pair<const pthread_t, TStringBuffs::TBuffer>(self, {}));
            if (!added.second)
                return nullptr;
            if (!Fit(added.first->second, needed)) {
                // A thread's entry is not left behind without memory, so an entry found later has
                // a buffer to start from.
                m_pStringBuffs->m_Threads.erase(added.first);
                return nullptr;
            }
            found = added.first;
        }
        buffer = &found->second;
    }
    // Returns at once for an entry just added. It does the work for a slot's first use and for a
    // buffer that has become too small.
    if (!Fit(*buffer, needed))
        return nullptr;
    bytes = buffer->m_uBytes;
    return buffer->m_pData;
}

// Makes every text pointer handed out by this reader invalid, so it must not run while a caller
// still uses one.
void CDBReader::ReleaseStringReaderBuffs()
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    if (!m_pStringBuffs)
        return;
    for (TStringBuffs::TBuffer& buffer : m_pStringBuffs->m_Slots)
        pz::HeapFree(buffer.m_pData);
    for (auto& entry : m_pStringBuffs->m_Threads)
        pz::HeapFree(entry.second.m_pData);
    delete m_pStringBuffs;
    // Lets the next request build the buffers anew. The chunk source goes with them, and its
    // refill is then bound again on the next chunked read.
    m_pStringBuffs = nullptr;
}

// Needs the strings lock and an existing string reader: the record lands in that reader's one read
// buffer, and the next read overwrites it. Callers get both by asking for HeldStringBuffer first.
bool CDBReader::ReadStringRecord(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                                 TMapDataTypes type, const char* function, uint32& bytes)
{
    const int32 read = ReadMapData(tileId, offset, m_pStringReader->GetReadBuffer(),
                                   uint32(m_pStringReader->GetMaxPackedSize()) + 2, type, customization, nullptr);
    if (read <= 0) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Fail read string from (%d) in tile (%u)!", "DBReader", function, int(offset), tileId);
        ReportCorruptedTileData(tileId);
        return false;
    }
    // A read shorter than requested is normal, since the request is sized for the largest record.
    // The decode is bounded by this count.
    bytes = uint32(read);
    return true;
}

// Turns a language number into a code: 0 is the map language, 2 and up index the map's language
// list, so 5 is entry 3. The number 1, an index not in the list, and 0 without language utilities
// all end at the normalised default.
pz::TLanguageCode CDBReader::WantedLanguage(uint32 language) const
{
    if (language == 0 && m_pLanguageUtils)
        return m_pLanguageUtils->GetMapLanguage();
    const CMapLanguagesList::TLanguageInfo* info =
        language >= 2 && m_pStringReader ? m_pStringReader->GetLanguages().GetLanguageInfo(int(language - 2)) : nullptr;
    if (info)
        return info->m_Code;
    // Normalised only when it is the answer: every name read asks, and most have a language.
    pz::TLanguageCode wanted;
    wanted.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return wanted;
}

// Does not return null: a failure gives an empty text, either the constant one or the emptied
// result buffer. The text lies in the slot's or thread's buffer, so a caller has to take it over
// before its next read there.
const char16_t* CDBReader::DecodeName(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                                      uint32 language, TMapDataTypes type, bool withTag, uint32 country,
                                      const char* function, const char* operation)
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    uint32 room = 0;
    char16_t* buffer = HeldStringBuffer(customization.slot, withTag ? 2 : 1, room);
    if (!buffer)
        return kNoText;
    // The buffer still holds the previous name, so it is emptied before the record is read;
    // otherwise a failed read would return that name.
    buffer[0] = 0;
    uint32 bytes = 0;
    if (!ReadStringRecord(offset, tileId, customization, type, function, bytes))
        return buffer;
    const pz::TLanguageCode wanted = WantedLanguage(language);
    // Only the low 16 bits of country reach the decoder, and bytes keeps it within what was read.
    if (!m_pStringReader->DecompressString(reinterpret_cast<const char*>(m_pStringReader->GetReadBuffer()), 0, wanted,
                                           &buffer, nullptr, nullptr, withTag, uint16(country & 0xFFFF), bytes)) {
        LogDecodeFailure(function, operation, offset, tileId);
        ReportCorruptedTileData(tileId);
        // A decode that fails midway may have written part of a name, which must not be shown.
        buffer[0] = 0;
    }
    return buffer;
}

// The unnamed flag has no effect here.
const char16_t* CDBReader::ReadString(uint32 offset, uint32 tileId, bool, const TReaderCustomization& customization,
                                      uint32 language, TMapDataTypes type)
{
    return DecodeName(offset, tileId, customization, language, type, false, 0, kReadStringName, "ReadString");
}

// Reads the record once and gives one text per requested language, in the order of languages. A
// false return can leave texts already decoded in out, so the caller has to go by the result and
// not by whether a text is empty.
bool CDBReader::ReadStringLanguages(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                                    const uint32* languages, uint32 count, pz::StringW* out, TMapDataTypes type)
{
    for (uint32 i = 0; i < count; ++i)
        out[i].Empty();
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    uint32 room = 0;
    char16_t* buffer = HeldStringBuffer(customization.slot, 1, room);
    if (!buffer)
        return false;
    uint32 bytes = 0;
    if (!ReadStringRecord(offset, tileId, customization, type, kReadStringName, bytes))
        return false;
    // At most a few languages: the codes sit on the stack, and a code asked twice (the map
    // language is often a stored one) is decoded once.
    pz::TLanguageCode codes[8];
    // The record's entries decoded once for all the languages; a record with a fault is decoded
    // again one language at a time, which logs and reports what failed.
    if (count <= 4) {
        // Up to four languages are decoded in one pass. Larger requests, and records on which that
        // pass fails, go through the loop below, which works out the codes again.
        for (uint32 i = 0; i < count; ++i)
            codes[i] = WantedLanguage(languages[i]);
        if (m_pStringReader->DecompressStrings(reinterpret_cast<const char*>(m_pStringReader->GetReadBuffer()), codes,
                                               count, buffer, out, bytes))
            return true;
    }
    for (uint32 i = 0; i < count; ++i) {
        const pz::TLanguageCode wanted = WantedLanguage(languages[i]);
        bool decoded = false;
        // If the map language is also stored entry 3, the request {0, 5} decodes once and copies
        // out[0] to out[1]. All four parts of the code have to agree. Only the first eight codes
        // are remembered; later languages can still reuse those.
        for (uint32 k = 0; k < i && k < 8 && !decoded; ++k)
            if (codes[k].m_Language == wanted.m_Language && codes[k].m_Region == wanted.m_Region &&
                codes[k].m_Script == wanted.m_Script && codes[k].m_Variant == wanted.m_Variant) {
                out[i] = out[k];
                decoded = true;
            }
        if (i < 8)
            codes[i] = wanted;
        if (decoded)
            continue;
        buffer[0] = 0;
        if (!m_pStringReader->DecompressString(reinterpret_cast<const char*>(m_pStringReader->GetReadBuffer()), 0,
                                               wanted, &buffer, nullptr, nullptr, false, 0, bytes)) {
            LogDecodeFailure(kReadStringName, "ReadString", offset, tileId);
            ReportCorruptedTileData(tileId);
            // One language that cannot be decoded fails the whole request, and the languages after
            // it are not tried.
            return false;
        }
        out[i] = buffer;
    }
    return true;
}

// Decodes from 8-byte chunks instead of a record read ahead. The lock stays held over the whole
// decode, as the chunk source is shared by the reader's chunked reads.
const char16_t* CDBReader::ReadString_ChunkRead(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                                                uint32 language, TMapDataTypes type)
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    uint32 room = 0;
    char16_t* buffer = HeldStringBuffer(customization.slot, 1, room);
    if (!buffer)
        return kNoText;
    buffer[0] = 0;
    TStringBuffs::TChunkSource& source = m_pStringBuffs->m_Chunk;
    if (!source.m_Refill) {
        TStringBuffs::TChunkSource* from = &source;
        // Bound once and kept with the buffers. It captures the address of the chunk source, so
        // the source must not move or be released while the refill can still run.
        source.m_Refill = pz::procedure<bool>([this, from]() { return RefillFromWindow(*this, *from); });
        if (!source.m_Refill)
            return buffer;
    }
    // The refill takes its tile, offset, type and customization from these fields on each call, so
    // they have to be complete before the decode asks for the first bit.
    source.m_nTileId = tileId;
    source.m_Offset = offset;
    source.m_Accumulator = 0;
    source.m_Type = type;
    source.m_Customization = customization;
    source.m_WindowStart = 0;
    // A size of 0 makes the first refill read afresh. Without this reset, bytes of a previous tile
    // at a similar offset could be served.
    source.m_WindowBytes = 0;
    return ReadString_ChunkRead(source.m_Accumulator, source.m_Refill, customization, language, type);
}

// Works on any source of bytes the caller supplies through the refill, so the data type is not
// needed. The lock covers just the buffer lookup here, while the overload above holds it
// throughout.
const char16_t* CDBReader::ReadString_ChunkRead(uint64& accumulator, pz::procedure<bool>& refill,
                                                const TReaderCustomization& customization, uint32 language, TMapDataTypes)
{
    char16_t* buffer = GetStringBuffer(customization.slot, 1);
    if (!buffer)
        return kNoText;
    buffer[0] = 0;
    const pz::TLanguageCode wanted = WantedLanguage(language);
    // The counter starts at 0, so that the first bit refills.
    uint32 counter = 0;
    // A failed decode only gives an empty text. No tile or offset is known here to log or report.
    if (!m_pStringReader->DecompressString(accumulator, counter, refill, wanted, buffer))
        buffer[0] = 0;
    return buffer;
}

// Decodes one record in two languages and joins the texts, unless one already says what the other
// does.
const char16_t* CDBReader::ReadString_2Langs(uint32 offset, uint32 tileId, bool, const pz::TLanguageCode languages[2],
                                             const char16_t* format, const TReaderCustomization& customization)
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    uint32 bufferBytes = 0;
    char16_t* buffer = HeldStringBuffer(customization.slot, 2, bufferBytes);
    if (!buffer)
        return kNoText;
    buffer[0] = 0;
    uint32 bytes = 0;
    if (!ReadStringRecord(offset, tileId, customization, eMapDataStrings, kReadString2LangsName, bytes))
        return buffer;
    const uint32 nameBytes = m_pStringReader->GetMaxStringSize();
    // The halves need their own memory, because the result buffer is where the joined text is put
    // together.
    TBufferPtr first(this), second(this);
    if (!first.Allocate(nameBytes))
        return buffer;
    if (!second.Allocate(nameBytes))
        return buffer;
    char16_t* texts[2] = {reinterpret_cast<char16_t*>(first.Get()), reinterpret_cast<char16_t*>(second.Get())};
    for (int i = 0; i < 2; ++i) {
        texts[i][0] = 0;
        if (!m_pStringReader->DecompressString(reinterpret_cast<const char*>(m_pStringReader->GetReadBuffer()), 0,
                                               languages[i], &texts[i], nullptr, nullptr, false, 0, bytes)) {
            // A failure empties just this half and the loop goes on, so the other language can
            // still supply a name.
            LogDecodeFailure(kReadString2LangsName, "ReadString", offset, tileId);
            ReportCorruptedTileData(tileId);
            buffer[0] = 0;
            texts[i][0] = 0;
        }
    }
    const char16_t* a = texts[0];
    const char16_t* b = texts[1];
    // Containment is tested on the texts as they are, equality on the folded forms. "Wien" and
    // "WIEN" contain neither the other but are the same, so only the first is shown.
    const bool same = pz::wcscmp_nocase(Folded(a).GetPtr(), Folded(b).GetPtr()) == 0;
    const bool aHasB = pz::wcsstr(a, b) != nullptr;
    const bool bHasA = pz::wcsstr(b, a) != nullptr;
    const uint32 room = bufferBytes / 2;
    if (!aHasB && !bHasA && !same) {
        pz::StringW dual;
        // "Bruxelles" and "Brussel" are joined as "Bruxelles Brussel" by the default format. A
        // format passed in has to take exactly two strings.
        dual.Format_(format ? format : u"%s %s", a, b);
        CopyText(buffer, room, dual.GetPtr());
    } else {
        // The more complete text wins: for "Roma" and "Roma Capitale" the second is taken. If the
        // first contains the second, or both are the same, the first is taken.
        CopyText(buffer, room, !aHasB && !same ? b : a);
    }
    return buffer;
}

// Fills the buffer with the record's entries one after the other, each with its terminator. count
// is the number of entries beyond entry 0, so there are count + 1 texts, and 0 means a single one.
// mask may be null.
const char16_t* CDBReader::ReadStringAllLanguages(uint32 offset, uint32 tileId, uint32& count, uint8* mask,
                                                  const TReaderCustomization& customization, TMapDataTypes type)
{
    pz::ThreadSyncLock lock(TStringBuffs::m_locker);
    count = 0;
    uint32 bufferBytes = 0;
    char16_t* buffer = HeldStringBuffer(customization.slot, 0, bufferBytes);
    if (!buffer)
        return kNoText;
    buffer[0] = 0;
    const uint8 maskBytes = m_pStringReader->GetMaxStringLangMaskBytes();
    // Cleared before the read, so that a failure leaves an empty mask and not the caller's old
    // bytes.
    if (mask)
        std::memset(mask, 0, maskBytes);
    uint32 bytes = 0;
    if (!ReadStringRecord(offset, tileId, customization, type, kReadStringAllLanguagesName, bytes))
        return buffer;
    const pz::TLanguageCode wanted = WantedLanguage(0);
    uint8 entries = 0;
    // Passed in as null and walked afterwards: the entries are decoded into an area the string
    // reader supplies and copied to the result buffer from there.
    char16_t* area = nullptr;
    if (!m_pStringReader->DecompressString(reinterpret_cast<const char*>(m_pStringReader->GetReadBuffer()), 0, wanted,
                                           &area, nullptr, &entries, false, 0, bytes)) {
        LogDecodeFailure(kReadStringAllLanguagesName, "ReadStringAllLanguages", offset, tileId);
        ReportCorruptedTileData(tileId);
        buffer[0] = 0;
        return buffer;
    }
    if (mask)
        std::memcpy(mask, m_pStringReader->GetLangMask(), maskBytes);
    const uint32 room = bufferBytes / 2;
    uint32 at = 0;
    for (uint32 i = 0; i <= entries; ++i) {
        const uint32 length = pz::wcslen(area);
        // Entries are copied whole or not at all. With room for 10 units, "Rom" and "Roma" take 4
        // and 5, and a following "Rome" would need 5 more, so the copy stops.
        if (at + length + 1 > room)
            break;
        std::memcpy(buffer + at, area, (length + 1) * 2);
        at += length + 1;
        area += length + 1;
    }
    count = entries;
    return buffer;
}

// Picks, from a record's entries, the one that best fits what the user typed. Entry languages are
// first rebuilt from the mask, then each entry is scored against query; without a match the choice
// by scriptHint stands. Null comes back only without a string reader or without memory for the
// mask, otherwise a text inside the result buffer.
const char16_t* CDBReader::ReadStringAutoLang(uint32 offset, uint32 tileId, const char16_t* query, int32 scriptHint,
                                              bool& matched, int32& languageId, const TReaderCustomization& customization,
                                              TMapDataTypes type, bool* sameLanguage)
{
    matched = false;
    languageId = 0;
    if (!m_pStringReader)
        return nullptr;
    const uint8 maskBytes = GetMaxStringLangMaskBytes();
    TBufferPtr maskBuffer(this);
    if (!maskBuffer.Allocate(maskBytes)) {
        LogReaderError(PZ_FUNC_NAME, "CDBReader failed allocating pLangMask");
        return nullptr;
    }
    uint8* mask = maskBuffer.Get();
    uint32 count = 0;
    char16_t* texts = const_cast<char16_t*>(ReadStringAllLanguages(offset, tileId, count, mask, customization, type));
    // With one entry there is nothing to choose, so the lookup is skipped and bestPos stays 0.
    const uint8 best = count > 0 ? GetBestMapLangId(scriptHint, mask) : 0;

    // Entry i has the language list[i]: entry 0's from the mask's last byte, the others' in
    // ascending order of the mask bits. A mask with fewer bits leaves the rest unknown (0).
    pz::vector<uint8> list;
    pz::vector<const char16_t*> entries;
    list.resize(count + 1);
    entries.resize(count + 1);
    if (list.size() != count + 1 || entries.size() != count + 1)
        return texts;
    // Language ids in the list count from 1, which leaves 0 free for unknown.
    std::memset(list.data(), 0, list.size());
    list[0] = mask[maskBytes - 1];
    uint32 bestPos = 0, listed = 1;
    // The last mask byte is entry 0's language, so the bits end before it. A first byte of 0x05
    // has bits 0 and 2 set, which gives entry 1 language 1 and entry 2 language 3; if best is 3,
    // bestPos becomes 2.
    for (uint32 w = 0; w < 8u * (maskBytes - 1u) && listed < count + 1; ++w) {
        if (!((mask[w >> 3] >> (w & 7)) & 1))
            continue;
        if (w + 1 == best)
            bestPos = listed;
        list[listed++] = uint8(w + 1);
    }
    const char16_t* walk = texts;
    // The texts lie back to back, so each one starts right after the terminator of the one before.
    for (uint32 i = 0; i <= count; ++i) {
        entries[i] = walk;
        walk += pz::wcslen(walk) + 1;
    }

    uint32 chosen = bestPos;
    if (count > 0 && query && query[0]) {
        int bestScore = 0, bestU = 0;
        TBufferPtr scratch(this);
        const uint32 nameBytes = GetMaxStringSize();
        // An allocation that fails ends the scoring, and the best entry found so far stands.
        for (uint32 i = 0; i <= count && scratch.Allocate(nameBytes); ++i) {
            char16_t* raw = reinterpret_cast<char16_t*>(scratch.Get());
            // Scored on a copy, since stripping and normalising change the text in place and the
            // entry itself may be the one returned.
            CopyText(raw, nameBytes / 2, entries[i]);
            pz::wcs_setraw_csstring(raw);
            pz::wcs_normalize(raw, false);
            pz::StringW s(raw);
            s.Trimmed();
            const char16_t* text = s.GetPtr();
            const uint32 length = s.GetLength();
            // Turns the ids into the zero-based indexes the string reader's score functions get;
            // an unknown 0 wraps to 255.
            const uint8 a = uint8(list[0] - 1), b = uint8(list[i] - 1);
            int score = 0;
            // A tab leads a list of terminated tokens that an empty one closes.
            const char16_t* token = query[0] == u'\t' ? query + 1 : query;
            for (; *token; token += pz::wcslen(token) + 1) {
                const int32 q = s.Find(token, 0);
                const uint32 tokenLength = pz::wcslen(token);
                // For the token "main", the text "main" gives 6, "main street" 5, "mainz" 4, "old
                // main" 4 and "remain" 2. The language score is added in all of these cases except
                // the last, where the token starts inside a word. Scores of several tokens add up.
                if (q == 0) {
                    score += length == tokenLength                              ? 6
                             : tokenLength < length && text[tokenLength] == u' ' ? 5
                                                                                 : 4;
                    score += m_pStringReader->GetLanguageScore(a, b);
                } else if (q > 0) {
                    score += text[q - 1] == u' ' ? 4 + m_pStringReader->GetLanguageScore(a, b) : 2;
                }
                if (query[0] != u'\t')
                    break;
            }
            // An entry that matches no token is not considered. On equal scores the better
            // language match wins, and if that is equal too, the earlier entry stays.
            if (score > 0 && score >= bestScore) {
                const int u = m_pStringReader->GetLanguageMatchScore(a, b);
                if (score > bestScore || u > bestU) {
                    bestScore = score;
                    bestU = u;
                    matched = true;
                    // Uses the numbering WantedLanguage understands: list id 3 becomes 4, which is
                    // entry 2 of the map's languages. Even an unknown language gives 1, so 0 is
                    // left to mean that no entry matched.
                    languageId = int32(list[i]) + 1;
                    chosen = i;
                }
            }
        }
        if (languageId == 0)
            chosen = bestPos;
    }
    char16_t* result = const_cast<char16_t*>(entries[chosen]);
    // Strips the chosen entry in the result buffer itself, so the returned pointer stays inside
    // that buffer and lasts until the next read there.
    pz::wcs_setraw_csstring(result);
    // matched survives only if the chosen entry's script differs from entry 0's, or its language
    // is unknown. languageId keeps its value either way, so it still names the language that was
    // hit.
    if (matched && list[chosen] != 0 && !m_pStringReader->IsDifferentScript(uint8(list[0] - 1), uint8(list[chosen] - 1)))
        matched = false;
    if (sameLanguage) {
        // The flag is set if the chosen entry is in the map language or, failing that, in the
        // language of the record's entry 0.
        const int32 language = m_pStringReader->GetLanguageId(uint8(list[chosen] - 1));
        *sameLanguage = m_pLanguageUtils && language == m_pLanguageUtils->GetMapLanguage().m_Language
                            ? true
                            : language == m_pStringReader->GetLanguageId(uint8(list[0] - 1));
    }
    return result;
}

const char16_t* CDBReader::ReadStringAndPhoneme(uint32 offset, uint32 tileId, uint32 country,
                                                const TReaderCustomization& customization, TMapDataTypes type)
{
    // Reads in the map language, with the tagged form switched on, which also makes DecodeName ask
    // for the two-name buffer size.
    return DecodeName(offset, tileId, customization, 0, type, true, country, kReadStringAndPhonemeName, "ReadStringAndPhoneme");
}

} // namespace DBReader
