// The mapped-file stream: growth steps, window placement, reads bounded by the window and the
// logical size, read-only streams, cutting the file on close, and zero-copy buffers.
#include <Platform/IO/BinMapFile.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace BinMapFile_test {

using namespace pz;
using qortest::U16;

namespace {

// Multiplying by 13 alone would repeat every 256 bytes, so data taken from a wrong window could
// still match. Adding i / 509 shifts the sequence every 509 bytes and makes misplaced reads show
// up.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 13 + i / 509);
    return s;
}

// Asks the file system rather than the stream, so tests can tell the grown length on disk from the
// logical size. A missing file gives -1, distinct from an empty one, which gives 0.
long DiskLength(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class BinMapFileTest : public qortest::PlatformTest {
protected:
    static Exception& LastError() { return *Platform::GetLastErrorData(); }
    std::string File(const std::string& content, const char* name = "data.bin")
    {
        const std::string path = m_Scratch / name;
        qortest::WriteText(path, content);
        return path;
    }
    // A window of 0 stands for the whole file. Most tests pass a growth of 1, which is raised to
    // 1024 bytes, so writable streams do not extend their files by the 500 MiB default.
    static bool Open(BinMapFile& s, const std::string& path, BinFile::POpenModes mode, unsigned long window,
                     unsigned long growth)
    {
        return s.Open(U16(path).c_str(), mode, window, growth, MapFile::eShareRead);
    }

    qortest::FileScratch m_Scratch;
};

TEST_F(BinMapFileTest, GrowthStepRules)
{
    const std::string path = File(Pattern(1000));
    struct Case {
        unsigned long growth;
        // A step of 0 selects the default of 524288000 bytes, and 1 is lifted to the minimum of
        // 1024. With kGrowthTarget set, the number is a total length to reach: 1000000 less the
        // 1000 bytes already in the file leaves 999000. That case therefore depends on the file
        // size chosen above.
        int64 step;
    } cases[] = {{0, 524288000}, {1, 1024}, {1024, 1024}, {1025, 1025}, {2000, 2000},
                 {BinMapFile::kGrowthTarget | 1000000, 999000}};
    for (const Case& c : cases) {
        BinMapFile s;
        ASSERT_TRUE(Open(s, path, BinFile::eRead, 0, c.growth));
        EXPECT_EQ(s.GetGrowthStep(), c.step) << c.growth;
    }
}

// An empty new stream grows its file by the whole step (500 MiB by default); closing it without
// data must not leave that behind.
TEST_F(BinMapFileTest, EmptyNewStreamLeavesNoGrownFile)
{
    const std::string path = m_Scratch / "new.bin";
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWriteNew, 0, 0));
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetWindowSize(), 1 + 524288000);
    EXPECT_EQ(DiskLength(path), 1 + 524288000);
    // Open succeeded and the file has already grown, yet IsOpen stays false because no access has
    // mapped a window. After the first write in the next test it is true.
    EXPECT_FALSE(s.IsOpen());
    s.Close();
    EXPECT_EQ(DiskLength(path), 0);
}

TEST_F(BinMapFileTest, CloseCutsToLogicalSize)
{
    const std::string path = m_Scratch / "new.bin";
    {
        // The inner scope matters: the disk content can be compared only after the destructor has
        // cut the 1025-byte file back to the 10 bytes written.
        BinMapFile s;
        ASSERT_TRUE(Open(s, path, BinFile::eReadWriteNew, 0, 1));
        EXPECT_EQ(DiskLength(path), 1 + 1024);
        EXPECT_EQ(s.Write("0123456789", 10), 10u);
        EXPECT_TRUE(s.IsOpen());
    } // destruction closes
    EXPECT_EQ(qortest::ReadText(path), "0123456789");

    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWriteAlways, 0, 1)); // content: opened as mode 4
    EXPECT_EQ(s.GetSize(), 10);
    ASSERT_TRUE(s.SeekEnd());
    EXPECT_EQ(s.Write("AB", 2), 2u);
    s.Close();
    EXPECT_EQ(qortest::ReadText(path), "0123456789AB");
}

TEST_F(BinMapFileTest, ReadsAreBoundedByWindowAndSize)
{
    const std::string content = Pattern(100);
    const std::string path = File(content);
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eRead, 0, 1));
    EXPECT_EQ(s.GetWindowSize(), 100);
    char buf[128];
    // A request larger than the 100-byte window is refused outright, without a short read and
    // without moving the position. The later request for 100 bytes at 90 fits the window, so it is
    // shortened to the 10 bytes left.
    EXPECT_EQ(s.Read(buf, 101), 0u);
    EXPECT_EQ(s.Tell(), 0);
    ASSERT_TRUE(s.Seek(90, Stream::eSeekStart));
    EXPECT_EQ(s.Read(buf, 100), 10u);
    EXPECT_EQ(std::string(buf, 10), content.substr(90));
    EXPECT_EQ(s.Tell(), 100);
    EXPECT_TRUE(s.IsEOF());
    EXPECT_EQ(s.Read(buf, 1), 0u);
    ASSERT_TRUE(s.Seek(5, Stream::eSeekEnd));
    EXPECT_FALSE(s.IsEOF()); // beyond the size is not the end
    // Seek accepts positions outside the file, negative ones included; it is the following read
    // that returns nothing.
    ASSERT_TRUE(s.Seek(-1, Stream::eSeekStart));
    EXPECT_EQ(s.Read(buf, 1), 0u);
}

TEST_F(BinMapFileTest, WindowPlacement)
{
    const std::string content = Pattern(1048576);
    const std::string path = File(content);
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWrite, 4096, 1));
    // The third-case arithmetic below relies on the file not having grown: capacity and size are
    // both 1048576, so a window near the end has to stop there.
    ASSERT_EQ(s.GetFileCapacity(), 1048576);
    ASSERT_EQ(s.GetSize(), 1048576);
    struct Case {
        long pos;
        unsigned long n;
        // The window is centred on the position where possible: 10000 - 2048 = 7952. Near the end
        // it slides back to 1048576 - 4096 = 1044480, and near the start it is held at 0. For a
        // full 4096-byte read at 500000, a centred window would end at 502048, too early, so it
        // starts at the position itself.
        int64 start, end;
    } cases[] = {{10000, 8, 7952, 12048}, {1048570, 4, 1044480, 1048576}, {100, 8, 0, 4096},
                 {500000, 4096, 500000, 504096}};
    for (const Case& c : cases) {
        char buf[4096];
        ASSERT_TRUE(s.Seek(c.pos, Stream::eSeekStart));
        ASSERT_EQ(s.Read(buf, c.n), c.n) << c.pos;
        EXPECT_EQ(s.GetWindowStart(), c.start) << c.pos;
        EXPECT_EQ(s.GetWindowEnd(), c.end) << c.pos;
        EXPECT_EQ(std::string(buf, c.n), content.substr(static_cast<size_t>(c.pos), c.n));
    }
    char big[4097];
    EXPECT_EQ(s.Read(big, sizeof big), 0u); // one access never exceeds the window
}

TEST_F(BinMapFileTest, TypedReadNeedsWholeWidth)
{
    const std::string path = File(Pattern(10));
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWrite, 0, 1));
    ASSERT_TRUE(s.SetSize(10));
    // An int at 8 would need bytes up to 12, but the size is 10. The failed typed read must leave
    // the position at 8, so that the two-byte read after it can still succeed.
    ASSERT_TRUE(s.Seek(8, Stream::eSeekStart));
    int v = 0;
    EXPECT_FALSE(s.Read(v));
    EXPECT_EQ(s.Tell(), 8);
    short h = 0;
    EXPECT_TRUE(s.Read(h));
    EXPECT_EQ(s.Tell(), 10);
}

TEST_F(BinMapFileTest, TypedAndStringRoundTripAcrossWindows)
{
    const std::string path = m_Scratch / "rt.bin";
    {
        BinMapFile s;
        ASSERT_TRUE(Open(s, path, BinFile::eReadWriteNew, 4096, 1));
        // Starting at 4090 puts the int at 4090 to 4094 and the double across 4096, the edge of
        // the first window. Writing past the size of an empty stream is allowed and extends it.
        ASSERT_TRUE(s.Seek(4090, Stream::eSeekStart));
        EXPECT_TRUE(s.Write(0x11223344));
        EXPECT_TRUE(s.Write(2.5));
        EXPECT_TRUE(s.Write(StringA("a string that runs over the window edge")));
        EXPECT_TRUE(s.Write(StringW(u"wide")));
        const long v = -7;
        EXPECT_TRUE(s.Write(v));
        // Each string takes a 4-byte prefix plus its characters with no terminator: 39 bytes for
        // the narrow one and 4 two-byte units for the wide one. The total is 4165.
        EXPECT_EQ(s.GetSize(), 4090 + 4 + 8 + 4 + 39 + 4 + 8 + 8);
    }
    BinMapFile s;
    // Reading back with a 64-byte window, unlike the 4096 used for writing, shows that the stored
    // layout does not depend on the window. The longest item, 39 characters, still fits in one
    // window.
    ASSERT_TRUE(Open(s, path, BinFile::eRead, 64, 1));
    ASSERT_TRUE(s.Seek(4090, Stream::eSeekStart));
    int i = 0;
    double d = 0;
    StringA a;
    StringW w;
    long l = 0;
    EXPECT_TRUE(s.Read(i));
    EXPECT_TRUE(s.Read(d));
    EXPECT_TRUE(s.Read(a));
    EXPECT_TRUE(s.Read(w));
    EXPECT_TRUE(s.Read(l));
    EXPECT_EQ(i, 0x11223344);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(a.GetString(), "a string that runs over the window edge");
    EXPECT_EQ(qortest::U8(w.GetString()), "wide");
    EXPECT_EQ(l, -7);
    EXPECT_TRUE(s.IsEOF());
}

TEST_F(BinMapFileTest, SizeAndReserve)
{
    const std::string path = File(Pattern(100));
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWrite, 0, 1));
    const long capacity = DiskLength(path);
    EXPECT_EQ(capacity, 100 + 1024);
    // Reserve adds to the logical size and leaves the position at the new end, 116. The file
    // already has 1124 bytes, so it need not grow.
    EXPECT_TRUE(s.Reserve(16));
    EXPECT_EQ(s.GetSize(), 116);
    EXPECT_EQ(s.Tell(), 116);
    EXPECT_TRUE(s.SetSize(50));
    EXPECT_EQ(s.Tell(), 50);
    EXPECT_EQ(DiskLength(path), capacity); // the file keeps its length until Close
    s.Close();
    EXPECT_EQ(qortest::ReadText(path), Pattern(50));
}

TEST_F(BinMapFileTest, ReadOnlyStreamRefusesWrites)
{
    const std::string content = Pattern(100);
    const std::string path = File(content);
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eRead, 0, 1));
    char buf[4];
    // Mapping first ensures that the refusals below come from the read-only mode and not from a
    // window that was never mapped.
    ASSERT_EQ(s.Read(buf, 4), 4u); // maps the window
    ASSERT_TRUE(s.SeekStart());
    EXPECT_EQ(s.Write("zz", 2), 0u);
    EXPECT_FALSE(s.Write(1));
    unsigned char* out = nullptr;
    EXPECT_EQ(s.GetWriteBuff(&out, 8), 0u);
    EXPECT_FALSE(s.Reserve(5));
    EXPECT_FALSE(s.SetSize(200));
    EXPECT_EQ(s.GetSize(), 100);
    // Flush succeeds on a read-only stream, whereas on a stream that failed to open it returns
    // false.
    EXPECT_TRUE(s.Flush());
    s.Close();
    EXPECT_EQ(qortest::ReadText(path), content);
}

TEST_F(BinMapFileTest, WholeReadOnlyWindowsShareOneMapping)
{
    const std::string path = File(Pattern(3000));
    BinMapFile a, b;
    ASSERT_TRUE(Open(a, path, BinFile::eRead, 0, 1));
    ASSERT_TRUE(Open(b, path, BinFile::eRead, 0, 1));
    unsigned char *pa = nullptr, *pb = nullptr;
    // A length of 0 asks for everything from the position on, here all 3000 bytes. Both streams
    // stand at 0, so equal pointers prove one mapping.
    ASSERT_EQ(a.GetReadBuff(&pa, 0), 3000u);
    ASSERT_EQ(b.GetReadBuff(&pb, 10), 10u);
    EXPECT_EQ(pa, pb);
    deque<pair<StringW, unsigned int>> stat;
    MapFile::GetSharedMapFileStat(stat);
    // The statistics are static and not tied to one stream, so the single entry also requires that
    // no other shared mapping is alive. Its second value, 2, counts the two streams using it.
    ASSERT_EQ(stat.size(), 1u);
    EXPECT_EQ(stat.begin()->second, 2u);
}

TEST_F(BinMapFileTest, WholeReadOnlyWindowFollowsARewrittenFile)
{
    // A reader that still shows the file as it was must not lend its mapping to a later one: the
    // file replaced by another of the same length, grown in place, or cut in place.
    struct Case {
        const char* name;
        size_t before, after;
        bool replace;
    } cases[] = {
        {"replaced", 3000, 3000, true},
        {"grown", 3000, 8000, false},
        {"cut", 8000, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(Pattern(c.before), c.name);
        // This stream must stay open for the whole case, since its old mapping is what the later
        // stream could wrongly pick up. It is not read again after the rewrite: in the cut case,
        // touching pages wholly beyond the new end would raise SIGBUS.
        BinMapFile first;
        ASSERT_TRUE(Open(first, path, BinFile::eRead, 0, 1));
        char head[4];
        ASSERT_EQ(first.Read(head, 4), 4u);

        std::string now(c.after, '\0');
        for (size_t i = 0; i < now.size(); ++i)
            now[i] = static_cast<char>('a' + i % 23);
        if (c.replace) {
            // The new content goes to a separate file and is renamed over the path. The path then
            // names a different file of equal length, while the first stream still maps the old
            // one, so length alone cannot reveal the change.
            const std::string other = File(now, "other.bin");
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
        } else
            qortest::WriteText(path, now); // truncates and writes the same file

        BinMapFile later;
        ASSERT_TRUE(Open(later, path, BinFile::eRead, 0, 1));
        ASSERT_EQ(later.GetSize(), static_cast<long>(c.after));
        std::string got(c.after, '\0');
        EXPECT_EQ(later.Read(&got[0], static_cast<unsigned long>(got.size())), c.after);
        EXPECT_TRUE(got == now);

        BinMapFile third; // shares the later mapping, which shows the file as it is
        ASSERT_TRUE(Open(third, path, BinFile::eRead, 0, 1));
        unsigned char *pl = nullptr, *pt = nullptr;
        // The full read left this stream at its end, while the third stands at 0. Both must lend
        // the address of byte 0 for the pointers to be comparable.
        ASSERT_TRUE(later.SeekStart());
        ASSERT_EQ(later.GetReadBuff(&pl, 1), 1u);
        ASSERT_EQ(third.GetReadBuff(&pt, 1), 1u);
        EXPECT_EQ(pl, pt);
    }
}

TEST_F(BinMapFileTest, ReadsStopAtACutSize)
{
    const std::string path = File(Pattern(100));
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWrite, 0, 1));
    ASSERT_TRUE(s.SetSize(50));
    char buf[16];
    // Position 60 lies past the cut size of 50 but still inside the file, which keeps its length
    // until Close. The logical size has to stop the read, not the mapping.
    ASSERT_TRUE(s.Seek(60, Stream::eSeekStart));
    EXPECT_EQ(s.Read(buf, 4), 0u);
    int v = 0;
    ASSERT_TRUE(s.Seek(48, Stream::eSeekStart));
    // An int at 48 would end at 52, so the typed read fails as a whole, while the raw read after
    // it returns the 2 bytes left and moves to 50.
    EXPECT_FALSE(s.Read(v));
    EXPECT_EQ(s.Read(buf, 16), 2u);
    unsigned char* out = nullptr;
    EXPECT_EQ(s.GetReadBuff(&out, 0), 0u);
    BinMem copy;
    // The copy starts from the offset given, not from the current position, which is already at
    // the end; otherwise nothing would be copied.
    EXPECT_TRUE(s.CopyTo(copy, 0, 0, 0));
    EXPECT_EQ(copy.GetSize(), 50);
}

TEST_F(BinMapFileTest, ZeroCopyBuffersAndCopy)
{
    const std::string path = m_Scratch / "zc.bin";
    BinMapFile s;
    ASSERT_TRUE(Open(s, path, BinFile::eReadWriteNew, 4096, 1));
    unsigned char* out = nullptr;
    // Size and position advance by 100 as soon as the buffer is lent, before the caller has filled
    // it. The bytes are then written straight into the window, so fill them before a call that may
    // move it.
    ASSERT_EQ(s.GetWriteBuff(&out, 100), 100u);
    for (int i = 0; i < 100; ++i)
        out[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(s.GetSize(), 100);
    EXPECT_EQ(s.Tell(), 100);
    ASSERT_TRUE(s.SeekStart());
    const unsigned char* in = nullptr;
    ASSERT_EQ(s.GetReadBuff(const_cast<unsigned char**>(&in), 0), 100u);
    EXPECT_EQ(in[99], 99);
    EXPECT_EQ(s.GetReadBuff(const_cast<unsigned char**>(&in), 0), 0u); // at the end

    BinMem mem;
    ASSERT_TRUE(s.CopyTo(mem, 10, 0, 0));
    ASSERT_EQ(mem.GetSize(), 90);
    EXPECT_EQ(mem.GetBuffer()[0], 10);
    EXPECT_FALSE(s.CopyTo(mem, 0, 0, 5000)); // more than the window in one chunk
    // Back from a memory stream past the window's end: the window moves with the copy.
    BinMem src;
    ASSERT_EQ(src.Write(Pattern(3000).data(), 3000), 3000u);
    EXPECT_TRUE(s.CopyFrom(src, 0, 9000, 3000));
    EXPECT_EQ(s.GetSize(), 12000);
    // The window starts after 0 and is shorter than the size: Flush must stay inside its mapping.
    EXPECT_GT(s.GetWindowStart(), 0);
    EXPECT_TRUE(s.Flush());
    s.Close();
    const std::string disk = qortest::ReadText(path);
    EXPECT_EQ(disk.substr(9000), Pattern(3000));
    EXPECT_EQ(disk.substr(100, 8900), std::string(8900, '\0')); // grown bytes are zeros
}

TEST_F(BinMapFileTest, OpenFailures)
{
    BinMapFile s;
    EXPECT_FALSE(Open(s, m_Scratch / "missing.bin", BinFile::eReadWrite, 0, 1));
    EXPECT_FALSE(Open(s, m_Scratch / "missing.bin", BinFile::eAppend, 0, 1));
    // The error belongs to the most recent failure, the append to a missing file. Neither mode may
    // create the file, which the next check confirms.
    EXPECT_EQ(LastError().m_Type, Exception::eInvalidValue);
    EXPECT_FALSE(qortest::Exists(m_Scratch / "missing.bin"));
    EXPECT_EQ(s.GetPath(), nullptr);
    EXPECT_FALSE(s.Flush());
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0u);
    EXPECT_EQ(s.Write("x", 1), 0u);
}

} // namespace

} // namespace BinMapFile_test
} // namespace
