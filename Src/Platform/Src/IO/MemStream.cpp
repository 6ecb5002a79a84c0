/*
 * A stream over one contiguous memory block, described by four pointers: start, end of content,
 * end of capacity and position. Reads stop at the end of content; seeks, writes and reservations
 * go through Grow, which keeps offsets but may move the block, so addresses taken earlier must be
 * worked out again. An owned block grows on demand through the platform's memory manager. A
 * borrowed one stays at its capacity, and depending on the method a request beyond it is refused
 * or cut short.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include <cstring>

namespace pz {
namespace memstream_detail {

const char* const kMemStreamSrc = "Src/Platform/Src/IO/MemStream";

// Grow divides by the granularity, so zero and negative values are replaced by the default here.
int32 EffectiveGranularity(int g) { return g > 0 ? g : BinMem::kDefaultGranularity; }

template <class Ch> unsigned long CountChars(const Ch* s)
{
    unsigned long n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace memstream_detail

BinMem::BinMem(int granularity) : m_nGranularity(memstream_detail::EffectiveGranularity(granularity)) { Init(); }

// The size only reserves room: the content stays empty and the position stays at the start.
BinMem::BinMem(unsigned long size, int granularity) : BinMem(granularity)
{
    if (size)
        Grow(size);
}

BinMem::BinMem(void* buffer, unsigned long size, bool empty) : m_nGranularity(kDefaultGranularity)
{
    Init();
    Open(buffer, size, empty);
}

BinMem::BinMem(const BinMem& other) : Stream(), m_nGranularity(other.m_nGranularity)
{
    Init();
    // A copy is sized to its content, as a copied vector is: records holding many small blobs copy
    // them without a granule each (a whole granule and the heap's header also miss the C heap's
    // per-thread cache). Writing on grows by granules again.
    const unsigned long size = static_cast<unsigned long>(other.GetSize());
    if (size && Grow(size, true)) {
        std::memcpy(m_pBegin, other.m_pBegin, size);
        // The copy stands at its end, ready for appending, wherever the source's position was.
        // After a failed growth this is skipped and the copy stays empty.
        m_pEnd = m_pPos = m_pBegin + size;
    }
}

BinMem::BinMem(BinMem&& other) noexcept
    : Stream(), m_pBegin(other.m_pBegin), m_pEnd(other.m_pEnd), m_pCapEnd(other.m_pCapEnd), m_pPos(other.m_pPos),
      m_nGranularity(kDefaultGranularity), m_bOwned(other.m_bOwned)
{
    // The block now belongs to this object; without this reset both streams would point to it.
    other.Init();
}

BinMem& BinMem::operator=(const BinMem& other)
{
    if (this == &other)
        return *this;
    // The old content is dropped but its block kept, so a large enough one is reused. If growth
    // fails, the target is left empty.
    m_pEnd = m_pPos = m_pBegin;
    const unsigned long size = static_cast<unsigned long>(other.GetSize());
    if (size && Grow(size)) {
        std::memcpy(m_pBegin, other.m_pBegin, size);
        m_pEnd = m_pPos = m_pBegin + size;
    }
    return *this;
}

// Inside a destructor a virtual call reaches BinMem's own Close, not an override, so a derived
// class must release what it holds in its own destructor.
BinMem::~BinMem() { Close(); }

// With empty set, the size is only reserved and the content length is 0; otherwise the content is
// that many zero bytes. Either way the position is at the start.
bool BinMem::Open(unsigned long size, bool empty)
{
    // Grow refuses to enlarge a borrowed block, so it is let go first; an owned one is kept for
    // reuse.
    if (!m_bOwned)
        Close();
    m_pEnd = m_pPos = m_pBegin;
    if (!Grow(size))
        return false;
    if (!empty && size) {
        // The block may hold an earlier content: the new one starts as zeros.
        std::memset(m_pBegin, 0, size);
        m_pEnd = m_pBegin + size;
    }
    return true;
}

// Raises the capacity to at least need and leaves the content length alone. This is the one place
// where the block is reallocated; after a true result callers must fetch addresses from the
// members again.
bool BinMem::Grow(unsigned long need, bool exact)
{
    const unsigned long cap = GetMemSize();
    if (need <= cap)
        return true;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    // Borrowed memory did not come from this memory manager, so it must not be passed to Realloc.
    if (!m_bOwned || !data || !data->m_pMemMgr)
        return false;
    // Exactly whole granules: no doubling, callers choose the step.
    const unsigned long g = static_cast<unsigned long>(m_nGranularity);
    // need is at least 1 here, so need - 1 cannot wrap. With a granule of 4096, a need of 4096
    // gives 4096 and a need of 5000 gives 4096 * (4999 / 4096 + 1) = 8192.
    const unsigned long newCap = exact ? need : g * ((need - 1) / g + 1);
    unsigned char* block = static_cast<unsigned char*>(data->m_pMemMgr->Realloc(m_pBegin, newCap));
    if (!block)
        return false;
    // Fresh memory is left as the heap gave it: a copy or write fills it at once. A gap and a
    // GetWriteBuff window are cleared where they extend the content; AdvanceWrite is not, as its
    // callers may have filled the bytes before advancing over them.
    m_pEnd = block + (m_pEnd - m_pBegin);
    m_pPos = block + (m_pPos - m_pBegin);
    // Replaced only after the end and the position are rebased, as both offsets are measured from
    // the old start.
    m_pBegin = block;
    m_pCapEnd = block + newCap;
    return true;
}

// Zero-fills from the end of content up to the given address and moves the end there; it never
// shrinks. The address must lie within the capacity, so callers run Grow first.
void BinMem::ExtendTo(unsigned char* at)
{
    if (at > m_pEnd) {
        std::memset(m_pEnd, 0, static_cast<size_t>(at - m_pEnd));
        m_pEnd = at;
    }
}

// Growing from 4 to 10 bytes clears bytes 4 to 9. Shrinking keeps the block and its capacity, and
// pulls the position back if it would lie past the new end.
bool BinMem::SetSize(long size)
{
    if (size < 0 || !Grow(static_cast<unsigned long>(size)))
        return false;
    if (!m_pBegin) // nothing to size: only 0 reaches here
        return true;
    unsigned char* at = m_pBegin + size;
    ExtendTo(at);
    m_pEnd = at;
    if (m_pPos > m_pEnd)
        m_pPos = m_pEnd;
    return true;
}

// Seeking past the end changes the size: with 10 bytes of content, an offset of 5 from the end
// gives target 15, and bytes 10 to 14 become zeros. A refused seek leaves the position where it
// was.
bool BinMem::Seek(long offset, PSeekPos origin)
{
    long base;
    switch (origin) {
    case eSeekStart: base = 0; break;
    case eSeekCurrent: base = Tell(); break;
    case eSeekEnd: base = GetSize(); break;
    default:
        PZ_SET_LAST_ERROR_AT(Exception::eInvalidValue, 0, 277, memstream_detail::kMemStreamSrc, nullptr);
        return false;
    }
    const long target = base + offset;
    if (target < 0 || !Grow(static_cast<unsigned long>(target)))
        return false;
    // With no block, Grow succeeds only for target 0, and there is no address to move to.
    if (!m_pBegin)
        return true;
    m_pPos = m_pBegin + target;
    ExtendTo(m_pPos);
    return true;
}

bool BinMem::SeekStart()
{
    m_pPos = m_pBegin;
    return true;
}

bool BinMem::SeekEnd()
{
    m_pPos = m_pEnd;
    return true;
}

// Forward only, and like Seek it extends the content when it passes the end. Skipping 0 bytes
// fails on a stream with no block, where Seek itself would succeed.
bool BinMem::Skip(long n)
{
    if (n < 0 || (n == 0 && !m_pBegin))
        return false;
    return Seek(n, eSeekCurrent);
}

// A short read is not an error: the caller learns from the returned count how much was left, 0 at
// the end.
unsigned long BinMem::Read(void* dst, unsigned long n)
{
    const unsigned long left = static_cast<unsigned long>(m_pEnd - m_pPos);
    if (n > left)
        n = left;
    if (n) {
        std::memcpy(dst, m_pPos, n);
        m_pPos += n;
    }
    return n;
}

// An owned block takes all the bytes or none. A borrowed one takes what fits: with capacity 16 and
// position 12, writing 10 bytes stores 4 and returns 4.
unsigned long BinMem::Write(const void* src, unsigned long n)
{
    if (n == 0)
        return 0;
    const unsigned long at = static_cast<unsigned long>(Tell());
    if (at + n > GetMemSize() && m_bOwned && !Grow(at + n))
        return 0;
    const unsigned long room = GetMemSize() - at;
    if (n > room)
        n = room;
    if (n) {
        std::memcpy(m_pPos, src, n);
        m_pPos += n;
        if (m_pPos > m_pEnd)
            m_pEnd = m_pPos;
    }
    return n;
}

// All or nothing for both kinds of block, since Grow also fails when a borrowed block lacks the
// room. A value is never stored in part.
bool BinMem::WritePod(const void* v, unsigned long size)
{
    const unsigned long at = static_cast<unsigned long>(Tell());
    if (!Grow(at + size))
        return false;
    std::memcpy(m_pPos, v, size);
    m_pPos += size;
    if (m_pPos > m_pEnd)
        m_pEnd = m_pPos;
    return true;
}

// The value must occupy the first size bytes of bits as they lie in memory, and size must not
// exceed 8.
bool BinMem::WriteFixedGrow(uint64 bits, unsigned long size) { return WritePod(&bits, size); }

// The overload decides how many bytes are asked for, so read with the type that was written: on
// 64-bit Linux an int takes 4 bytes and a long 8.
bool BinMem::Read(char& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(signed char& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(short& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(unsigned short& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(int& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(unsigned int& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(long& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(unsigned long& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(float& v) { return ReadPod(&v, sizeof v); }
bool BinMem::Read(double& v) { return ReadPod(&v, sizeof v); }

// Reads a 32-bit count of characters and then the characters. The capacity is in characters and
// includes the terminator, so a count of 5 needs at least 6. On refusal the position stays before
// the count.
template <class Ch> bool BinMem::ReadChars(unsigned long capacity, Ch* dst)
{
    unsigned int n = 0;
    const unsigned long left = static_cast<unsigned long>(m_pEnd - m_pPos);
    if (left < sizeof n)
        return false;
    std::memcpy(&n, m_pPos, sizeof n);
    const unsigned long bytes = static_cast<unsigned long>(n) * sizeof(Ch);
    // The terminator must fit too; a count beyond the caller's buffer is refused unread.
    if (static_cast<unsigned long>(n) >= capacity || left - sizeof n < bytes)
        return false;
    std::memcpy(dst, m_pPos + sizeof n, bytes);
    dst[n] = 0;
    m_pPos += sizeof n + bytes;
    return true;
}

template <class Ch, class Str> bool BinMem::ReadCounted(Str& v)
{
    unsigned int n = 0;
    const unsigned long left = static_cast<unsigned long>(m_pEnd - m_pPos);
    if (left < sizeof n)
        return false;
    std::memcpy(&n, m_pPos, sizeof n);
    const unsigned long bytes = static_cast<unsigned long>(n) * sizeof(Ch);
    // The bytes present are checked before the string is sized, so a false count cannot cause a
    // huge allocation. With 12 bytes left and a count of 6 char16_t, 12 bytes are needed but only
    // 8 follow the count: refused.
    if (left - sizeof n < bytes || !v.SetLength(n))
        return false;
    if (bytes)
        std::memcpy(v.GetPtr(), m_pPos + sizeof n, bytes);
    m_pPos += sizeof n + bytes;
    return true;
}

bool BinMem::Read(unsigned long capacity, char* dst) { return ReadChars(capacity, dst); }
bool BinMem::Read(unsigned long capacity, char16_t* dst) { return ReadChars(capacity, dst); }
bool BinMem::Read(StringA& v) { return ReadCounted<char>(v); }
bool BinMem::Read(StringW& v) { return ReadCounted<char16_t>(v); }

bool BinMem::Write(char v) { return WriteFixed(v); }
bool BinMem::Write(signed char v) { return WriteFixed(v); }
bool BinMem::Write(short v) { return WriteFixed(v); }
bool BinMem::Write(unsigned short v) { return WriteFixed(v); }
bool BinMem::Write(int v) { return WriteFixed(v); }
bool BinMem::Write(unsigned int v) { return WriteFixed(v); }
bool BinMem::Write(const long& v) { return WriteFixed(v); }
bool BinMem::Write(const unsigned long& v) { return WriteFixed(v); }
bool BinMem::Write(float v) { return WriteFixed(v); }
bool BinMem::Write(double v) { return WriteFixed(v); }

bool BinMem::WriteChars(const void* chars, unsigned long bytes)
{
    if (bytes == 0)
        return true;
    unsigned char* at = AdvanceWrite(bytes, false);
    if (!at)
        return false;
    // AdvanceWrite moved the position by what it could reserve, so this difference is the real
    // room, which is less than asked for at the end of a borrowed block.
    const unsigned long got = static_cast<unsigned long>(m_pPos - at);
    std::memcpy(at, chars, got);
    return got == bytes;
}

// Plain character pointers are written without count or terminator, so the counted reads above
// cannot read them back; the string classes below write a count first.
bool BinMem::Write(const char* v) { return WriteChars(v, std::strlen(v)); }
bool BinMem::Write(const char16_t* v)
{
    return WriteChars(v, memstream_detail::CountChars(v) * sizeof(char16_t));
}

bool BinMem::WriteCounted(const void* chars, unsigned int n, unsigned long bytes)
{
    // An owned block makes room for the count and the characters at once, so that a refused
    // growth writes neither.
    if (m_bOwned && !Grow(static_cast<unsigned long>(Tell()) + sizeof n + bytes))
        return false;
    return Write(n) && WriteChars(chars, bytes);
}

bool BinMem::Write(const StringA& v)
{
    const unsigned int n = static_cast<unsigned int>(std::strlen(v.GetString()));
    return WriteCounted(v.GetString(), n, n);
}

bool BinMem::Write(const StringW& v)
{
    // The count is in units, not bytes, and stops at the first zero unit. A two-character string
    // takes 4 + 2 * 2 = 8 bytes.
    const unsigned int n = static_cast<unsigned int>(memstream_detail::CountChars(v.GetString()));
    return WriteCounted(v.GetString(), n, static_cast<unsigned long>(n) * sizeof(char16_t));
}

// Hands out a pointer into the block instead of copying, valid only until the block moves or is
// released. A request of 0, or of more than is left, gets all that is left.
unsigned long BinMem::GetReadBuff(unsigned char** out, unsigned long n)
{
    const unsigned long left = static_cast<unsigned long>(m_pEnd - m_pPos);
    if (n == 0 || n > left)
        n = left;
    *out = m_pPos;
    m_pPos += n;
    return n;
}

void BinMem::ClearPastContent(unsigned long size)
{
    const unsigned long now = static_cast<unsigned long>(GetSize());
    if (now > size)
        std::memset(m_pBegin + size, 0, now - size);
}

unsigned long BinMem::WriteBuffGrown(unsigned char** out, unsigned long n)
{
    // Taken before Window moves the end, to tell old content from new. With 100 bytes, position 90
    // and a window of 50, bytes 90 to 99 keep their values and 100 to 139 are cleared.
    const unsigned long size = static_cast<unsigned long>(GetSize());
    const unsigned long got = Window(out, n);
    ClearPastContent(size);
    return got;
}

unsigned long BinMem::Window(unsigned char** out, unsigned long n)
{
    if (n == 0) {
        // The room left in the block, or one granule more, but a bounded window either way: its
        // bytes past the content are cleared now, and most of it comes back at the record's end.
        n = m_pCapEnd > m_pPos ? static_cast<unsigned long>(m_pCapEnd - m_pPos)
                               : static_cast<unsigned long>(m_nGranularity);
        if (n > kAnyRoomWindow)
            n = kAnyRoomWindow;
    }
    const unsigned long at = static_cast<unsigned long>(Tell());
    if (at + n <= GetMemSize()) {
        *out = m_pPos;
        m_pPos += n;
        if (m_pPos > m_pEnd)
            m_pEnd = m_pPos;
        return n;
    }
    if (m_bOwned) {
        if (!Grow(at + n)) {
            *out = nullptr;
            return 0;
        }
        *out = m_pBegin + at;
        // The request went beyond the old capacity, and so beyond the old content: the window's
        // end is also the new end of content.
        m_pEnd = m_pPos = m_pBegin + at + n;
        return n;
    }
    *out = m_pPos;
    // A borrowed block gives only its remaining room, possibly 0, so callers must use the returned
    // count and not the one they asked for.
    const unsigned long room = static_cast<unsigned long>(m_pCapEnd - m_pPos);
    m_pEnd = m_pPos = m_pCapEnd;
    return room;
}

// Reserves n bytes at the position and returns where they start. With strict unset, a borrowed
// block may reserve fewer; the caller finds the number by subtracting the returned address from
// the new position.
unsigned char* BinMem::AdvanceWrite(unsigned long n, bool strict)
{
    const unsigned long at = static_cast<unsigned long>(Tell());
    if (at + n <= GetMemSize()) {
        unsigned char* start = m_pPos;
        m_pPos += n;
        if (m_pPos > m_pEnd)
            m_pEnd = m_pPos;
        return start;
    }
    if (m_bOwned) {
        if (!Grow(at + n))
            return nullptr;
        m_pEnd = m_pPos = m_pBegin + at + n;
        return m_pBegin + at;
    }
    if (strict)
        return nullptr;
    unsigned char* start = m_pPos;
    m_pEnd = m_pPos = m_pCapEnd;
    return start;
}

bool BinMem::SetMemSize(unsigned long n) { return Grow(n); }

// Room is counted from the position, not from the end of content.
bool BinMem::AllocReserve(unsigned long n) { return Grow(static_cast<unsigned long>(Tell()) + n); }

unsigned long BinMem::Erase(unsigned long pos, unsigned long n)
{
    const unsigned long size = static_cast<unsigned long>(GetSize());
    if (n == 0 || pos >= size)
        return 0;
    // Compared by subtraction because pos + n could wrap for a very large n.
    if (n > size - pos)
        n = size - pos;
    std::memmove(m_pBegin + pos, m_pBegin + pos + n, size - pos - n);
    m_pEnd -= n;
    // The position is only clamped, not shifted with the bytes. Erasing 3 bytes at 2 from 10
    // leaves 7: position 8 becomes 7, while position 6 stays and now shows the byte that was at 9.
    if (m_pPos > m_pEnd)
        m_pPos = m_pEnd;
    return n;
}

bool BinMem::CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    // Measured before the target's Seek, which may extend this very stream when it copies into
    // itself; an n of 0 then still means up to the old end.
    const unsigned long size = static_cast<unsigned long>(GetSize());
    if (srcPos > size || n > size - srcPos) {
        PZ_SET_LAST_ERROR_AT(Exception::eInvalidValue, 0, 764, memstream_detail::kMemStreamSrc, nullptr);
        return false;
    }
    if (!dst.Seek(static_cast<long>(dstPos), eSeekStart))
        return false;
    if (n == 0)
        n = size - srcPos;
    if (n == 0) {
        m_pPos = m_pBegin + srcPos;
        return true;
    }
    unsigned long written;
    if (dst.GetType() == eMemStream) {
        BinMem& mem = static_cast<BinMem&>(dst);
        unsigned char* at = mem.AdvanceWrite(n, false);
        written = at ? static_cast<unsigned long>(mem.m_pPos - at) : 0;
        // Taken after AdvanceWrite: copying into itself may have moved this block.
        if (written)
            std::memmove(at, m_pBegin + srcPos, written);
    } else {
        written = dst.Write(m_pBegin + srcPos, n);
    }
    if (written != n) {
        PZ_SET_LAST_ERROR_AT(Exception::eBadPointer, 0, 778, memstream_detail::kMemStreamSrc, nullptr);
        return false;
    }
    // Set last, so that after a copy into itself the position follows the source range, not the
    // target range.
    m_pPos = m_pBegin + srcPos + n;
    return true;
}

bool BinMem::CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n)
{
    if (!src.Seek(static_cast<long>(srcPos), eSeekStart))
        return false;
    if (n == 0) {
        const long srcSize = src.GetSize();
        n = srcSize > static_cast<long>(srcPos) ? static_cast<unsigned long>(srcSize) - srcPos : 0;
    }
    // Room for the whole range is made first, so the source can read straight into the block.
    if (!Grow(dstPos + n))
        return false;
    if (!m_pBegin)
        return true; // nothing to copy into an empty stream with no block
    // Clears only the gap before dstPos; the range itself is filled by the copy.
    ExtendTo(m_pBegin + dstPos);
    unsigned long got;
    if (&src == this) {
        // Reading from itself: the ranges may overlap.
        const unsigned long size = static_cast<unsigned long>(GetSize());
        got = srcPos < size ? (n < size - srcPos ? n : size - srcPos) : 0;
        std::memmove(m_pBegin + dstPos, m_pBegin + srcPos, got);
    } else {
        got = src.Read(m_pBegin + dstPos, n);
    }
    // On a short read the position is not moved and the end does not take in the bytes that did
    // arrive.
    if (got != n) {
        PZ_SET_LAST_ERROR_AT(Exception::eBadPointer, 0, 803, memstream_detail::kMemStreamSrc, nullptr);
        return false;
    }
    m_pPos = m_pBegin + dstPos + n;
    if (m_pPos > m_pEnd)
        m_pEnd = m_pPos;
    return true;
}

StringA BinMem::ToBase64() const
{
    StringA text;
    const uint32 size = static_cast<uint32>(GetSize());
    if (size == 0)
        return text;
    const uint32 room = base64_encode_size(size);
    if (!text.SetLength(room))
        return StringA();
    int written = base64_encode(text.GetPtr(), room, m_pBegin, size);
    // Cuts the text from the reserved room to what the encoder wrote; a negative result gives an
    // empty string.
    text.SetLength(written < 0 ? 0 : static_cast<uint32>(written));
    return text;
}

bool BinMem::FromBase64(const StringA& text)
{
    const uint32 len = text.GetLength();
    const uint32 room = base64_decode_size(len);
    // Opened as empty: the room is reserved without being zeroed, as the decoder fills it.
    if (!Open(room, true)) {
        Close();
        return false;
    }
    int got = base64_decode(m_pBegin, room, text.GetString(), len);
    // The decoded bytes are already in the block: no SetSize, which would clear them as a gap.
    m_pEnd = m_pBegin + (got < 0 ? 0 : got);
    // The decoded content is ready to be read from its start. When decoding fails, the stream is
    // left empty and the result is false.
    m_pPos = m_pBegin;
    return got >= 0;
}

} // namespace pz
