// The address-point block of a link (bit-coded maps only): single house numbers beside the link
// and house-number ranges along it, all positions relative to the link's first shape point.
//
//   n | n x (dx dy H) | m | m x (start dx dy, end dx dy, side-1 first last, side-2 first last)
//
// H bit 0 set: the number is a text at string offset H >> 1; clear: the number H >> 1. Every
// field is a class code; the deltas carry their sign in bit 0.
#include <DBReader/DrawLink.h>
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/LinksDecoder.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <cstring>
#include <new>

namespace DBReader {

namespace {

constexpr uint32 kNoBlock = 0xFFFFFFFF;
// A class code takes at least its closing prefix bit and a suffix of p >= 2 bits.
constexpr uint64 kMinCodeBits = 3;
// An address-point buffer holds this many bytes per point of the map's point limit.
constexpr uint32 kBytesPerPoint = 12;

struct TBlockIn {
    const CLinksDecoder& decoder;
    uint8* record;
    uint32& pos;
    uint32 limit;

    bool Unsigned(uint32& v) { return decoder.DecodeValue(v, record, pos, limit); }
    bool Signed(int& v) { return decoder.DecodeValue(v, record, pos, limit, true); }
    // Whether count codes can still be in the bits left: checked before anything is sized by it.
    bool Fits(uint64 count) const { return pos <= limit && count * kMinCodeBits <= uint64(limit - pos); }
    bool Skip(uint64 count)
    {
        if (!Fits(count))
            return false;
        for (uint32 v = 0; count; --count)
            if (!Unsigned(v))
                return false;
        return true;
    }
};

TBlockIn MakeIn(const CLinksDecoder& decoder, uint8* record, uint32& pos, uint32 recordBytes)
{
    return TBlockIn{decoder, record, pos, recordBytes > 0x1FFFFFFFu ? 0xFFFFFFF8u : recordBytes * 8};
}

// Coordinates wrap as 32-bit values: the deltas are outside input.
int Add(int a, int b)
{
    return int(int32(uint32(a) + uint32(b)));
}

bool ReadDelta(TBlockIn& in, const pz::Vec2<int>& from, pz::Vec2<int>& to)
{
    int dx = 0, dy = 0;
    if (!in.Signed(dx) || !in.Signed(dy))
        return false;
    to = pz::Vec2<int>(Add(from.x, dx), Add(from.y, dy));
    return true;
}

bool SkipBlock(TBlockIn& in)
{
    uint32 n = 0, m = 0;
    return in.Unsigned(n) && in.Skip(uint64(n) * 3) && in.Unsigned(m) && in.Skip(uint64(m) * 8);
}

uint32 DecimalText(uint32 number, char16_t (&digits)[11])
{
    char16_t reversed[10];
    uint32 n = 0;
    do {
        reversed[n++] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number);
    for (uint32 i = 0; i < n; ++i)
        digits[i] = reversed[n - 1 - i];
    digits[n] = 0;
    return n;
}

uint32 TextLength(const char16_t* text)
{
    uint32 n = 0;
    while (text[n])
        ++n;
    return n;
}

// The text with its marker after the terminator (the caller's array keeps the value there).
bool SetMarkedText(pz::StringW& out, const char16_t* text, uint32 length, const uint32* number)
{
    if (!out.SetLength(length + (number ? 4 : 2)))
        return false;
    char16_t* p = out.GetPtr();
    std::memcpy(p, text, length * sizeof(char16_t));
    p[length] = 0;
    if (number) {
        p[length + 1] = u'#';
        p[length + 2] = char16_t(*number & 0xFFFF);
        p[length + 3] = char16_t(*number >> 16);
    } else {
        p[length + 1] = u'$';
    }
    return true;
}

// Reader-allocated points belong to the allocator, which is released as a whole: their texts
// live in its memory too, borrowed by the point's string, which never frees or hands them on.
bool SetAllocatedText(pz::StringW& out, const char16_t* text, uint32 length, IAllocator& allocator)
{
    char16_t* copy = static_cast<char16_t*>(allocator.Alloc((length + 1) * uint32(sizeof(char16_t))));
    if (!copy)
        return false;
    std::memcpy(copy, text, length * sizeof(char16_t));
    copy[length] = 0;
    out.Borrow(copy, length + 1);
    return true;
}

} // namespace

unsigned int TLinkAddressPoints::TPoint::GetNumber() const
{
    const char16_t* p = m_strNumber.GetString();
    const uint32 length = TextLength(p);
    if (m_strNumber.GetCapacity() >= length + 4 && p[length + 1] == u'#')
        return uint32(p[length + 2]) | uint32(p[length + 3]) << 16;
    uint32 value = 0;
    for (uint32 i = 0; i < length && p[i] >= u'0' && p[i] <= u'9'; ++i)
        value = value * 10 + uint32(p[i] - u'0');
    return value;
}

bool TLinkAddressPoints::TRange::GetPtFromNumber(unsigned int number, ePRLocStreetSide& side, bool& parityMismatch,
                                                 double& position) const
{
    position = 0;
    side = ePRLocStreetSide0;
    const uint32 p = number & 1;
    const uint32 p0 = m_Numbers[0].m_uiFirst & 1, p1 = m_Numbers[1].m_uiFirst & 1, p2 = m_Numbers[2].m_uiFirst & 1;
    const bool sameParity = p0 == p1 && p1 == p2;
    parityMismatch = sameParity && p != p1;
    static const ePRLocStreetSide kOrder[3] = {ePRLocStreetSide1, ePRLocStreetSide2, ePRLocStreetSide0};
    for (const ePRLocStreetSide s : kOrder) {
        const uint32 a = m_Numbers[s].m_uiFirst, b = m_Numbers[s].m_uiLast;
        if (!sameParity && (a & 1) != p)
            continue;
        if (a <= number && number <= b) {
            // A range of one number has no length to divide: the number stands at its start.
            position = a == b ? 0.0 : double(number - a) / double(b - a);
        } else if (b <= number && number <= a) {
            position = 1.0 - double(number - b) / double(a - b);
        } else {
            continue;
        }
        side = s;
        return true;
    }
    return false;
}

bool CDBReader::SkipLinkAddressPoints(uint8* record, uint32& bitPos, uint32 recordBytes)
{
    if (!m_pLinksDecoder || !record)
        return false;
    TBlockIn in = MakeIn(*m_pLinksDecoder, record, bitPos, recordBytes);
    return SkipBlock(in);
}

bool CDBReader::ReadLinkAddressPoints(unsigned char*& record, unsigned int& bitPos, unsigned int stringTileId,
                                      pz::Vec2<int> origin, TLinkAddressPoints* out,
                                      const TReaderCustomization& customization, uint32 recordBytes)
{
    if (!m_pLinksDecoder || !record)
        return false;
    TBlockIn in = MakeIn(*m_pLinksDecoder, record, bitPos, recordBytes);
    if (!out)
        return SkipBlock(in);

    uint32 n = 0;
    if (!in.Unsigned(n) || !in.Fits(uint64(n) * 3))
        return false;
    const bool callersArray = out->m_pPoints != nullptr;
    if (callersArray && n > out->m_uiPointsCapacity)
        return false;
    out->m_uiPointsCount = n;
    if (n) {
        TLinkAddressPoints::TPoint* points = out->m_pPoints;
        if (!callersArray) {
            const uint64 bytes = uint64(n) * sizeof(TLinkAddressPoints::TPoint);
            void* block = customization.allocator && bytes <= 0xFFFFFFFFu ? customization.allocator->Alloc(uint32(bytes))
                                                                          : nullptr;
            if (!block)
                return false;
            points = static_cast<TLinkAddressPoints::TPoint*>(block);
            for (uint32 i = 0; i < n; ++i)
                ::new (static_cast<void*>(points + i)) TLinkAddressPoints::TPoint();
            out->m_pPoints = points;
        }
        // The texts are prepared in the string buffer of the caller's slot: held for the whole block.
        CStringsLockHolder strings = GetStringsLocker();
        for (uint32 i = 0; i < n; ++i) {
            TLinkAddressPoints::TPoint& point = points[i];
            uint32 h = 0;
            if (!ReadDelta(in, origin, point.m_pt) || !in.Unsigned(h))
                return false;
            char16_t digits[11];
            const char16_t* text = digits;
            uint32 length = 0;
            const uint32 number = h >> 1;
            if (h & 1) {
                text = ReadString(number, stringTileId, false, customization, 0, eMapDataStrings);
                if (!text)
                    text = u"";
                length = TextLength(text);
                point.m_uiNumber = 0;
            } else {
                length = DecimalText(number, digits);
                point.m_uiNumber = number;
            }
            const bool stored = callersArray ? SetMarkedText(point.m_strNumber, text, length, (h & 1) ? nullptr : &number)
                                             : SetAllocatedText(point.m_strNumber, text, length, *customization.allocator);
            if (!stored)
                return false;
        }
    }

    uint32 m = 0;
    if (!in.Unsigned(m))
        return false;
    if (!out->m_pRanges || !(callersArray || n == 0))
        return in.Skip(uint64(m) * 8);
    if (m > out->m_uiRangesCapacity || !in.Fits(uint64(m) * 8))
        return false;
    out->m_uiRangesCount = m;
    for (uint32 i = 0; i < m; ++i) {
        TLinkAddressPoints::TRange& range = out->m_pRanges[i];
        range.m_vecPoints.resize(2);
        if (range.m_vecPoints.size() != 2)
            return false;
        range.m_uiNumPoints = 2;
        TLinkAddressPoints::TRange::TNumbers& side1 = range.m_Numbers[1];
        TLinkAddressPoints::TRange::TNumbers& side2 = range.m_Numbers[2];
        if (!ReadDelta(in, origin, range.m_vecPoints[0]) || !ReadDelta(in, range.m_vecPoints[0], range.m_vecPoints[1]) ||
            !in.Unsigned(side1.m_uiFirst) || !in.Unsigned(side1.m_uiLast) || !in.Unsigned(side2.m_uiFirst) ||
            !in.Unsigned(side2.m_uiLast))
            return false;
    }
    return true;
}

bool CDBReader::ReadLinkAddressPoints(const TDrawLink& link, TLinkAddressPoints& out,
                                      const TReaderCustomization& customization)
{
    if (!m_pLinksDecoder || !m_pMapBaseValues || !link.m_pPoints || link.m_uiNumPoints == 0)
        return false;
    if (link.m_uiAddrPointsPos == kNoBlock) {
        // No block, no address points: an output reused across links must not show the last one's.
        out.m_uiPointsCount = out.m_uiRangesCount = 0;
        return false;
    }
    const uint64 at = uint64(link.m_uiOffset) + link.m_uiAddrPointsPos / 8;
    const uint32 want = uint32(m_pMapBaseValues->LINK_MAX_POINTS) * kBytesPerPoint;
    TBufferPtr scratch(this);
    if (at > 0xFFFFFFFFu || want == 0 || !scratch.Allocate(want))
        return false;
    const int32 read = ReadMapData(link.m_uiTileID, uint32(at), scratch.Get(), want, eMapDataLinks, customization, nullptr);
    if (read < 1)
        return false;
    unsigned char* record = scratch.Get();
    unsigned int pos = link.m_uiAddrPointsPos % 8;
    return ReadLinkAddressPoints(record, pos, GetResourceTileId(link.m_uiTileID, eMapDataStrings), link.m_pPoints[0], &out,
                                 customization, uint32(read));
}

} // namespace DBReader
