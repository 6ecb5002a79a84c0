#pragma once
// The bit-level reader of link records: raw and selector-width fields, class codes (an
// exponential-Golomb code of order p with at most c classes), byte groups and point sequences.
// It holds only the code parameters; every read position lives in the caller's variables, so one
// decoder serves all threads at once.
//
// Each primitive has a pointer form over a record in memory (the record pointer, which is never
// moved, a bit position that advances, and the record's bit limit, past which every read fails)
// and a chunked form over a 64-bit accumulator that a refill procedure loads eight bytes at a time
// (the refill runs before every bit whose counter is a multiple of 64). Bits of a byte come least
// significant first; fields are assembled least significant bit first. On failure the output may
// hold a partial value and the position stands after the bits already consumed.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

#include <array>

namespace DBReader {

namespace detail {
constexpr std::array<uint8, 2048> MakeOnesTable()
{
    std::array<uint8, 2048> table{};
    for (uint32 i = 0; i < 2048; ++i) {
        uint32 n = 0;
        while ((i >> 8) + n < 8 && ((i >> ((i >> 8) + n)) & 1) != 0)
            ++n;
        table[i] = uint8(n);
    }
    return table;
}
} // namespace detail

// Entry (bit position within the byte * 256 + byte value): the number of consecutive one-bits
// at and above that position.
inline constexpr std::array<uint8, 2048> arrHowMany1BitsFromPosInByte = detail::MakeOnesTable();

class CLinksDecoder : public pzAlloc {
public:
    CLinksDecoder() = default;
    virtual ~CLinksDecoder();
    CLinksDecoder(const CLinksDecoder&) = delete;
    CLinksDecoder& operator=(const CLinksDecoder&) = delete;

    // Base width p, class count c, the two selector widths and the map's draw-type length; false
    // (nothing changed) for p < 2 or c < 2, false when the class table cannot be had.
    bool Init(uint16 p, uint16 c, uint8 len0, uint8 len1, uint8 drawTypeLen);
    uint8 GetLinkDrawTypeLen() const { return m_ucLinkDrawTypeLen; }

    // ---- Pointer form: (out, record, bit position, bit limit of the record) ----
    bool GetBit(uint8& bit, const uint8* record, uint32& bitPos, uint32 bitLimit) const;
    // A raw field of n bits (0..32).
    bool GetNumber(uint32& value, const uint8* record, uint32& bitPos, uint32 bitLimit, uint8 n) const;
    // A selector bit, then a field of len0 (selector 0) or len1 (selector 1) bits.
    bool GetVarBits(uint32& value, const uint8* record, uint32& bitPos, uint32 bitLimit) const;
    // Class codes: false for a prefix of c or more ones, or a value beyond the target type.
    bool DecodeValue(uint8& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValue(uint16& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValue(uint32& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    // With bSigned the value goes through the sign-in-bit-0 mapping (1 -> 0, 2 -> 1, 3 -> -1 ...).
    bool DecodeValue(int& value, uint8*& record, uint32& bitPos, uint32 bitLimit, bool bSigned) const;
    // Byte groups (the 8-bit form is one plain byte): false for a 16-bit value above 65,535 or
    // a sixth group, which no 32-bit value needs.
    bool DecodeValueNG(uint8& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValueNG(uint16& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValueNG(uint32& value, uint8*& record, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValueNG(int& value, uint8*& record, uint32& bitPos, uint32 bitLimit, bool bSigned) const;
    // count points into the caller's array (room for count): the first as two selector-width
    // fields, the second as mapped class-code deltas, the rest predicted along the line of the
    // two before. False for a count below 2 and at the first value that fails.
    bool DecodePointsData(pz::Vec2<int>*& points, uint16& count, uint8*& record, uint32& bitPos, uint32 bitLimit) const;

    // ---- Chunked form: (out, accumulator, refill, bit counter); a failed refill fails the read ----
    bool GetVarBits(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValue(uint8& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValue(uint16& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValue(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValue(int& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter, bool bSigned) const;
    bool DecodeValueNG(uint8& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValueNG(uint16& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValueNG(uint32& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter) const;
    bool DecodeValueNG(int& value, uint64& accumulator, pz::procedure<bool>& refill, uint32& bitCounter, bool bSigned) const;

    // The class table, (c + 1) entries of four words: first value of class k, prefix bits of
    // class k - 1 as a number, k, suffix width of class k - 1. Null before Init.
    const uint32* GetClassTable() const { return m_pClassTable; }
    uint32 GetTableSize() const { return m_uiTableSize; }

private:
    template <class TBits> bool DecodeClass(TBits& bits, uint32& value) const;
    template <class TBits> bool DecodeVar(TBits& bits, uint32& value) const;

    uint32* m_pClassTable = nullptr;
    uint32 m_uiTableSize = 0;
    uint32 m_uiEntryWords = 0;
    uint8 m_ucVarBitsLen0 = 0;
    uint8 m_ucVarBitsLen1 = 0;
    uint8 m_ucLinkDrawTypeLen = 0;
};

} // namespace DBReader
