/*
 * Runs the stream interface through an in-memory stream with just the raw operations and through
 * the library's memory stream, comparing results down to exact bytes and positions. ForBoth hands
 * a fresh, empty pair to a check as plain Stream references, while Over builds one stream of a
 * chosen kind already filled and rewound for the text scans. Inside a test the steps share one
 * position, so a read depends on where the previous call stopped, and most checks rewind between
 * writing and reading back. Contents can be called in between because it puts the position back.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include "support/PlatformFixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace Stream_test {

namespace {

// A stream that supplies only the raw operations, so every default of the interface is what runs.
// Its growth leaves 0xEE in new bytes, so a gap that is not written shows up.
class VecStream : public pz::Stream {
public:
    explicit VecStream(const std::string& bytes = std::string()) : m_Data(bytes.begin(), bytes.end()) {}
    void Close() override { m_Data.clear(); m_nPos = 0; }
    long GetSize() const override { return static_cast<long>(m_Data.size()); }
    // Keeps the rule that m_nPos never exceeds the size: shrinking pulls the position back to the
    // new end, while growing leaves it where it was. A negative size is refused before the cast
    // could turn it into a huge one.
    bool SetSize(long size) override
    {
        if (size < 0)
            return false;
        m_Data.resize(static_cast<size_t>(size), 0xEE);
        if (m_nPos > size)
            m_nPos = size;
        return true;
    }
    bool Seek(long offset, PSeekPos origin) override
    {
        // Any origin other than start or current counts from the end.
        long base = origin == eSeekStart ? 0 : origin == eSeekCurrent ? m_nPos : GetSize();
        long target = base + offset;
        if (target < 0)
            return false;
        // Seeking past the end grows the data instead of failing, so from size 3 a seek to 6 adds
        // three 0xEE bytes. This keeps the position within the data, which Read and Write count
        // on.
        if (target > GetSize())
            m_Data.resize(static_cast<size_t>(target), 0xEE);
        m_nPos = target;
        return true;
    }
    bool SeekStart() override { m_nPos = 0; return true; }
    bool SeekEnd() override { m_nPos = GetSize(); return true; }
    long Tell() const override { return m_nPos; }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    unsigned long Read(void* dst, unsigned long n) override
    {
        ++m_nReads;
        // Cannot wrap to a huge value, because the position is never beyond the size. At the end
        // it is 0 and the read returns 0.
        unsigned long left = static_cast<unsigned long>(GetSize() - m_nPos);
        if (n > left)
            n = left;
        std::memcpy(dst, m_Data.data() + m_nPos, n);
        m_nPos += static_cast<long>(n);
        return n;
    }
    unsigned long Write(const void* src, unsigned long n) override
    {
        // The position is at most the size, so the bytes added here are exactly those the copy
        // below overwrites, and no gap arises. The resize must come before data() is taken, since
        // it can move the buffer.
        if (m_nPos + static_cast<long>(n) > GetSize())
            m_Data.resize(static_cast<size_t>(m_nPos) + n);
        std::memcpy(m_Data.data() + m_nPos, src, n);
        m_nPos += static_cast<long>(n);
        return n;
    }
    bool CopyTo(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return true; }
    int GetType() const override { return eFileStream; }

    std::string Bytes() const { return std::string(m_Data.begin(), m_Data.end()); }
    std::vector<unsigned char> m_Data;
    long m_nPos = 0;
    // Counts calls to the raw Read, even those that return nothing, so a test can prove that an
    // operation did not touch the data.
    int m_nReads = 0;
};

// Returns the whole stream whatever the current position, then restores that position so the
// caller can go on writing where it was. For an empty stream &out[0] is the string's terminator
// and zero bytes are read.
std::string Contents(pz::Stream& s)
{
    long pos = s.Tell();
    std::string out(static_cast<size_t>(s.GetSize()), '\0');
    s.SeekStart();
    s.Read(&out[0], out.size());
    s.Seek(pos, pz::Stream::eSeekStart);
    return out;
}

// The defaults (VecStream) and the memory stream's own versions must give the same bytes.
class StreamKinds : public qortest::PlatformTest {
protected:
    // The checks must work on Stream references: the Read and Write that VecStream declares hide
    // the typed overloads of the base, so s.Write(1) would not find them on the derived type.
    template <class F> void ForBoth(F check)
    {
        VecStream vec;
        pz::BinMem mem;
        check(static_cast<pz::Stream&>(vec), "defaults");
        check(static_cast<pz::Stream&>(mem), "memory stream");
    }
};

TEST_F(StreamKinds, NumbersAreWrittenLittleEndian)
{
    ForBoth([](pz::Stream& s, const char* kind) {
        EXPECT_TRUE(s.Write(1));
        EXPECT_TRUE(s.Write(1.0));
        EXPECT_TRUE(s.Write(static_cast<short>(0x0102)));
        // A long variable selects the eight-byte overload; a bare -2 would be an int and take four
        // bytes.
        const long minus2 = -2;
        EXPECT_TRUE(s.Write(minus2));
        EXPECT_TRUE(s.Write(1.0f));
        EXPECT_TRUE(s.Write('z'));
        // The length is given because the text holds NULs: 4 + 8 + 2 + 8 + 4 + 1 = 27 bytes. 1.0
        // is 0x3FF0000000000000 and 1.0f is 0x3F800000, both lowest byte first.
        const std::string expect("\x01\x00\x00\x00"
                                 "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                                 "\x02\x01"
                                 "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                 "\x00\x00\x80\x3F"
                                 "z",
                                 27);
        EXPECT_EQ(Contents(s), expect) << kind;

        s.SeekStart();
        int i = 0;
        double d = 0;
        short h = 0;
        long l = 0;
        float f = 0;
        char c = 0;
        // The && chain reads from left to right, in the order of the writes, and uses up all 27
        // bytes, so the next read has to fail.
        EXPECT_TRUE(s.Read(i) && s.Read(d) && s.Read(h) && s.Read(l) && s.Read(f) && s.Read(c)) << kind;
        EXPECT_EQ(i, 1);
        EXPECT_EQ(d, 1.0);
        EXPECT_EQ(h, 0x0102);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(c, 'z');
        EXPECT_FALSE(s.Read(i)) << kind << ": nothing left";
    });
}

TEST_F(StreamKinds, CountedStringsStopAtTheFirstNul)
{
    ForBoth([](pz::Stream& s, const char* kind) {
        pz::StringA cut("abcde");
        cut.GetPtr()[2] = 0; // length 5 storage, NUL third
        EXPECT_TRUE(s.Write(cut));
        EXPECT_TRUE(s.Write(pz::StringA()));
        // The count is in 16-bit units, not bytes: 2 is stored and four bytes follow.
        EXPECT_TRUE(s.Write(pz::StringW(u"h\u00e9")));
        EXPECT_TRUE(s.Write("bare"));
        EXPECT_TRUE(s.Write(u"w"));
        // Plain literals are written with neither count nor terminator, so the total is 4 + 2 + 4
        // + 4 + 4 + 4 + 2 = 24. The pieces must stay separate literals: joined, the a and b after
        // \x00 would be taken as further hex digits.
        const std::string expect("\x02\x00\x00\x00"
                                 "ab"
                                 "\x00\x00\x00\x00"
                                 "\x02\x00\x00\x00"
                                 "h\x00\xE9\x00"
                                 "bare"
                                 "w\x00",
                                 24);
        EXPECT_EQ(Contents(s), expect) << kind;

        s.SeekStart();
        // The old values show that a read replaces the target, and that a stored count of 0
        // empties it.
        pz::StringA a("old");
        pz::StringA empty("x");
        pz::StringW w;
        EXPECT_TRUE(s.Read(a) && s.Read(empty) && s.Read(w)) << kind;
        EXPECT_STREQ(a.GetString(), "ab");
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_EQ(std::u16string(w.GetString()), u"h\u00e9");
    });
}

TEST_F(StreamKinds, CharBufferReadsNeverPassTheCapacity)
{
    ForBoth([](pz::Stream& s, const char* kind) {
        EXPECT_TRUE(s.Write(pz::StringA("hello")));
        EXPECT_TRUE(s.Write(pz::StringW(u"hi")));

        s.SeekStart();
        char small[6];
        std::memset(small, '#', sizeof small);
        // The four-byte count has to be read before the lack of room is known, so a refused read
        // must step back over it. That is what lets the same string be read again below with a
        // large enough buffer.
        EXPECT_FALSE(s.Read(5, small)) << kind << ": five characters and the terminator need six";
        EXPECT_EQ(std::string(small, 6), "######") << kind;
        EXPECT_EQ(s.Tell(), 0) << kind << ": the count is given back";
        EXPECT_TRUE(s.Read(small)) << kind;
        EXPECT_STREQ(small, "hello");

        // Two units and the terminator fill this array exactly.
        char16_t units[3];
        EXPECT_TRUE(s.Read(units)) << kind;
        EXPECT_EQ(std::u16string(units), u"hi");
    });
}

TEST_F(StreamKinds, ReadingACountBeyondTheDataFails)
{
    ForBoth([](pz::Stream& s, const char* kind) {
        EXPECT_TRUE(s.Write(100u));
        EXPECT_TRUE(s.Write("abc"));
        s.SeekStart();
        pz::StringA a;
        // Larger than the stored count of 100, so the failure comes from the three bytes of data
        // and not from the capacity.
        char buff[200];
        EXPECT_FALSE(s.Read(a)) << kind;
        s.SeekStart();
        EXPECT_FALSE(s.Read(buff)) << kind;
    });
}

// ---- Text scans, run through the interface defaults on both kinds ----

class StreamScan : public qortest::PlatformTest {
protected:
    std::unique_ptr<pz::Stream> Over(const std::string& bytes, bool memory)
    {
        if (!memory)
            return std::unique_ptr<pz::Stream>(new VecStream(bytes));
        pz::BinMem* mem = new pz::BinMem;
        mem->Write(bytes.data(), bytes.size());
        // Writing leaves the position at the end, whereas a VecStream built from bytes starts at
        // 0. Without the rewind the two kinds would not start alike.
        mem->SeekStart();
        return std::unique_ptr<pz::Stream>(mem);
    }
};

// Line ends before the text are skipped as a run, so empty lines are never returned. A last line
// without a terminator still counts as a line; after it the call fails and clears the target.
TEST_F(StreamScan, ReadLineSkipsRunsOfLineEnds)
{
    for (bool memory : {false, true}) {
        auto s = Over("\r\n\r\nabc\r\ndef", memory);
        pz::StringA line("stale");
        EXPECT_TRUE(s->ReadLine(line));
        EXPECT_STREQ(line.GetString(), "abc");
        EXPECT_TRUE(s->ReadLine(line));
        EXPECT_STREQ(line.GetString(), "def");
        EXPECT_FALSE(s->ReadLine(line));
        EXPECT_TRUE(line.IsEmpty());
    }
    // A line longer than one 128-character chunk.
    std::string longLine(300, 'q');
    auto s = Over(longLine + "\n", true);
    pz::StringA line;
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(std::string(line.GetString()), longLine);
}

TEST_F(StreamScan, ReadLineOn16BitText)
{
    std::u16string text = u"\n\r\u0430b\r\nc";
    auto s = Over(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2), false);
    pz::StringW line;
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(std::u16string(line.GetString()), u"\u0430b");
    EXPECT_EQ(s->Tell(), 8) << "on the CR, an even offset";
    EXPECT_TRUE(s->ReadLine(line));
    EXPECT_EQ(std::u16string(line.GetString()), u"c");
    EXPECT_FALSE(s->ReadLine(line));
}

// An unfinished line is handed out but reported as false, and the position returns to its first
// character, past the skipped line end. A caller can thus try again from there once more data has
// been appended, as the second half does.
TEST_F(StreamScan, ReadWholeLineRewindsOverAFragment)
{
    pz::BinMem mem;
    mem.Write("\nabc");
    mem.SeekStart();
    pz::StringA line;
    EXPECT_FALSE(mem.ReadWholeLine(line));
    EXPECT_STREQ(line.GetString(), "abc");
    EXPECT_EQ(mem.Tell(), 1) << "back at the a";

    long at = mem.Tell();
    mem.SeekEnd();
    mem.Write("\n");
    mem.Seek(at, pz::Stream::eSeekStart);
    EXPECT_TRUE(mem.ReadWholeLine(line));
    EXPECT_STREQ(line.GetString(), "abc");
    EXPECT_FALSE(mem.ReadWholeLine(line)) << "nothing after the terminator";
}

TEST_F(StreamScan, SkipAllAndFind)
{
    auto s = Over("  \tx", false);
    EXPECT_EQ(s->SkipAll(" \t"), 3u);
    EXPECT_EQ(s->Tell(), 3);

    auto t = Over("aaaaaaaaa", true);
    EXPECT_EQ(t->SkipAll("a"), 9u) << "across chunks to the end";
    EXPECT_TRUE(t->IsEOF());

    auto f = Over("xyz", false);
    EXPECT_FALSE(f->Find("q"));
    EXPECT_TRUE(f->IsEOF());
    // The explicit length keeps the bytes after the NUL. Find stops on the NUL at 2 and never
    // reaches the c at 3, so true does not prove that a character of the set was met.
    auto g = Over(std::string("ab\0c", 4), false);
    EXPECT_TRUE(g->Find("c")) << "NUL always stops Find";
    EXPECT_EQ(g->Tell(), 2);
    auto h = Over("abc;d", true);
    EXPECT_TRUE(h->Find(";,."));
    EXPECT_EQ(h->Tell(), 3);
}

TEST_F(StreamScan, ReadUntilAppendsAndStopsOnTheDelimiter)
{
    struct Case {
        const char* set;
        unsigned expectCount;
        const char* expectText;
        bool expectFound;
        long expectPos;
    } cases[] = {
        {"\r\n", 2, "xab", true, 2},  // small sets stop at NUL
        {"\r\n;", 5, "xab", true, 5}, // larger ones read NUL as a character
        {"#", 2, "xab", true, 2},
        {"#%&", 6, "xab", false, 6},
    };
    for (const Case& c : cases) {
        // With the set CR, LF the scan ends on the NUL at 2. Adding a semicolon makes it pass the
        // NUL and end on the LF at 5. The text still compares as "xab", because the comparison
        // stops at the NUL now inside the string. The count leaves out the "x" that was there
        // before.
        auto s = Over(std::string("ab\0cd\n", 6), false);
        pz::StringA out("x");
        // Starts as the opposite of the expected answer, so a flag that is never set fails the
        // test.
        bool found = !c.expectFound;
        EXPECT_EQ(s->ReadUntil(out, c.set, &found), c.expectCount) << c.set;
        EXPECT_STREQ(out.GetString(), c.expectText) << c.set;
        EXPECT_EQ(found, c.expectFound) << c.set;
        EXPECT_EQ(s->Tell(), c.expectPos) << c.set;
    }
}

// ---- Sizes and byte orders ----

TEST_F(StreamKinds, ReserveAndGapsAreZeros)
{
    // The position is 0, yet the four bytes are added after the data: offsets 3 to 5 keep the 0xEE
    // of the growth and just the last one, at 6, is a written zero.
    VecStream vec("abc");
    EXPECT_TRUE(vec.Reserve(4));
    EXPECT_EQ(vec.GetSize(), 7);
    EXPECT_EQ(vec.Tell(), 7);
    EXPECT_EQ(vec.Bytes().substr(3, 3), "\xEE\xEE\xEE") << "the default leaves the kind's gap";
    EXPECT_EQ(vec.Bytes()[6], '\0');

    pz::BinMem mem;
    std::string junk(100, '\xAA');
    mem.Write(junk.data(), junk.size());
    // Cuts off 90 bytes of 0xAA, which may still lie in the buffer. The growth that follows must
    // show zeros in their place.
    mem.SetSize(10);
    EXPECT_TRUE(mem.Reserve(50));
    EXPECT_EQ(mem.GetSize(), 60);
    EXPECT_EQ(Contents(mem).substr(10), std::string(50, '\0')) << "earlier bytes never come back";

    EXPECT_TRUE(mem.Reserve(0));
    EXPECT_EQ(mem.Tell(), 60);
}

TEST_F(StreamKinds, RollbackAndEof)
{
    pz::BinMem mem;
    EXPECT_TRUE(mem.IsEOF());
    mem.Write("0123456789");
    // Cuts the last three bytes off the stream instead of merely moving back, and leaves the
    // position at the new end.
    EXPECT_TRUE(mem.Rollback(3));
    EXPECT_EQ(mem.GetSize(), 7);
    EXPECT_EQ(mem.Tell(), 7);
}

TEST_F(StreamKinds, EndianReadAndWriteSwapUnits)
{
    ForBoth([](pz::Stream& s, const char* kind) {
        unsigned char units[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(s.EndianWrite(units, 6, 2, pz::System::eBigEndian), 6u) << kind;
        EXPECT_EQ(Contents(s), std::string("\x02\x01\x04\x03\x06\x05", 6)) << kind;
        EXPECT_EQ(units[0], 2) << "the caller's buffer is swapped in place";
        // Appends the already swapped 2 1 4 3 unchanged, so the stream is 2 1 4 3 6 5 2 1 4 3.
        // Reading the first four as one big-endian unit gives 3 4 1 2, and six bytes remain for
        // the short read, whose first would be 5 if it were swapped.
        EXPECT_EQ(s.EndianWrite(units, 4, 4, pz::System::eLittleEndian), 4u);

        s.SeekStart();
        unsigned char back[4];
        EXPECT_EQ(s.EndianRead(back, 4, 4, pz::System::eBigEndian), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), "\x03\x04\x01\x02");
        unsigned char tail[8] = {};
        EXPECT_EQ(s.EndianRead(tail, 8, 2, pz::System::eBigEndian), 6u) << "a short read comes back unswapped";
        EXPECT_EQ(tail[0], 6);
    });
}

// ---- Comparison and zero-filled appends ----

TEST_F(StreamKinds, CompareStreamsAcrossKindsAndChunks)
{
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    VecStream vec(big);
    pz::BinMem mem;
    mem.Write(big.data(), big.size());
    // The memory stream stands at its end after the write and the other at its start, so the
    // comparison covers whole streams and not what is left to read. 100000 bytes make three full
    // chunks and one of 1696.
    EXPECT_TRUE(pz::CompareStreams(vec, mem)) << "more than one 32768-byte chunk";

    mem.GetBuffer()[99999] ^= 1;
    EXPECT_FALSE(pz::CompareStreams(vec, mem)) << "the last byte differs";

    pz::BinMem copy(mem);
    EXPECT_TRUE(pz::CompareStreams(mem, copy));
    // Changing the copy must not change the original; with a shared buffer the two would still
    // compare equal.
    copy.GetBuffer()[5] ^= 1;
    EXPECT_FALSE(pz::CompareStreams(mem, copy));

    VecStream shorter(big.substr(1));
    // The comparisons above have already counted reads.
    vec.m_nReads = 0;
    EXPECT_FALSE(pz::CompareStreams(vec, shorter));
    EXPECT_EQ(vec.m_nReads, 0) << "different sizes are refused without reading";

    VecStream e1, e2;
    EXPECT_TRUE(pz::CompareStreams(e1, e2));
}

TEST_F(StreamKinds, EqualityRestoresBothPositions)
{
    VecStream a("hello world");
    VecStream b("hello world");
    a.Seek(3, pz::Stream::eSeekStart);
    b.Seek(7, pz::Stream::eSeekStart);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.Tell(), 3);
    EXPECT_EQ(b.Tell(), 7);
    VecStream c("hello_world");
    EXPECT_TRUE(a != c);
    EXPECT_EQ(c.Tell(), 0);
}

// The result holds the larger of total and n bytes after the existing ones, even though the
// position is at the start: total 5 with 10 bytes of data still writes all 10, and n of 0 gives
// zeros alone.
TEST_F(StreamKinds, ReserveAndWriteAppendsDataThenZeros)
{
    struct Case {
        unsigned long total;
        unsigned long n;
    } cases[] = {{300000, 10}, {200000, 150000}, {5, 10}, {131072, 0}};
    for (const Case& c : cases) {
        std::string data(c.n, '\0');
        // Values run from 1 to 251 and are never 0, so data can't be mistaken for the zero fill
        // after it.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(1 + i % 251);
        ForBoth([&](pz::Stream& s, const char* kind) {
            s.Write("pre");
            s.SeekStart();
            EXPECT_TRUE(s.ReserveAndWrite(c.total, &data[0], c.n)) << kind << " " << c.total;
            std::string got = Contents(s);
            unsigned long body = c.total > c.n ? c.total : c.n;
            // Must be an ASSERT: it leaves the lambda on a wrong size, before substr could throw
            // for a start beyond the end.
            ASSERT_EQ(got.size(), 3 + body) << kind << " " << c.total;
            EXPECT_EQ(got.substr(0, 3), "pre");
            EXPECT_EQ(got.substr(3, c.n), data) << kind;
            EXPECT_EQ(got.find_first_not_of('\0', 3 + c.n), std::string::npos) << kind << " " << c.total;
        });
    }
}

} // namespace

} // namespace Stream_test
} // namespace
