// Administrative areas of a feature: the admin reference, the tile's administrative records and
// the texts and ids made of them.
//
// Record (at most 64 bytes; varints low group first):
//   country id | [level byte: k in bits 0-2, levels 1..4 in bits 4..7] | k name offsets
// The first offset names the highest present level, the others the remaining present levels
// from the lowest upwards.
#include <DBReader/AdminStringParser.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>

#include "ReaderLog.h"

#include <Platform/IO/Log.h>
#include <Platform/Strings/DString.h>

namespace DBReader {

namespace {

// The longest record the parser accepts takes 26 bytes: five for the country id, one level byte
// and four offsets of five bytes each. One read of this size therefore covers a whole record.
constexpr uint32 kAdminRecordBytes = 64;

constexpr uint16 kCountryName = 0x0001;
// Bit n stands for level n, so (flags >> n) & 1 tests a level both in the request and in the
// result.
constexpr uint16 kLevelsMask = 0x001E;
constexpr uint16 kIsoCode = 0x0020;
constexpr uint16 kStructured = 0x0040;
constexpr uint16 kBrackets = 0x0080;
constexpr uint16 kSkipEmpty = 0x0100;
constexpr uint16 kAutoLanguage = 0x0200;
constexpr uint16 kAutoMatched = 0x0400;
constexpr uint16 kStringFlag = 0x2000;

// A macro, so that __FILE__ and __LINE__ name the place that logs.
#define QOR_ADMIN_LOG(...) pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader").LogA(__VA_ARGS__)

// The bytes of one record and a cursor that moves only forward. The calls must follow the record's
// layout: VarInt for the country id, then ReadLevelByte, then ReadOffsets, which relies on the
// level byte.
struct TAdminRecord {
    uint8 bytes[kAdminRecordBytes];
    uint32 size = 0;
    uint32 at = 0;
    uint16 countryId = 0;
    uint8 levelByte = 0;
    // By level 1..4 (index 0 unused); valid where the level byte has the level.
    uint32 offsets[5] = {};

    // Reads seven bits per byte until a byte has its top bit clear: 0x81 0x01 gives 1 + (1 << 7) =
    // 129. Fails at the end of the bytes read, or when a fifth byte still asks for more.
    bool VarInt(uint32& v)
    {
        v = 0;
        for (uint32 shift = 0; shift < 35; shift += 7) {
            if (at >= size)
                return false;
            const uint8 b = bytes[at++];
            v |= uint32(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool HasLevel(uint32 n) const { return (levelByte >> (3 + n)) & 1; }
    // The level byte: none at the record's end (no levels).
    void ReadLevelByte() { levelByte = at < size ? bytes[at++] : 0; }
    uint32 OffsetCount() const { return levelByte & 7; }
    // The offsets in their rotated order. A count other than the number of present levels would
    // give a level an offset never read, so such a record fails.
    bool ReadOffsets()
    {
        // The present levels from the highest down. For level byte 0xB3 (levels 4, 2 and 1, count
        // 3) this is {4, 2, 1}.
        uint32 present[4], k = 0;
        for (uint32 n = 4; n >= 1; --n)
            if (HasLevel(n))
                present[k++] = n;
        if (k != OffsetCount())
            return false;
        for (uint32 i = 0; i < k; ++i) {
            uint32 v = 0;
            if (!VarInt(v))
                return false;
            // With {4, 2, 1} the first offset goes to level 4, the second to present[2], level 1,
            // and the third to present[1], level 2.
            offsets[present[i == 0 ? 0 : k - i]] = v;
        }
        return true;
    }
};

// The record at the reference's offset and its country id; false when nothing could be read.
bool ReadAdminRecord(CDBReader& reader, uint32 tile, uint32 adminRef, TAdminRecord& rec,
                     const TReaderCustomization& customization)
{
    // Bit 0 of the reference only says that there is a record; the rest is its offset.
    const int32 read = reader.ReadMapData(tile, adminRef >> 1, rec.bytes, kAdminRecordBytes, eMapDataAdmin, customization,
                                          nullptr);
    if (read <= 0)
        return false;
    // A short read is accepted, since a record may lie near the end of its data. The size then
    // bounds every later access to the bytes.
    rec.size = uint32(read) > kAdminRecordBytes ? kAdminRecordBytes : uint32(read);
    uint32 id = 0;
    if (!rec.VarInt(id))
        return false;
    // The cursor now stands just past the country id, where the caller goes on with the level
    // byte.
    rec.countryId = uint16(id);
    return true;
}

struct TMarks {
    const char16_t* start;
    const char16_t* separator;
    const char16_t* end;
};

TMarks MarksOf(uint16 flags)
{
    if (flags & kBrackets)
        return {u"[", u";", u"]"};
    return {u"\r", u"\r", u"\r"};
}

uint32 LanguageValue(const int32* language)
{
    // Null, zero and negative values all become 0. That matters for a caller that passes back the
    // negated language which BuildAdminText can leave behind.
    return language && *language > 0 ? uint32(*language) : 0;
}

} // namespace

// Appends the country's name and ISO code as flags ask, and returns in flags only the parts added.
// Any failure before the name is appended leaves flags at 0.
bool CDBReader::LoadCountryAdmin(pz::StringWBase& text, uint16 countryId, uint16& flags, int32*)
{
    const uint16 in = flags;
    flags = 0;
    if (!m_pLanguageUtils)
        return false;
    // The ISO string is fetched even when only the name is wanted, so a country without one fails
    // the call.
    char iso[4] = {};
    if (!m_pLanguageUtils->GetCountryISOStr(iso, countryId))
        return false;
    const TMarks marks = MarksOf(in);
    // Only an empty text gets the frame here; when BuildAdminText has already written the start
    // mark, it also writes the end mark. With brackets, name and code, an empty text becomes
    // [;;;;Name;ISO], the four separators standing for the levels without a name.
    const bool opened = text.IsEmpty() && (in & kStructured);
    if (opened) {
        text += marks.start;
        if (!(in & kSkipEmpty))
            for (int i = 0; i < 4; ++i)
                text += marks.separator;
    }
    if (in & kCountryName) {
        pz::StringW name;
        if (!m_pLanguageUtils->GetCountryName(name, countryId))
            return false;
        text += name.GetString();
        flags |= kCountryName;
        if (in & (kIsoCode | kStructured))
            text += marks.separator;
    }
    if (in & kIsoCode) {
        text += iso;
        flags |= kIsoCode;
    }
    if (opened)
        text += marks.end;
    return true;
}

namespace {

// The text forms over one name read: plain and automatic (chunked: plain only).
template <class TRead>
bool BuildAdminText(CDBReader& reader, uint32 tile, uint32 adminRef, pz::StringWBase& text, uint16& countryId,
                    uint16& flags, int32* language, const TReaderCustomization& customization, const char* function,
                    TRead readName)
{
    text.Empty();
    countryId = 0;
    const uint16 in = flags;
    flags = 0;
    // An even reference carries the country id itself and needs no read: 84 is country 42, while
    // 85 is the record at offset 42.
    if (!(adminRef & 1)) {
        countryId = uint16(adminRef >> 1);
        // LoadCountryAdmin takes the request from flags and overwrites it with the result, so the
        // cleared value must be restored first.
        flags = in;
        return reader.LoadCountryAdmin(text, countryId, flags, language);
    }
    TAdminRecord rec;
    if (!ReadAdminRecord(reader, tile, adminRef, rec, customization)) {
        QOR_ADMIN_LOG("<%s><%s> LoadAdminAreaName: Record at offset %u:%u could not be read! ", "DBReader", function,
                      adminRef, tile);
        return false;
    }
    countryId = rec.countryId;
    if (in & kLevelsMask)
        rec.ReadLevelByte();
    // Without a wanted or present level the text is that of the country alone, as for an even
    // reference.
    if (!(in & kLevelsMask) || rec.OffsetCount() == 0) {
        flags = in;
        return reader.LoadCountryAdmin(text, countryId, flags, language);
    }
    if (!rec.ReadOffsets()) {
        QOR_ADMIN_LOG("<%s><%s> LoadAdminAreaName: Record at offset %u:%u could not be read! ", "DBReader", function,
                      adminRef, tile);
        return false;
    }
    const TMarks marks = MarksOf(in);
    if (in & kStructured)
        text += marks.start;
    pz::StringW previous;
    bool havePrevious = false;
    // 0: no automatic match; 1: on the first automatic read; 2: on a later one.
    uint32 matchedOn = 0, autoReads = 0;
    for (uint32 n = 4; n >= 1; --n) {
        const char16_t* name = u"";
        if (rec.HasLevel(n)) {
            // A level that is present but not wanted leaves out its separator too. An absent level
            // goes on with an empty name and keeps its separator unless kSkipEmpty is set.
            if (!((in >> n) & 1))
                continue;
            bool automatic = false, matched = false;
            // The second argument stays true until an automatic read has matched; the levels after
            // that are read in the ordinary way.
            name = readName(rec.offsets[n], matchedOn == 0, automatic, matched);
            if (!name)
                name = u"";
            if (automatic) {
                ++autoReads;
                if (matched)
                    matchedOn = autoReads == 1 ? 1 : 2;
            }
            // Compares with the last level read, not with absent ones. Under kSkipEmpty a repeated
            // name does not set its level's bit.
            const bool same = havePrevious && previous.Compare(name) == 0;
            if (!((in & kSkipEmpty) && same))
                flags |= uint16(1u << n);
            previous = name;
            havePrevious = true;
        }
        if ((in & kSkipEmpty) && *name == 0)
            continue;
        text += name;
        if (in & kStructured)
            text += marks.separator;
    }
    if (in & (kCountryName | kIsoCode)) {
        // A copy, because LoadCountryAdmin would clear the level bits already gathered in flags.
        uint16 country = in;
        if (!reader.LoadCountryAdmin(text, countryId, country, language))
            return false;
        flags |= country;
    }
    if (in & kStructured)
        text += marks.end;
    if (matchedOn) {
        flags |= kAutoMatched;
        // The sign tells the caller which read matched. If level 4 finds no match and level 3
        // matches in language 7, the result is -7; a match on the first read leaves 7.
        if (matchedOn == 2 && language)
            *language = -*language;
    }
    return true;
}

} // namespace

bool CDBReader::LoadAdminArea(uint32 tile, uint32 adminRef, pz::StringWBase& text, uint16& countryId, uint16& flags,
                              int32* language, const char16_t* referenceText, const TReaderCustomization& customization)
{
    // Both options are taken out before the call, since BuildAdminText clears flags before it
    // reads any name.
    const bool automatic = (flags & kAutoLanguage) && referenceText;
    const bool stringFlag = (flags & kStringFlag) != 0;
    return BuildAdminText(*this, tile, adminRef, text, countryId, flags, language, customization, PZ_FUNC_NAME,
                          [&](uint32 offset, bool unmatched, bool& wasAuto, bool& matched) -> const char16_t* {
                              if (automatic && unmatched) {
                                  wasAuto = true;
                                  int32 found = 0;
                                  const char16_t* s = ReadStringAutoLang(offset, tile, referenceText, 0, matched, found,
                                                                         customization, eMapDataStrings, nullptr);
                                  // Storing the language found makes the ordinary reads of the
                                  // remaining levels use it through LanguageValue.
                                  if (matched && language && found != 0)
                                      *language = found;
                                  return s;
                              }
                              return ReadString(offset, tile, stringFlag, customization, LanguageValue(language),
                                                eMapDataStrings);
                          });
}

bool CDBReader::LoadAdminArea_ChunkRead(uint32 tile, uint32 adminRef, pz::StringWBase& text, uint16& countryId,
                                        uint16& flags, int32* language, const TReaderCustomization& customization)
{
    // The reader leaves both automatic outputs false, so kAutoLanguage has no effect here and the
    // language is not changed.
    return BuildAdminText(*this, tile, adminRef, text, countryId, flags, language, customization, PZ_FUNC_NAME,
                          [&](uint32 offset, bool, bool&, bool&) {
                              return ReadString_ChunkRead(offset, tile, customization, LanguageValue(language),
                                                          eMapDataStrings);
                          });
}

// Hands the strings to the parser one by one instead of joining them: the country as level 0, then
// the wanted levels from 4 down to 1. If the offsets are broken, the parser has already received
// the country when the call fails.
bool CDBReader::LoadAdminArea(uint32 tile, uint32 adminRef, uint16& countryId, uint16 levels, IAdminStringParser& parser,
                              const TReaderCustomization& customization)
{
    TBufferPtr masks(this);
    // At least one byte, so that a map with no mask bytes does not ask for an empty buffer.
    if (!masks.Allocate(GetMaxStringLangMaskBytes() ? GetMaxStringLangMaskBytes() : 1)) {
        LogReaderError(PZ_FUNC_NAME, "CDBReader failed allocating pLangMask");
        return false;
    }
    countryId = 0;
    TAdminRecord rec;
    if (adminRef & 1) {
        if (!ReadAdminRecord(*this, tile, adminRef, rec, customization)) {
            QOR_ADMIN_LOG("<%s><%s> LoadAdminAreaNameAllLanguages: Record at offset %u:%u could not be read! ", "DBReader",
                          PZ_FUNC_NAME, adminRef, tile);
            return false;
        }
        countryId = rec.countryId;
    } else {
        countryId = uint16(adminRef >> 1);
    }
    pz::StringW country;
    if (m_pLanguageUtils)
        m_pLanguageUtils->GetCountryName(country, countryId);
    parser.AddString(0, country.GetString(), 0, nullptr);
    if (!(adminRef & 1) || !(levels & kLevelsMask))
        return true;
    rec.ReadLevelByte();
    if (rec.OffsetCount() == 0)
        return true;
    if (!rec.ReadOffsets()) {
        QOR_ADMIN_LOG("<%s><%s> LoadAdminAreaNameAllLanguages: Record at offset %u:%u could not be read! ", "DBReader",
                      PZ_FUNC_NAME, adminRef, tile);
        return false;
    }
    for (uint32 n = 4; n >= 1; --n) {
        if (!rec.HasLevel(n) || !((levels >> n) & 1))
            continue;
        uint32 count = 0;
        const char16_t* strings = ReadStringAllLanguages(rec.offsets[n], tile, count, masks.Get(), customization,
                                                         eMapDataStrings);
        // All levels share the one mask buffer, so the parser must use or copy the masks before
        // AddString returns. A count of 0 is passed as 0, any other raised by one: 3 arrives as 4.
        parser.AddString(uint8(n), strings ? strings : u"", count > 0 ? count + 1 : 0, masks.Get());
    }
    return true;
}

// Returns 0 when the record cannot be read, without logging it. The levels are not parsed, so
// broken offsets do not matter here.
uint16 CDBReader::ReadCountryId(uint32 adminRef, uint32 tile, const TReaderCustomization& customization)
{
    if (!(adminRef & 1))
        return uint16(adminRef >> 1);
    TAdminRecord rec;
    return ReadAdminRecord(*this, tile, adminRef, rec, customization) ? rec.countryId : 0;
}

} // namespace DBReader
