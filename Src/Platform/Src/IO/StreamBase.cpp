/*
 * Builds text scanning, typed and counted values, byte-order conversion, padding and comparison on
 * a stream's raw Read, Write, Seek, Tell and GetSize. The stream_detail templates hold the logic
 * once for char and char16_t, and the Stream overloads pick the character type and delimiter set.
 * Block scanners read ahead and then seek back, so they need a stream that can seek backwards, and
 * they leave the position at the first character not taken. Line reading is layered on them: skip
 * line ends, then read up to the next one. Scan results count characters, while raw reads and
 * writes count bytes.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/auto_thread_buff_ptr.h>
#include <cstring>

namespace pz {
namespace stream_detail {

template <class Ch> unsigned long CharCount(const Ch* set)
{
    unsigned long n = 0;
    while (set[n])
        ++n;
    return n;
}

// Sets of one or two characters (line ends, a separator pair) also stop at NUL, so that text
// stored with its terminator ends a scan; larger sets take NUL as an ordinary character.
template <class Ch> bool InSet(Ch c, const Ch* set, unsigned long setLen)
{
    if (setLen < 3 && c == 0)
        return true;
    for (unsigned long i = 0; i < setLen; ++i)
        if (set[i] == c)
            return true;
    return false;
}

// Returns how many characters were skipped, not bytes. With a set of one or two characters NULs
// are skipped as well, because InSet counts them as members.
template <class Ch> unsigned int SkipAll(Stream& s, const Ch* set)
{
    const unsigned long setLen = CharCount(set);
    unsigned int total = 0;
    for (;;) {
        Ch chunk[4];
        unsigned long got = s.Read(chunk, sizeof chunk);
        unsigned long chars = got / sizeof(Ch);
        for (unsigned long i = 0; i < chars; ++i) {
            if (!InSet(chunk[i], set, setLen)) {
                // Gives back the stopping character and all that was read after it. With char16_t,
                // 8 bytes read and a stop at i = 1, it seeks back 8 - 2 = 6 bytes.
                s.Seek(-static_cast<long>(got - i * sizeof(Ch)), Stream::eSeekCurrent);
                return total + static_cast<unsigned int>(i);
            }
        }
        total += static_cast<unsigned int>(chars);
        if (got % sizeof(Ch)) // an odd byte at the end is no character: leave it unread
            s.Seek(-static_cast<long>(got % sizeof(Ch)), Stream::eSeekCurrent);
        // A block that is not full is taken as the end of the stream.
        if (chars != 4)
            return total;
    }
}

// Appends to out without clearing it, and leaves the delimiter unread. The result alone cannot
// tell a delimiter from the end of the stream; found does that.
template <class Ch, class Str> unsigned int ReadUntil(Stream& s, Str& out, const Ch* delimiters, bool* found)
{
    if (found)
        *found = false;
    const unsigned long setLen = CharCount(delimiters);
    unsigned int total = 0;
    for (;;) {
        Ch chunk[128];
        unsigned long got = s.Read(chunk, sizeof chunk);
        unsigned long chars = got / sizeof(Ch);
        for (unsigned long i = 0; i < chars; ++i) {
            if (InSet(chunk[i], delimiters, setLen)) {
                s.Seek(-static_cast<long>(got - i * sizeof(Ch)), Stream::eSeekCurrent);
                if (found)
                    *found = true;
                // A delimiter at the head of a block adds nothing; the text before it was appended
                // with the earlier blocks.
                if (i)
                    out.Append(chunk, static_cast<int32>(i));
                return total + static_cast<unsigned int>(i);
            }
        }
        if (chars)
            out.Append(chunk, static_cast<int32>(chars));
        total += static_cast<unsigned int>(chars);
        if (got % sizeof(Ch))
            s.Seek(-static_cast<long>(got % sizeof(Ch)), Stream::eSeekCurrent);
        if (chars != 128)
            return total;
    }
}

// Leaves the stream in front of the match. NUL is tested apart from InSet, so here it ends the
// search for a set of any size, and true may mean a NUL rather than a member of the set.
template <class Ch> bool Find(Stream& s, const Ch* set)
{
    const unsigned long setLen = CharCount(set);
    Ch c;
    while (s.Read(&c, sizeof c) == sizeof c) {
        if (c == 0 || InSet(c, set, setLen)) {
            s.Seek(-static_cast<long>(sizeof c), Stream::eSeekCurrent);
            return true;
        }
    }
    return false;
}

// Skipping line ends first means blank lines are never returned: "a\r\n\r\nb" gives "a", then "b".
// A last line without a line end still counts, unlike in ReadWholeLine.
template <class Ch, class Str> bool ReadLine(Stream& s, Str& out, const Ch* lineEnds)
{
    out.Empty();
    s.SkipAll(lineEnds);
    return s.ReadUntil(out, lineEnds, nullptr) > 0;
}

template <class Ch, class Str> bool ReadWholeLine(Stream& s, Str& out, const Ch* lineEnds)
{
    out.Empty();
    s.SkipAll(lineEnds);
    // Taken after the skip, so a retry starts at the text of the unfinished line. With "ab\r\ncd"
    // the second call marks 4, reads "cd", finds no line end and returns to 4. It returns false
    // then, though out still holds "cd".
    const long mark = s.Tell();
    bool found = false;
    if (s.ReadUntil(out, lineEnds, &found) == 0)
        return false;
    if (!found) {
        s.Seek(mark, Stream::eSeekStart);
        return false;
    }
    return true;
}

// Copies the value's bytes as they lie in memory, with no byte-order change, so the data depends
// on the machine's byte order and type sizes. EndianRead is the way to read a fixed order.
template <class T> bool ReadValue(Stream& s, T& v)
{
    return s.Read(static_cast<void*>(&v), sizeof v) == sizeof v;
}

template <class T> bool WriteValue(Stream& s, const T& v)
{
    return s.Write(static_cast<const void*>(&v), sizeof v) == sizeof v;
}

// A counted string into a caller's buffer; a count that does not fit is given back unread.
template <class Ch> bool ReadChars(Stream& s, unsigned long capacity, Ch* dst)
{
    unsigned int n = 0;
    if (!s.Read(n))
        return false;
    // Equality is refused too, because the terminator needs a place: a capacity of 8 takes at most
    // 7 characters.
    if (static_cast<unsigned long>(n) >= capacity) {
        s.Seek(-static_cast<long>(sizeof n), Stream::eSeekCurrent);
        return false;
    }
    unsigned long bytes = static_cast<unsigned long>(n) * sizeof(Ch);
    if (s.Read(static_cast<void*>(dst), bytes) != bytes)
        return false;
    dst[n] = 0;
    return true;
}

template <class Ch, class Str> bool ReadCounted(Stream& s, Str& v)
{
    unsigned int n = 0;
    if (!s.Read(n))
        return false;
    // The string must have its full length before the bytes are read straight into its storage. If
    // the read then falls short, the result is false but v keeps the new length.
    if (!v.SetLength(n))
        return false;
    unsigned long bytes = static_cast<unsigned long>(n) * sizeof(Ch);
    return s.Read(static_cast<void*>(v.GetPtr()), bytes) == bytes;
}

// The count is in characters and no terminator is written: u"abc" gives the number 3 and then 6
// bytes. Counting stops at the first NUL, so text after an embedded one is not written. Empty text
// is the count alone.
template <class Ch> bool WriteCounted(Stream& s, const Ch* text)
{
    unsigned int n = static_cast<unsigned int>(CharCount(text));
    if (!s.Write(n))
        return false;
    unsigned long bytes = static_cast<unsigned long>(n) * sizeof(Ch);
    return bytes == 0 || s.Write(static_cast<const void*>(text), bytes) == bytes;
}

// Reverses the bytes of each whole unit in place; with unitSize 4, 01 02 03 04 becomes 04 03 02
// 01. Bytes after the last whole unit stay as they are.
void SwapUnits(void* p, unsigned long n, unsigned int unitSize)
{
    // Besides having nothing to swap, a unitSize of 0 would never advance the outer loop.
    if (unitSize < 2)
        return;
    unsigned char* b = static_cast<unsigned char*>(p);
    for (unsigned long at = 0; at + unitSize <= n; at += unitSize)
        for (unsigned int i = 0, j = unitSize - 1; i < j; ++i, --j) {
            unsigned char t = b[at + i];
            b[at + i] = b[at + j];
            b[at + j] = t;
        }
}

// These are sets, not a sequence, so either character alone ends a line. Having just two members
// also makes InSet treat NUL as a line end.
const char kLineEndsA[] = "\r\n";
const char16_t kLineEndsW[] = u"\r\n";

} // namespace stream_detail


Stream::~Stream() = default;

// Grows the stream by writing only its last new byte: at size 100 with n = 50, the zero goes to
// offset 149 and the size becomes 150. The position ends up at the new end, as it does when n is
// zero or negative.
bool Stream::Reserve(long n)
{
    if (n <= 0)
        return SeekEnd();
    const unsigned char zero = 0;
    return Seek(n - 1, eSeekEnd) && Write(&zero, 1) == 1;
}

unsigned int Stream::ReadUntil(StringA& out, const char* delimiters, bool* found)
{
    return stream_detail::ReadUntil(*this, out, delimiters, found);
}
unsigned int Stream::ReadUntil(StringW& out, const char16_t* delimiters, bool* found)
{
    return stream_detail::ReadUntil(*this, out, delimiters, found);
}
unsigned int Stream::SkipAll(const char* set) { return stream_detail::SkipAll(*this, set); }
unsigned int Stream::SkipAll(const char16_t* set) { return stream_detail::SkipAll(*this, set); }
bool Stream::Find(const char* set) { return stream_detail::Find(*this, set); }
bool Stream::Find(const char16_t* set) { return stream_detail::Find(*this, set); }
bool Stream::ReadLine(StringA& out) { return stream_detail::ReadLine(*this, out, stream_detail::kLineEndsA); }
bool Stream::ReadLine(StringW& out) { return stream_detail::ReadLine(*this, out, stream_detail::kLineEndsW); }
bool Stream::ReadWholeLine(StringA& out) { return stream_detail::ReadWholeLine(*this, out, stream_detail::kLineEndsA); }
bool Stream::ReadWholeLine(StringW& out) { return stream_detail::ReadWholeLine(*this, out, stream_detail::kLineEndsW); }
// Cuts relative to the current position, not the end: at position 100, n = 20 sets the size to 80,
// which also drops whatever followed position 100.
bool Stream::Rollback(long n) { return SetSize(Tell() - n); }

bool Stream::Read(char& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(signed char& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(unsigned char& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(short& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(unsigned short& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(int& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(unsigned int& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(long& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(unsigned long& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(float& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(double& v) { return stream_detail::ReadValue(*this, v); }
bool Stream::Read(unsigned long capacity, char* dst) { return stream_detail::ReadChars(*this, capacity, dst); }
bool Stream::Read(unsigned long capacity, char16_t* dst) { return stream_detail::ReadChars(*this, capacity, dst); }
bool Stream::Read(StringA& v) { return stream_detail::ReadCounted<char>(*this, v); }
bool Stream::Read(StringW& v) { return stream_detail::ReadCounted<char16_t>(*this, v); }

bool Stream::Write(char v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(signed char v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(unsigned char v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(short v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(unsigned short v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(int v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(unsigned int v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(const long& v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(const unsigned long& v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(float v) { return stream_detail::WriteValue(*this, v); }
bool Stream::Write(double v) { return stream_detail::WriteValue(*this, v); }

// Writes the bare characters with no count, so the counted string reads cannot read this back; the
// overloads taking a string object can be.
bool Stream::Write(const char* v)
{
    unsigned long n = std::strlen(v);
    return n == 0 || Write(static_cast<const void*>(v), n) == n;
}

bool Stream::Write(const char16_t* v)
{
    unsigned long bytes = stream_detail::CharCount(v) * sizeof(char16_t);
    return bytes == 0 || Write(static_cast<const void*>(v), bytes) == bytes;
}

bool Stream::Write(const StringA& v) { return stream_detail::WriteCounted(*this, v.GetString()); }
bool Stream::Write(const StringW& v) { return stream_detail::WriteCounted(*this, v.GetString()); }

// The base hands out no buffer and leaves the pointer untouched, so a caller must check for 0
// before using it.
unsigned long Stream::GetWriteBuff(unsigned char**, unsigned long) { return 0; }
unsigned long Stream::GetReadBuff(unsigned char**, unsigned long) { return 0; }

unsigned long Stream::EndianRead(void* dst, unsigned long n, unsigned int unitSize, System::PEndianTypes order)
{
    unsigned long got = Read(dst, n);
    // A short read is returned unswapped, as its last unit may be incomplete; the bytes are then
    // still in stream order.
    if (got < n)
        return got;
    if (order != System::GetEndianType())
        stream_detail::SwapUnits(dst, n, unitSize);
    return n;
}

// The swap happens in the caller's own memory, so src holds the reversed bytes after the call.
unsigned long Stream::EndianWrite(void* src, unsigned long n, unsigned int unitSize, System::PEndianTypes order)
{
    if (order != System::GetEndianType())
        stream_detail::SwapUnits(src, n, unitSize);
    return Write(src, n);
}

// Goes by position, not by a failed read, so it is already true once the last byte has been read.
bool Stream::IsEOF() const { return Tell() >= GetSize(); }

// Appends data at the end and pads it with zeros until total bytes are added. A total not above n
// adds no padding and does not shorten the data.
bool Stream::ReserveAndWrite(unsigned long total, void* data, unsigned long n)
{
    if (!SeekEnd())
        return false;
    if (total <= n)
        return Write(data, n) == n;

    const unsigned long kZeroBuff = 131072;
    auto_thread_buff_ptr<unsigned char> zeros(kZeroBuff);
    if (!zeros.get())
        return false;
    std::memset(zeros.get(), 0, kZeroBuff);

    const unsigned char* src = static_cast<const unsigned char*>(data);
    if (n >= kZeroBuff) {
        // Large data goes out straight from the caller in whole storage units.
        const unsigned long unit = System::GetStorageUnitSize();
        // For example, with total 300000, n 200000 and a unit of 4096, 196608 bytes go out
        // directly; 3392 data bytes and a total of 103392 remain for the buffer.
        const unsigned long direct = n / unit * unit;
        if (Write(src, direct) != direct)
            return false;
        src += direct;
        n -= direct;
        total -= direct;
    }
    // The rest of the data shares the first block with the zeros after it, so data and padding go
    // out in one write.
    std::memcpy(zeros.get(), src, n);
    bool first = true;
    while (total) {
        unsigned long chunk = total < kZeroBuff ? total : kZeroBuff;
        if (Write(zeros.get(), chunk) != chunk)
            return false;
        total -= chunk;
        if (first) {
            // Later blocks must be pure padding, so the data bytes are wiped once the first block
            // is written.
            std::memset(zeros.get(), 0, n);
            first = false;
        }
    }
    return true;
}

// CompareStreams may move both streams, so their positions are saved and put back whatever the
// result.
bool Stream::operator==(const Stream& other) const
{
    Stream& a = const_cast<Stream&>(*this);
    Stream& b = const_cast<Stream&>(other);
    const long posA = a.Tell();
    const long posB = b.Tell();
    bool same = CompareStreams(a, b);
    a.Seek(posA, eSeekStart);
    b.Seek(posB, eSeekStart);
    return same;
}

// Two memory streams are compared through their buffers without moving. Any other pair is read
// from the start and left where reading stopped; operator== restores the positions.
bool CompareStreams(Stream& stream1, Stream& stream2)
{
    if (stream1.GetType() == Stream::eMemStream && stream2.GetType() == Stream::eMemStream) {
        const BinMem& m1 = static_cast<const BinMem&>(stream1);
        const BinMem& m2 = static_cast<const BinMem&>(stream2);
        if (m1.GetSize() != m2.GetSize())
            return false;
        if (m1.GetBuffer() == m2.GetBuffer() || m1.GetSize() == 0)
            return true;
        return std::memcmp(m1.GetBuffer(), m2.GetBuffer(), static_cast<size_t>(m1.GetSize())) == 0;
    }
    if (stream1.GetSize() != stream2.GetSize())
        return false;
    if (!stream1.SeekStart() || !stream2.SeekStart())
        return false;
    if (stream1.GetSize() == 0)
        return true;

    // One buffer serves both streams: each reads into its own half of h bytes.
    const unsigned long h = Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(false) / 4;
    auto_thread_buff_ptr<unsigned char> buff(2 * h);
    if (!buff.get())
        return false;
    unsigned char* half1 = buff.get();
    unsigned char* half2 = buff.get() + h;
    while (!stream1.IsEOF() && !stream2.IsEOF()) {
        unsigned long got1 = stream1.Read(half1, h);
        unsigned long got2 = stream2.Read(half2, h);
        // The counts are compared first, so memcmp looks only at bytes that both reads delivered.
        if (got1 != got2 || std::memcmp(half1, half2, got1) != 0)
            return false;
        if (got1 == 0)
            break; // shorter than its reported size: the assertion below reports it
    }
    // Leaving the loop proves equality only if both streams reached their end; a read that stalls
    // early makes the result false.
    const bool atEnd = stream1.IsEOF() && stream2.IsEOF();
    if (!atEnd)
        System::Assert(false, "stream1.IsEOF() && stream2.IsEOF()", "CompareStreams", "Src/Platform/Src/IO/StreamBase", 673);
    return atEnd;
}

} // namespace pz
