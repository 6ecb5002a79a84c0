// The file stream: open modes, registration, suspension and reopening, in-file editing.
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BinFile.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstdio>
#include <string>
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

class BinFileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
        NoSpace() = false;
    }
    static bool& NoSpace() { return Platform::GetPlatformData()->m_pSystem->m_bIOError; }
    static const pz::deque<BinFile*>& Listed() { return Platform::GetPlatformData()->m_pActiveFiles->m_Files; }
    static std::vector<BinFile*> ListedCopy() { return std::vector<BinFile*>(Listed().begin(), Listed().end()); }
    static Exception& LastError() { return *Platform::GetLastErrorData(); }
    static void MarkLastError() { LastError().Set(0, Exception::eCancelled, 1, "marker", nullptr); }
    std::string P(const std::string& name) const { return m_Dir / name; }
    std::u16string W(const std::string& name) const { return U16(P(name)); }

    qortest::FileScratch m_Dir;
};

// Records the sizes the stream hands to its raw Write.
class ChunkRecorder : public BinFile {
public:
    using BinFile::Write;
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

class BinFileModes : public BinFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BinFileModes, CreateKeepOrTruncate)
{
    const ModeCase& c = GetParam();
    if (c.exists)
        WriteText(P("f"), "hello");
    BinFile file;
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
    if (c.mode != BinFile::eRead) {
        EXPECT_EQ(file.Write("XY", 2), 2u);
    }
    file.Close();
    if (!c.after) {
        EXPECT_FALSE(Exists(P("f"))) << "a temporary file goes with its stream";
    } else {
        EXPECT_EQ(ReadText(P("f")), c.after);
    }
}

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
    EXPECT_FALSE(file.Open(W("dir/").c_str(), BinFile::eRead));
    EXPECT_FALSE(file.Open(u"", BinFile::eRead));
    EXPECT_FALSE(file.Open(nullptr, BinFile::eRead));
    EXPECT_EQ(LastError().m_Type, Exception::eCancelled) << "no error recorded";
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetOpenMode(), BinFile::eReadWriteNew);
}

TEST_F(BinFileTest, ModesOutsideTheRangeCloseAndRecordInvalidValue)
{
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
    EXPECT_EQ(c.Write("abc", 3), 3u);
    c.Close();
    EXPECT_EQ(ReadText(P("a")), "abc");
}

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
    ASSERT_EQ(file.Write(std::string(150, 'b').data(), 150), 150u);
    ASSERT_TRUE(file.Seek(100, BinFile::eSeekStart));
    ASSERT_TRUE(file.SuspendFile());
    EXPECT_TRUE(file.IsSuspended());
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
    EXPECT_EQ(file.Tell(), 100);
    EXPECT_EQ(file.GetOpenMode(), c.reopenedAs);
    char got[10] = {};
    EXPECT_EQ(file.Read(got, 10), 10u);
    EXPECT_EQ(std::string(got, 10), std::string(10, 'b'));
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
    for (Case c : {Case{10, 0}, Case{0, 10}}) {
        WriteText(P("f"), bytes);
        BinFile file(W("f").c_str(), BinFile::eReadWrite);
        ASSERT_TRUE(file.CopyBlock(c.dst, c.src, 100));
        file.Close();
        std::string want = bytes;
        want.replace(c.dst, 100, bytes.substr(c.src, 100));
        EXPECT_EQ(ReadText(P("f")), want) << c.dst << " <- " << c.src;
    }
}

TEST_F(BinFileTest, CopyBlockBackwardsAcrossSeveralChunks)
{
    // Larger than one 128 KiB chunk, shifted by less than a chunk: a forward copy would smear.
    std::string bytes(300000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteText(P("f"), bytes + std::string(1000, 'x'));
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_TRUE(file.CopyBlock(1000, 0, 300000));
    file.Close();
    const std::string got = ReadText(P("f"));
    ASSERT_EQ(got.size(), 301000u);
    EXPECT_TRUE(got.compare(1000, 300000, bytes) == 0);
}

TEST_F(BinFileTest, IncreaseAndDecrease)
{
    WriteText(P("f"), "abcdef");
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_TRUE(file.Increase(2, 3));
    EXPECT_EQ(file.GetSize(), 9);
    ASSERT_TRUE(file.Increase(9, 4)) << "at the end: nothing to move";
    EXPECT_EQ(file.GetSize(), 9);
    ASSERT_TRUE(file.Decrease(0, 2));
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
    EXPECT_EQ(file.chunks, (std::vector<unsigned long>{131072, 131072, 37856}));
    EXPECT_EQ(file.Tell(), 300002);
    file.Close();
    const std::string got = ReadText(P("f"));
    EXPECT_EQ(got, "ab" + std::string(300000, '\0'));
}

TEST_F(BinFileTest, FillWritesTheValue)
{
    WriteText(P("f"), std::string(10, 'a'));
    BinFile file(W("f").c_str(), BinFile::eReadWrite);
    ASSERT_TRUE(file.Fill(2, 200000, 'z')) << "more than one 64 KiB buffer";
    file.Close();
    EXPECT_EQ(ReadText(P("f")), "aa" + std::string(200000, 'z'));
}

TEST_F(BinFileTest, WriteOrFlushToAFullDeviceFailsWithTheNoSpaceFlag)
{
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

TEST_F(BinFileTest, MoveFileReopensReadOnlyOnTheNewPathOrTheOld)
{
    BinFile file(W("a").c_str(), BinFile::eReadWriteNew);
    ASSERT_EQ(file.Write("abc", 3), 3u);
    EXPECT_TRUE(file.MoveFile(W("b").c_str()));
    EXPECT_EQ(file.GetOpenMode(), BinFile::eRead);
    EXPECT_EQ(std::u16string(file.GetPath()), W("b"));
    EXPECT_FALSE(Exists(P("a")));
    EXPECT_EQ(file.GetSize(), 3);

    EXPECT_FALSE(file.MoveFile(W("nofolder/c").c_str()));
    EXPECT_EQ(file.GetOpenMode(), BinFile::eRead);
    EXPECT_EQ(std::u16string(file.GetPath()), W("b")) << "back on the old path";
}

TEST_F(BinFileTest, ClosedStreamAnswers)
{
    BinFile file;
    EXPECT_EQ(file.GetSize(), -1);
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
    ASSERT_TRUE(src.Seek(3, BinFile::eSeekStart));
    EXPECT_EQ(src.GetSize(), 10);
    EXPECT_EQ(src.Tell(), 3);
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
        got.resize(disk.ReadAt(k.offset, &got[0], k.n));
        EXPECT_EQ(got, k.disk) << k.offset;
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

} // namespace

} // namespace BinFile_test
} // namespace
