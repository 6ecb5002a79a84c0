// The platform's active-file list: registration, closing, moving and suspending open streams.
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/BinFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/Utils/ActiveFiles.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace PlatformActiveFiles_test {

namespace {

using pz::BinFile;
using pz::Exception;
using pz::Platform;
using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

class ActiveFiles : public qortest::AppFoldersTest {
protected:
    // Copies the registered pointers in list order, so tests can compare both membership and
    // sequence. It goes through the platform record without a null check, so call it only while
    // the platform is running.
    static std::vector<BinFile*> Listed()
    {
        const auto& files = Platform::GetPlatformData()->m_pActiveFiles->m_Files;
        return std::vector<BinFile*>(files.begin(), files.end());
    }
};

// A stream whose suspension is refused.
class StuckFile : public BinFile {
public:
    // Refuses without touching the stream. The object still has to be opened under the data path,
    // or the suspension walk would pass it by and the refusal would not show.
    bool SuspendFile() override { return false; }
};

TEST_F(ActiveFiles, RegisteringTwiceListsTwiceAndUnregisteringRemovesTheFirst)
{
    // Neither stream is opened: registration works on the bare pointers, and duplicates are kept.
    // The list goes from a, b, a to b, a and then to b.
    BinFile a, b;
    Platform::RegisterActiveFile(&a);
    Platform::RegisterActiveFile(&b);
    Platform::RegisterActiveFile(&a);
    EXPECT_EQ(Listed(), (std::vector<BinFile*>{&a, &b, &a}));
    EXPECT_TRUE(Platform::UnregisterActiveFile(&a));
    EXPECT_EQ(Listed(), (std::vector<BinFile*>{&b, &a}));
    EXPECT_TRUE(Platform::UnregisterActiveFile(&a));
    EXPECT_FALSE(Platform::UnregisterActiveFile(&a)) << "no longer listed";
    // The list holds plain pointers to these locals, so the last one is taken out before they go
    // out of scope.
    EXPECT_TRUE(Platform::UnregisterActiveFile(&b));
    EXPECT_TRUE(Listed().empty());
}

TEST_F(ActiveFiles, WithoutAPlatformNothingHappens)
{
    // Stops the platform that the fixture started, so the calls below run with no registry at all.
    Platform::Uninitialize(false);
    BinFile a;
    Platform::RegisterActiveFile(&a);
    EXPECT_FALSE(Platform::UnregisterActiveFile(&a));
    // With no list there is nothing to suspend, and that counts as success.
    EXPECT_TRUE(Platform::SuspendActiveFiles());
    WriteText(P("from"), "x");
    EXPECT_TRUE(Platform::MoveActiveFile(W("from").c_str(), W("to").c_str(), true)) << "a plain move";
    EXPECT_EQ(ReadText(P("to")), "x");
    // Gives the fixture a running platform again, as it had when the test began.
    ASSERT_TRUE(Platform::Initialize(false));
}

TEST_F(ActiveFiles, CloseActiveFileClosesOnlyTheFirstOnThePath)
{
    WriteText(P("data/f"), "abc");
    // Opening a stream lists it without an explicit registration. The order here is first, other,
    // second, with the two readers of data/f on either side of an unrelated file.
    BinFile first(W("data/f").c_str(), BinFile::eRead);
    BinFile other(W("data/g").c_str(), BinFile::eReadWriteNew);
    BinFile second(W("data/f").c_str(), BinFile::eRead);
    // The walk ends at the first match, so the second reader of the same path stays open and
    // listed.
    Platform::CloseActiveFile(W("data/f").c_str());
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    EXPECT_TRUE(other.IsOpen());
    EXPECT_EQ(Listed(), (std::vector<BinFile*>{&other, &second}));
    // A path that no listed stream has is ignored, and the list keeps its two entries.
    Platform::CloseActiveFile(W("data/nothing").c_str());
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(ActiveFiles, SuspendsOnlyFilesUnderTheDataPath)
{
    WriteText(P("res/r"), "r");
    WriteText(P("elsewhere"), "e");
    // Two streams lie under the data folder and two outside it, so the walk has to choose by path
    // and not by open mode: both read-only files are the outside ones.
    BinFile data(W("data/d").c_str(), BinFile::eReadWriteNew);
    BinFile res(W("res/r").c_str(), BinFile::eRead);
    BinFile other(W("elsewhere").c_str(), BinFile::eRead);
    pz::BuffBinFile buffered;
    ASSERT_TRUE(buffered.Open(W("data/b").c_str(), BinFile::eReadWriteNew));
    // The seven bytes go into the stream's buffer. Reading the file from disk after the suspension
    // shows that they got there without a Close or an explicit flush.
    ASSERT_EQ(buffered.Write("pending", 7), 7u);

    EXPECT_TRUE(Platform::SuspendActiveFiles());
    EXPECT_TRUE(data.IsSuspended());
    EXPECT_TRUE(buffered.IsSuspended());
    EXPECT_EQ(ReadText(P("data/b")), "pending") << "a dirty window is written before the handle goes";
    EXPECT_FALSE(res.IsSuspended());
    EXPECT_FALSE(other.IsSuspended());
    EXPECT_EQ(Listed().size(), 4u) << "suspended streams stay listed";
}

TEST_F(ActiveFiles, SuspendingWithNothingUnderTheDataPathChangesNothing)
{
    WriteText(P("res/r"), "r");
    // The one open stream lies outside the data folder. Finding nothing to suspend is a success,
    // not a failure.
    BinFile res(W("res/r").c_str(), BinFile::eRead);
    EXPECT_TRUE(Platform::SuspendActiveFiles());
    EXPECT_FALSE(res.IsSuspended());
    EXPECT_EQ(Listed(), (std::vector<BinFile*>{&res}));
}

TEST_F(ActiveFiles, FailedSuspensionIsLoggedAndStopsTheWalk)
{
    // The order of opening is the order of the walk, so these three streams show what happens
    // before, at and after the refusal.
    BinFile before(W("data/a").c_str(), BinFile::eReadWriteNew);
    StuckFile stuck;
    ASSERT_TRUE(stuck.Open(W("data/s").c_str(), BinFile::eReadWriteNew));
    BinFile after(W("data/c").c_str(), BinFile::eReadWriteNew);

    // Capture begins after the files are open, so the lines searched below come from the
    // suspension.
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Platform::SuspendActiveFiles());
    EXPECT_TRUE(before.IsSuspended()) << "files before it stay suspended";
    EXPECT_FALSE(after.IsSuspended()) << "files after it are not reached";
    // The message names the path of the stream that refused, and it must appear exactly once.
    const auto lines = log.Matching("Failed to suspend " + P("data/s"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos);
    EXPECT_NE(lines[0].text.find("PlatformP:865"), std::string::npos) << lines[0].text;
}

TEST_F(ActiveFiles, MoveWithoutOpenStreams)
{
    WriteText(P("data/from"), "content");
    WriteText(P("data/to"), "old");
    // The last argument selects a move: the source goes away and its content takes the place of
    // the target's.
    EXPECT_TRUE(Platform::MoveActiveFile(W("data/from").c_str(), W("data/to").c_str(), true));
    EXPECT_FALSE(Exists(P("data/from")));
    EXPECT_EQ(ReadText(P("data/to")), "content") << "the target is replaced";

    EXPECT_FALSE(Platform::MoveActiveFile(W("data/missing").c_str(), W("data/x").c_str(), true));
    // The reason for a failed move is left in the calling thread's last error, and the fields
    // compared below are fixed values that callers can read.
    const Exception& err = *Platform::GetLastErrorData();
    EXPECT_EQ(err.m_Type, Exception::eAllocMemory);
    EXPECT_EQ(err.m_SysErr, 1);
    EXPECT_EQ(err.m_Line, 937u);
    EXPECT_STREQ(err.m_File, "Src/Platform/Src/Utils/PlatformP");
}

TEST_F(ActiveFiles, MovedStreamKeepsItsPositionAndIsListedAtTheEnd)
{
    WriteText(P("data/from"), "0123456789");
    BinFile moving(W("data/from").c_str(), BinFile::eReadWrite);
    BinFile other(W("data/other").c_str(), BinFile::eReadWriteNew);
    // The content is ten digits whose value equals their offset, so the byte read after the move
    // tells the position directly: offset 6 must give '6'.
    ASSERT_TRUE(moving.Seek(6, BinFile::eSeekStart));

    // The stream's own path as the source: the registry must not read it after it changed.
    EXPECT_TRUE(Platform::MoveActiveFile(moving.GetPath(), W("data/to").c_str(), true));
    // The stream now reports the target path and is already resumed, without any call on the
    // stream itself.
    EXPECT_EQ(std::u16string(moving.GetPath()), W("data/to"));
    EXPECT_FALSE(moving.IsSuspended());
    EXPECT_EQ(moving.Tell(), 6);
    char c = 0;
    ASSERT_EQ(moving.Read(&c, 1), 1u);
    EXPECT_EQ(c, '6');
    // The list was moving, other. A moved stream is taken out and added again, which puts it last,
    // so code that walks the list must not count on a stable order across a move.
    EXPECT_EQ(Listed(), (std::vector<BinFile*>{&other, &moving}));
    EXPECT_FALSE(Exists(P("data/from")));
}

TEST_F(ActiveFiles, FailedMoveLeavesTheStreamsSuspendedOnTheOldPath)
{
    WriteText(P("data/from"), "abc");
    BinFile file(W("data/from").c_str(), BinFile::eRead);
    ASSERT_TRUE(file.Seek(1, BinFile::eSeekStart));
    // The target folder does not exist, so the move itself fails after the stream has been
    // suspended.
    EXPECT_FALSE(Platform::MoveActiveFile(W("data/from").c_str(), W("nofolder/to").c_str(), true));
    EXPECT_TRUE(file.IsSuspended());
    char c = 0;
    // No explicit resume is needed: reading from a suspended stream reopens it. Position 1 of
    // "abc" was kept, so the byte is 'b'.
    ASSERT_EQ(file.Read(&c, 1), 1u) << "it resumes where it was";
    EXPECT_EQ(c, 'b');
}

TEST_F(ActiveFiles, ReplacementContinuesOnTheNewFile)
{
    WriteText(P("data/from"), "old-old");
    WriteText(P("data/to"), "new-new");
    BinFile file(W("data/from").c_str(), BinFile::eRead);
    ASSERT_TRUE(file.Seek(4, BinFile::eSeekStart));
    // With false the target keeps its own content and the source is deleted. The stream's offset 4
    // carries over, and in "new-new" the three bytes from there are "new".
    EXPECT_TRUE(Platform::MoveActiveFile(W("data/from").c_str(), W("data/to").c_str(), false));
    EXPECT_FALSE(Exists(P("data/from"))) << "move false deletes the source";
    char got[3] = {};
    ASSERT_EQ(file.Read(got, 3), 3u);
    EXPECT_EQ(std::string(got, 3), "new");
}

// A writer that holds a lent window while the platform moves its file (or suspends and resumes
// it) fills the window afterwards: the window must still be its memory, and the fill must reach
// the file on its new path once the writer moves on.
TEST_F(ActiveFiles, WindowLentForWritingOutlivesAResumption)
{
    // Both cases end with a resumed stream; they differ in whether its path changed, and so in
    // which file must hold the result.
    const struct {
        const char* name;
        bool move;
    } cases[] = {{"moved", true}, {"resumed in place", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(10000, '.');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        WriteText(P("data/from"), bytes);
        // Clears what the moved case left behind, so that each pass starts without a target file.
        std::remove(P("data/to").c_str());
        pz::BuffBinFile file;
        ASSERT_TRUE(file.Open(W("data/from").c_str(), BinFile::eReadWrite));
        ASSERT_TRUE(file.Seek(3000, BinFile::eSeekStart));
        unsigned char* window = nullptr;
        // Lends 200 bytes at offset 3000 for the caller to fill directly. The pointer is kept
        // across the suspension below, which is the point of the test.
        const unsigned long n = file.GetWriteBuff(&window, 200);
        ASSERT_EQ(n, 200u);
        if (c.move) {
            ASSERT_TRUE(Platform::MoveActiveFile(W("data/from").c_str(), W("data/to").c_str(), true));
        } else {
            ASSERT_TRUE(Platform::SuspendActiveFiles());
            // A null path resumes the stream on the path it already has.
            ASSERT_TRUE(file.ResumeFile(nullptr));
        }
        EXPECT_FALSE(file.IsSuspended());
        // Written after the resumption. If the stream had replaced its buffer memory meanwhile,
        // this would write to memory it no longer uses.
        std::memset(window, 'F', n);
        // Moving on: a write far away takes the window elsewhere.
        ASSERT_TRUE(file.Seek(9000, BinFile::eSeekStart));
        // Offset 9000 lies inside the 10000 bytes, so the file keeps its length and a size
        // difference would point to a misplaced write.
        ASSERT_EQ(file.Write("Z", 1), 1u);
        EXPECT_EQ(file.Tell(), 9001);
        // Closing writes out what is still buffered, so it has to come before the file is read
        // from disk.
        file.Close();
        std::string want = bytes;
        want.replace(3000, n, std::string(n, 'F'));
        want[9000] = 'Z';
        const std::string disk = ReadText(P(c.move ? "data/to" : "data/from"));
        // Must hold before the comparison below: the three-iterator mismatch reads as many bytes
        // from the expected text as the disk content has.
        ASSERT_EQ(disk.size(), want.size());
        // Compares the position of the first difference with the full length, so a failure prints
        // one offset instead of two texts of 10000 bytes.
        EXPECT_EQ(std::mismatch(disk.begin(), disk.end(), want.begin()).first - disk.begin(),
                  static_cast<long>(want.size()))
            << "first byte that differs";
    }
}

// A reader that has bytes of the old file at hand (and, with fixed content, keeps them over a seek
// back and knows the size) answers from the new file once the platform replaced it.
TEST_F(ActiveFiles, ReplacementDropsWhatTheReaderHeldOfTheOldFile)
{
    // The same steps run with and without fixed content, because that setting lets the stream keep
    // more of what it has read.
    for (const bool fixed : {false, true}) {
        WriteText(P("data/from"), "old-old-old");
        WriteText(P("data/to"), "new-new");
        BinFile file;
        file.SetFixedContent(fixed);
        ASSERT_TRUE(file.Open(W("data/from").c_str(), BinFile::eRead));
        char got[11] = {};
        // Reading and asking for the size give the stream old bytes and the old length, 11, to
        // hold on to before the replacement.
        ASSERT_EQ(file.Read(got, 2), 2u) << fixed;
        ASSERT_EQ(file.GetSize(), 11) << fixed;
        EXPECT_TRUE(Platform::MoveActiveFile(W("data/from").c_str(), W("data/to").c_str(), false)) << fixed;
        EXPECT_EQ(file.Tell(), 2) << fixed;
        // "new-new" has 7 bytes, so an answer of 11 would mean that the old size was still held.
        EXPECT_EQ(file.GetSize(), 7) << fixed;
        ASSERT_TRUE(file.SeekStart());
        // Asks for more than the new file has: the short count of 7 is the end of the new content,
        // and the end-of-file state follows from it.
        EXPECT_EQ(file.Read(got, 11), 7u) << fixed;
        EXPECT_EQ(std::string(got, 7), "new-new") << fixed;
        EXPECT_TRUE(file.IsEOF()) << fixed;
    }
}

} // namespace

} // namespace PlatformActiveFiles_test
} // namespace
