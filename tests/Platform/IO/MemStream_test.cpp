/*
 * Exercises the memory stream through small scenarios that compare its bytes, size, position and
 * block size with literal expectations. Two storage modes run through them: an owned block that
 * grows in steps of the granularity, and a caller's fixed buffer that cuts or refuses what does
 * not fit. Several tests first fill a block with 0xAA and shrink it, so that stale bytes would
 * show up wherever the content later grows without a write. Failure cases look at the platform's
 * last-error record or refuse heap memory, then check that the stream kept its state.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>

namespace {
namespace MemStream_test {

namespace {

using pz::BinMem;
using pz::Stream;

class MemStream : public qortest::PlatformTest {
protected:
    // Takes the whole content from the block's start whatever the position is, so a check never
    // moves the stream. The explicit length keeps zero bytes, which many expectations contain.
    static std::string Content(const BinMem& m)
    {
        return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
    }
    // Compares the recorded line number and file string exactly, so the numbers passed in must
    // match what the stream's code records. It returns void because ASSERT_NE needs that; a failed
    // assertion leaves only this helper, not the calling test.
    static void ExpectLastError(pz::Exception::PTypes type, unsigned line)
    {
        pz::Exception* e = pz::Platform::GetLastErrorData();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_Type, type);
        EXPECT_EQ(e->m_Line, line);
        EXPECT_STREQ(e->m_File, "Src/Platform/Src/IO/MemStream");
    }
    // Overwrites the shared record, so that an error left by an earlier call cannot satisfy the
    // next ExpectLastError.
    static void ClearLastError() { pz::Platform::GetLastErrorData()->Set(0, pz::Exception::eNoError, 0, "", ""); }
};

TEST_F(MemStream, GrowthIsByTheGranularity)
{
    struct Case {
        // Zero and negative granularities behave as 1024. The block is the content rounded up to
        // whole granules: 1025 bytes take 1025 at granularity 1, but 2000 at 1000.
        int granularity;
        unsigned long afterOne, after1025;
    } cases[] = {{0, 1024, 2048}, {-5, 1024, 2048}, {1024, 1024, 2048}, {1, 1, 1025}, {1000, 1000, 2000}};
    for (const Case& c : cases) {
        BinMem m(c.granularity);
        EXPECT_EQ(m.GetMemSize(), 0u) << "no block before the first write";
        EXPECT_TRUE(m.Write('a'));
        EXPECT_EQ(m.GetMemSize(), c.afterOne) << c.granularity;
        std::string rest(1024, 'b');
        EXPECT_EQ(m.Write(rest.data(), rest.size()), 1024u);
        EXPECT_EQ(m.GetMemSize(), c.after1025) << c.granularity << ": no doubling";
    }
    BinMem hundred(100);
    EXPECT_TRUE(hundred.SetSize(250));
    EXPECT_EQ(hundred.GetMemSize(), 300u);
    // The first argument reserves room without creating content: 1500 bytes round up to two
    // granules of 1000, while the size stays 0.
    BinMem sized(1500ul, 1000);
    EXPECT_EQ(sized.GetMemSize(), 2000u);
    EXPECT_EQ(sized.GetSize(), 0);
}

TEST_F(MemStream, FixedBufferCutsWrites)
{
    unsigned char buff[10];
    std::memset(buff, 0x55, sizeof buff);
    // With true as the last argument the buffer is only room to write into, so the size starts at
    // 0; with false its bytes are already the content.
    BinMem m(buff, sizeof buff, true);
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_TRUE(m.Write(1.0));
    EXPECT_FALSE(m.Write(1.0)) << "a typed value that does not fit is not written";
    EXPECT_EQ(m.GetSize(), 8);
    EXPECT_EQ(m.Tell(), 8);
    // Raw writes are partial where typed ones are all or nothing: the double took 8 of the 10
    // bytes, so two of these five characters are stored and the count returned is 2.
    EXPECT_EQ(m.Write("12345", 5), 2u);
    EXPECT_EQ(m.GetSize(), 10);
    EXPECT_EQ(buff[8], '1');
    EXPECT_EQ(m.Write("x", 1), 0u);
    EXPECT_FALSE(m.Seek(11, Stream::eSeekStart)) << "a fixed block never grows";
    EXPECT_FALSE(m.SetSize(11));
    EXPECT_EQ(m.Tell(), 10);

    unsigned char strBuff[7];
    BinMem s(strBuff, sizeof strBuff, true);
    // The four-byte count leaves room for three characters. The count stored is the string's full
    // length, 6, not the 3 that fit, so false is the caller's only sign that the record is
    // incomplete.
    EXPECT_FALSE(s.Write(pz::StringA("abcdef"))) << "count fits, characters are cut";
    EXPECT_EQ(s.GetSize(), 7);
    EXPECT_EQ(std::memcmp(strBuff, "\x06\0\0\0abc", 7), 0);
}

TEST_F(MemStream, FixedBufferAsContentIsReadAndOverwrittenInPlace)
{
    char buff[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    BinMem m(buff, sizeof buff, false);
    EXPECT_EQ(m.GetSize(), 6);
    EXPECT_FALSE(m.IsOwned());
    char back[6];
    // Asking for more than is left is no error: the read returns the 6 bytes there are.
    EXPECT_EQ(m.Read(back, 10), 6u);
    EXPECT_EQ(std::memcmp(back, "abcdef", 6), 0);
    m.SeekStart();
    EXPECT_TRUE(m.Write('Z'));
    EXPECT_EQ(buff[0], 'Z');
    EXPECT_EQ(m.GetSize(), 6);
    m.Close();
    EXPECT_EQ(buff[1], 'b') << "Close lets the caller's buffer go untouched";
    // Closing also ends the fixed mode, so the stream counts as owning its storage again.
    EXPECT_TRUE(m.IsOwned());
}

TEST_F(MemStream, GapsPastTheEndAreZeros)
{
    BinMem empty;
    EXPECT_TRUE(empty.Seek(10, Stream::eSeekStart));
    EXPECT_EQ(empty.GetSize(), 10);
    EXPECT_EQ(empty.Tell(), 10);
    EXPECT_EQ(Content(empty), std::string(10, '\0'));

    // A block that held other bytes: shrinking and then seeking, skipping or sizing past the end
    // must not bring them back.
    BinMem m;
    std::string junk(200, '\xAA');
    m.Write(junk.data(), junk.size());
    // Shrinking keeps the block, so the 200 old bytes still lie past the end. The next three calls
    // move the end to 20, 50 and 120, all within that range, and each must clear the part it
    // uncovers.
    m.SetSize(0);
    EXPECT_TRUE(m.Seek(20, Stream::eSeekEnd));
    EXPECT_TRUE(m.Skip(30));
    EXPECT_TRUE(m.SetSize(120));
    EXPECT_EQ(Content(m), std::string(120, '\0'));

    EXPECT_TRUE(m.Open(64, false));
    EXPECT_EQ(Content(m), std::string(64, '\0')) << "Open with a size gives zeros, not the old bytes";

    unsigned char fixed[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    BinMem f(fixed, sizeof fixed, true);
    // The rule holds for a caller's buffer too: seeking to 5 overwrites its first five nines with
    // zeros.
    EXPECT_TRUE(f.Seek(5, Stream::eSeekStart));
    EXPECT_EQ(Content(f), std::string(5, '\0'));
}

// A GetWriteBuff window past the content's end holds zeros, whether it lies in the block (which
// may still hold bytes written before a shrink) or in memory just grown. (AdvanceWrite clears
// nothing: its callers may have filled the bytes before advancing over them.)
TEST_F(MemStream, WriteWindowsPastTheEndAreZeros)
{
    const struct {
        const char* name;
        unsigned long oldBytes; // written, then the size set back to 0
        unsigned long take;     // the window asked for; 0: any room
        unsigned long expected;
    } cases[] = {
        {"in the block", 200, 50, 50},
        {"any room", 200, 0, pz::Stream::kAnyRoomWindow},
        {"past the block", 2000, 5000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BinMem m;
        const std::string junk(c.oldBytes, '\xAA');
        m.Write(junk.data(), junk.size());
        m.SetSize(0);
        unsigned char* out = nullptr;
        // The window counts as content as soon as it is lent, so the size equals the window's
        // length before anything is written into it.
        const unsigned long got = m.GetWriteBuff(&out, c.take);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(Content(m), std::string(c.expected, '\0'));
    }
    // Past a grown block's end too, after the block held other bytes there.
    BinMem m;
    m.Write(std::string(1024, 'f').data(), 1024);
    m.SetSize(0);
    m.Write(std::string(1100, '\xAA').data(), 1100);
    // The position is pulled back from 1100 to 1024, so the next window begins right over the 76
    // stale bytes at 1024 to 1099.
    m.SetSize(1024);
    unsigned char* out = nullptr;
    ASSERT_EQ(m.GetWriteBuff(&out, 0), pz::Stream::kAnyRoomWindow);
    EXPECT_EQ(Content(m).substr(1024), std::string(pz::Stream::kAnyRoomWindow, '\0'));
}

TEST_F(MemStream, SeekSkipAndSizeRules)
{
    BinMem m;
    m.Write("0123456789", 10);
    // Eleven back from an end at 10 would land before the start, so the seek is refused.
    EXPECT_FALSE(m.Seek(-11, Stream::eSeekEnd));
    EXPECT_TRUE(m.Seek(-2, Stream::eSeekEnd));
    EXPECT_EQ(m.Tell(), 8);
    EXPECT_TRUE(m.SetSize(3));
    EXPECT_EQ(m.Tell(), 3) << "pulled back to the new end";
    EXPECT_FALSE(m.Skip(-1));

    ClearLastError();
    // The cast forces an origin outside the handled ones; this is refused with an error record,
    // unlike the out-of-range seek above, for which only the result is checked.
    EXPECT_FALSE(m.Seek(0, static_cast<Stream::PSeekPos>(3)));
    ExpectLastError(pz::Exception::eInvalidValue, 277);

    BinMem none;
    EXPECT_FALSE(none.Skip(0)) << "no block";
    EXPECT_FALSE(none.IsOpen());
    EXPECT_TRUE(none.IsEOF());
}

TEST_F(MemStream, FailedTypedReadsLeaveThePosition)
{
    BinMem m;
    m.Write(static_cast<short>(7));
    m.SeekStart();
    int i = 0;
    // Only two bytes are there and an int needs four. Since the failed read consumes nothing, the
    // short can still be read from the same place.
    EXPECT_FALSE(m.Read(i));
    EXPECT_EQ(m.Tell(), 0);
    short s = 0;
    EXPECT_TRUE(m.Read(s));
    EXPECT_EQ(s, 7);
}

// One typed value of each width, written through the base class as the codecs do, on both sides
// of the room it needs: the same bytes in host order whether the block has the room or grows
// first; a value that does not fit a fixed block, or whose growth is refused, leaves the stream
// as it was; inside the content the end stays, across it the end moves.
template <class T> void ExpectTypedWriteEdges(T value)
{
    const unsigned long n = sizeof value;
    SCOPED_TRACE(testing::Message() << "width " << n);
    unsigned char want[8];
    std::memcpy(want, &value, n);

    unsigned char buff[16];
    std::memset(buff, 0x55, sizeof buff);
    BinMem exact(buff, 3 + n, true);
    Stream& e = exact;
    ASSERT_EQ(e.Write("abc", 3), 3u);
    EXPECT_TRUE(e.Write(value)) << "the room left is exactly the width";
    EXPECT_EQ(e.Tell(), long(3 + n));
    EXPECT_EQ(e.GetSize(), long(3 + n));
    EXPECT_EQ(std::memcmp(buff + 3, want, n), 0);

    std::memset(buff, 0x55, sizeof buff);
    BinMem shortOne(buff, 3 + n - 1, true);
    Stream& s = shortOne;
    ASSERT_EQ(s.Write("abc", 3), 3u);
    EXPECT_FALSE(s.Write(value)) << "one byte short";
    EXPECT_EQ(s.Tell(), 3);
    EXPECT_EQ(s.GetSize(), 3);
    // Index 3 is where the value would start. For a one-byte value it lies just past the fixed
    // block, so this also catches a write outside it.
    EXPECT_EQ(buff[3], 0x55) << "nothing of the value is stored";

    BinMem owned(8);
    Stream& o = owned;
    ASSERT_EQ(o.Write("abcdefg", 7), 7u);
    EXPECT_TRUE(o.Write(value));
    // Seven bytes leave one free in a block of 8. A one-byte value fills it; widths 2 to 8 need 9
    // to 15 bytes, which is two granules.
    EXPECT_EQ(owned.GetMemSize(), n == 1 ? 8u : 16u) << "growth by the granularity only when needed";
    EXPECT_EQ(o.GetSize(), long(7 + n));
    EXPECT_EQ(std::memcmp(owned.GetBuffer() + 7, want, n), 0);
    EXPECT_EQ(std::memcmp(owned.GetBuffer(), "abcdefg", 7), 0) << "the content moves with the block";

    // Full to the block's end, so that the next value must grow.
    ASSERT_TRUE(o.Seek(0, Stream::eSeekEnd));
    ASSERT_TRUE(o.SetSize(long(owned.GetMemSize())));
    ASSERT_TRUE(o.SeekEnd());
    const long full = o.GetSize();
    {
        // The braces limit the refused allocations to this one write, so the stream built
        // afterwards can get its memory.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(o.Write(value)) << "growth refused";
    }
    EXPECT_EQ(o.Tell(), full);
    EXPECT_EQ(o.GetSize(), full);
    EXPECT_EQ(owned.GetMemSize(), static_cast<unsigned long>(full));

    BinMem middle;
    Stream& m = middle;
    ASSERT_EQ(m.Write("0123456789", 10), 10u);
    ASSERT_TRUE(m.Seek(8, Stream::eSeekStart));
    EXPECT_TRUE(m.Write(value));
    EXPECT_EQ(m.Tell(), long(8 + n));
    // Writing at 8 in ten bytes: width 1 ends at 9 and leaves the size at 10, width 2 ends exactly
    // at 10, and width 4 moves the end to 12.
    EXPECT_EQ(m.GetSize(), long(8 + n > 10 ? 8 + n : 10));
    EXPECT_EQ(std::memcmp(middle.GetBuffer() + 8, want, n), 0);
    EXPECT_EQ(std::memcmp(middle.GetBuffer(), "01234567", 8), 0);
}

TEST_F(MemStream, TypedWritesAtTheEdgeOfTheRoom)
{
    // Each argument's type picks its own Write overload. The wide integers have bytes that all
    // differ, so a swapped or truncated value shows, and 3.0e-300 is too small for a float to
    // hold.
    ExpectTypedWriteEdges(char('c'));
    ExpectTypedWriteEdges(static_cast<signed char>(-3));
    ExpectTypedWriteEdges(static_cast<unsigned char>(0xE8));
    ExpectTypedWriteEdges(static_cast<short>(-2));
    ExpectTypedWriteEdges(static_cast<unsigned short>(0xBEEF));
    ExpectTypedWriteEdges(int(-123456789));
    ExpectTypedWriteEdges(0xA1B2C3D4u);
    ExpectTypedWriteEdges(long(-0x0102030405060708L));
    ExpectTypedWriteEdges(0x8877665544332211ul);
    ExpectTypedWriteEdges(-1.5f);
    ExpectTypedWriteEdges(3.0e-300);
}

TEST_F(MemStream, EraseMovesTheRestDown)
{
    BinMem m;
    m.Write("0123456789", 10);
    EXPECT_EQ(m.Erase(20, 1), 0u);
    EXPECT_EQ(m.Erase(3, 0), 0u);
    // The arguments are an offset and a count: "12" goes and the tail closes up. A count beyond
    // the end is cut, as in the next erase, where 100 removes the 6 bytes left.
    EXPECT_EQ(m.Erase(1, 2), 2u);
    EXPECT_EQ(Content(m), "03456789");
    EXPECT_EQ(m.Erase(2, 100), 6u);
    EXPECT_EQ(Content(m), "03");
    EXPECT_EQ(m.Tell(), 2);
}

TEST_F(MemStream, WriteWindows)
{
    BinMem m;
    std::string full(1024, 'f');
    m.Write(full.data(), full.size());
    unsigned char* out = nullptr;
    // Any room is a bounded window, whatever room the block has: its bytes past the content are
    // cleared when lent, and a writer gives most of it back at every record.
    const unsigned long window = pz::Stream::kAnyRoomWindow;
    EXPECT_EQ(m.GetWriteBuff(&out, 0), window) << "a full block: one granule more";
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, m.GetBuffer() + 1024);
    EXPECT_EQ(m.GetSize(), static_cast<long>(1024 + window));
    EXPECT_EQ(m.GetMemSize(), 2048u);
    std::memcpy(out, "abc", 3);
    // Lending moved the position to the window's end, so the writer gives back what it did not
    // use: all but 3 bytes, which leaves 1024 + 3.
    EXPECT_TRUE(m.Rollback(static_cast<long>(window - 3)));
    EXPECT_EQ(m.GetSize(), 1027);
    EXPECT_EQ(Content(m).substr(1024), "abc");

    EXPECT_EQ(m.GetWriteBuff(&out, 0), window) << "room left in the block";
    EXPECT_TRUE(m.Rollback(static_cast<long>(window)));
    // Seeking to 2038 extends the content and leaves 10 bytes in the block. A request for any room
    // then takes those 10 rather than growing; only a full block grows.
    m.Seek(2048 - 10, pz::Stream::eSeekStart);
    EXPECT_EQ(m.GetWriteBuff(&out, 0), 10u) << "the room left in the block";

    unsigned char buff[4];
    BinMem f(buff, sizeof buff, true);
    EXPECT_EQ(f.GetWriteBuff(&out, 10), 4u);
    EXPECT_EQ(f.GetWriteBuff(&out, 0), 0u) << "full fixed buffer";
    f.SeekStart();
    // The second argument demands the whole length: 5 into 4 gives null and no movement. Without
    // it the advance is cut to 4 and returns where it began.
    EXPECT_EQ(f.AdvanceWrite(5, true), nullptr);
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.AdvanceWrite(5, false), buff);
    EXPECT_EQ(f.Tell(), 4);

    unsigned char* in = nullptr;
    m.SeekStart();
    EXPECT_EQ(m.GetReadBuff(&in, 10), 10u);
    EXPECT_EQ(in, m.GetBuffer());
    // Zero asks for all that remains. Reading windows moves the position as well, so the first 10
    // bytes are not lent again.
    EXPECT_EQ(m.GetReadBuff(&in, 0), static_cast<unsigned long>(m.GetSize() - 10));
    EXPECT_TRUE(m.IsEOF());
}

TEST_F(MemStream, CopiesMovesAndAssignment)
{
    BinMem src(16);
    src.Write("hello", 5);
    src.SeekStart();
    BinMem copy(src);
    EXPECT_EQ(Content(copy), "hello");
    // The copy stands at its end although the source was rewound to 0, so the write below appends.
    EXPECT_EQ(copy.Tell(), 5);
    EXPECT_EQ(copy.GetGranularity(), 16);
    EXPECT_NE(copy.GetBuffer(), src.GetBuffer());
    EXPECT_EQ(copy.GetMemSize(), 5u) << "a copy is sized to its content";
    copy.Write("!", 1);
    EXPECT_EQ(Content(copy), "hello!");
    EXPECT_EQ(copy.GetMemSize(), 16u) << "and grows by granules once written to";

    const unsigned char* block = src.GetBuffer();
    BinMem moved(std::move(src));
    // A move hands over the block itself, so pointers into it stay valid, and leaves the source
    // closed and empty. The granularity of 16 does not come along: the new stream reports 1024.
    EXPECT_EQ(moved.GetBuffer(), block);
    EXPECT_EQ(moved.GetGranularity(), 1024);
    EXPECT_FALSE(src.IsOpen());
    EXPECT_EQ(src.GetSize(), 0);

    unsigned char small[3];
    BinMem fixed(small, sizeof small, true);
    // Five bytes do not fit into three. Assignment stores no cut-off part and keeps the target on
    // its fixed buffer.
    fixed = moved;
    EXPECT_EQ(fixed.GetSize(), 0) << "too small: stays empty";
    EXPECT_FALSE(fixed.IsOwned());

    BinMem target(8);
    target.Write("zzzzzzzzzzzz", 12);
    target = moved;
    EXPECT_EQ(Content(target), "hello");
    EXPECT_EQ(target.Tell(), 5);
    // Assignment replaces content and position, but the target keeps its own granularity.
    EXPECT_EQ(target.GetGranularity(), 8);
}

TEST_F(MemStream, CopyToAndFromRecordTheirErrors)
{
    BinMem a;
    a.Write("abcdefgh", 8);
    BinMem b;
    // The arguments are source offset, target offset and count. The source's position ends after
    // the bytes taken, 2 + 3 = 5.
    EXPECT_TRUE(a.CopyTo(b, 2, 0, 3));
    EXPECT_EQ(Content(b), "cde");
    EXPECT_EQ(a.Tell(), 5);
    EXPECT_TRUE(a.CopyTo(b, 6, 1, 0)) << "0: the rest";
    EXPECT_EQ(Content(b), "cgh");

    ClearLastError();
    // Offset 5 plus 4 is 9, past the 8 bytes of content; the range is refused, not cut. A target
    // too small for the bytes, checked next, records a different error type.
    EXPECT_FALSE(a.CopyTo(b, 5, 0, 4));
    ExpectLastError(pz::Exception::eInvalidValue, 764);

    unsigned char small[2];
    BinMem fixed(small, sizeof small, true);
    ClearLastError();
    EXPECT_FALSE(a.CopyTo(fixed, 0, 0, 4));
    ExpectLastError(pz::Exception::eBadPointer, 778);

    BinMem c;
    EXPECT_TRUE(c.CopyFrom(a, 1, 4, 2)) << "past the end: the gap is zeros";
    EXPECT_EQ(Content(c), std::string("\0\0\0\0bc", 6));
    EXPECT_EQ(c.Tell(), 6);

    char three[3] = {'x', 'y', 'z'};
    BinMem shortSrc(three, sizeof three, false);
    ClearLastError();
    EXPECT_FALSE(c.CopyFrom(shortSrc, 0, 0, 10));
    ExpectLastError(pz::Exception::eBadPointer, 803);

    // The source range 0 to 3 overlaps the target range 2 to 5. A plain forward byte copy would
    // reread its own output and give "abababgh".
    EXPECT_TRUE(a.CopyFrom(a, 0, 2, 4)) << "within itself, overlapping";
    EXPECT_EQ(Content(a), "ababcdgh");
}

TEST_F(MemStream, RefusedGrowthLeavesTheStreamAsItWas)
{
    BinMem m;
    m.Write("abc", 3);
    std::string big(5000, 'x');
    // Built before the faults begin, because its own allocation has to succeed.
    pz::StringA text(big.c_str());
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(m.Write(big.data(), big.size()), 0u);
        EXPECT_FALSE(m.Write(text)) << "neither the count nor the characters";
        EXPECT_FALSE(m.Seek(10000, Stream::eSeekStart));
        // Starts as a non-null value, so the check below proves that a refused window sets the
        // pointer to null.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(m.GetWriteBuff(&out, 4096), 0u);
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(m.AllocReserve(4096));
    }
    EXPECT_EQ(Content(m), "abc");
    EXPECT_EQ(m.Tell(), 3);
}

TEST_F(MemStream, Base64RoundTrip)
{
    BinMem m;
    // The length is passed because the data begins with a zero byte. Eight bytes make two groups
    // of three and a rest of two, hence the single "=" in the text.
    m.Write("\x00\xFF\x10hello", 8);
    pz::StringA text = m.ToBase64();
    EXPECT_STREQ(text.GetString(), "AP8QaGVsbG8=");
    BinMem back;
    back.Write("junk", 4);
    EXPECT_TRUE(back.FromBase64(text));
    // Decoding replaces the old content and leaves the position at the start, ready for reading.
    EXPECT_EQ(back.Tell(), 0);
    EXPECT_EQ(Content(back), std::string("\x00\xFF\x10hello", 8));
    // The "-" makes the text invalid, and the failure empties the stream: the eight bytes decoded
    // before are gone too.
    EXPECT_FALSE(back.FromBase64(pz::StringA("A-B")));
    EXPECT_EQ(back.GetSize(), 0);
}

} // namespace

} // namespace MemStream_test
} // namespace
