/*
 * Decodes class-coded integers from a bit string with a table that Init builds and the object
 * owns. Init must have succeeded before values are decoded. The typed DecodeValue forms all go
 * through the uint32 one, and DecodeFirstPoint adds two signed values to running coordinates. The
 * methods keep no read position of their own: data and bitPos belong to the caller and carry it
 * from call to call.
 */
#include <DBReader/AreasDecoder.h>

#include "BitSources.h"
#include "ClassCodes.h"

namespace DBReader {

namespace {

// The table as the shared class-code helpers read it (int32 and uint32 may alias).
inline const uint32* Table(const int32* classes)
{
    return reinterpret_cast<const uint32*>(classes);
}

} // namespace

CAreasDecoder::~CAreasDecoder()
{
    pz::HeapFree(m_pClasses);
}

// Arguments below 2 are refused before anything is freed, so an earlier table survives them; a
// failed allocation leaves no table and an entry count of 0.
bool CAreasDecoder::Init(uint16 k, uint16 classCount)
{
    if (k < 2 || classCount < 2)
        return false;
    pz::HeapFree(m_pClasses);
    m_uiEntryCount = uint32(classCount) + 1;
    m_uiEntryStride = classcode::eEntryWords;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    m_pClasses = mem ? static_cast<int32*>(mem->Malloc((unsigned long)m_uiEntryCount * m_uiEntryStride * sizeof(int32)))
                     : nullptr;
    if (!m_pClasses) {
        m_uiEntryCount = 0;
        return false;
    }
    classcode::FillTable(reinterpret_cast<uint32*>(m_pClasses), k, classCount);
    return true;
}

// Taken from entry 1, the second row of the table: a suffix width of 3 there gives 4. Without a
// table the answer is 0.
uint32 CAreasDecoder::MinCodeBits() const
{
    return m_uiEntryCount < 2 ? 0 : uint32(m_pClasses[m_uiEntryStride + classcode::eSuffixWidth]) + 1;
}

bool CAreasDecoder::GetBit(bool& bit, const uint8*& data, uint32& bitPos, uint32 bitLimit) const
{
    uint32 value = 0;
    bits::CRecordBits source(data, bitPos, bitLimit);
    if (!source.Bit(value))
        return false;
    // Written only after a successful read, so a failure leaves the caller's bit as it was.
    bit = value != 0;
    return true;
}

bool CAreasDecoder::GetNumber(uint32& value, const uint8*& data, uint32& bitPos, uint32 bitLimit, uint8 n) const
{
    bits::CRecordBits source(data, bitPos, bitLimit);
    // A width of 0 fails before any bit is taken.
    return n >= 1 && source.Take(n, value);
}

bool CAreasDecoder::DecodeValue(uint32& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const
{
    bits::CRecordBits source(data, bitPos, bitLimit);
    return classcode::Decode(source, Table(m_pClasses), m_uiEntryCount, out);
}

bool CAreasDecoder::DecodeValue(uint16& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    return classcode::Narrow<uint16, 0xFFFF>(DecodeValue(wide, data, bitPos, bitLimit), wide, out);
}

bool CAreasDecoder::DecodeValue(uint8& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const
{
    uint32 wide = 0;
    return classcode::Narrow<uint8, 0xFF>(DecodeValue(wide, data, bitPos, bitLimit), wide, out);
}

bool CAreasDecoder::DecodeValue(int32& out, const uint8*& data, uint32& bitPos, uint32 bitLimit, bool isSigned) const
{
    uint32 wide = 0;
    if (!DecodeValue(wide, data, bitPos, bitLimit))
        return false;
    // Unsigned values from 0x80000000 up come out negative.
    out = isSigned ? int32(classcode::SignInBit0(wide)) : int32(wide);
    return true;
}

bool CAreasDecoder::DecodeFirstPoint(pz::Vec2<int>& out, const uint8*& data, uint32& bitPos, uint32 bitLimit,
                                     uint32& accX, uint32& accY) const
{
    int32 d = 0;
    if (!DecodeValue(d, data, bitPos, bitLimit, true))
        return false;
    // Added as uint32 so that overflow wraps: 100 and a delta of -3 (0xFFFFFFFD) give 97.
    accX += uint32(d);
    out.x = int(int32(accX));
    // A failure here leaves accX and out.x already advanced.
    if (!DecodeValue(d, data, bitPos, bitLimit, true))
        return false;
    accY += uint32(d);
    out.y = int(int32(accY));
    return true;
}

} // namespace DBReader
