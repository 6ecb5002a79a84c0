#pragma once
// The memory stream: a Stream over one contiguous block, either owned (grown in steps of the
// granularity, freed on Close) or a caller's fixed buffer that never grows and is never freed.
// Bytes that become content through a gap (a seek or a size past the end) are zeros.
#include <Platform/IO/StreamBase.h>
#include <cstring>

namespace pz {

class BinMem : public Stream {
public:
    static constexpr int kDefaultGranularity = 1024;

    // Empty and owned; a granularity of 0 or less means 1024.
    explicit BinMem(int granularity = kDefaultGranularity);
    // Owned with room for size bytes already allocated (the size stays 0); empty when that fails.
    BinMem(unsigned long size, int granularity);
    // Over the caller's buffer of size bytes: empty for writing when the flag is set, else its
    // bytes are the content.
    BinMem(void* buffer, unsigned long size, bool empty);
    // An owned copy of the whole content, positioned at its end; empty when room cannot be had.
    BinMem(const BinMem& other);
    // Takes the block and the mode; the source becomes an empty owned stream.
    BinMem(BinMem&& other) noexcept;
    // Replaces the content with the other's; granularity and mode are kept. A fixed target too
    // small for it is left empty.
    BinMem& operator=(const BinMem& other);
    ~BinMem() override;

    // Reopens as an owned stream with room for size bytes: empty, or with size zero bytes as content.
    bool Open(unsigned long size, bool empty);
    // Lets the current block go and works over the caller's buffer (as the constructor). In the
    // header, as Close and Init: the record codecs open a stream over each block they read.
    bool Open(void* buffer, unsigned long size, bool empty)
    {
        Close();
        if (!buffer)
            return true;
        m_pBegin = m_pPos = static_cast<unsigned char*>(buffer);
        m_pCapEnd = m_pBegin + size;
        m_pEnd = empty ? m_pBegin : m_pCapEnd;
        m_bOwned = false;
        return true;
    }
    // Frees an owned block; the stream becomes empty and owned, keeping its granularity.
    void Close() override
    {
        if (m_bOwned && m_pBegin)
            HeapFree(m_pBegin);
        Init();
    }
    void Empty() { Close(); }
    // Forgets the block without freeing it (for storage that was never constructed).
    void Init()
    {
        m_pBegin = m_pEnd = m_pCapEnd = m_pPos = nullptr;
        m_bOwned = true;
    }

    using Stream::Read;
    using Stream::Write;

    long GetSize() const override { return m_pEnd - m_pBegin; }
    bool SetSize(long size) override;
    // Origins other than 0, 1, 2 record error kind 9. A target past the end enlarges the content.
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override;
    bool SeekEnd() override;
    long Tell() const override { return m_pPos - m_pBegin; }
    bool Skip(long n) override;
    unsigned long Read(void* dst, unsigned long n) override;
    // A fixed block takes what fits up to its end and reports that count.
    unsigned long Write(const void* src, unsigned long n) override;

    // Typed operations work on the block directly; a failed one leaves the position unchanged.
    bool Read(char& v) override;
    bool Read(signed char& v) override;
    // In the header so that a caller knowing the stream is exactly a BinMem can have it inlined.
    bool Read(unsigned char& v) override { return ReadPod(&v, sizeof v); }
    bool Read(short& v) override;
    bool Read(unsigned short& v) override;
    bool Read(int& v) override;
    bool Read(unsigned int& v) override;
    bool Read(long& v) override;
    bool Read(unsigned long& v) override;
    bool Read(float& v) override;
    bool Read(double& v) override;
    bool Read(unsigned long capacity, char* dst) override;
    bool Read(unsigned long capacity, char16_t* dst) override;
    bool Read(StringA& v) override;
    bool Read(StringW& v) override;

    // A value that does not fit a fixed block is not written; string characters are cut to the
    // room left and the result is false.
    bool Write(char v) override;
    bool Write(signed char v) override;
    // In the header so that a caller knowing the stream is exactly a BinMem can have it inlined.
    bool Write(unsigned char v) override { return WriteFixed(v); }
    bool Write(short v) override;
    bool Write(unsigned short v) override;
    bool Write(int v) override;
    bool Write(unsigned int v) override;
    bool Write(const long& v) override;
    bool Write(const unsigned long& v) override;
    bool Write(float v) override;
    bool Write(double v) override;
    bool Write(const char* v) override;
    bool Write(const char16_t* v) override;
    bool Write(const StringA& v) override;
    bool Write(const StringW& v) override;

    // A window within the block's room is lent here, its bytes past the content cleared: the
    // struct encoder asks for one at the start of every record.
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override
    {
        unsigned long want = n;
        if (want == 0) {
            want = m_pCapEnd > m_pPos ? static_cast<unsigned long>(m_pCapEnd - m_pPos)
                                      : static_cast<unsigned long>(m_nGranularity);
            if (want > kAnyRoomWindow)
                want = kAnyRoomWindow;
        }
        if (static_cast<unsigned long>(m_pCapEnd - m_pPos) < want)
            return WriteBuffGrown(out, n);
        unsigned char* const at = m_pPos;
        m_pPos = at + want;
        if (m_pPos > m_pEnd) {
            std::memset(m_pEnd, 0, static_cast<size_t>(m_pPos - m_pEnd));
            m_pEnd = m_pPos;
        }
        *out = at;
        return want;
    }
    // Stream's cut at the position minus n; a window's unfilled tail (0 <= n <= Tell()), which
    // every encoded record gives back, is cut here without the size calls.
    bool Rollback(long n) override
    {
        if (n < 0 || n > m_pPos - m_pBegin)
            return Stream::Rollback(n);
        m_pPos -= n;
        m_pEnd = m_pPos;
        return true;
    }
    unsigned long GetReadBuff(unsigned char** out, unsigned long n) override;
    // Beyond the content records error kind 9; a short copy records error kind 2.
    bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) override;
    bool IsOpen() const override { return m_pBegin != nullptr; }
    int GetType() const override { return eMemStream; }

    // Reserves n bytes at the position for the caller to fill and moves past them; returns their
    // start, or null. Not strict, a fixed block gives what is left: the new Tell() minus the start.
    unsigned char* AdvanceWrite(unsigned long n, bool strict);
    // Makes the block hold at least n bytes (from its start) / Tell() + n bytes.
    bool SetMemSize(unsigned long n);
    bool AllocReserve(unsigned long n);
    // Removes up to n bytes at pos; returns the count removed.
    unsigned long Erase(unsigned long pos, unsigned long n);
    // Base64 of the whole content, whatever the position.
    StringA ToBase64() const;
    // Replaces the content with the decoded text, positioned at its start; false (and empty) on
    // invalid text or when room cannot be had.
    bool FromBase64(const StringA& text);

    // The block (null when there is none) and its size in bytes.
    const unsigned char* GetBuffer() const { return m_pBegin; }
    unsigned char* GetBuffer() { return m_pBegin; }
    unsigned long GetMemSize() const { return static_cast<unsigned long>(m_pCapEnd - m_pBegin); }
    int GetGranularity() const { return m_nGranularity; }
    bool IsOwned() const { return m_bOwned; }

    // The unread bytes in place, for parsers that take many small values: reading them through
    // the virtual calls costs more than the parse. Consume(n) moves past n <= ReadLeft() of them.
    const unsigned char* ReadCursor() const { return m_pPos; }
    unsigned long ReadLeft() const { return static_cast<unsigned long>(m_pEnd - m_pPos); }
    void Consume(unsigned long n) { m_pPos += n; }

    // Typed transfer of any trivially copyable value in host byte order.
    template <class T> bool WriteT(const T& v) { return WritePod(&v, sizeof v); }
    template <class T> bool ReadT(T& v) { return ReadPod(&v, sizeof v); }

private:
    // Makes the block hold need bytes from its start, in whole granules unless exact; only an owned
    // block grows.
    bool Grow(unsigned long need, bool exact = false);
    // Inline so that the fixed-size reads become a load: the codecs read their bytes one by one.
    bool ReadPod(void* v, unsigned long size)
    {
        if (static_cast<unsigned long>(m_pEnd - m_pPos) < size)
            return false;
        std::memcpy(v, m_pPos, size);
        m_pPos += size;
        return true;
    }
    // Inline for the same reason: with the room there a typed write is a store. A write that
    // needs growth, or does not fit a fixed block, is handed on with its bytes in a register, so
    // that the fast path keeps no copy of the value in memory.
    template <class T> bool WriteFixed(T v)
    {
        static_assert(sizeof(T) <= sizeof(uint64), "a fixed-size value of at most 8 bytes");
        unsigned char* at = m_pPos;
        if (static_cast<unsigned long>(m_pCapEnd - at) < sizeof v) {
            uint64 bits = 0;
            std::memcpy(&bits, &v, sizeof v);
            return WriteFixedGrow(bits, sizeof v);
        }
        // Through a local: the stored bytes may alias the members, which would be loaded again.
        std::memcpy(at, &v, sizeof v);
        at += sizeof v;
        m_pPos = at;
        if (at > m_pEnd)
            m_pEnd = at;
        return true;
    }
    // Out of line: the first size bytes of bits (host order) through WritePod.
    bool WriteFixedGrow(uint64 bits, unsigned long size);
    bool WritePod(const void* v, unsigned long size);
    // Moves the content's end to at, zeroing the bytes between.
    void ExtendTo(unsigned char* at);
    // Zeroes the content beyond its first size bytes: what a window added without writing it.
    void ClearPastContent(unsigned long size);
    // GetWriteBuff without that clearing.
    unsigned long Window(unsigned char** out, unsigned long n);
    // GetWriteBuff of a window beyond the block's room.
    unsigned long WriteBuffGrown(unsigned char** out, unsigned long n);
    template <class Ch> bool ReadChars(unsigned long capacity, Ch* dst);
    template <class Ch, class Str> bool ReadCounted(Str& v);
    bool WriteChars(const void* chars, unsigned long bytes);
    bool WriteCounted(const void* chars, unsigned int n, unsigned long bytes);

    unsigned char* m_pBegin;
    unsigned char* m_pEnd;
    unsigned char* m_pCapEnd;
    unsigned char* m_pPos;
    int32 m_nGranularity;
    bool m_bOwned;
};

} // namespace pz
