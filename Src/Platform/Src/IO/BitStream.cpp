#include <Platform/IO/BitStream.h>
#include <Platform/IO/VarInt.h>
#include <cstring>
#include <type_traits>

namespace pz {

BitStream::BitStream(Stream* host, unsigned char* buffer, unsigned long length)
    : m_pStream(host), m_nCurrent(0), m_nBits(kFetch), m_pBuffer(nullptr), m_nBufferLen(0), m_pCursor(nullptr),
      m_pValidEnd(nullptr), m_bReading(true)
{
    if (buffer && length) {
        m_pBuffer = buffer;
        m_nBufferLen = length;
        m_pCursor = m_pValidEnd = buffer;
    }
}

BitStream::~BitStream()
{
    if (!m_bReading)
        Flush();
}

void BitStream::StartRead()
{
    m_nBits = kFetch;
    m_nCurrent = 0;
    m_bReading = true;
}

void BitStream::StartWrite()
{
    m_nBits = 0;
    m_nCurrent = 0;
    m_bReading = false;
}

void BitStream::SetStream(Stream& host, unsigned char* buffer, unsigned long length)
{
    m_pStream = &host;
    if (buffer && length) {
        m_pBuffer = buffer;
        m_nBufferLen = length;
        m_pCursor = m_pValidEnd = buffer;
    } else {
        m_pBuffer = m_pCursor = m_pValidEnd = nullptr;
        m_nBufferLen = 0;
    }
}

// ---- Byte transport ----

bool BitStream::FetchByte(unsigned char& byte)
{
    if (!m_pStream)
        return false;
    if (!m_pBuffer)
        return m_pStream->Read(byte);
    if (m_pCursor == m_pValidEnd) {
        const unsigned long got = m_pStream->Read(m_pBuffer, m_nBufferLen);
        // More than asked for is a failed filter's error result, not data.
        if (got == 0 || got > m_nBufferLen) {
            m_pCursor = m_pValidEnd = m_pBuffer;
            return false;
        }
        m_pCursor = m_pBuffer;
        m_pValidEnd = m_pBuffer + got;
    }
    byte = *m_pCursor++;
    return true;
}

bool BitStream::EmitByte(unsigned char byte)
{
    if (!m_pStream)
        return false;
    if (!m_pBuffer)
        return m_pStream->Write(byte);
    if (m_pCursor == m_pBuffer + m_nBufferLen) {
        if (m_pStream->Write(m_pBuffer, m_nBufferLen) != m_nBufferLen)
            return false;
        m_pCursor = m_pBuffer;
    }
    *m_pCursor++ = byte;
    return true;
}

bool BitStream::EmitBytes(const unsigned char* data, unsigned long n)
{
    if (!m_pStream)
        return false;
    if (!m_pBuffer)
        return n == 0 || m_pStream->Write(data, n) == n;
    while (n) {
        unsigned long room = static_cast<unsigned long>(m_pBuffer + m_nBufferLen - m_pCursor);
        if (room == 0) {
            if (m_pStream->Write(m_pBuffer, m_nBufferLen) != m_nBufferLen)
                return false;
            m_pCursor = m_pBuffer;
            room = m_nBufferLen;
        }
        const unsigned long part = room < n ? room : n;
        std::memcpy(m_pCursor, data, part);
        m_pCursor += part;
        data += part;
        n -= part;
    }
    return true;
}

bool BitStream::EmitPartial()
{
    if (m_nBits == 0)
        return true;
    if (!EmitByte(m_nCurrent))
        return false;
    m_nBits = 0;
    m_nCurrent = 0;
    return true;
}

// ---- Bits ----

bool BitStream::ReadBit(unsigned char& bit)
{
    if (!m_bReading)
        return false;
    if (m_nBits == kFetch) {
        unsigned char byte;
        if (!FetchByte(byte))
            return false;
        m_nCurrent = byte;
        m_nBits = 1;
    }
    bit = static_cast<unsigned char>(m_nCurrent & m_nBits);
    m_nBits <<= 1;
    return true;
}

bool BitStream::WriteBit(unsigned char bit)
{
    if (m_bReading)
        return false;
    if (m_nBits == 0)
        m_nCurrent = 0;
    if (bit)
        m_nCurrent = static_cast<unsigned char>(m_nCurrent | (1u << m_nBits));
    if (m_nBits < 7) {
        ++m_nBits;
        return true;
    }
    const bool ok = EmitByte(m_nCurrent);
    m_nBits = 0;
    m_nCurrent = 0;
    return ok;
}

// Eight bits at once: the high part of the current byte and the low part of the next, so a
// var-int group costs at most one fetch instead of eight bit steps.
bool BitStream::ReadBits8(unsigned char& byte)
{
    if (m_nBits == kFetch)
        return FetchByte(byte);
    const unsigned int k = static_cast<unsigned int>(__builtin_ctz(m_nBits));
    if (k == 0) {
        byte = m_nCurrent;
        m_nBits = kFetch;
        return true;
    }
    unsigned char next;
    if (!FetchByte(next)) {
        m_nBits = kFetch; // the rest of the current byte was consumed
        return false;
    }
    byte = static_cast<unsigned char>((m_nCurrent >> k) | (next << (8 - k)));
    m_nCurrent = next;
    return true;
}

bool BitStream::WriteBits8(unsigned char byte)
{
    if (m_nBits == 0)
        return EmitByte(byte);
    const unsigned char out = static_cast<unsigned char>(m_nCurrent | (byte << m_nBits));
    const bool ok = EmitByte(out);
    m_nCurrent = static_cast<unsigned char>(byte >> (8 - m_nBits));
    return ok;
}

bool BitStream::Read(unsigned char* data, unsigned long n)
{
    if (!m_bReading)
        return false;
    const unsigned long whole = n / 8;
    for (unsigned long i = 0; i < whole; ++i)
        if (!ReadBits8(data[i]))
            return false;
    const unsigned int rest = static_cast<unsigned int>(n % 8);
    if (rest) {
        data[whole] = 0;
        for (unsigned int b = 0; b < rest; ++b) {
            unsigned char bit;
            if (!ReadBit(bit))
                return false;
            if (bit)
                data[whole] = static_cast<unsigned char>(data[whole] | (1u << b));
        }
    }
    return true;
}

bool BitStream::Write(unsigned char* data, unsigned long n)
{
    if (m_bReading)
        return false;
    const unsigned long whole = n / 8;
    for (unsigned long i = 0; i < whole; ++i)
        if (!WriteBits8(data[i]))
            return false;
    const unsigned int rest = static_cast<unsigned int>(n % 8);
    for (unsigned int b = 0; b < rest; ++b)
        if (!WriteBit(static_cast<unsigned char>((data[whole] >> b) & 1u)))
            return false;
    return true;
}

void BitStream::AlignUpBits()
{
    if (m_bReading)
        m_nBits = kFetch;
}

template <class T> bool BitStream::ReadBitGroups(T& v)
{
    using U = std::make_unsigned_t<T>;
    U z = 0;
    unsigned int groups = 0;
    for (;;) {
        unsigned char byte;
        if (!ReadBits8(byte))
            return false;
        const VarIntStep step = VarIntAddGroup(z, byte, groups);
        if (step == eVarIntTooLong)
            return false;
        if (step == eVarIntLast)
            break;
    }
    if constexpr (std::is_signed_v<T>)
        v = ZigZagDecode<T>(z);
    else
        v = z;
    return true;
}

template <class T> bool BitStream::WriteBitGroups(T v)
{
    using U = std::make_unsigned_t<T>;
    U z;
    if constexpr (std::is_signed_v<T>)
        z = ZigZagEncode(v);
    else
        z = v;
    while (z > 127) {
        if (!WriteBits8(static_cast<unsigned char>((z & 0x7F) | 0x80)))
            return false;
        z = static_cast<U>(z >> 7);
    }
    return WriteBits8(static_cast<unsigned char>(z));
}

bool BitStream::ReadBitVarInt(int& v) { return m_bReading && ReadBitGroups(v); }
bool BitStream::ReadBitVarInt(short& v) { return m_bReading && ReadBitGroups(v); }
bool BitStream::ReadBitVarInt(unsigned int& v) { return m_bReading && ReadBitGroups(v); }
bool BitStream::ReadBitVarInt(unsigned short& v) { return m_bReading && ReadBitGroups(v); }
bool BitStream::WriteBitVarInt(int v) { return !m_bReading && WriteBitGroups(v); }
bool BitStream::WriteBitVarInt(short v) { return !m_bReading && WriteBitGroups(v); }
bool BitStream::WriteBitVarInt(unsigned int v) { return !m_bReading && WriteBitGroups(v); }
bool BitStream::WriteBitVarInt(unsigned short v) { return !m_bReading && WriteBitGroups(v); }

// ---- Whole bytes ----

bool BitStream::Read()
{
    if (!m_bReading)
        return false;
    m_nBits = kFetch;
    unsigned char byte;
    if (!FetchByte(byte))
        return false;
    m_nCurrent = byte;
    return true;
}

bool BitStream::Write()
{
    if (m_bReading)
        return false;
    const bool ok = EmitByte(m_nCurrent);
    m_nBits = 0;
    m_nCurrent = 0;
    return ok;
}

bool BitStream::ReadVar32(int& v, bool isSigned)
{
    v = 0;
    unsigned char bytes[4];
    if (!Read())
        return false;
    bytes[0] = m_nCurrent;
    const unsigned int n = bytes[0] & 3u;
    for (unsigned int i = 1; i <= n; ++i) {
        if (!Read())
            return false;
        bytes[i] = m_nCurrent;
    }
    v = UnpackVar32(bytes, isSigned);
    return true;
}

bool BitStream::ReadVar16(short& v, bool isSigned)
{
    v = 0;
    unsigned char bytes[2];
    if (!Read())
        return false;
    bytes[0] = m_nCurrent;
    if (bytes[0] & 1u) {
        if (!Read())
            return false;
        bytes[1] = m_nCurrent;
    }
    v = UnpackVar16(bytes, isSigned);
    return true;
}

bool BitStream::WriteVar32(int v, bool isSigned)
{
    if (m_bReading)
        return false;
    unsigned char bytes[4];
    const unsigned int count = PackVar32(v, isSigned, bytes);
    return count && EmitPartial() && EmitBytes(bytes, count);
}

bool BitStream::WriteVar16(short v, bool isSigned)
{
    if (m_bReading)
        return false;
    unsigned char bytes[2];
    const unsigned int count = PackVar16(v, isSigned, bytes);
    return count && EmitPartial() && EmitBytes(bytes, count);
}

// Always accumulated as a 32-bit value: the 16-bit forms keep its low half.
template <class T> bool BitStream::ReadByteGroups(T& v)
{
    if (!m_bReading)
        return false;
    uint32 z = 0;
    unsigned int groups = 0;
    for (;;) {
        if (!Read())
            return false;
        const VarIntStep step = VarIntAddGroup(z, m_nCurrent, groups);
        if (step == eVarIntTooLong)
            return false;
        if (step == eVarIntLast)
            break;
    }
    using U = std::make_unsigned_t<T>;
    const U low = static_cast<U>(z);
    if constexpr (std::is_signed_v<T>)
        v = ZigZagDecode<T>(low);
    else
        v = low;
    return true;
}

bool BitStream::ReadVar32Ex(int& v) { return ReadByteGroups(v); }
bool BitStream::ReadVar32Ex(unsigned int& v) { return ReadByteGroups(v); }
bool BitStream::ReadVar16Ex(short& v) { return ReadByteGroups(v); }
bool BitStream::ReadVar16Ex(unsigned short& v) { return ReadByteGroups(v); }

bool BitStream::WriteFix(unsigned char* data, unsigned long n)
{
    if (m_bReading)
        return false;
    return EmitPartial() && EmitBytes(data, n);
}

bool BitStream::ReadFix(unsigned char* dst, unsigned long n)
{
    if (!m_bReading)
        return false;
    if (n == 1) {
        if (!Read())
            return false;
        *dst = m_nCurrent;
        return true;
    }
    if (n == 0)
        return true;
    m_nBits = kFetch;
    if (!m_pStream)
        return false;
    if (!m_pBuffer)
        return m_pStream->Read(dst, n) == n;
    while (n) {
        if (m_pCursor == m_pValidEnd) {
            unsigned char first;
            if (!FetchByte(first)) // refills
                return false;
            *dst++ = first;
            --n;
            continue;
        }
        unsigned long part = static_cast<unsigned long>(m_pValidEnd - m_pCursor);
        if (part > n)
            part = n;
        std::memcpy(dst, m_pCursor, part);
        m_pCursor += part;
        dst += part;
        n -= part;
    }
    return true;
}

bool BitStream::SkipFix(unsigned long n)
{
    if (!m_bReading)
        return false;
    if (n == 1)
        return Read();
    if (n == 0)
        return true;
    m_nBits = kFetch;
    if (!m_pStream)
        return false;
    if (!m_pBuffer)
        return m_pStream->Skip(static_cast<long>(n));
    while (n) {
        if (m_pCursor == m_pValidEnd) {
            unsigned char first;
            if (!FetchByte(first))
                return false;
            --n;
            continue;
        }
        unsigned long part = static_cast<unsigned long>(m_pValidEnd - m_pCursor);
        if (part > n)
            part = n;
        m_pCursor += part;
        n -= part;
    }
    return true;
}

bool BitStream::Skip(unsigned long n)
{
    if (!m_bReading)
        return false;
    m_nBits = kFetch;
    if (m_pBuffer) {
        unsigned long left = static_cast<unsigned long>(m_pValidEnd - m_pCursor);
        if (left > n)
            left = n;
        m_pCursor += left;
        n -= left;
    }
    if (n == 0)
        return true;
    return m_pStream && m_pStream->Skip(static_cast<long>(n));
}

bool BitStream::Flush()
{
    if (m_bReading)
        return false;
    if (!EmitPartial())
        return false;
    if (m_pBuffer) {
        const unsigned long pending = static_cast<unsigned long>(m_pCursor - m_pBuffer);
        if (pending && (!m_pStream || m_pStream->Write(m_pBuffer, pending) != pending))
            return false;
        m_pCursor = m_pBuffer;
    }
    m_nCurrent = 0;
    m_nBits = 0;
    return true;
}

void BitStream::Undo()
{
    if (!m_bReading || !m_pBuffer || !m_pStream)
        return;
    const long unread = static_cast<long>(m_pValidEnd - m_pCursor);
    if (unread > 0 && m_pStream->Seek(-unread, Stream::eSeekCurrent))
        m_pValidEnd = m_pCursor;
}

long BitStream::Tell()
{
    if (!m_pStream)
        return -1;
    const long at = m_pStream->Tell();
    if (!m_pBuffer)
        return at;
    return m_bReading ? at - static_cast<long>(m_pValidEnd - m_pCursor) : at + static_cast<long>(m_pCursor - m_pBuffer);
}

} // namespace pz
