#pragma once
// The two bit sources that the bit-coded decoders read through, so that one template of each
// code serves the pointer and the chunked form:
//   CRecordBits: a record in memory, a bit position and the record's bit limit; whole bytes are
//                taken where they can be (the one-bit table for runs, masks for fields);
//   CChunkBits:  a 64-bit accumulator refilled eight bytes at a time, and a bit counter.
// Both: Take(n) reads n <= 32 bits least significant first, Ones() counts a run of one-bits and
// consumes the zero that closes it; false when the bits are not there.
#include <DBReader/LinksDecoder.h>

#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace DBReader {

namespace bits {

// Low n bits of a byte.
constexpr uint8 kMasks[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

class CRecordBits {
public:
    CRecordBits(const uint8* record, uint32& bitPos, uint32 bitLimit) : m_pRecord(record), m_rPos(bitPos), m_uiLimit(bitLimit) {}

    bool Take(uint32 n, uint32& value)
    {
        if (n > 32 || n > m_uiLimit || m_rPos > m_uiLimit - n)
            return false;
        value = Field(m_pRecord, m_rPos, n);
        m_rPos += n;
        return true;
    }
    bool Bit(uint32& bit)
    {
        if (m_rPos >= m_uiLimit)
            return false;
        bit = (m_pRecord[m_rPos >> 3] >> (m_rPos & 7)) & 1;
        ++m_rPos;
        return true;
    }

    // The run of ones from the position; the position moves past the run and its closing zero.
    // A run that reaches the limit fails there (the limit bounds it, so maxOnes is not needed).
    bool Ones(uint32& count, uint32 /*maxOnes*/)
    {
        uint32 pos = m_rPos;
        count = 0;
        while (pos < m_uiLimit) {
            const uint32 inByte = pos & 7;
            const uint32 ones = arrHowMany1BitsFromPosInByte[inByte * 256 + m_pRecord[pos >> 3]];
            if (inByte + ones < 8) {
                // The closing zero is at pos + ones.
                if (ones >= m_uiLimit - pos)
                    break;
                count += ones;
                m_rPos = pos + ones + 1;
                return true;
            }
            count += ones;
            pos += ones;
        }
        m_rPos = m_uiLimit;
        return false;
    }

    // n (1..32) bits at pos, from the bytes that hold them only.
    static uint32 Field(const uint8* record, uint32 pos, uint32 n)
    {
        if (n == 0)
            return 0;
        const uint8* p = record + (pos >> 3);
        const uint32 shift = pos & 7;
        const uint32 first = 8 - shift;
        if (n <= first)
            return uint32(p[0] >> shift) & kMasks[n];
        uint64 value = uint32(p[0] >> shift);
        uint32 got = first;
        ++p;
        for (; n - got >= 8; got += 8)
            value |= uint64(*p++) << got;
        if (n > got)
            value |= uint64(*p & kMasks[n - got]) << got;
        return uint32(value);
    }

private:
    const uint8* m_pRecord;
    uint32& m_rPos;
    uint32 m_uiLimit;
};

class CChunkBits {
public:
    CChunkBits(uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter)
        : m_rAcc(accumulator), m_rRefill(refill), m_rCounter(bitCounter)
    {
    }

    bool Take(uint32 n, uint32& value)
    {
        if (n > 32)
            return false;
        uint64 out = 0;
        for (uint32 got = 0; got < n;) {
            const uint32 at = m_rCounter & 63;
            if (at == 0 && !m_rRefill())
                return false;
            const uint32 room = 64 - at;
            const uint32 take = n - got < room ? n - got : room;
            out |= ((m_rAcc >> at) & ((uint64(1) << take) - 1)) << got;
            got += take;
            m_rCounter += take;
        }
        value = uint32(out);
        return true;
    }
    bool Bit(uint32& bit)
    {
        const uint32 at = m_rCounter & 63;
        if (at == 0 && !m_rRefill())
            return false;
        bit = uint32(m_rAcc >> at) & 1;
        ++m_rCounter;
        return true;
    }

    // The run of ones and its closing zero; a run of more than maxOnes ones fails without
    // waiting for its end, which only a refill that stops could bound.
    bool Ones(uint32& count, uint32 maxOnes)
    {
        count = 0;
        for (;;) {
            const uint32 at = m_rCounter & 63;
            if (at == 0 && !m_rRefill())
                return false;
            const uint64 rest = ~(m_rAcc >> at);
            const uint32 room = 64 - at;
            const uint32 ones = rest == 0 ? 64 : uint32(__builtin_ctzll(rest));
            if (ones < room) {
                count += ones;
                m_rCounter += ones + 1;
                return count <= maxOnes;
            }
            count += room;
            m_rCounter += room;
            if (count > maxOnes)
                return false;
        }
    }

private:
    uint64& m_rAcc;
    pz::procedure<bool>& m_rRefill;
    uint32& m_rCounter;
};

} // namespace bits

} // namespace DBReader
