#pragma once
// The memory streams that hold one vector-graphics image (header and decoded body) while it is
// rendered. They differ only in how the body's numbers are coded:
//   kind 0  ICVGImageStream                 4-byte IEEE floats, 4-byte integers
//   kind 1  CLiteCompressedCVGImageStream   "lite" fixed point, 2 or 3 bytes, two decimals
//   kind 2  CZlibCompressedCVGImageStream   zlib-deflated body, lite numbers once inflated
// Lite value v (the number is v / 100):
//   1vvvvvvv vvvvvvvv            15-bit two's complement
//   0vvvvvvv vvvvvvvv vvvvvvvv   23-bit two's complement
#include <Platform/IO/MemStream.h>
#include <Platform/Types.h>

namespace pz {

class ICVGImageStream : public BinMem {
public:
    // An empty, growable stream.
    ICVGImageStream() : BinMem(-1) {}
    // Over the caller's bytes, neither copied nor owned.
    ICVGImageStream(const void* data, unsigned long size) : BinMem(const_cast<void*>(data), size, false) {}
    ~ICVGImageStream() override;

    using BinMem::Read;

    // Added to every reference offset of the image before seeking.
    uint32 GetBaseOffset() const { return m_nBaseOffset; }
    void SetBaseOffset(uint32 offset) { m_nBaseOffset = offset; }

private:
    uint32 m_nBaseOffset = 0;
};

class CLiteCompressedCVGImageStream : public ICVGImageStream {
public:
    using ICVGImageStream::ICVGImageStream;
    using ICVGImageStream::Read;

    // v / 100 truncated toward zero; false (position kept) when a byte is missing.
    bool Read(int& v) override;
    // v / 100 in double precision, stored as float.
    bool Read(float& v) override;
    // The raw lite value v.
    bool DoReadUncompressed(int& v);
};

class CZlibCompressedCVGImageStream : public CLiteCompressedCVGImageStream {
public:
    // Largest inflated body accepted: the size field is outside data and sizes the stream.
    static constexpr uint32 kMaxInflatedSize = 64u << 20;
    // The stored image is its 23 header bytes, an int32 inflated size, then the zlib stream.
    static constexpr uint32 kHeaderSize = 23;
    static constexpr uint32 kBodyOffset = 27;

    using CLiteCompressedCVGImageStream::CLiteCompressedCVGImageStream;

    // Fills the stream from dstPos with the stored image of n bytes at srcPos of src: the header
    // as it is, followed by exactly the inflated body. False for an image under 27 bytes or
    // beyond the source, an unreadable or oversized size field, or a failed inflation.
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
};

} // namespace pz
