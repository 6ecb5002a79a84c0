#pragma once
// The three sources a link routing record is read from, so that one parser serves every form:
//   CBitRecordIn:  bit form over a record in memory (bit position, bounded by the record's bytes);
//   CBitChunkIn:   bit form over a chunked read (accumulator and refill);
//   CByteRecordIn: byte form (bytes, little-endian words, base-128 numbers) over a byte cursor.
// Each field kind of the record has one method; its code is the form's. Every read fails once
// the bytes run out.
#include <DBReader/LinksDecoder.h>

#include "BitSources.h"

#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace DBReader {

namespace linkrec {

// A field the record does not carry.
constexpr uint32 kNoValue = 0xFFFFFFFF;

// Shared by the two bit forms: the code of each field kind over the decoder's primitives.
template <class TDerived> class CBitIn {
public:
    static constexpr bool kBits = true;
    explicit CBitIn(const CLinksDecoder& decoder) : m_Decoder(decoder) {}

    bool Plain(uint8& v) { return Raw8(v); }
    bool Small(uint8& v) { return Self().Class(v); }
    bool Small16(uint16& v) { return Self().Class(v); }
    bool Word(uint16& v) { return Self().Group(v); }
    bool Value(uint32& v) { return Self().Group(v); }
    bool Wide(uint32& v) { return Self().Class(v); }
    bool Ref24(uint32& v) { return Self().Raw(v, 24); }
    bool LengthFlags(uint32& length, uint8& flags)
    {
        uint32 f = 0;
        if (!Self().Class(length) || !Self().Raw(f, 2))
            return false;
        flags = uint8(f);
        return true;
    }
    bool Cost(uint8& cost) { return Raw8(cost, 4); }
    void EndCosts() {}
    static constexpr bool kValuesAtOnce = false;

protected:
    bool Raw8(uint8& v, uint32 n = 8)
    {
        uint32 wide = 0;
        if (!Self().Raw(wide, n))
            return false;
        v = uint8(wide);
        return true;
    }
    TDerived& Self() { return static_cast<TDerived&>(*this); }
    const CLinksDecoder& m_Decoder;
};

class CBitRecordIn : public CBitIn<CBitRecordIn> {
public:
    // byteLimit: the bytes readable from record.
    CBitRecordIn(const CLinksDecoder& decoder, uint8* record, uint32& bitPos, uint32 byteLimit)
        : CBitIn(decoder), m_pRecord(record), m_rPos(bitPos),
          m_uiLimit(byteLimit > 0x1FFFFFFFu ? 0xFFFFFFF8u : byteLimit * 8)
    {
    }
    template <class T> bool Class(T& v) { return m_Decoder.DecodeValue(v, m_pRecord, m_rPos, m_uiLimit); }
    template <class T> bool Group(T& v) { return m_Decoder.DecodeValueNG(v, m_pRecord, m_rPos, m_uiLimit); }
    bool Raw(uint32& v, uint32 n) { return m_Decoder.GetNumber(v, m_pRecord, m_rPos, m_uiLimit, uint8(n)); }

    uint8*& Record() { return m_pRecord; }
    uint32& Pos() { return m_rPos; }
    uint32 ByteLimit() const { return m_uiLimit / 8; }

private:
    uint8* m_pRecord;
    uint32& m_rPos;
    uint32 m_uiLimit;
};

class CBitChunkIn : public CBitIn<CBitChunkIn> {
public:
    CBitChunkIn(const CLinksDecoder& decoder, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter)
        : CBitIn(decoder), m_rAcc(accumulator), m_rRefill(refill), m_rCounter(bitCounter)
    {
    }
    template <class T> bool Class(T& v) { return m_Decoder.DecodeValue(v, m_rAcc, m_rRefill, m_rCounter); }
    template <class T> bool Group(T& v) { return m_Decoder.DecodeValueNG(v, m_rAcc, m_rRefill, m_rCounter); }
    bool Raw(uint32& v, uint32 n)
    {
        bits::CChunkBits source(m_rAcc, m_rRefill, m_rCounter);
        return source.Take(n, v);
    }

    uint64& Accumulator() { return m_rAcc; }
    pz::procedure<bool>& Refill() { return m_rRefill; }
    uint32& Counter() { return m_rCounter; }

private:
    uint64& m_rAcc;
    pz::procedure<bool>& m_rRefill;
    uint32& m_rCounter;
};

class CByteRecordIn {
public:
    static constexpr bool kBits = false;
    // size: the bytes readable from cursor.
    CByteRecordIn(const uint8* cursor, uint32 size) : m_pStart(cursor), m_pAt(cursor), m_pEnd(cursor + size) {}

    bool Plain(uint8& v) { return Byte(v); }
    bool Small(uint8& v) { return Byte(v); }
    bool Small16(uint16& v) { return U16(v); }
    bool Word(uint16& v) { return U16(v); }
    bool Value(uint32& v) { return VarInt(v); }
    bool Wide(uint32& v) { return VarInt(v); }
    bool Ref24(uint32& v)
    {
        if (m_pEnd - m_pAt < 3)
            return false;
        v = uint32(m_pAt[0]) | uint32(m_pAt[1]) << 8 | uint32(m_pAt[2]) << 16;
        m_pAt += 3;
        return true;
    }
    // One number: the length above the two flag bits.
    bool LengthFlags(uint32& length, uint8& flags)
    {
        uint64 v = 0;
        if (!VarInt(v, 34))
            return false;
        length = uint32(v >> 2);
        flags = uint8(v & 3);
        return true;
    }
    // Costs of both groups share one nibble sequence, low nibble first.
    bool Cost(uint8& cost)
    {
        if (m_bHalf) {
            cost = m_nbHigh;
            m_bHalf = false;
            return true;
        }
        uint8 b = 0;
        if (!Byte(b))
            return false;
        cost = b & 15;
        m_nbHigh = uint8(b >> 4);
        m_bHalf = true;
        return true;
    }
    // An odd count leaves the last high nibble unused.
    void EndCosts() { m_bHalf = false; }

    bool Byte(uint8& v)
    {
        if (m_pAt >= m_pEnd)
            return false;
        v = *m_pAt++;
        return true;
    }
    bool U16(uint16& v)
    {
        if (m_pEnd - m_pAt < 2)
            return false;
        v = uint16(m_pAt[0] | m_pAt[1] << 8);
        m_pAt += 2;
        return true;
    }
    bool VarInt(uint32& v)
    {
        uint64 wide = 0;
        if (!VarInt(wide, 32))
            return false;
        v = uint32(wide);
        return true;
    }
    // A number of at most bits bits; a longer one, or one cut by the end, fails.
    bool VarInt(uint64& v, uint32 bits)
    {
        v = 0;
        for (uint32 shift = 0; shift < bits; shift += 7) {
            uint8 b = 0;
            if (!Byte(b))
                return false;
            v |= uint64(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return (v >> bits) == 0;
        }
        return false;
    }
    static constexpr bool kValuesAtOnce = true;
    // n numbers into out; the count read before one failed (n when none did), the cursor past
    // the bytes taken, as n VarInt calls leave them. With room for n of the longest (five bytes)
    // the end needs no test per byte, and the cursor lives in a register: the stores of a record
    // being filled may alias a member.
    uint32 Values(uint32* out, uint32 n)
    {
        if (uint64(m_pEnd - m_pAt) < uint64(5) * n) {
            for (uint32 i = 0; i < n; ++i)
                if (!VarInt(out[i]))
                    return i;
            return n;
        }
        const uint8* at = m_pAt;
        for (uint32 i = 0; i < n; ++i) {
            uint32 b = *at++, v = b & 0x7F;
            for (uint32 shift = 7; (b & 0x80) != 0; shift += 7) {
                // A sixth byte, or bits past 32 in the fifth, make no 32-bit number.
                if (shift > 28) {
                    m_pAt = at;
                    return i;
                }
                b = *at++;
                if (shift == 28 && (b & 0x7F) > 15) {
                    m_pAt = at;
                    return i;
                }
                v |= (b & 0x7F) << shift;
            }
            out[i] = v;
        }
        m_pAt = at;
        return n;
    }
    uint32 Consumed() const { return uint32(m_pAt - m_pStart); }
    const uint8* At() const { return m_pAt; }

private:
    const uint8* m_pStart;
    const uint8* m_pAt;
    const uint8* m_pEnd;
    bool m_bHalf = false;
    uint8 m_nbHigh = 0;
};

} // namespace linkrec

} // namespace DBReader
