// The file stream: open modes, registration, suspension and reopening, in-file editing.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <Platform/IO/BinFile.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace BinFile_test {

namespace {

using pz::BinFile;
using pz::Exception;
using pz::Platform;
using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

// Gives each test its own scratch folder and direct access to the platform-wide state a stream
// changes: the no-space flag, the list of open files and the last error. P() builds paths for the
// checks made outside the stream, W() the same paths in UTF-16 for the stream itself.
class BinFileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
        // The flag belongs to the platform and not to a stream, so a value left by earlier work
        // would otherwise be taken for this test's result.
        NoSpace() = false;
    }
    static bool& NoSpace() { return Platform::GetPlatformData()->m_pSystem->m_bIOError; }
    static const pz::deque<BinFile*>& Listed() { return Platform::GetPlatformData()->m_pActiveFiles->m_Files; }
    // A copy of the pointers in list order, in a type that gtest can compare with an expected
    // vector and that later opens and closes do not change.
    static std::vector<BinFile*> ListedCopy() { return std::vector<BinFile*>(Listed().begin(), Listed().end()); }
    static Exception& LastError() { return *Platform::GetLastErrorData(); }
    // Plants a recognisable error. If it is still there afterwards, the call recorded nothing; if
    // another type is found, the call under test put it there.
    static void MarkLastError() { LastError().Set(0, Exception::eCancelled, 1, "marker", nullptr); }
    std::string P(const std::string& name) const { return m_Dir / name; }
    std::u16string W(const std::string& name) const { return U16(P(name)); }

    qortest::FileScratch m_Dir;
};

// Records the sizes the stream hands to its raw Write.
class ChunkRecorder : public BinFile {
public:
    using BinFile::Write;
    // The size is noted before the base class writes, so a chunk the file refuses is recorded as
    // well.
    unsigned long Write(const void* src, unsigned long n) override
    {
        chunks.push_back(n);
        return BinFile::Write(src, n);
    }
    std::vector<unsigned long> chunks;
};

struct ModeCase {
    const char* name;
    int mode;
    bool exists;        // the file is there before the open, holding "hello"
    bool opens;
    const char* after;  // the file's content after the open and "XY" written at the start; null: no file
};

// Joins the scratch folder and helpers of BinFileTest with one row of the mode table.
class BinFileModes : public BinFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BinFileModes, CreateKeepOrTruncate)
{
    const ModeCase& c = GetParam();
    if (c.exists)
        WriteText(P("f"), "hello");
    BinFile file;
    // Replaces whatever error is on record, so the eFileOpenClose found after a failed open must
    // come from that open.
    MarkLastError();
    ASSERT_EQ(file.Open(W("f").c_str(), static_cast<BinFile::POpenModes>(c.mode)), c.opens);
    if (!c.opens) {
        EXPECT_EQ(LastError().m_Type, Exception::eFileOpenClose);
        EXPECT_STREQ(LastError().m_File, "Src/Platform/Src/IO/FileStream");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Exists(P("f")), c.exists) << "a failed open creates nothing";
        return;
    }
    EXPECT_EQ(file.GetOpenMode(), c.mode);
    // A read-only stream is left out of the writing, so its row must find "hello" unchanged.
    if (c.mode != BinFile::eRead) {
        EXPECT_EQ(file.Write("XY", 2), 2u);
    }
    file.Close();
    // This is checked after Close, because a temporary file is there for as long as its stream has
    // it open.
    if (!c.after) {
        EXPECT_FALSE(Exists(P("f"))) << "a temporary file goes with its stream";
    } else {
        EXPECT_EQ(ReadText(P("f")), c.after);
    }
}

// The numbers are cast straight to the open mode, so these rows depend on the values of the
// enumeration. Writing "XY" at the start tells the modes apart: a truncating mode leaves "XY", a
// keeping one "XYllo", and appending gives "helloXY" because the write goes to the end.
INSTANTIATE_TEST_SUITE_P(
    All, BinFileModes,
    ::testing::Values(ModeCase{"ReadExisting", 2, true, true, "hello"}, ModeCase{"ReadMissing", 2, false, false, nullptr},
                      ModeCase{"WriteTruncates", 3, true, true, "XY"}, ModeCase{"WriteCreates", 3, false, true, "XY"},
                      ModeCase{"ReadWriteKeeps", 4, true, true, "XYllo"},
                      ModeCase{"ReadWriteMissingFails", 4, false, false, nullptr},
                      ModeCase{"ReadWriteNewTruncates", 5, true, true, "XY"},
                      ModeCase{"AppendAppends", 6, true, true, "helloXY"}, ModeCase{"AppendCreates", 6, false, true, "XY"},
                      ModeCase{"AlwaysKeeps", 7, true, true, "XYllo"}, ModeCase{"AlwaysFallsBackToCreate", 7, false, true, "XY"},
                      ModeCase{"TemporaryDeletedOnClose", 8, true, true, nullptr},
                      ModeCase{"TemporaryNewDeletedOnClose", 8, false, true, nullptr}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// No Close is called here: the inner scope ends and the destructor alone has to remove the file.
TEST_F(BinFileTest, TemporaryFileExistsWhileOpenAndGoesWithTheDestructor)
{
    {
        BinFile file(W("tmp").c_str(), BinFile::eTemporary);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(Exists(P("tmp")));
    }
    EXPECT_FALSE(Exists(P("tmp")));
}

TEST_F(BinFileTest, TrailingSlashFailsSilentlyAndKeepsTheOpenFile)
{
    BinFile file(W("a").c_str(), BinFile::eReadWriteNew);
    ASSERT_TRUE(file.IsOpen());
    MarkLastError();
    // A path that is empty, null or ends in a slash is turned down before the open file is
    // touched. A bad mode behaves differently: it closes the earlier file first.
    EXPECT_FALSE(file.Open(W("dir/").c_str(), BinFile::eRead));
    EXPECT_FALSE(file.Open(u"", BinFile::eRead));
    EXPECT_FALSE(file.Open(nullptr, BinFile::eRead));
    EXPECT_EQ(LastError().m_Type, Exception::eCancelled) << "no error recorded";
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetOpenMode(), BinFile::eReadWriteNew);
}

TEST_F(BinFileTest, ModesOutsideTheRangeCloseAndRecordInvalidValue)
{
    // 0 and 1 lie below the valid modes 2 to 8, and 9 lies just above them.
    for (int mode : {0, 1, 9}) {
        BinFile file(W("a").c_str(), BinFile::eReadWriteNew);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_FALSE(file.Open(W("a").c_str(), static_cast<BinFile::POpenModes>(mode))) << mode;
        EXPECT_EQ(LastError().m_Type, Exception::eInvalidValue) << mode;
        EXPECT_FALSE(file.IsOpen()) << "the earlier file is closed first";
        EXPECT_TRUE(Listed().empty());
    }
}

TEST_F(BinFileTest, EveryOpenRegistersAndEveryCloseUnregisters)
{
    BinFile a, b;
    ASSERT_TRUE(a.Open(W("a").c_str(), BinFile::eReadWriteNew));
    ASSERT_TRUE(b.Open(W("b").c_str(), BinFile::eReadWriteNew));
    // The list keeps the order of opening, so the vectors are compared element by element and not
    // as sets.
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&a, &b}));
    ASSERT_TRUE(a.Open(W("c").c_str(), BinFile::eReadWriteNew)) << "reopening moves a to the end";
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&b, &a}));
    EXPECT_FALSE(a.Open(W("missing").c_str(), BinFile::eReadWrite));
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&b})) << "a failed open leaves the list";
    b.Close();
    EXPECT_TRUE(Listed().empty());
    {
        BinFile c(W("a").c_str(), BinFile::eRead);
        EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&c}));
    }
    EXPECT_TRUE(Listed().empty()) << "the destructor unregisters";
}

// The list holds addresses of stream objects. A move must put the new object's address in place of
// the old one, or the list would point to an object that no longer has the file and may already be
// gone.
TEST_F(BinFileTest, MovedStreamTakesItsRegistrationAlong)
{
    BinFile a(W("a").c_str(), BinFile::eReadWriteNew);
    BinFile b(std::move(a));
    EXPECT_FALSE(a.IsOpen());
    ASSERT_TRUE(b.IsOpen());
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&b})) << "the object holding the file is the one suspended";
    BinFile c;
    c = std::move(b);
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&c}));
    // The bytes go through the third object, which shows that the open file itself travelled along
    // with the registration.
    EXPECT_EQ(c.Write("abc", 3), 3u);
    c.Close();
    EXPECT_EQ(ReadText(P("a")), "abc");
}

// The mode a stream is opened with and the mode it reports once a suspension is over.
struct SuspendCase {
    int mode;
    int reopenedAs;
};

class BinFileSuspension : public BinFileTest, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(BinFileSuspension, ReopensWithoutTruncatingAtTheSavedPosition)
{
    const SuspendCase c = GetParam();
    WriteText(P("f"), std::string(200, 'a'));
    BinFile file(W("f").c_str(), static_cast<BinFile::POpenModes>(c.mode));
    ASSERT_TRUE(file.IsOpen());
    // Over 200 'a' bytes, the modes that keep the content still have 200 bytes after this write,
    // and the truncating ones have 150. That difference later shows whether the reopening cut the
    // file.
    ASSERT_EQ(file.Write(std::string(150, 'b').data(), 150), 150u);
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    ASSERT_TRUE(file.SuspendFile());
    EXPECT_TRUE(file.IsSuspended());
    // A suspended stream still counts as open: the file is taken up again by the next access,
    // without a call to Open.
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.SuspendFile()) << "a second suspension changes nothing";
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&file})) << "a suspended stream stays listed";

    if (c.mode == BinFile::eWrite) {
        // Reopened for appending: the write lands at the end, nothing is truncated.
        EXPECT_EQ(file.Write("Z", 1), 1u);
        EXPECT_EQ(file.GetOpenMode(), c.reopenedAs);
        file.Close();
        EXPECT_EQ(ReadText(P("f")), std::string(150, 'b') + "Z");
        return;
    }
    // Tell is the first access after the suspension and so brings the file back. It has to come
    // before GetOpenMode, since the reported mode changes with the reopening.
    EXPECT_EQ(file.Tell(), 100);
    EXPECT_EQ(file.GetOpenMode(), c.reopenedAs);
    char got[10] = {};
    EXPECT_EQ(file.Read(got, 10), 10u);
    EXPECT_EQ(std::string(got, 10), std::string(10, 'b'));
    // These two modes did not truncate at the open, so 50 'a' bytes remain behind the 150 'b'
    // bytes.
    const bool keeps = c.mode == BinFile::eReadWrite || c.mode == BinFile::eReadWriteAlways;
    const long size = keeps ? 200 : 150;
    EXPECT_EQ(file.GetSize(), size) << "nothing truncated";
    file.Close();
    if (c.mode != BinFile::eTemporary) {
        EXPECT_EQ(ReadText(P("f")).size(), static_cast<size_t>(size));
    } else {
        EXPECT_FALSE(Exists(P("f"))) << "still temporary after a suspension";
    }
}

// Modes that would truncate or create again come back as ones that do not: 3 as 6, 5 and 8 as 4.
// Modes 4 and 7 keep the content anyway and come back as themselves.
INSTANTIATE_TEST_SUITE_P(All, BinFileSuspension,
                         ::testing::Values(SuspendCase{3, 6}, SuspendCase{5, 4}, SuspendCase{8, 4}, SuspendCase{4, 4},
                                           SuspendCase{7, 7}),
                         [](const ::testing::TestParamInfo<SuspendCase>& info) {
                             return "Mode" + std::to_string(info.param.mode);
                         });

TEST_F(BinFileTest, FailedReopeningStaysSuspendedAndRecoversLater)
{
    WriteText(P("f"), "0123456789");
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_TRUE(file.Seek(4, BinFile::eSeekStart));
    ASSERT_TRUE(file.SuspendFile());
    // With the file renamed away, each access below tries to reopen it and fails. Position 4 has
    // to outlive those failures for the later read to return '4'.
    ASSERT_EQ(std::rename(P("f").c_str(), P("away").c_str()), 0);

    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 0u);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_TRUE(file.IsSuspended());
    EXPECT_EQ(LastError().m_Type, Exception::eFileOpenClose);
    EXPECT_TRUE(Listed().empty()) << "out of the list until a reopening succeeds";

    ASSERT_EQ(std::rename(P("away").c_str(), P("f").c_str()), 0);
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, '4') << "resumed at the saved position";
    EXPECT_EQ(file.GetOpenMode(), BinFile::eReadWrite);
    EXPECT_EQ(ListedCopy(), (std::vector<BinFile*>{&file}));
}

TEST_F(BinFileTest, CopyBlockHandlesOverlapInBothDirections)
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += static_cast<char>(i);
    struct Case {
        unsigned long dst, src;
    };
    // With the destination 10 bytes after the source, a copy from the front would overwrite source
    // bytes before reading them, so it has to run from the back. The second pair is the mirror
    // case and has to run from the front.
    for (Case c : {Case{10, 0}, Case{0, 10}}) {
        WriteText(P("f"), bytes);
        BinFile file(W("f").c_str(), BinFile::eReadWrite);
        ASSERT_TRUE(file.CopyBlock(c.dst, c.src, 100));
        file.Close();
        // The expected content is built from the untouched original, so it shows what a copy
        // without any overlap trouble would leave.
        std::string want = bytes;
        want.replace(c.dst, 100, bytes.substr(c.src, 100));
        EXPECT_EQ(ReadText(P("f")), want) << c.dst << " <- " << c.src;
    }
}

TEST_F(BinFileTest, CopyBlockBackwardsAcrossSeveralChunks)
{
    // Larger than one 128 KiB chunk, shifted by less than a chunk: a forward copy would smear.
    std::string bytes(300000, 0);
    // i * 7 alone repeats every 256 bytes, and a chunk of 131072 is a multiple of that, so a chunk
    // put in the wrong place would look right. Adding i / 251 breaks the repetition.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    // The extra 1000 bytes make room for the shifted block, so the copy stays inside the file and
    // its size remains 301000.
    WriteText(P("f"), bytes + std::string(1000, 'x'));
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_TRUE(file.CopyBlock(1000, 0, 300000));
    file.Close();
    const std::string got = ReadText(P("f"));
    ASSERT_EQ(got.size(), 301000u);
    // Compared inside EXPECT_TRUE, so that a failure does not print 300000 bytes.
    EXPECT_TRUE(got.compare(1000, 300000, bytes) == 0);
}

TEST_F(BinFileTest, IncreaseAndDecrease)
{
    WriteText(P("f"), "abcdef");
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    // Opens a gap of 3 bytes at offset 2 by moving "cdef" back. The gap is not cleared and keeps
    // its old bytes, so the file reads "abcdecdef"; taking 2 bytes off the front later leaves
    // "cdecdef".
    ASSERT_TRUE(file.Increase(2, 3));
    EXPECT_EQ(file.GetSize(), 9);
    // The call succeeds although the size stays at 9: a gap at the very end has nothing behind it
    // to push back.
    ASSERT_TRUE(file.Increase(9, 4)) << "at the end: nothing to move";
    EXPECT_EQ(file.GetSize(), 9);
    ASSERT_TRUE(file.Decrease(0, 2));
    // ReadText opens the file on its own and sees just what has left the stream's buffer.
    file.Flush();
    EXPECT_EQ(ReadText(P("f")), "cdecdef");
    ASSERT_TRUE(file.Decrease(0, static_cast<unsigned long>(file.GetSize())));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_FALSE(file.Decrease(0, 1)) << "more than there is";
}

TEST_F(BinFileTest, ReserveWritesZeroChunksOf128KiB)
{
    ChunkRecorder file;
    ASSERT_TRUE(file.Open(W("f").c_str(), BinFile::eReadWriteNew));
    ASSERT_EQ(file.Write("ab", 2), 2u);
    file.chunks.clear();
    ASSERT_TRUE(file.Reserve(0));
    EXPECT_TRUE(file.chunks.empty());
    ASSERT_TRUE(file.Reserve(300000));
    // 300000 = 2 x 131072 + 37856: two full chunks and the rest. The first write of "ab" is not in
    // the list, as the record was cleared after it.
    EXPECT_EQ(file.chunks, (std::vector<unsigned long>{131072, 131072, 37856}));
    // Reserving moves the position too: it ends behind the new zeros, at 2 + 300000.
    EXPECT_EQ(file.Tell(), 300002);
    file.Close();
    const std::string got = ReadText(P("f"));
    EXPECT_EQ(got, "ab" + std::string(300000, '\0'));
}

TEST_F(BinFileTest, FillWritesTheValue)
{
    WriteText(P("f"), std::string(10, 'a'));
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    // Filling starts inside the 10 bytes and runs far past them, so the file grows to 200002
    // bytes. 200000 bytes take three full buffers of 65536 and part of a fourth.
    ASSERT_TRUE(file.Fill(2, 200000, 'z')) << "more than one 64 KiB buffer";
    file.Close();
    EXPECT_EQ(ReadText(P("f")), "aa" + std::string(200000, 'z'));
}

TEST_F(BinFileTest, WriteOrFlushToAFullDeviceFailsWithTheNoSpaceFlag)
{
    // On Linux this device refuses every write as if the disk were full. Systems without it skip
    // the test.
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    BinFile file(u"/dev/full", BinFile::eWrite);
    ASSERT_TRUE(file.IsOpen());
    // Larger than Qt's write buffer, so it reaches the device at once.
    std::string big(100000, 'x');
    EXPECT_LT(file.Write(big.data(), big.size()), big.size());
    EXPECT_TRUE(NoSpace());

    // A small write sits in Qt's buffer; the failure shows when it is flushed.
    NoSpace() = false;
    // Reporting 3 here is no promise that the bytes are stored; it is the result of Flush that
    // tells.
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_FALSE(file.Flush()) << "the lost bytes are not passed over in silence";
    EXPECT_TRUE(NoSpace());

    // The same on a file with room: the flush succeeds and the bytes are there.
    NoSpace() = false;
    BinFile room(W("f").c_str(), BinFile::eWrite);
    EXPECT_EQ(room.Write("abc", 3), 3u);
    EXPECT_TRUE(room.Flush());
    EXPECT_EQ(ReadText(P("f")), "abc");
    EXPECT_FALSE(NoSpace());
}

// Bytes the file refused stay in Qt's buffer, and Qt puts them out wherever its position stands at
// its next write: a move, a read or a size query of the stream puts them out first, where they
// were meant to go, and fails while the file still refuses them.
TEST_F(BinFileTest, BytesTheFileRefusedGoOutWhereTheyWereMeantToBeforeTheStreamMoves)
{
    // In the rows that write from the start, these 150 bytes exceed the limit of 100 set below, so
    // 50 of them are left over. The 'c' bytes stand for older content, longer than what is written
    // over it.
    const std::string a(150, 'a'), c(200, 'c');
    const struct {
        const char* name;
        BinFile::POpenModes mode;
        std::string before;
        std::function<bool(BinFile&)> ask;
        std::string after;
    } cases[] = {
        {"Seek", BinFile::eReadWriteNew, "", [](BinFile& f) { return f.Seek(20, BinFile::eSeekStart); },
         a.substr(0, 10) + "bbb" + a.substr(13)},
        {"SeekStart", BinFile::eReadWriteNew, "", [](BinFile& f) { return f.SeekStart(); },
         a.substr(0, 10) + "bbb" + a.substr(13)},
        {"SeekEnd", BinFile::eReadWriteNew, "", [](BinFile& f) { return f.SeekEnd(); },
         a.substr(0, 10) + "bbb" + a.substr(13)},
        // Qt would read at the place the bytes were meant for, and put them out after what it read.
        {"Read", BinFile::eReadWrite, c, [](BinFile& f) { char got = 0; return f.Read(&got, 1) == 1 && got == 'c'; },
         a.substr(0, 10) + "bbb" + a.substr(13) + c.substr(150)},
        // Qt would answer the size without them.
        {"GetSize", BinFile::eAppend, c, [](BinFile& f) { return f.GetSize() == 350; }, c + a + "bbb"},
    };
    // Each row asks the same question three times: twice while the bytes are refused, when it must
    // fail, and once with the limit lifted, when it must succeed. The "bbb" then written at offset
    // 10 would show leftover bytes that went out at the new position instead of their own.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        if (!t.before.empty())
            WriteText(P("f"), t.before);
        BinFile file(W("f").c_str(), t.mode);
        ASSERT_EQ(file.Write(a.data(), 150), 150u) << "in Qt's buffer";
        {
            // The file takes 100 bytes, as a disk that fills would; the write itself fails.
            const qortest::ScopedFileSizeLimit limit(100);
            // The append row already holds 200 bytes, above the limit, so there none of the 150
            // get through.
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(t.ask(file)) << "the flush before it";
            // The second failure shows that the first one did not drop the bytes or mark them as
            // written.
            EXPECT_FALSE(t.ask(file)) << "the bytes are still refused";
        }
        EXPECT_TRUE(t.ask(file));
        ASSERT_TRUE(file.Seek(10, BinFile::eSeekStart));
        // In append mode the seek to 10 has no effect on where this goes: "bbb" lands at the end,
        // as that row expects.
        ASSERT_EQ(file.Write("bbb", 3), 3u);
        file.Close();
        EXPECT_EQ(ReadText(P("f")), t.after);
    }
}

TEST_F(BinFileTest, MoveFileReopensReadOnlyOnTheNewPathOrTheOld)
{
    BinFile file(W("a").c_str(), BinFile::eReadWriteNew);
    ASSERT_EQ(file.Write("abc", 3), 3u);
    EXPECT_TRUE(file.MoveFile(W("b").c_str()));
    // The stream was opened with a truncating mode. Coming back for reading leaves the moved
    // content alone, and the size of 3 below shows that the buffered "abc" reached the file.
    EXPECT_EQ(file.GetOpenMode(), BinFile::eRead);
    EXPECT_EQ(std::u16string(file.GetPath()), W("b"));
    EXPECT_FALSE(Exists(P("a")));
    EXPECT_EQ(file.GetSize(), 3);

    // The target folder does not exist, so the move fails. The stream must still end up usable,
    // reading the old file.
    EXPECT_FALSE(file.MoveFile(W("nofolder/c").c_str()));
    EXPECT_EQ(file.GetOpenMode(), BinFile::eRead);
    EXPECT_EQ(std::u16string(file.GetPath()), W("b")) << "back on the old path";
}

TEST_F(BinFileTest, ClosedStreamAnswers)
{
    BinFile file;
    EXPECT_EQ(file.GetSize(), -1);
    // With nothing held back there is nothing to lose, so flushing a closed stream succeeds, while
    // Tell answers -1 and records an error.
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(LastError().m_Type, Exception::eFileSeek);
    EXPECT_FALSE(file.Seek(0, BinFile::eSeekStart));
    EXPECT_EQ(file.Write("a", 1), 0u);
    EXPECT_FALSE(NoSpace()) << "a closed stream is no full disk";
    EXPECT_EQ(file.GetSysFile(), nullptr);
    EXPECT_FALSE(file.LockFile());
    EXPECT_TRUE(file.IsEOF());
    EXPECT_TRUE(file.SuspendFile());
    EXPECT_FALSE(file.IsOpen()) << "suspending a closed stream does not make it look open";
}

TEST_F(BinFileTest, GetSizeKeepsThePositionAndCopyToCopies)
{
    WriteText(P("a"), "0123456789");
    BinFile src(W("a").c_str(), BinFile::eRead);
    BinFile dst(W("b").c_str(), BinFile::eReadWriteNew);
    // A position other than the start or the end, so that a size query that forgot to move back
    // would show in Tell.
    ASSERT_TRUE(src.Seek(3, BinFile::eSeekStart));
    EXPECT_EQ(src.GetSize(), 10);
    EXPECT_EQ(src.Tell(), 3);
    // Of the three calls this one alone adds bytes, from offset 2 to the end, which is why the
    // target holds "23456789".
    EXPECT_TRUE(src.CopyTo(dst, 2, 0, 0)) << "0: up to the end";
    EXPECT_TRUE(src.CopyTo(dst, 10, 8, 0)) << "from the end: nothing to do";
    EXPECT_FALSE(src.CopyTo(dst, 11, 0, 0)) << "a start past the end is refused";
    dst.Close();
    EXPECT_EQ(ReadText(P("b")), "23456789");
}

TEST_F(BinFileTest, ReadAtLeavesThePositionAlone)
{
    WriteText(P("a"), "0123456789");
    BinFile disk(W("a").c_str(), BinFile::eRead);
    BinFile resource(u":/pztest/hello.txt", BinFile::eRead);
    ASSERT_TRUE(resource.IsOpen());
    char head[2] = {};
    ASSERT_EQ(resource.Read(head, 2), 2u);
    char want[15] = {};
    ASSERT_EQ(BinFile(u":/pztest/hello.txt", BinFile::eRead).Read(want, 15), 15u);
    // The disk file has 10 bytes and the resource 15, so the same offset can fall inside one and
    // at or past the end of the other. At offset 13 the disk gives nothing and the resource its
    // last 2 bytes.
    const struct {
        unsigned long offset, n;
        std::string disk, resource; // the bytes read
    } cases[] = {
        {2, 3, "234", std::string(want + 2, 3)},
        {8, 5, "89", std::string(want + 8, 5)},
        {13, 5, "", std::string(want + 13, 2)},
        {10, 1, "", std::string(want + 10, 1)},
        {100, 1, "", ""},
    };
    ASSERT_TRUE(disk.Seek(1, BinFile::eSeekStart));
    char c = 0;
    ASSERT_EQ(disk.Read(&c, 1), 1u); // fills Qt's buffer at the old position
    for (const auto& k : cases) {
        std::string got(k.n, '\0');
        // Cut to the number of bytes reported, so a short read is compared by its length as well
        // as its content.
        got.resize(disk.ReadAt(k.offset, &got[0], k.n));
        EXPECT_EQ(got, k.disk) << k.offset;
        // Both streams stand at 2: the disk one after a seek to 1 and a read of one byte, the
        // resource after its two-byte head.
        EXPECT_EQ(disk.Tell(), 2) << k.offset;
        got.assign(k.n, '\0');
        got.resize(resource.ReadAt(k.offset, &got[0], k.n));
        EXPECT_EQ(got, k.resource) << k.offset;
        EXPECT_EQ(resource.Tell(), 2) << k.offset;
    }
    EXPECT_EQ(disk.Read(&c, 1), 1u);
    EXPECT_EQ(c, '2') << "the buffered read goes on where it was";

    BinFile written(W("w").c_str(), BinFile::eReadWriteNew);
    ASSERT_EQ(written.Write("abc", 3), 3u);
    char back[3] = {};
    EXPECT_EQ(written.ReadAt(0, back, 3), 3u) << "what Qt held back is written first";
    EXPECT_EQ(std::string(back, 3), "abc");
}

// The size is asked once per open and then follows the stream's own changes; each case makes the
// size known first, so that a change the stream forgets to count shows as a stale answer.
TEST_F(BinFileTest, SizeFollowsTheStreamsOwnChanges)
{
    // The stream stands at 0 when a change begins. Writing 4 bytes at 8 therefore ends at 12, and
    // 3 bytes at 20 end at 23 with a hole before them. Reserve(5) gives 15 and not 10, because it
    // adds behind the end whatever the position.
    const struct {
        const char* name;
        std::function<bool(BinFile&)> change;
        long size;
    } cases[] = {
        {"write at the end", [](BinFile& f) { return f.SeekEnd() && f.Write("abc", 3) == 3; }, 13},
        {"write past the end", [](BinFile& f) { return f.Seek(20, BinFile::eSeekStart) && f.Write("abc", 3) == 3; }, 23},
        {"write inside", [](BinFile& f) { return f.Seek(2, BinFile::eSeekStart) && f.Write("abc", 3) == 3; }, 10},
        {"write across the end", [](BinFile& f) { return f.Seek(8, BinFile::eSeekStart) && f.Write("abcd", 4) == 4; }, 12},
        {"shrink", [](BinFile& f) { return f.SetSize(4); }, 4},
        {"grow", [](BinFile& f) { return f.SetSize(30); }, 30},
        {"reserve", [](BinFile& f) { return f.Reserve(5); }, 15},
        {"decrease", [](BinFile& f) { return f.Decrease(2, 3); }, 7},
        {"increase", [](BinFile& f) { return f.Increase(2, 3); }, 13},
        {"fill past the end", [](BinFile& f) { return f.Fill(8, 5, 'x'); }, 13},
    };
    for (const auto& c : cases) {
        WriteText(P("f"), "0123456789");
        BinFile file(W("f").c_str(), BinFile::eReadWrite);
        ASSERT_EQ(file.GetSize(), 10) << c.name;
        ASSERT_TRUE(c.change(file)) << c.name;
        EXPECT_EQ(file.GetSize(), c.size) << c.name;
        file.Close();
        // Read back after Close and by another handle, so a size that was counted right but not
        // carried out in the file fails here.
        EXPECT_EQ(long(ReadText(P("f")).size()), c.size) << c.name << ": the file itself";
    }
}

// Where the stream cannot know another handle's writes it asks the file: a reader whose content
// is not fixed asks every time, a fixed one after a suspension, any stream once it lent a C
// library stream, and one in append mode, where other handles' appends land too.
TEST_F(BinFileTest, SizeShowsOtherHandlesWritesWhereTheStreamCannotCountThem)
{
    WriteText(P("f"), "0123456789");
    BinFile reader(W("f").c_str(), BinFile::eRead), fixed;
    // Set before Open, so it already holds when the file is opened and its size first asked.
    fixed.SetFixedContent(true);
    ASSERT_TRUE(fixed.Open(W("f").c_str(), BinFile::eRead));
    ASSERT_EQ(reader.GetSize(), 10);
    ASSERT_EQ(fixed.GetSize(), 10);
    {
        // The inner scope matters: closing this stream puts its 5 bytes into the file before the
        // readers ask.
        BinFile other(W("f").c_str(), BinFile::eAppend);
        ASSERT_EQ(other.Write("abcde", 5), 5u);
    }
    EXPECT_EQ(reader.GetSize(), 15);
    ASSERT_TRUE(fixed.SuspendFile());
    EXPECT_EQ(fixed.GetSize(), 15) << "a suspended stream reopens and asks again";

    BinFile lender(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_EQ(lender.GetSize(), 15);
    FILE* sys = lender.GetSysFile();
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(std::fseek(sys, 0, SEEK_END), 0);
    ASSERT_EQ(std::fwrite("XY", 1, 2, sys), 2u);
    // Without this the two bytes would wait in the C library's buffer, where no query of the file
    // can see them.
    ASSERT_EQ(std::fflush(sys), 0);
    EXPECT_EQ(lender.GetSize(), 17) << "the lent stream's writes count";
    lender.Close();

    BinFile first(W("f").c_str(), BinFile::eAppend), second(W("f").c_str(), BinFile::eAppend);
    ASSERT_EQ(first.GetSize(), 17);
    ASSERT_EQ(second.Write("pq", 2), 2u);
    ASSERT_TRUE(second.Flush());
    // 17 bytes and the 2 from the other stream. The byte appended next must count on top of those,
    // giving 20.
    EXPECT_EQ(first.GetSize(), 19);
    ASSERT_EQ(first.Write("r", 1), 1u);
    EXPECT_EQ(first.GetSize(), 20);
}

// A read-only stream keeps its own position and window; a read-write stream of the same file
// goes through Qt's. Both must answer every seek, read and question alike, with the content
// fixed or not.
class BinFileOwnReads : public BinFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BinFileOwnReads, AnswerAsAReadWriteStream)
{
    std::mt19937 gen(5);
    // Three windows and a part of a fourth, so random reads and seeks cross window borders and
    // also meet a last window that is not full.
    std::string bytes(3 * BinFile::kReadWindowSize + 1234, '\0');
    for (char& b : bytes)
        b = char(gen());
    WriteText(P("f"), bytes);
    BinFile own, qt(W("f").c_str(), BinFile::eReadWrite);
    own.SetFixedContent(GetParam());
    ASSERT_TRUE(own.Open(W("f").c_str(), BinFile::eRead));
    ASSERT_TRUE(qt.IsOpen());
    const long size = long(bytes.size());
    // The lengths lie on both sides of the two limits: one byte below kDirectRead and exactly on
    // it, and a little more than a whole window.
    const unsigned long reads[] = {1, 7, 100, BinFile::kDirectRead - 1, BinFile::kDirectRead, 9000,
                                   BinFile::kReadWindowSize + 5, 70000};
    const long window = long(BinFile::kReadWindowSize);
    // Some offsets lead before the start or past the end. Such a seek is compared as well: both
    // streams must accept or refuse it alike and then report the same position.
    const long offsets[] = {0, 1, -1, 5000, -5000, window, -window - 3, size, 2 * size};
    std::uniform_int_distribution<int> op(0, 5);
    std::uniform_int_distribution<size_t> pickRead(0, std::size(reads) - 1), pickOffset(0, std::size(offsets) - 1);
    for (int step = 0; step < 3000; ++step) {
        // Half of the steps are reads (0 to 2); the others are a seek by offset (3), a jump to the
        // start or end (4) and a positioned read (5).
        const int kind = op(gen);
        const std::string at = "step " + std::to_string(step);
        if (kind <= 2) {
            const unsigned long n = reads[pickRead(gen)];
            std::string a(n, '\0'), b(n, '\0');
            a.resize(own.Read(&a[0], n));
            b.resize(qt.Read(&b[0], n));
            ASSERT_EQ(a, b) << at << " read " << n;
        } else if (kind == 3) {
            const long offset = offsets[pickOffset(gen)];
            const auto origin = static_cast<BinFile::PSeekPos>(std::uniform_int_distribution<int>(0, 2)(gen));
            ASSERT_EQ(own.Seek(offset, origin), qt.Seek(offset, origin)) << at << " seek " << offset << " from " << origin;
        } else if (kind == 4) {
            const bool end = gen() & 1;
            ASSERT_EQ(end ? own.SeekEnd() : own.SeekStart(), end ? qt.SeekEnd() : qt.SeekStart()) << at;
        } else {
            std::string a(64, '\0');
            const unsigned long offset = unsigned(gen()) % unsigned(size + 10);
            a.resize(own.ReadAt(offset, &a[0], 64));
            // The offset may lie up to 9 bytes past the end, where substr would throw; limiting it
            // to the size makes an empty read the expected answer.
            ASSERT_EQ(a, bytes.substr(std::min<size_t>(offset, bytes.size()), 64)) << at;
        }
        // After a positioned read, which runs on one of the two streams alone, this also shows
        // that the read left the position where it was.
        ASSERT_EQ(own.Tell(), qt.Tell()) << at;
        ASSERT_EQ(own.IsEOF(), qt.IsEOF()) << at;
        ASSERT_EQ(own.GetSize(), size) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Content, BinFileOwnReads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Fixed" : "Changing"; });

// A stream that writes reads what it wrote, whatever it read before and whether or not its owner
// calls the content fixed; and Flush, not GetSize, is what puts the bytes where a descriptor of
// its own (a reader of the same file elsewhere) finds them.
TEST_F(BinFileTest, WrittenBytesReachTheStreamsReadsAndAfterFlushOtherDescriptors)
{
    for (const bool fixed : {false, true}) {
        WriteText(P("f"), "0123456789");
        BinFile file;
        file.SetFixedContent(fixed);
        ASSERT_TRUE(file.Open(W("f").c_str(), BinFile::eReadWrite));
        char got[10] = {};
        // Reads nearly everything first, so bytes 2 and 3 are already in memory when they are
        // overwritten. A stale buffer would give back "23" in place of "XY".
        ASSERT_EQ(file.Read(got, 8), 8u) << fixed;
        ASSERT_TRUE(file.Seek(2, BinFile::eSeekStart));
        ASSERT_EQ(file.Write("XY", 2), 2u);
        ASSERT_TRUE(file.SeekStart());
        ASSERT_EQ(file.Read(got, 10), 10u);
        EXPECT_EQ(std::string(got, 10), "01XY456789") << fixed;
        ASSERT_EQ(file.ReadAt(2, got, 3), 3u);
        EXPECT_EQ(std::string(got, 3), "XY4") << fixed;

        ASSERT_TRUE(file.SeekEnd());
        ASSERT_EQ(file.Write("abc", 3), 3u);
        EXPECT_EQ(file.GetSize(), 13) << fixed;
        ASSERT_TRUE(file.Flush());
        // A descriptor of its own bypasses the stream's buffer and sees just what is in the file.
        const int fd = ::open(P("f").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        char tail[4] = {};
        // Four bytes are asked for at offset 10, but the file ends at 13, so 3 come back.
        EXPECT_EQ(::pread(fd, tail, 4, 10), 3) << fixed;
        EXPECT_EQ(std::string(tail, 3), "abc") << fixed;
        ::close(fd);
    }
}

// As with Qt's read buffer, a reader whose content is not fixed reads again what it goes back to:
// another handle may have changed or cut the file meanwhile (a resource reread on demand).
TEST_F(BinFileTest, ReadOnlyStreamRereadsWhatAnotherHandleChangedAfterASeekBack)
{
    WriteText(P("f"), "0123456789abcdef");
    BinFile reader(W("f").c_str(), BinFile::eRead);
    char got[16] = {};
    // Four bytes are taken while the file still holds 16, so anything read ahead here is out of
    // date once the file is rewritten.
    ASSERT_EQ(reader.Read(got, 4), 4u);
    ASSERT_EQ(reader.GetSize(), 16);
    WriteText(P("f"), "ABCDEFGH");
    ASSERT_TRUE(reader.SeekStart());
    // The file was cut to 8 bytes, so a request for 16 must come back short and not be filled up
    // from the old content.
    EXPECT_EQ(reader.Read(got, 16), 8u);
    EXPECT_EQ(std::string(got, 8), "ABCDEFGH");
    EXPECT_EQ(reader.GetSize(), 8);
    EXPECT_TRUE(reader.IsEOF());
    WriteText(P("f"), "abcdefghijkl");
    ASSERT_TRUE(reader.Seek(2, BinFile::eSeekStart));
    // The stream stood at the end of the 8-byte file. After the file grew to 12 and the seek to 2,
    // the earlier end must not stick.
    EXPECT_FALSE(reader.IsEOF());
    EXPECT_EQ(reader.Read(got, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "cde");
}

// The position of a read-only stream travels with it: into a C library stream it lends, through
// a suspension and into the object that takes the file.
TEST_F(BinFileTest, ReadOnlyPositionReachesLentStreamsSuspensionsAndMoves)
{
    WriteText(P("f"), "0123456789abcdefghij");
    BinFile file(W("f").c_str(), BinFile::eRead);
    char got[4] = {};
    ASSERT_EQ(file.Read(got, 3), 3u);
    ASSERT_TRUE(file.SuspendFile());
    ASSERT_EQ(file.Read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), "34") << "resumed where it was";

    BinFile moved;
    // The position is 5 by now, 3 bytes before the suspension and 2 after it, so the next two
    // bytes are "56".
    moved.MoveInstance(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(moved.Read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), "56") << "the window and the position went along";
    ASSERT_TRUE(moved.Seek(10, BinFile::eSeekStart));

    FILE* sys = moved.GetSysFile();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(std::fgetc(sys), 'a') << "the C library stream starts at the stream's position";
    // The C library stream has been read in the meantime and may have moved the descriptor. The
    // stream still has to find offset 15, which holds 'f'.
    ASSERT_TRUE(moved.Seek(15, BinFile::eSeekStart));
    ASSERT_EQ(moved.Read(got, 2), 2u);
    EXPECT_EQ(std::string(got, 2), "fg");
    EXPECT_EQ(moved.Tell(), 17);
}

// Only a regular file is read at positions: a pipe (and a file of /proc, which states 0 bytes)
// is read as it comes.
TEST_F(BinFileTest, ReadOnlyPipeIsReadAsItComes)
{
    const std::string fifo = P("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading blocks until someone opens it for writing, so the writer needs a
    // thread of its own.
    std::thread writer([&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0) {
            (void)!::write(fd, "hello pipe", 10);
            ::close(fd);
        }
    });
    BinFile file(U16(fifo).c_str(), BinFile::eRead);
    std::string got;
    char c = 0;
    // Read returns 0 once the writer has closed its end and the pipe is empty, which ends the
    // loop.
    while (file.IsOpen() && file.Read(&c, 1) == 1)
        got += c;
    writer.join();
    EXPECT_EQ(got, "hello pipe");

    QFile proc("/proc/self/mounts");
    ASSERT_TRUE(proc.open(QIODevice::ReadOnly));
    const std::string want = proc.readAll().toStdString();
    BinFile mounts(u"/proc/self/mounts", BinFile::eRead);
    got.clear();
    // Taken byte by byte until nothing more comes. A reader that trusted the stated size of 0
    // would stop at once and return an empty text.
    while (mounts.Read(&c, 1) == 1)
        got += c;
    EXPECT_EQ(got, want);
}

} // namespace

} // namespace BinFile_test
} // namespace
