// The windowed file stream: window placement, direct transfers, logical size, suspension.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BuffBinFile.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {
namespace BuffBinFile_test {

namespace {

using pz::BinFile;
using pz::BuffBinFile;
using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

// 10000 bytes, each its offset's low byte mixed, so that a misplaced window shows.
std::string Pattern(size_t n)
{
    // The factor 13 varies neighbouring bytes, and the i / 256 term keeps 256-byte blocks from
    // repeating: offsets 0, 256 and 512 give 0, 1 and 2. Without it a window off by a multiple of
    // 256 would compare equal.
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
    return s;
}

// Gives each test a scratch folder with a file f of 10000 patterned bytes. m_Bytes keeps the same
// content in memory, as the reference for what is read and for what ends up on disk.
class BuffBinFileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // A fatal failure in SetUp also keeps the test body from running, so no test goes on with
        // a path that lacks its folder.
        ASSERT_FALSE(m_Dir.path().empty());
        m_Bytes = Pattern(10000);
        WriteText(P("f"), m_Bytes);
    }
    std::string P(const std::string& name) const { return m_Dir / name; }
    std::u16string W(const std::string& name) const { return U16(P(name)); }
    // ASSERT_TRUE returns from this helper alone. After a failed open the test body goes on with a
    // closed stream, and its own checks have to catch that.
    void OpenF(BuffBinFile& file, unsigned long window = 0, BinFile::POpenModes mode = BinFile::eReadWrite)
    {
        ASSERT_TRUE(file.Open(W("f").c_str(), mode, window));
    }

    qortest::FileScratch m_Dir;
    std::string m_Bytes;
};

TEST_F(BuffBinFileTest, WindowIsAtLeast1024Bytes)
{
    struct Case {
        unsigned long asked, got;
    };
    // Requests below 1024 are raised to it, larger ones are taken as asked. Opening loads nothing
    // into the window, though the size is known at once.
    for (Case c : {Case{0, 1024}, Case{100, 1024}, Case{1024, 1024}, Case{102400, 102400}}) {
        BuffBinFile file;
        OpenF(file, c.asked);
        EXPECT_EQ(file.GetWindowSize(), c.got) << c.asked;
        EXPECT_EQ(file.GetSize(), 10000);
        EXPECT_EQ(file.GetWindowStart(), 0);
        EXPECT_EQ(file.GetWindowEnd(), 0) << "nothing loaded before the first request";
    }
}

// An embedded resource has no descriptor: its window is filled through the plain stream's read,
// never through the buffered one's again (which recursed until the stack ran out).
TEST_F(BuffBinFileTest, ReadsAnEmbeddedResourceThroughItsWindow)
{
    BuffBinFile file;
    ASSERT_TRUE(file.Open(u":/pztest/hello.txt", BinFile::eRead, 0));
    char all[15] = {};
    ASSERT_EQ(file.Read(all, 15), 15u);
    EXPECT_EQ(std::string(all, 15), "hello resource\n");
    // Goes back after the whole resource was read; offset 6 is the first byte after "hello ".
    ASSERT_TRUE(file.Seek(6, BinFile::eSeekStart));
    char part[8] = {};
    EXPECT_EQ(file.Read(part, 8), 8u);
    EXPECT_EQ(std::string(part, 8), "resource");
}

TEST_F(BuffBinFileTest, WriteModeOpensReadWriteAndTruncates)
{
    BuffBinFile file;
    OpenF(file, 0, BinFile::eWrite);
    // The mode reported also allows reading, which the read back below relies on. Opening this way
    // empties the 10000 bytes the fixture wrote.
    EXPECT_EQ(file.GetOpenMode(), BinFile::eReadWriteNew);
    EXPECT_EQ(file.GetSize(), 0);
    ASSERT_EQ(file.Write("abcdef", 6), 6u);
    ASSERT_TRUE(file.Seek(2, BinFile::eSeekStart));
    char got[3] = {};
    EXPECT_EQ(file.Read(got, 3), 3u) << "the window reads back what it wrote";
    EXPECT_EQ(std::string(got, 3), "cde");
    file.Close();
    EXPECT_EQ(ReadText(P("f")), "abcdef");
}

TEST_F(BuffBinFileTest, OpenFailuresLeaveItClosed)
{
    BuffBinFile file;
    // eReadWrite does not create a file, so a missing path fails. The calls that follow on the
    // closed stream report nothing transferred.
    EXPECT_FALSE(file.Open(W("missing").c_str(), BinFile::eReadWrite));
    EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileOpenClose);
    EXPECT_FALSE(file.IsOpen());
    char c;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.Write("a", 1), 0u);
    EXPECT_FALSE(file.Seek(0, BinFile::eSeekStart));
}

TEST_F(BuffBinFileTest, WindowIsPlacedAroundTheRequestAndAligned)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(5000, BinFile::eSeekStart));
    int v = 0;
    // The request loads a window that starts about half its size, 512 bytes, before the position,
    // so short steps back need no reload.
    ASSERT_TRUE(file.Read(v));
    // 5000 - 512 = 4488, rounded down to the 512-byte unit.
    EXPECT_EQ(file.GetWindowStart(), 4096);
    EXPECT_EQ(file.GetWindowEnd(), 5120);
    EXPECT_EQ(0, std::memcmp(&v, m_Bytes.data() + 5000, 4));

    // Eight bytes from 5116 end at 5124, four beyond the window's end at 5120. The position itself
    // is inside, so the stream has to check the whole range and not just where it starts.
    ASSERT_TRUE(file.Seek(5116, BinFile::eSeekStart));
    char got[8];
    ASSERT_EQ(file.Read(got, 8), 8u);
    EXPECT_EQ(std::string(got, 8), m_Bytes.substr(5116, 8));
    EXPECT_LE(file.GetWindowStart(), 5116);
    EXPECT_GE(file.GetWindowEnd(), 5124) << "moved to cover the request";
    EXPECT_NE(file.GetWindowStart(), 4096);
}

TEST_F(BuffBinFileTest, ReadsAtTheEnd)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(9998, BinFile::eSeekStart));
    int v;
    // A typed read that cannot be completed returns false yet consumes the two bytes it found, so
    // the position ends at 10000. The untyped read further down reports the short count instead.
    EXPECT_FALSE(file.Read(v)) << "two bytes left of four";
    EXPECT_EQ(file.Tell(), 10000);
    EXPECT_FALSE(file.Read(v));
    EXPECT_EQ(file.Tell(), 10000);
    ASSERT_TRUE(file.Seek(9998, BinFile::eSeekStart));
    char got[100];
    EXPECT_EQ(file.Read(got, 100), 2u);
    EXPECT_TRUE(file.IsEOF());
}

TEST_F(BuffBinFileTest, SeekOutsideTheWindowClampsToTheSize)
{
    BuffBinFile file;
    OpenF(file);
    // Past the end the seek succeeds but stops at the size; before the start it fails and keeps
    // the position. A caller who must know whether the target was reached has to compare Tell.
    ASSERT_TRUE(file.Seek(20000, BinFile::eSeekStart));
    EXPECT_EQ(file.Tell(), 10000);
    EXPECT_FALSE(file.Seek(-1, BinFile::eSeekStart));
    EXPECT_EQ(file.Tell(), 10000);
}

TEST_F(BuffBinFileTest, WritePastTheEndGrowsTheSizeAtOnceAndTheFileOnFlush)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.SeekEnd());
    ASSERT_EQ(file.Write("xyz", 3), 3u);
    // The stream's size is a logical one that includes bytes still in the window, while the file
    // read separately keeps its old length until Flush.
    EXPECT_EQ(file.GetSize(), 10003);
    EXPECT_EQ(ReadText(P("f")).size(), 10000u) << "still in the window";
    ASSERT_TRUE(file.Flush());
    EXPECT_FALSE(file.IsDirty());
    EXPECT_TRUE(ReadText(P("f")) == m_Bytes + "xyz");
}

TEST_F(BuffBinFileTest, LargeWriteGoesDirectAndWritesBackThenDropsTheWindow)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    ASSERT_EQ(file.Write("ABCD", 4), 4u);
    ASSERT_TRUE(file.IsDirty());
    ASSERT_TRUE(file.Seek(50, BinFile::eSeekStart));
    // 5000 bytes are more than the 1024-byte window holds, so this write goes past it to the file.
    const std::string big(5000, 'Q');
    // [50, 5050) overlaps the dirty bytes at 100: they are written back first, then overwritten.
    ASSERT_EQ(file.Write(big.data(), big.size()), 5000u);
    // The order matters: a write-back after the direct write would put ABCD over the Qs at 100.
    EXPECT_FALSE(file.IsDirty());
    EXPECT_EQ(file.GetWindowStart(), 0);
    EXPECT_EQ(file.GetWindowEnd(), 0) << "dropped: it held bytes the write changed";
    ASSERT_TRUE(file.Flush()); // Qt's own buffer
    std::string want = m_Bytes;
    want.replace(50, 5000, big);
    const std::string disk = ReadText(P("f"));
    // The sizes must agree first, because mismatch walks as many bytes of want as disk has. When
    // all bytes match it returns the end, so the offset equals the size.
    ASSERT_EQ(disk.size(), want.size());
    EXPECT_EQ(std::mismatch(disk.begin(), disk.end(), want.begin()).first - disk.begin(), static_cast<long>(want.size()))
        << "first difference";
    char got[4];
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    ASSERT_EQ(file.Read(got, 4), 4u);
    EXPECT_EQ(std::string(got, 4), "QQQQ") << "no stale window served";
}

TEST_F(BuffBinFileTest, LargeReadWritesBackButKeepsTheWindow)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    ASSERT_EQ(file.Write("ABCD", 4), 4u);
    const long w0 = file.GetWindowStart(), w1 = file.GetWindowEnd();
    ASSERT_TRUE(file.SeekStart());
    std::string got(3000, 0);
    // 3000 bytes exceed the window and are read from the file, which lacks ABCD until the dirty
    // window is written back. A read changes nothing in the file, so the window stays valid
    // afterwards.
    ASSERT_EQ(file.Read(&got[0], 3000), 3000u);
    std::string want = m_Bytes;
    want.replace(100, 4, "ABCD");
    EXPECT_TRUE(got == want.substr(0, 3000)) << "the direct read sees the written-back bytes";
    EXPECT_FALSE(file.IsDirty());
    EXPECT_EQ(file.GetWindowStart(), w0);
    EXPECT_EQ(file.GetWindowEnd(), w1);
    // The position now lies past the window; a small read back inside it is served correctly.
    ASSERT_TRUE(file.Seek(101, BinFile::eSeekStart));
    char c;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'B');
}

TEST_F(BuffBinFileTest, DirectReadLandingInsideTheWindowKeepsItsPositionRight)
{
    BuffBinFile file;
    OpenF(file);
    // 3000 - 512 = 2488, rounded down to a multiple of 512, puts the window at 2048 to 3072.
    ASSERT_TRUE(file.Seek(3000, BinFile::eSeekStart));
    char c;
    ASSERT_EQ(file.Read(&c, 1), 1u); // window around 3000
    // Seeking out of the window does not reload it; the next request decides what happens to it.
    ASSERT_TRUE(file.Seek(1000, BinFile::eSeekStart));
    ASSERT_EQ(file.GetWindowStart(), 2048);
    std::string got(1100, 0);
    ASSERT_EQ(file.Read(&got[0], 1100), 1100u); // direct, ends at 2100 inside the window
    // Position 2100 is 52 bytes into the window. An offset left over from before the direct read
    // would give a different byte.
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, m_Bytes[2100]);
}

TEST_F(BuffBinFileTest, LentWriteBufferAndRollback)
{
    BuffBinFile file;
    OpenF(file);
    char c;
    ASSERT_TRUE(file.Seek(9990, BinFile::eSeekStart));
    ASSERT_EQ(file.Read(&c, 1), 1u);
    const long w1 = file.GetWindowEnd();
    const long p = file.Tell();
    unsigned char* out = nullptr;
    // Asking for 0 means whatever room there is. The lend counts as written at once: the position
    // and, past the end, the size move before a byte is filled in. The caller therefore has to
    // fill the whole piece or give back the rest.
    const unsigned long n = file.GetWriteBuff(&out, 0);
    // The rest of the window, bounded as any room is.
    ASSERT_EQ(n, std::min(static_cast<unsigned long>(w1 - p), pz::Stream::kAnyRoomWindow));
    ASSERT_NE(out, nullptr);
    std::memset(out, 'w', n);
    const long end = p + static_cast<long>(n);
    EXPECT_EQ(file.GetSize(), std::max(end, 10000L));
    // Gives back the last five bytes of the lend. Position and size both drop, and Close must not
    // bring those bytes into the file.
    ASSERT_TRUE(file.Rollback(5));
    EXPECT_EQ(file.GetSize(), end - 5);
    EXPECT_EQ(file.Tell(), end - 5);
    file.Close();
    const std::string disk = ReadText(P("f"));
    ASSERT_EQ(disk.size(), static_cast<size_t>(end - 5));
    // The one-byte read at 9990 put the start of the lend at 9991, so nothing before that offset
    // may differ.
    EXPECT_EQ(disk.substr(0, 9991), m_Bytes.substr(0, 9991));
    EXPECT_EQ(disk.substr(9991), std::string(disk.size() - 9991, 'w'));
}

TEST_F(BuffBinFileTest, LentReadBuffer)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(9000, BinFile::eSeekStart));
    unsigned char* out = nullptr;
    // With 0 asked the stream chooses how much to lend, at most the 1000 bytes that follow offset
    // 9000. The position moves past the lent bytes at once, as if they had been read.
    const unsigned long n = file.GetReadBuff(&out, 0);
    ASSERT_GT(n, 0u);
    ASSERT_LE(n, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), m_Bytes.substr(9000, n));
    EXPECT_EQ(file.Tell(), static_cast<long>(9000 + n));
}

TEST_F(BuffBinFileTest, SetSizeOnlyCuts)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(8000, BinFile::eSeekStart));
    // A larger size is accepted without effect, so success does not mean that the file grew.
    ASSERT_TRUE(file.SetSize(20000));
    EXPECT_EQ(file.GetSize(), 10000);
    EXPECT_EQ(file.Tell(), 8000);
    // Cutting below the position pulls it back from 8000 to the new end.
    ASSERT_TRUE(file.SetSize(5000));
    EXPECT_EQ(file.GetSize(), 5000);
    EXPECT_EQ(file.Tell(), 5000);
    char got[10];
    EXPECT_EQ(file.Read(got, 10), 0u) << "the logical end";
}

TEST_F(BuffBinFileTest, ReserveAppendsZerosStraightToTheFile)
{
    WriteText(P("f"), std::string(100, 'a'));
    BuffBinFile file;
    OpenF(file);
    char c;
    ASSERT_EQ(file.Read(&c, 1), 1u);
    // The position is 1 here, yet the zeros go after the existing 100 bytes: 100 + 200000 =
    // 200100. The position then moves to the new end, and the file on disk has the zeros without a
    // Flush.
    ASSERT_TRUE(file.Reserve(200000));
    EXPECT_EQ(file.GetSize(), 200100);
    EXPECT_EQ(file.Tell(), 200100);
    EXPECT_EQ(file.GetWindowSize(), 1024u) << "the capacity comes back";
    EXPECT_EQ(ReadText(P("f")), std::string(100, 'a') + std::string(200000, '\0'));
    ASSERT_TRUE(file.Seek(50, BinFile::eSeekStart));
    ASSERT_EQ(file.Write("b", 1), 1u);
    file.Close();
    EXPECT_EQ(ReadText(P("f"))[50], 'b') << "the window works as before";
}

TEST_F(BuffBinFileTest, WindowSurvivesASuspension)
{
    BuffBinFile file;
    OpenF(file);
    ASSERT_TRUE(file.Seek(5000, BinFile::eSeekStart));
    // Leaves dirty bytes in the window, so the suspension has something to write back.
    ASSERT_EQ(file.Write("AB", 2), 2u);
    ASSERT_TRUE(file.SuspendFile());
    EXPECT_TRUE(file.IsSuspended());
    EXPECT_FALSE(file.IsDirty()) << "written back before the handle went";
    EXPECT_EQ(ReadText(P("f")).substr(5000, 2), "AB");

    // Inside the window: served without the file (which is away).
    ASSERT_EQ(std::rename(P("f").c_str(), P("away").c_str()), 0);
    char got[2];
    ASSERT_TRUE(file.Seek(5000, BinFile::eSeekStart));
    ASSERT_EQ(file.Read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), "AB");
    // The read left the position at 5002, so CD lands right after AB.
    ASSERT_EQ(file.Write("CD", 2), 2u);
    EXPECT_TRUE(file.IsSuspended());

    // Outside the window the file is needed: missing, the request fails and nothing is lost.
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    // The failed read must leave the position at 100: once the file is back, the same call is
    // repeated without a seek and has to give the bytes found there.
    EXPECT_EQ(file.Read(got, 2), 0u);
    EXPECT_TRUE(file.IsSuspended());
    EXPECT_TRUE(file.IsDirty());

    ASSERT_EQ(std::rename(P("away").c_str(), P("f").c_str()), 0);
    // A request that needs the file resumes the stream by itself, without a call to ResumeFile.
    // The dirty CD has to survive the move to the new window.
    ASSERT_EQ(file.Read(got, 2), 2u);
    EXPECT_FALSE(file.IsSuspended());
    EXPECT_EQ(file.GetOpenMode(), BinFile::eReadWrite);
    std::string want = m_Bytes;
    want.replace(5000, 4, "ABCD");
    EXPECT_EQ(std::string(got, 2), want.substr(100, 2));
    ASSERT_TRUE(file.Flush());
    EXPECT_TRUE(ReadText(P("f")) == want) << "the bytes written while suspended reached the file";
}

// Bytes written while suspended grow the stream past the file's length on disk; the reopening
// writes them back and must take the length with them, or the position falls back to the old end
// and later writes overwrite them.
TEST_F(BuffBinFileTest, WritingOnAcrossSuspensionsLosesNothing)
{
    std::string want(5000, 0);
    for (size_t i = 0; i < want.size(); ++i)
        want[i] = static_cast<char>(i * 7 ^ (i >> 9));
    BuffBinFile file;
    OpenF(file, 0, BinFile::eReadWriteNew);
    for (size_t at = 0; at < want.size(); at += 100) {
        // Fifty writes, each followed by a suspension, carry the stream across several 1024-byte
        // windows. The reopenings must not empty the file again, although the stream was opened
        // with eReadWriteNew.
        ASSERT_EQ(file.Write(want.data() + at, 100), 100u) << at;
        ASSERT_TRUE(file.SuspendFile());
    }
    EXPECT_EQ(file.Tell(), 5000);
    file.Close();
    const std::string got = ReadText(P("f"));
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

TEST_F(BuffBinFileTest, CloseOfASuspendedStreamWritesBack)
{
    BuffBinFile file;
    // The 4096-byte window holds both writes, so the second needs no file and the stream stays
    // suspended. Close then finds dirty bytes but no open file, and has to get the file back
    // before it can finish.
    OpenF(file, 4096, BinFile::eReadWriteNew);
    ASSERT_EQ(file.Write("hello", 5), 5u);
    ASSERT_TRUE(file.SuspendFile());
    ASSERT_EQ(file.Write(" you", 4), 4u) << "inside the window";
    EXPECT_TRUE(file.IsSuspended());
    file.Close();
    EXPECT_EQ(ReadText(P("f")), "hello you");
    EXPECT_FALSE(file.IsOpen());
}

// The platform suspends a stream from its own thread while the stream's writer holds a lent
// window that it has not filled yet. The suspension writes the window back before the fill; the
// fill must still reach the file once the stream is back.
class BuffBinFileLending : public qortest::AppFoldersTest {};

TEST_F(BuffBinFileLending, FillAfterASuspensionReachesTheFile)
{
    struct Case {
        const char* name;
        long at;
        unsigned long asked;
    };
    // Over bytes the file has, and past its end (the lend grows the stream).
    for (Case c : {Case{"inside", 3000, 200}, Case{"past the end", 10000, 0}}) {
        const std::string bytes = Pattern(10000);
        WriteText(P("data/f"), bytes);
        BuffBinFile file;
        ASSERT_TRUE(file.Open(W("data/f").c_str(), BinFile::eReadWrite)) << c.name;
        ASSERT_TRUE(file.Seek(c.at, BinFile::eSeekStart));
        unsigned char* out = nullptr;
        const unsigned long n = file.GetWriteBuff(&out, c.asked);
        ASSERT_GT(n, 0u) << c.name;
        bool suspended = false;
        // Suspends from another thread but joins it before the fill. That fixes the order of the
        // two and lets this thread read the flag without a race.
        std::thread([&] { suspended = pz::Platform::SuspendActiveFiles(); }).join();
        ASSERT_TRUE(suspended);
        ASSERT_TRUE(file.IsSuspended()) << c.name;
        // These bytes go through the raw pointer, so no call tells the stream that a window it has
        // already written back is changing. The pointer must also stay valid across the
        // suspension.
        std::memset(out, 'F', n);
        ASSERT_TRUE(file.ResumeFile(nullptr)) << c.name;
        EXPECT_FALSE(file.IsSuspended());
        file.Close();
        std::string want = bytes;
        // Inside the file the size stays 10000. Past its end, resize adds the n lent bytes, which
        // replace then sets.
        want.resize(std::max(want.size(), static_cast<size_t>(c.at) + n));
        want.replace(static_cast<size_t>(c.at), n, std::string(n, 'F'));
        const std::string disk = ReadText(P("data/f"));
        ASSERT_EQ(disk.size(), want.size()) << c.name;
        EXPECT_EQ(std::mismatch(disk.begin(), disk.end(), want.begin()).first - disk.begin(),
                  static_cast<long>(want.size()))
            << c.name << ": first byte that differs";
    }
}

TEST_F(BuffBinFileTest, MovedStreamKeepsItsWindow)
{
    BuffBinFile a;
    OpenF(a);
    ASSERT_TRUE(a.Seek(10, BinFile::eSeekStart));
    ASSERT_EQ(a.Write("zz", 2), 2u);
    // The move takes over the window with its dirty bytes and the position, 10 + 2 = 12. The
    // source then acts as a closed stream, so b alone writes the data back.
    BuffBinFile b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(a.Write("q", 1), 0u);
    EXPECT_TRUE(b.IsDirty());
    EXPECT_EQ(b.Tell(), 12);
    b.Close();
    EXPECT_EQ(ReadText(P("f")).substr(10, 2), "zz");
}

TEST_F(BuffBinFileTest, TypedAndStringRoundTrip)
{
    BuffBinFile file;
    OpenF(file, 0, BinFile::eWrite);
    ASSERT_TRUE(file.Write(0x01020304));
    ASSERT_TRUE(file.Write(pz::StringA("abc")));
    ASSERT_TRUE(file.Write(2.5));
    // The data carries no type marks, so the reads have to follow the order and the types of the
    // writes.
    ASSERT_TRUE(file.SeekStart());
    int i = 0;
    pz::StringA s;
    double d = 0;
    ASSERT_TRUE(file.Read(i));
    ASSERT_TRUE(file.Read(s));
    ASSERT_TRUE(file.Read(d));
    EXPECT_EQ(i, 0x01020304);
    EXPECT_STREQ(s.GetString(), "abc");
    EXPECT_EQ(d, 2.5);
    file.Close();
    // The int takes four bytes, the string four bytes ahead of its three characters and no
    // terminator, the double eight: 19 in all.
    EXPECT_EQ(ReadText(P("f")).size(), 4u + 4u + 3u + 8u);
}

// Bytes this process has read from files so far (read and pread alike), or -1.
long long ProcessReadBytes()
{
    // Linux offers this file. Where it cannot be opened, -1 tells the caller to leave out the
    // measurement.
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return -1;
    long long v = -1;
    char key[32];
    long long n = 0;
    // Each line is a name with its colon and a number, so the key compared includes the colon. The
    // limit of 31 leaves room for the terminator in key.
    while (std::fscanf(f, "%31s %lld", key, &n) == 2)
        if (std::strcmp(key, "rchar:") == 0) {
            v = n;
            break;
        }
    std::fclose(f);
    return v;
}

TEST_F(BuffBinFileTest, SequentialSmallReadsReadTheFileOnce)
{
    // A read-only stream over a regular file; the centred refills must not read again what the
    // window already held. 64-byte pieces, a window that is not a multiple of the storage unit
    // and one of the largest size the users ask for.
    const std::string big = Pattern(1 << 18);
    WriteText(P("big"), big);
    for (const unsigned long window : {1024ul, 1500ul, 16384ul}) {
        SCOPED_TRACE(window);
        BuffBinFile file;
        ASSERT_TRUE(file.Open(W("big").c_str(), BinFile::eRead, window));
        // The counter covers the whole process, so the test takes a difference around the reads,
        // beginning after the open.
        const long long before = ProcessReadBytes();
        std::string got;
        char piece[64];
        // Read answers 0 at the end, which stops the loop after 262144 / 64 = 4096 pieces.
        while (const unsigned long n = file.Read(piece, sizeof piece))
            got.append(piece, n);
        const long long read = ProcessReadBytes() - before;
        EXPECT_TRUE(got == big);
        if (before >= 0) {
            // The limit is 262144 * 5 / 4 = 327680 bytes. A refill centred on the position
            // overlaps the old window by half: at 1024 it covers 512 to 1536. Loading that overlap
            // from the file each time would come to about twice the file's size.
            EXPECT_LE(read, static_cast<long long>(big.size()) * 5 / 4) << "bytes read from the file";
        }

        // Going back and forth over the window edges answers the file's bytes.
        for (const long at : {5000l, 4000l, 100l, 20000l, 19000l, 262000l, 3l}) {
            ASSERT_TRUE(file.Seek(at, BinFile::eSeekStart));
            const unsigned long n = file.Read(piece, sizeof piece);
            // Even 262000 has 144 bytes after it, so these offsets all expect 64. The minimum
            // matters for an offset within the last 63 bytes.
            ASSERT_EQ(n, std::min<unsigned long>(64, big.size() - at));
            EXPECT_EQ(std::string(piece, n), big.substr(at, n)) << at;
        }
    }
}

} // namespace

} // namespace BuffBinFile_test
} // namespace
