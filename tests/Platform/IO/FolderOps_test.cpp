/*
 * Runs the folder and file operations of pz::Files on real files: deleting trees, copying with
 * progress, moving, growing files, and probing paths and file systems. The tests check what is
 * left on disk as well as the return value, since a refused or failed call must not harm existing
 * data. Copy failures are also checked through the platform's last error, whose code tells which
 * step failed. SetUp plants a marker error first, so that a stale one is not taken for the result.
 * File system details are compared with statfs and /proc/mounts, read independently.
 */
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
namespace FolderOps_test {

namespace {

using pz::Exception;
using pz::Files;
using qortest::Exists;
using qortest::FileScratch;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

class FolderOps : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // A known, unrelated error stands here before the test body runs, so ExpectError can't
        // pass on something left by earlier work.
        LastError().Set(0, Exception::eCancelled, 1, "marker", nullptr);
    }
    static Exception& LastError() { return *pz::Platform::GetLastErrorData(); }
    std::u16string P(const std::string& rel) const { return U16(m_Tmp / rel); }
    void Make(const std::string& rel, const std::string& text = "x")
    {
        const std::string full = m_Tmp / rel;
        std::filesystem::create_directories(full.substr(0, full.rfind('/')));
        WriteText(full, text);
    }
    // Checks the whole record: the kind of error, the code of the failing step and the source name
    // it was reported from.
    void ExpectError(Exception::PTypes type, int code)
    {
        EXPECT_EQ(LastError().m_Type, type);
        EXPECT_EQ(LastError().m_SysErr, code);
        EXPECT_STREQ(LastError().m_File, "Src/Platform/Src/IO/FolderOps");
    }

    FileScratch m_Tmp;
};

// ---- DeleteFolder ----

TEST_F(FolderOps, DeleteFolderRemovesEverythingButNeverFollowsLinks)
{
    Make("outside/keep.txt", "precious");
    Make("tree/a.txt");
    Make("tree/.hidden");
    Make("tree/sub/.dotdir/f");
    Make("tree/sub/b.txt");
    // Four links cover the cases: to a folder, to a file, to nothing, and one outside the tree
    // that is passed as the folder itself. The dangling one must be removed as a link, because a
    // check that follows it would find nothing and the folder would not become empty.
    ASSERT_EQ(::symlink((m_Tmp / "outside").c_str(), (m_Tmp / "tree/sub/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((m_Tmp / "outside/keep.txt").c_str(), (m_Tmp / "tree/filelink").c_str()), 0);
    ASSERT_EQ(::symlink((m_Tmp / "nowhere").c_str(), (m_Tmp / "tree/dangling").c_str()), 0);
    ASSERT_EQ(::symlink((m_Tmp / "outside").c_str(), (m_Tmp / "toplink").c_str()), 0);

    EXPECT_FALSE(Files::DeleteFolder(P("toplink").c_str())) << "a link given as the folder is refused";
    // With a trailing slash, path lookup goes through the link to the folder behind it, so this
    // spelling needs its own refusal.
    EXPECT_FALSE(Files::DeleteFolder(P("toplink/").c_str()));
    EXPECT_TRUE(Exists(m_Tmp / "toplink"));

    EXPECT_TRUE(Files::DeleteFolder(P("tree").c_str()));
    EXPECT_FALSE(Exists(m_Tmp / "tree"));
    // The links are gone with the tree, but the file they led to must be untouched.
    EXPECT_EQ(ReadText(m_Tmp / "outside/keep.txt"), "precious");
    EXPECT_FALSE(Files::DeleteFolder(P("tree").c_str())) << "nothing left to remove";
}

TEST_F(FolderOps, DeleteAllFilesTouchesOnlyMatchingFilesOfOneLevel)
{
    Make("d/a.tmp");
    Make("d/B.TMP");
    Make("d/keep.txt");
    Make("d/sub/c.tmp");
    // The pattern ignores case, so B.TMP goes too, while sub/c.tmp one level down stays.
    EXPECT_TRUE(Files::DeleteAllFiles(P("d").c_str(), u"*.tmp"));
    EXPECT_FALSE(Exists(m_Tmp / "d/a.tmp"));
    EXPECT_FALSE(Exists(m_Tmp / "d/B.TMP"));
    EXPECT_TRUE(Exists(m_Tmp / "d/keep.txt"));
    EXPECT_TRUE(Exists(m_Tmp / "d/sub/c.tmp"));
    // A missing folder has nothing to delete and counts as success, unlike in DeleteFolder.
    EXPECT_TRUE(Files::DeleteAllFiles(P("missing").c_str(), u"*"));
}

// ---- Streamed copy ----

struct Listener : Files::PCopyFileListener {
    int calls = 0;
    // calls is at least 1 when compared, so -1 never matches and the copy runs to its end. A value
    // of 1 cancels at the first report.
    int stopAt = -1;
    uint32 lastCopied = 0, lastTotal = 0;
    bool OnProgress(uint32 copied, uint32 total) override
    {
        lastCopied = copied;
        lastTotal = total;
        return ++calls != stopAt;
    }
};

TEST_F(FolderOps, StreamedCopyCopiesAndReportsProgress)
{
    // 5 MiB and 7 bytes need chunks of 2 MiB, 2 MiB and the remaining 1 MiB + 7, hence three
    // progress calls. The letters spaced through the zeros make a lost or misplaced chunk show up
    // in the comparison.
    std::string big(5 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = static_cast<char>('a' + i % 26);
    Make("src.bin", big);
    Listener l;
    ASSERT_TRUE(Files::CopyFile(&l, P("src.bin").c_str(), P("dst.bin").c_str(), false));
    EXPECT_EQ(ReadText(m_Tmp / "dst.bin"), big);
    EXPECT_EQ(l.calls, 3) << "2 MiB chunks";
    EXPECT_EQ(l.lastCopied, big.size());
    EXPECT_EQ(l.lastTotal, big.size());

    Make("empty");
    WriteText(m_Tmp / "empty", "");
    // A source without any bytes must still create its target, and a null listener is allowed.
    EXPECT_TRUE(Files::CopyFile(nullptr, P("empty").c_str(), P("empty.out").c_str(), false));
    EXPECT_TRUE(Exists(m_Tmp / "empty.out"));
}

TEST_F(FolderOps, StreamedCopyErrorCodes)
{
    Make("src", "source");
    Make("dst", "existing");
    // The last argument is overwrite. Without it an existing target ends the copy with code 1
    // before anything is written.
    EXPECT_FALSE(Files::CopyFile(nullptr, P("src").c_str(), P("dst").c_str(), false));
    ExpectError(Exception::eFileOpenClose, 1);
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "existing") << "nothing deleted";

    EXPECT_FALSE(Files::CopyFile(nullptr, P("missing").c_str(), P("new").c_str(), true));
    ExpectError(Exception::eFileOpenClose, 3);
    EXPECT_FALSE(Exists(m_Tmp / "new"));
    // The source has to be opened before the target is truncated. In the other order, a missing
    // source would cost the caller the existing file.
    EXPECT_FALSE(Files::CopyFile(nullptr, P("missing").c_str(), P("dst").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "existing") << "a source that will not open leaves the target alone";

    EXPECT_FALSE(Files::CopyFile(nullptr, P("src").c_str(), P("no/such/dir/t").c_str(), true));
    ExpectError(Exception::eFileOpenClose, 2);

    // Opening the target for writing would truncate the very file being read, so this is refused
    // with the same code as a target that can't be opened.
    EXPECT_FALSE(Files::CopyFile(nullptr, P("src").c_str(), P("src").c_str(), true));
    ExpectError(Exception::eFileOpenClose, 2);
    EXPECT_EQ(ReadText(m_Tmp / "src"), "source") << "copying a file onto itself must not empty it";

    Listener cancel;
    // The 6 bytes fit in one chunk, so the first report is also the one that cancels. Even then
    // the copy counts as failed and the target is removed.
    cancel.stopAt = 1;
    EXPECT_FALSE(Files::CopyFile(&cancel, P("src").c_str(), P("cancelled").c_str(), true));
    ExpectError(Exception::eFileRead, 6);
    EXPECT_FALSE(Exists(m_Tmp / "cancelled")) << "a failed copy deletes its target";
}

TEST_F(FolderOps, StreamedCopyWithoutBufferMemory)
{
    Make("src", "source");
    {
        // Refuses requests from 102400 bytes up, which leaves no acceptable buffer. The copy must
        // then fail without leaving a target behind.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(102400));
        EXPECT_FALSE(Files::CopyFile(nullptr, P("src").c_str(), P("dst").c_str(), true));
    }
    ExpectError(Exception::eAllocMemory, 0);
    EXPECT_FALSE(Exists(m_Tmp / "dst"));
    {
        // The limit is now one byte above 512000, so the large buffer is refused but a smaller one
        // can still be had.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(512001));
        EXPECT_TRUE(Files::CopyFile(nullptr, P("src").c_str(), P("dst").c_str(), true)) << "a smaller buffer will do";
    }
}

// A 5 GiB sparse file copies whole: the counts are 64-bit and holes stay holes.
TEST_F(FolderOps, StreamedCopyOfFileBeyondFourGiB)
{
    const long long size = 5LL << 30;
    const std::string src = m_Tmp / "sparse.bin";
    const int fd = ::open(src.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_NE(fd, -1);
    // Growing by ftruncate writes no data, so the 5 GiB take almost no disk space where holes are
    // supported.
    const bool grown = ::ftruncate(fd, size) == 0;
    const char head[] = "HEAD", mid[] = "MID", tail[] = "TAIL";
    // The offset lies past 4 GiB. Cut to 32 bits it would become 12345, and "MID" would be missing
    // from its place in the copy.
    const long long midAt = (4LL << 30) + 12345;
    bool written = grown && ::pwrite(fd, head, 4, 0) == 4 && ::pwrite(fd, mid, 3, midAt) == 3 &&
                   ::pwrite(fd, tail, 4, size - 4) == 4;
    struct stat st;
    ::fstat(fd, &st);
    ::close(fd);
    // st_blocks counts units of 512 bytes. More than 64 MiB allocated means the file system stored
    // the holes as real data, and the test would then be too costly to run.
    if (!written || st.st_blocks * 512LL > (64LL << 20))
        GTEST_SKIP() << "no sparse file support here";

    Listener l;
    ASSERT_TRUE(Files::CopyFile(&l, U16(src).c_str(), P("copy.bin").c_str(), true));
    EXPECT_EQ(Files::GetFileLength(P("copy.bin").c_str()), size);
    // The listener's counts are 32-bit and can't hold 5 GiB, so the test asks that they meet at
    // the end and are not zero, not that they equal the size.
    EXPECT_EQ(l.lastCopied, l.lastTotal) << "progress ends at the total";
    EXPECT_GT(l.lastTotal, 0u);
    std::ifstream in(m_Tmp / "copy.bin", std::ios::binary);
    char buf[5] = {};
    in.read(buf, 4);
    EXPECT_STREQ(buf, "HEAD");
    in.seekg(midAt);
    // Reads one byte more than was written, to see that the hole right after "MID" reads as zero.
    in.read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), std::string("MID\0", 4));
    in.seekg(size - 4);
    in.read(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "TAIL");
}

// ---- CopyFiles ----

TEST_F(FolderOps, CopyFilesCreatesMissingTargetFoldersAndKeepsTheTree)
{
    Make("s/a.dat", "A");
    Make("s/skip.txt", "S");
    Make("s/deep/er/b.dat", "B");
    // The flags are, in order, move, overwrite and recursive. Neither t nor t/new exists yet, and
    // deep/er has to be created below them.
    EXPECT_TRUE(Files::CopyFiles(P("s").c_str(), P("t/new").c_str(), false, u"*.dat", false, true));
    EXPECT_EQ(ReadText(m_Tmp / "t/new/a.dat"), "A");
    EXPECT_EQ(ReadText(m_Tmp / "t/new/deep/er/b.dat"), "B");
    EXPECT_FALSE(Exists(m_Tmp / "t/new/skip.txt"));

    EXPECT_TRUE(Files::CopyFiles(P("s").c_str(), P("flat").c_str(), false, u"*.dat", false, false));
    EXPECT_TRUE(Exists(m_Tmp / "flat/a.dat"));
    EXPECT_FALSE(Exists(m_Tmp / "flat/b.dat")) << "not recursive: this level only";

    // Both .dat targets are left from the first copy, so without overwrite the call reports
    // failure.
    EXPECT_FALSE(Files::CopyFiles(P("s").c_str(), P("t/new").c_str(), false, u"*.dat", false, true))
        << "existing targets without overwrite fail";
    EXPECT_TRUE(Files::CopyFiles(P("s").c_str(), P("t/new").c_str(), false, u"*.dat", true, true));
}

TEST_F(FolderOps, CopyFilesMoveEmptiesAndRemovesTheSource)
{
    Make("m/a", "1");
    Make("m/b", "2");
    // After a move the emptied source folder itself is removed too, not just its files.
    EXPECT_TRUE(Files::CopyFiles(P("m").c_str(), P("to").c_str(), true, u"*", false, false));
    EXPECT_EQ(ReadText(m_Tmp / "to/a"), "1");
    EXPECT_EQ(ReadText(m_Tmp / "to/b"), "2");
    EXPECT_FALSE(Exists(m_Tmp / "m"));
}

// ---- SetFileSize, IsValidPath, times, probes ----

TEST_F(FolderOps, SetFileSizeOnlyGrows)
{
    Make("f", "0123456789");
    // A size below the current 10 bytes is refused, and so is an equal one further down. Success
    // means that the file really grew.
    EXPECT_FALSE(Files::SetFileSize(P("f").c_str(), 5));
    EXPECT_EQ(ReadText(m_Tmp / "f"), "0123456789");
    EXPECT_FALSE(Files::SetFileSize(P("f").c_str(), 10));
    EXPECT_TRUE(Files::SetFileSize(P("f").c_str(), 100));
    const std::string grown = ReadText(m_Tmp / "f");
    ASSERT_EQ(grown.size(), 100u);
    EXPECT_EQ(grown.substr(0, 10), "0123456789");
    EXPECT_EQ(grown.substr(10), std::string(90, '\0'));
    // A missing file counts as length 0: size 3 creates it filled with zeros, while size 0 would
    // be no growth and is refused.
    EXPECT_TRUE(Files::SetFileSize(P("made").c_str(), 3));
    EXPECT_EQ(ReadText(m_Tmp / "made"), std::string(3, '\0'));
    EXPECT_FALSE(Files::SetFileSize(P("zero").c_str(), 0));
}

TEST_F(FolderOps, IsValidPathProbesAndCleansUp)
{
    Make("here");
    // Starts as true, so the first call has to clear it even though it fails.
    bool exists = true;
    EXPECT_FALSE(Files::IsValidPath(P("no/such/f").c_str(), exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(Files::IsValidPath(P("here").c_str(), exists));
    EXPECT_TRUE(exists);
    // A path can be valid without a file being there: the result is true while exists is false.
    EXPECT_TRUE(Files::IsValidPath(P("probe").c_str(), exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(Exists(m_Tmp / "probe")) << "the probe file is deleted";
    EXPECT_FALSE(Files::IsValidPath(u"", exists));
}

TEST_F(FolderOps, GetFileModifiedTimeThroughTheListing)
{
    Make("d/f.txt");
    struct timeval tv[2] = {{1500000000, 0}, {1500000000, 0}};
    ::utimes((m_Tmp / "d/f.txt").c_str(), tv);
    // The folder's time is set last, because creating f.txt inside had already changed it.
    tv[0].tv_sec = tv[1].tv_sec = 1400000000;
    ::utimes((m_Tmp / "d").c_str(), tv);
    EXPECT_EQ(Files::GetFileModifiedTime(P("d/f.txt").c_str(), false).GetTime(), 1500000000LL * 1000000);
    // The flag decides whether folders count. Without it a folder gives time 0, the same answer as
    // for a name that isn't found.
    EXPECT_EQ(Files::GetFileModifiedTime(P("d").c_str(), false).GetTime(), 0);
    EXPECT_EQ(Files::GetFileModifiedTime(P("d").c_str(), true).GetTime(), 1400000000LL * 1000000);
    EXPECT_EQ(Files::GetFileModifiedTime(P("d/*.txt").c_str(), false).GetTime(), 1500000000LL * 1000000)
        << "the name is a pattern";
    EXPECT_EQ(Files::GetFileModifiedTime(P("d/none").c_str(), true).GetTime(), 0);
}

TEST_F(FolderOps, AccessProbes)
{
    Make("rw");
    using M = pz::BinFile::POpenModes;
    EXPECT_TRUE(Files::CanReadPath(P("rw").c_str()));
    EXPECT_TRUE(Files::CanReadWritePath(P("rw").c_str()));
    EXPECT_TRUE(Files::IsNativeFileSystemPath(P("rw").c_str()));
    EXPECT_TRUE(Files::IsFastRandomAccessFileSystemPath(P("rw").c_str()));
    EXPECT_FALSE(Files::CanReadWritePath(P("missing").c_str()));
    EXPECT_FALSE(Exists(m_Tmp / "missing")) << "probes create nothing";
    EXPECT_FALSE(Files::CanReadPath(P("missing").c_str()));
    // The file already exists, and eReadWriteNew is accepted all the same: the probe asks for
    // access rights and creates nothing.
    for (M m : {pz::BinFile::eRead, pz::BinFile::eWrite, pz::BinFile::eReadWrite, pz::BinFile::eReadWriteNew,
                pz::BinFile::eAppend})
        EXPECT_TRUE(Files::CanAccessPath(P("rw").c_str(), m)) << m;
    // These modes are turned down even for a file that can be read and written, so the answer
    // depends on the mode and not just on the path.
    for (M m : {pz::BinFile::eClosed, pz::BinFile::eSuspended, pz::BinFile::eReadWriteAlways, pz::BinFile::eTemporary})
        EXPECT_FALSE(Files::CanAccessPath(P("rw").c_str(), m)) << m;
    EXPECT_FALSE(Files::CanAccessPath(P("missing").c_str(), pz::BinFile::eWrite));
}

// ---- File system ----

// The mount type of path from /proc/mounts, read here without the code under test.
std::string MountType(const std::string& path)
{
    struct stat target;
    // An empty result, here or when no mount matches, equals no name in the table of kinds, so the
    // test then expects kind 0.
    if (::stat(path.c_str(), &target) != 0)
        return "";
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string dev, point, type;
        if (!(fields >> dev >> point >> type))
            continue;
        struct stat st;
        // Mounts are matched by device number, not by path prefix. The added "/./" makes stat fail
        // for a mount point that is a plain file, and such entries are passed over.
        if (::stat((point + "/./").c_str(), &st) == 0 && st.st_dev == target.st_dev)
            return type;
    }
    return "";
}

TEST_F(FolderOps, FileSystemInfoKindIdAndNodes)
{
    const Files::PFileSystemInfo info = Files::GetFileSystemInfo(U16(m_Tmp.path()).c_str());
    struct statfs fs;
    ASSERT_EQ(::statfs(m_Tmp.path().c_str(), &fs), 0);
    uint64 id;
    // f_fsid has no portable members to read, so its 8 bytes are copied as they are into the
    // number to compare.
    std::memcpy(&id, &fs.f_fsid, 8);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.hasNodes, fs.f_files != 0);
    const std::string type = MountType(m_Tmp.path());
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"vfat", 1}, {"exfat", 2}, {"ntfs", 3}, {"ext3", 4}, {"ext4", 5}, {"nfs", 6}, {"sdcardfs", 7}};
    // Stays 0 if the mount type is not in the table, which is the kind expected for an unknown
    // file system.
    int expect = 0;
    for (const auto& k : kinds)
        if (strcasecmp(k.name, type.c_str()) == 0)
            expect = k.kind;
    EXPECT_EQ(info.kind, expect) << "mount type '" << type << "'";
    const std::string proc = MountType("/proc");
    // /proc is compared only where it is mounted as such. It shows that id and hasNodes are filled
    // even if the kind is unknown.
    if (proc == "proc") {
        const Files::PFileSystemInfo p = Files::GetFileSystemInfo(u"/proc");
        EXPECT_EQ(p.kind, 0) << "a type outside the table";
        struct statfs pfs;
        ASSERT_EQ(::statfs("/proc", &pfs), 0);
        uint64 pid;
        std::memcpy(&pid, &pfs.f_fsid, 8);
        EXPECT_EQ(p.id, pid) << "id still filled";
        EXPECT_EQ(p.hasNodes, pfs.f_files != 0);
    }
    // The checks above have already run by now. Skipping just makes it visible that the ext4 row
    // was not exercised on this machine.
    if (type != "ext4")
        GTEST_SKIP() << "the scratch folder is not on ext4 (" << type << ")";
    EXPECT_EQ(info.kind, 5);
}

TEST_F(FolderOps, FileSystemInfoLogsAMissingPath)
{
    qortest::ScopedCaptureLog log;
    const Files::PFileSystemInfo info = Files::GetFileSystemInfo(P("missing").c_str());
    // On failure the fields are all zero or false, so the log entry with error number 2, no such
    // file, is what tells a missing path from an unknown file system.
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(info.id, 0u);
    EXPECT_FALSE(info.hasNodes);
    EXPECT_EQ(log.Matching("<Platform><Files::GetFileSystemInfo> Cannot statfs: " + m_Tmp / "missing" + " (2)").size(),
              1u);
}

} // namespace

} // namespace FolderOps_test
} // namespace
