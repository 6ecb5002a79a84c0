#pragma once
// Bit-level reader or writer over a host Stream, optionally through a caller's byte buffer so that
// the host sees one raw Read or Write per buffer instead of one call per byte. Besides bits it
// carries whole bytes, the byte var-ints (byte-aligned) and base-128 var-ints at any bit position.
// It is not a Stream itself: it lives on the stack for one record.
//
// Bit order is least significant first: the first bit of the sequence is bit 0 of the first byte,
// the ninth bit 0 of the second, and bit i of a bit run is bit (i mod 8) of array byte i / 8.
#include <Platform/IO/StreamBase.h>

namespace pz {

class BitStream {
public:
    // Over host, through buffer when both buffer and length are non-zero (never freed here).
    // Starts in read mode; call StartRead or StartWrite before first use.
    BitStream(Stream* host, unsigned char* buffer, unsigned long length);
    // Writing: emits a partly filled byte and the buffered bytes, ignoring failures.
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void StartRead();
    void StartWrite();
    // Another host and buffer, taken as the constructor does; the mode and bit state are kept.
    void SetStream(Stream& host, unsigned char* buffer, unsigned long length);

    // ---- Bits. Each answers false in the wrong mode (changing nothing) or when the host runs dry ----
    // bit = the bit's weight within its byte (1, 2 ... 128) when it is 1, else 0.
    bool ReadBit(unsigned char& bit);
    bool WriteBit(unsigned char bit);
    // n bits into / from data, bit i as bit i mod 8 of byte i / 8 (read bytes are cleared first).
    bool Read(unsigned char* data, unsigned long n);
    bool Write(unsigned char* data, unsigned long n);
    // Reading: the next bit comes from the next byte.
    void AlignUpBits();
    // Base-128 var-ints at the current bit position; the signed forms are zig-zag mapped. Reads fail
    // on a value longer than the longest encoding of its type.
    bool ReadBitVarInt(int& v);
    bool ReadBitVarInt(short& v);
    bool ReadBitVarInt(unsigned int& v);
    bool ReadBitVarInt(unsigned short& v);
    bool WriteBitVarInt(int v);
    bool WriteBitVarInt(short v);
    bool WriteBitVarInt(unsigned int v);
    bool WriteBitVarInt(unsigned short v);

    // ---- Whole bytes ----
    // The next whole byte becomes the current byte; the rest of a partly read byte is dropped.
    bool Read();
    // Emits the current byte as a whole byte; the next bit starts a new byte.
    bool Write();
    // Byte var-ints from the next byte boundary.
    bool ReadVar32(int& v, bool isSigned);
    bool ReadVar16(short& v, bool isSigned);
    // Out of range: false, nothing written. Otherwise a partly filled byte is emitted first (its
    // unused high bits 0), then the var-int's bytes.
    bool WriteVar32(int v, bool isSigned);
    bool WriteVar16(short v, bool isSigned);
    // Base-128 var-ints from the next byte boundary; the 16-bit forms keep the low 16 bits.
    bool ReadVar32Ex(int& v);
    bool ReadVar32Ex(unsigned int& v);
    bool ReadVar16Ex(short& v);
    bool ReadVar16Ex(unsigned short& v);
    // Emits a partly filled byte, then n whole bytes.
    bool WriteFix(unsigned char* data, unsigned long n);
    // n whole bytes from the next byte boundary; unbuffered, the host must deliver all n at once.
    bool ReadFix(unsigned char* dst, unsigned long n);
    // Passes over n whole bytes from the next byte boundary (through the buffer when there is one).
    bool SkipFix(unsigned long n);
    // Reading: passes over n whole bytes, those left in the buffer first, the rest on the host.
    bool Skip(unsigned long n);
    // Writing: emits a partly filled byte and writes the buffered bytes to the host; false when the
    // host does not take them all.
    bool Flush();
    // Reading with a buffer: moves the host back over the bytes fetched but not consumed.
    void Undo();
    // The byte position as the host sees it once the buffer is accounted for (bits of a partly
    // read or written byte are not counted).
    long Tell();

private:
    static constexpr unsigned int kFetch = 0x100; // read mask meaning "fetch a new byte first"

    bool FetchByte(unsigned char& byte);
    bool EmitByte(unsigned char byte);
    bool EmitBytes(const unsigned char* data, unsigned long n);
    bool EmitPartial();
    bool ReadBits8(unsigned char& byte);
    bool WriteBits8(unsigned char byte);
    template <class T> bool ReadBitGroups(T& v);
    template <class T> bool WriteBitGroups(T v);
    template <class T> bool ReadByteGroups(T& v);

    Stream* m_pStream;
    unsigned char m_nCurrent;
    uint32 m_nBits; // reading: mask of the next bit (kFetch: none left); writing: bits placed
    unsigned char* m_pBuffer;
    unsigned long m_nBufferLen;
    unsigned char* m_pCursor;
    unsigned char* m_pValidEnd;
    bool m_bReading;
};

} // namespace pz
