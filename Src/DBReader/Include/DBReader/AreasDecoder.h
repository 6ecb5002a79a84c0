#pragma once
// The class code of format-1 area records: an exponential-Golomb code of order k with a unary
// class prefix, bits least significant first (see ClassCodes.h for the table). The reader owns one,
// made from the world map's areas decoder section; it is read-only after Init, and every read
// position lives in the caller's variables, so any number of area loads share it.
//
// Every read takes the stream's length in bits (bitLimit, counted from data) and fails where a
// field would run past it; the data pointer itself is never moved. On failure the position stands
// after the bits already consumed.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace DBReader {

class CAreasDecoder : public pzAlloc {
public:
    CAreasDecoder() = default;
    virtual ~CAreasDecoder();
    CAreasDecoder(const CAreasDecoder&) = delete;
    CAreasDecoder& operator=(const CAreasDecoder&) = delete;

    // Builds the class table for classes 1..classCount; false for k < 2 or classCount < 2 (the
    // decoder then keeps what it had), or when the table cannot be had (the decoder is then empty).
    bool Init(uint16 k, uint16 classCount);

    bool GetBit(bool& bit, const uint8*& data, uint32& bitPos, uint32 bitLimit) const;
    // The next n bits (1..32) as an unsigned number.
    bool GetNumber(uint32& value, const uint8*& data, uint32& bitPos, uint32 bitLimit, uint8 n) const;
    // One code. False for a prefix of classCount or more ones (the position then stands after
    // its closing zero), or when the bits are not there.
    bool DecodeValue(uint32& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const;
    // The same, and false for a value beyond the target: the whole code is consumed and out is
    // left unchanged.
    bool DecodeValue(uint16& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const;
    bool DecodeValue(uint8& out, const uint8*& data, uint32& bitPos, uint32 bitLimit) const;
    // With isSigned the code is read as sign-magnitude: v >> 1, negative when bit 0 is set.
    bool DecodeValue(int32& out, const uint8*& data, uint32& bitPos, uint32 bitLimit, bool isSigned) const;
    // Two signed codes dx, dy added to the running accumulators (32-bit wrap-around); out is the
    // accumulated point. A failing first code leaves out and both accumulators untouched, a
    // failing second one leaves out.y and accY untouched.
    bool DecodeFirstPoint(pz::Vec2<int>& out, const uint8*& data, uint32& bitPos, uint32 bitLimit, uint32& accX,
                          uint32& accY) const;

    // The fewest bits any code takes (the zero of class 1 and its suffix); 0 before Init.
    uint32 MinCodeBits() const;
    uint32 GetEntryCount() const { return m_uiEntryCount; }
    // Entry i, column j of the class table; null before Init.
    const int32* GetClasses() const { return m_pClasses; }

private:
    // Owned; (class count + 1) entries of m_uiEntryStride words.
    int32* m_pClasses = nullptr;
    uint32 m_uiEntryCount = 0;
    uint32 m_uiEntryStride = 4;
};

} // namespace DBReader
