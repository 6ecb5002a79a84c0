#pragma once
// The numbers of location records, read from a buffer up to the end of the bytes that were read:
// a number running past that end (or beyond its width) fails, so that a damaged record is refused
// instead of decoded from whatever lies behind it.
//
//   varint: 7 bits a byte, low group first, bit 7 = another byte follows
//   zigzag: varint v as (v >> 1) ^ -(v & 1)
#include <DBReader/DBReaderTypes.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace locbytes {

constexpr DBReader::TMapDataTypes kNodeData = DBReader::TMapDataTypes(3);
constexpr DBReader::TMapDataTypes kTileStrings = DBReader::TMapDataTypes(5);
constexpr DBReader::TMapDataTypes kLocationData = DBReader::TMapDataTypes(6);
constexpr DBReader::TMapDataTypes kLocationStrings = DBReader::TMapDataTypes(16);
constexpr uint8 kStreetKind = 255;
constexpr uint32 kNone = 0xFFFFFFFFu;

class Cursor {
public:
    Cursor(const uint8* at, const uint8* end) : m_at(at), m_end(end) {}
    bool Var(uint32& v)
    {
        uint64 wide = 0;
        if (!Read(wide, 5))
            return false;
        v = uint32(wide); // the fifth byte's bits above 32 are dropped
        return true;
    }
    bool Var64(uint64& v) { return Read(v, 10); }
    bool Zigzag(int32& v)
    {
        uint32 u = 0;
        if (!Var(u))
            return false;
        v = int32((u >> 1) ^ (0u - (u & 1u)));
        return true;
    }
    bool Byte(uint8& v)
    {
        if (m_at >= m_end)
            return false;
        v = *m_at++;
        return true;
    }
    const uint8* At() const { return m_at; }

private:
    bool Read(uint64& v, uint32 maxBytes)
    {
        v = 0;
        for (uint32 i = 0; i < maxBytes; ++i) {
            if (m_at >= m_end)
                return false;
            const uint8 b = *m_at++;
            v |= uint64(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }

    const uint8* m_at;
    const uint8* m_end;
};

// A link step of form 1 and form 2: the offset and tile added to the previous link's.
inline bool ReadStep(locbytes::Cursor& at, uint8 header, uint32& offset, uint32& tile)
{
    uint32 dOffset = 0;
    int32 dTile = 0;
    if (header & 0x04) {
        uint8 v = 0;
        if (!at.Byte(v))
            return false;
        dOffset = v;
    } else if (!at.Var(dOffset)) {
        return false;
    }
    if (header & 0x08) {
        uint8 v = 0;
        if (!at.Byte(v))
            return false;
        dTile = int32(int8_t(v));
    } else if (!at.Zigzag(dTile)) {
        return false;
    }
    offset += dOffset;
    tile += uint32(dTile);
    return true;
}

// The head of a form 1 street record after its header byte: the link count (header >> 4, times 256
// plus a byte under header bit 0x02), the further name and the position.
inline bool ReadStreetHead(Cursor& at, uint8 header, uint32& count, uint32& extraName, int32& x, int32& y)
{
    count = header >> 4;
    if (header & 0x02) {
        uint8 low = 0;
        if (!at.Byte(low))
            return false;
        count = count * 256 + low;
    }
    return at.Var(extraName) && at.Zigzag(x) && at.Zigzag(y);
}

// When text carries a bracketed area text, leaves its first non-empty field (the most local
// area) in text and returns true; false, text unchanged, otherwise. What the record readers keep
// as a record's local area.
inline bool FirstAreaField(pz::StringW& text)
{
    const char16_t* s = text.GetString();
    const char16_t* open = s;
    while (*open && *open != u'[')
        ++open;
    if (!*open)
        return false;
    pz::StringW field;
    for (const char16_t* c = open + 1; *c && *c != u']'; ++c) {
        if (*c == u';') {
            if (!field.IsEmpty())
                break;
            continue;
        }
        field += *c;
    }
    if (field.IsEmpty())
        return false;
    text = field;
    return true;
}

} // namespace locbytes
