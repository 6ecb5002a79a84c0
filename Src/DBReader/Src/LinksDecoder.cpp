/*
 * Decodes the bit-coded numbers of link records, with the same codes offered over a record in
 * memory and over a chunked read. Each public call wraps the caller's position state in a
 * short-lived bit source and hands it to a template shared by both forms, so a change to a code
 * reaches both. DecodeValue looks codes up in a table that Init builds, so Init must succeed
 * first; DecodeValueNG reads self-delimiting groups and needs no table. The 8-bit, 16-bit and
 * signed overloads read through a 32-bit value and then convert it. Decoding changes no member,
 * only the caller's position and output.
 */
#include <DBReader/LinksDecoder.h>

#include "BitSources.h"
#include "ClassCodes.h"

#include <Platform/Alloc/MemMgr.h>

namespace DBReader {

namespace {

using classcode::Narrow;
using classcode::SignInBit0;

// Each group is eight bits: bit 0 says another group follows, the upper seven are payload, lowest
// group first. For example 89 then 4 gives 44 | 2 << 7 = 300. The output is built in place, so
// after a failure it may hold a partial number.
template <class TBits> bool DecodeGroups(TBits& bits, uint32& value)
{
    // Five groups carry 35 bits: payload past bit 31 in the fifth, or a sixth group, would be
    // shifted out of a 32-bit value and leave a plausible small one.
    value = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        uint32 group = 0;
        if (!bits.Take(8, group) || (shift == 28 && (group >> 1) > 0x0F))
            return false;
        value |= (group >> 1) << shift;
        if ((group & 1) == 0)
            return true;
    }
    // Reached only when the fifth group still announces a sixth.
    return false;
}

// The number is taken by reference because callers decode into it within the same argument list,
// where the order of evaluation is not fixed; a copy could be made before the decode ran. On a
// failed read the output stays untouched.
inline bool Signed(bool read, const uint32& wide, int& value, bool bSigned)
{
    if (!read)
        return false;
    value = bSigned ? SignInBit0(wide) : int(wide);
    return true;
}

} // namespace

// The decoder owns its table, while the record sources keep only a reference to the decoder, so it
// must outlive them.
CLinksDecoder::~CLinksDecoder()
{
    pz::HeapFree(m_pClassTable);
}

bool CLinksDecoder::Init(uint16 p, uint16 c, uint8 len0, uint8 len1, uint8 drawTypeLen)
{
    // Refused before any member changes, so a table from an earlier call stays in use.
    if (p < 2 || c < 2)
        return false;
    m_ucVarBitsLen0 = len0;
    m_ucVarBitsLen1 = len1;
    m_ucLinkDrawTypeLen = drawTypeLen;
    // Releasing the old table here lets Init run again with other parameters.
    pz::HeapFree(m_pClassTable);
    // One entry more than c: c = 10 gives 11 entries.
    m_uiTableSize = uint32(c) + 1;
    m_uiEntryWords = classcode::eEntryWords;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    m_pClassTable = mem ? static_cast<uint32*>(mem->Malloc((unsigned long)m_uiTableSize * m_uiEntryWords * sizeof(uint32)))
                        : nullptr;
    if (!m_pClassTable) {
        // The size goes to zero with the null pointer, so the two never disagree; the bit lengths
        // set above keep their new values.
        m_uiTableSize = 0;
        return false;
    }
    classcode::FillTable(m_pClassTable, p, c);
    return true;
}

template <class TBits> bool CLinksDecoder::DecodeClass(TBits& bits, uint32& value) const
{
    return classcode::Decode(bits, m_pClassTable, m_uiTableSize, value);
}

// One selector bit picks which of the two widths given to Init the plain number that follows has.
template <class TBits> bool CLinksDecoder::DecodeVar(TBits& bits, uint32& value) const
{
    uint32 selector = 0;
    return bits.Bit(selector) && bits.Take(selector != 0 ? m_ucVarBitsLen1 : m_ucVarBitsLen0, value);
}

// ---- Pointer form ----

bool CLinksDecoder::GetBit(uint8& bit, const uint8* record, uint32& bitPos, uint32 bitLimit) const
{
    uint32 value = 0;
    bits::CRecordBits source(record, bitPos, bitLimit);
    if (!source.Bit(value))
        return false;
    bit = uint8(value);
    return true;
}

// Reads n plain bits with no code around them. The limit counts bits, not bytes: a 10-byte record
// has a limit of 80.
bool CLinksDecoder::GetNumber(uint32& value, const uint8* record, uint32& bitPos, uint32 bitLimit, uint8 n) const
{
    bits::CRecordBits source(record, bitPos, bitLimit);
    return source.Take(n, value);
}

bool CLinksDecoder::GetVarBits(uint32& value, const uint8* record, uint32& bitPos, uint32 bitLimit) const
{
    bits::CRecordBits source(record, bitPos, bitLimit);
    return DecodeVar(source, value);
}

bool CLinksDecoder::DecodeValue(uint8& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    // The 32-bit argument selects the uint32 overload, so this does not call itself.
    return Narrow<uint8, 255>(DecodeValue(wide, record, bitPos, bitLimit), wide, value);
}

bool CLinksDecoder::DecodeValue(uint16& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    return Narrow<uint16, 65535>(DecodeValue(wide, record, bitPos, bitLimit), wide, value);
}

bool CLinksDecoder::DecodeValue(uint32& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    bits::CRecordBits source(record, bitPos, bitLimit);
    return DecodeClass(source, value);
}

bool CLinksDecoder::DecodeValue(int& value, uint8*& record, uint32& bitPos, uint32 bitLimit, bool bSigned) const
{
    uint32 wide = 0;
    return Signed(DecodeValue(wide, record, bitPos, bitLimit), wide, value, bSigned);
}

// Unlike the wider overloads this takes eight plain bits, with no continuation bit: a byte of 89
// is the value 89, not a payload of 44 with more to come.
bool CLinksDecoder::DecodeValueNG(uint8& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    const bool read = GetNumber(wide, record, bitPos, bitLimit, 8);
    return Narrow<uint8, 255>(read, wide, value);
}

bool CLinksDecoder::DecodeValueNG(uint16& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    // A 16-bit value can need three groups, which carry 21 bits, hence the bound of 65535.
    return Narrow<uint16, 65535>(DecodeValueNG(wide, record, bitPos, bitLimit), wide, value);
}

bool CLinksDecoder::DecodeValueNG(uint32& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const
{
    bits::CRecordBits source(record, bitPos, bitLimit);
    return DecodeGroups(source, value);
}

bool CLinksDecoder::DecodeValueNG(int& value, uint8*& record, uint32& bitPos, uint32 bitLimit, bool bSigned) const
{
    uint32 wide = 0;
    return Signed(DecodeValueNG(wide, record, bitPos, bitLimit), wide, value, bSigned);
}

// The first point is stored as absolute coordinates, the second as a difference from it, and each
// later one as a correction to a straight-line prediction. Points before a failed read stay
// written, so the array is complete only when this returns true.
bool CLinksDecoder::DecodePointsData(pz::Vec2<int>*& points, uint16& count, uint8*& record, uint32& bitPos,
                                     uint32 bitLimit) const
{
    // The first two points are read whatever the count: an array sized by a smaller count has no
    // room for them.
    if (count < 2 || !points)
        return false;
    bits::CRecordBits source(record, bitPos, bitLimit);
    uint32 x = 0, y = 0;
    if (!DecodeVar(source, x) || !DecodeVar(source, y))
        return false;
    points[0].x = int(x);
    points[0].y = int(y);
    // Coordinates wrap as 32-bit values: corrupt deltas must not overflow a signed sum.
    for (uint32 i = 1; i < count; ++i) {
        uint32 dx = 0, dy = 0;
        if (!DecodeClass(source, dx) || !DecodeClass(source, dy))
            return false;
        uint32 px = uint32(points[i - 1].x), py = uint32(points[i - 1].y);
        // The prediction repeats the last step, so it needs two earlier points. With x at 100 and
        // 110 it gives 2 * 110 - 100 = 120, and a correction of -2 makes 118.
        if (i >= 2) {
            px = 2 * px - uint32(points[i - 2].x);
            py = 2 * py - uint32(points[i - 2].y);
        }
        points[i].x = int(px + uint32(SignInBit0(dx)));
        points[i].y = int(py + uint32(SignInBit0(dy)));
    }
    return true;
}

// ---- Chunked form ----

bool CLinksDecoder::GetVarBits(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    // The source lasts for one call; the position between calls lives in the caller's accumulator
    // and counter, so the same ones must be passed for the whole record.
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return DecodeVar(source, value);
}

bool CLinksDecoder::DecodeValue(uint8& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    uint32 wide = 0;
    return Narrow<uint8, 255>(DecodeValue(wide, accumulator, refill, bitCounter), wide, value);
}

bool CLinksDecoder::DecodeValue(uint16& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    uint32 wide = 0;
    return Narrow<uint16, 65535>(DecodeValue(wide, accumulator, refill, bitCounter), wide, value);
}

bool CLinksDecoder::DecodeValue(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return DecodeClass(source, value);
}

bool CLinksDecoder::DecodeValue(int& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter,
                                bool bSigned) const
{
    uint32 wide = 0;
    return Signed(DecodeValue(wide, accumulator, refill, bitCounter), wide, value, bSigned);
}

bool CLinksDecoder::DecodeValueNG(uint8& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    uint32 wide = 0;
    bits::CChunkBits source(accumulator, refill, bitCounter);
    // Eight plain bits, as in the pointer form; both must agree or the fields after this one would
    // be read out of step.
    const bool read = source.Take(8, wide);
    return Narrow<uint8, 255>(read, wide, value);
}

bool CLinksDecoder::DecodeValueNG(uint16& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    uint32 wide = 0;
    return Narrow<uint16, 65535>(DecodeValueNG(wide, accumulator, refill, bitCounter), wide, value);
}

bool CLinksDecoder::DecodeValueNG(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const
{
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return DecodeGroups(source, value);
}

bool CLinksDecoder::DecodeValueNG(int& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter,
                                  bool bSigned) const
{
    uint32 wide = 0;
    return Signed(DecodeValueNG(wide, accumulator, refill, bitCounter), wide, value, bSigned);
}

} // namespace DBReader
