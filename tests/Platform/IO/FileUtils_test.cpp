#include <Platform/DateTime/Time.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {
namespace FileUtils_test {

namespace {

using pz::Files;
using qortest::Exists;
using qortest::FileScratch;
using qortest::PermBits;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

bool IsDir(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class FileOps : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        NoSpace() = false;
    }
    static bool& NoSpace() { return pz::Platform::GetPlatformData()->m_pSystem->m_bIOError; }
    std::u16string P(const std::string& rel) const { return U16(m_Tmp / rel); }

    FileScratch m_Tmp;
};

// ---------------------------------------------------------------------------------------------
// Folders

TEST_F(FileOps, CreateFolderMakesEveryLevel)
{
    EXPECT_TRUE(Files::CreateFolder(P("a/b/c").c_str()));
    EXPECT_TRUE(IsDir(m_Tmp / "a/b/c"));
    EXPECT_TRUE(Files::CreateFolder(P("a/b/c").c_str())) << "an existing folder counts as made";
    EXPECT_TRUE(Files::CreateFolder_(P("x/y/").c_str()));
    EXPECT_TRUE(IsDir(m_Tmp / "x/y"));
}

TEST_F(FileOps, CreateAllFoldersMakesTheHoldingFolderOnly)
{
    EXPECT_TRUE(Files::CreateAllFolders(P("a/b/c").c_str()));
    EXPECT_TRUE(IsDir(m_Tmp / "a/b"));
    EXPECT_FALSE(Exists(m_Tmp / "a/b/c")) << "the last component is not created";

    EXPECT_TRUE(Files::CreateAllFolders(P("p/q/file.txt").c_str()));
    EXPECT_TRUE(IsDir(m_Tmp / "p/q"));
    EXPECT_FALSE(Exists(m_Tmp / "p/q/file.txt"));

    EXPECT_TRUE(Files::CreateAllFolders_(P("m/n/").c_str()));
    EXPECT_TRUE(IsDir(m_Tmp / "m/n")) << "with a trailing '/', the folder itself";
}

TEST_F(FileOps, FolderCreationFailsUnderAFile)
{
    WriteText(m_Tmp / "plain", "x");
    EXPECT_FALSE(Files::CreateFolder(P("plain/sub").c_str()));
    EXPECT_FALSE(Files::CreateAllFolders(P("plain/sub/file").c_str()));
    EXPECT_FALSE(NoSpace()) << "the storage has room: not a full disk";
}

TEST_F(FileOps, DelFolderRemovesOnlyEmptyFolders)
{
    ASSERT_TRUE(Files::CreateFolder(P("d/e").c_str()));
    EXPECT_FALSE(Files::DelFolder(P("d").c_str())) << "not empty";
    EXPECT_TRUE(Files::DelFolder(P("d/e").c_str()));
    EXPECT_TRUE(Files::DelFolder(P("d").c_str()));
    EXPECT_FALSE(Exists(m_Tmp / "d"));
    EXPECT_FALSE(Files::DelFolder(P("d").c_str()));
}

// ---------------------------------------------------------------------------------------------
// Files

TEST_F(FileOps, DeleteFile)
{
    WriteText(m_Tmp / "f", "x");
    EXPECT_FALSE(Files::DeleteFile(u""));
    EXPECT_FALSE(Files::DeleteFile(nullptr));
    EXPECT_TRUE(Exists(m_Tmp / "f"));
    EXPECT_TRUE(Files::DeleteFile(P("f").c_str()));
    EXPECT_FALSE(Exists(m_Tmp / "f"));
    EXPECT_FALSE(Files::DeleteFile(P("f").c_str()));
}

TEST_F(FileOps, CopyFileKeepsAnExistingTargetUnlessOverwriting)
{
    WriteText(m_Tmp / "src", "source");
    WriteText(m_Tmp / "dst", "target");
    EXPECT_FALSE(Files::CopyFile(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ(ReadText(m_Tmp / "src"), "source");
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "target") << "both files unchanged";
    EXPECT_FALSE(NoSpace());

    EXPECT_TRUE(Files::CopyFile(P("src").c_str(), P("dst").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "source");
    EXPECT_TRUE(Files::CopyFile_(P("src").c_str(), P("new").c_str(), false));
    EXPECT_EQ(ReadText(m_Tmp / "new"), "source");
    EXPECT_EQ(ReadText(m_Tmp / "src"), "source");
    EXPECT_FALSE(Files::CopyFile(P("missing").c_str(), P("other").c_str(), true));
    EXPECT_FALSE(NoSpace());
}

// With overwrite the old target goes only when the whole copy takes its place: a copy that
// fails leaves it, a copy onto itself keeps it, and nothing is left beside it.
TEST_F(FileOps, CopyFileOverwritingReplacesTheTargetOnlyWithAWholeCopy)
{
    WriteText(m_Tmp / "dst", "target");
    EXPECT_FALSE(Files::CopyFile(P("missing").c_str(), P("dst").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "target") << "a failed copy";
    EXPECT_TRUE(Files::CopyFile(P("dst").c_str(), P("dst").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "target") << "onto itself";

    WriteText(m_Tmp / "src", "source");
    ASSERT_EQ(::chmod((m_Tmp / "src").c_str(), 0640), 0);
    EXPECT_TRUE(Files::CopyFile(P("src").c_str(), P("dst").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "dst"), "source");
    struct stat st {};
    ASSERT_EQ(::stat((m_Tmp / "dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the source's permissions, as a plain copy gives";
    EXPECT_FALSE(Files::CopyFile(P("src").c_str(), P("no/such/folder/dst").c_str(), true));
    EXPECT_FALSE(Files::CopyFile(P("src").c_str(), u"", true));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_Tmp.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dst", "src"}));
}

TEST_F(FileOps, MoveFileRules)
{
    WriteText(m_Tmp / "m", "move me");
    EXPECT_TRUE(Files::MoveFile_(P("m").c_str(), P("m").c_str(), false)) << "onto itself";
    EXPECT_TRUE(Files::MoveFile_(P("m").c_str(), P("m").c_str(), true)) << "and not deleted with overwrite";
    EXPECT_EQ(ReadText(m_Tmp / "m"), "move me");
    EXPECT_FALSE(Files::MoveFile_(P("none").c_str(), P("none").c_str(), false)) << "a missing source first";

    WriteText(m_Tmp / "t", "in the way");
    EXPECT_FALSE(Files::MoveFile(P("m").c_str(), P("t").c_str(), false)) << "rename refuses an existing target";
    EXPECT_EQ(ReadText(m_Tmp / "t"), "in the way");
    EXPECT_FALSE(NoSpace());
    EXPECT_TRUE(Files::MoveFile(P("m").c_str(), P("t").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "t"), "move me");
    EXPECT_FALSE(Exists(m_Tmp / "m"));
    EXPECT_TRUE(Files::MoveFile(P("t").c_str(), P("u").c_str(), false));
    EXPECT_EQ(ReadText(m_Tmp / "u"), "move me");
}

// rename(2) cannot cross file systems: there the replacement still happens, by a copy.
TEST_F(FileOps, MoveOverwritingAcrossFileSystems)
{
    struct stat here {}, shm {};
    if (::stat(m_Tmp.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string source = "/dev/shm/qor-move-" + std::to_string(::getpid());
    WriteText(source, "from afar");
    WriteText(m_Tmp / "t", "in the way");
    EXPECT_TRUE(Files::MoveFile(U16(source).c_str(), P("t").c_str(), true));
    EXPECT_EQ(ReadText(m_Tmp / "t"), "from afar");
    EXPECT_FALSE(Exists(source));
    std::remove(source.c_str());
}

// A source larger than the free space of the target's storage: a sparse file of that size.
bool MakeSparse(const std::string& path, int64 size)
{
    WriteText(path, "");
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

TEST_F(FileOps, FailedTransferOfAFileLargerThanTheRoomSetsNoSpace)
{
    const int64 room = pz::System::FreeSpace(P("").c_str());
    ASSERT_GT(room, 0);
    if (!MakeSparse(m_Tmp / "huge", room + (int64(1) << 30)))
        GTEST_SKIP() << "the file system refuses a sparse file of " << room << " bytes";
    WriteText(m_Tmp / "there", "x");

    EXPECT_FALSE(Files::CopyFile_(P("huge").c_str(), P("there").c_str(), false));
    EXPECT_FALSE(NoSpace()) << "the _ form never sets the flag";
    EXPECT_FALSE(Files::MoveFile_(P("huge").c_str(), P("there").c_str(), false));
    EXPECT_FALSE(NoSpace());

    EXPECT_FALSE(Files::CopyFile(P("huge").c_str(), P("there").c_str(), false));
    EXPECT_TRUE(NoSpace()) << "the target lacks the source's length";
    NoSpace() = false;
    EXPECT_FALSE(Files::MoveFile(P("huge").c_str(), P("there").c_str(), false));
    EXPECT_TRUE(NoSpace());
    EXPECT_EQ(ReadText(m_Tmp / "there"), "x");
    EXPECT_TRUE(Files::DeleteFile(P("huge").c_str()));
}

TEST_F(FileOps, GetFileLength)
{
    WriteText(m_Tmp / "five", "12345");
    WriteText(m_Tmp / "empty", "");
    EXPECT_EQ(Files::GetFileLength(P("five").c_str()), 5);
    EXPECT_EQ(Files::GetFileLength(P("empty").c_str()), 0);
    EXPECT_EQ(Files::GetFileLength(P("missing").c_str()), -1);
    EXPECT_EQ(Files::GetFileLength(u""), -1);
    EXPECT_EQ(Files::GetFileLength(nullptr), -1);
    EXPECT_GE(Files::GetFileLength(U16(m_Tmp.path()).c_str()), 0) << "a folder entry exists";

    EXPECT_EQ(Files::GetFileLength(u":/pztest/hello.txt"), 15) << "resource paths";
    EXPECT_EQ(Files::GetFileLength(u"qrc:/pztest/hello.txt"), 15);
    EXPECT_EQ(Files::GetFileLength(u"qrc:///pztest/hello.txt"), 15);
    EXPECT_EQ(Files::GetFileLength(u"QRC:/pztest/hello.txt"), -1) << "the prefix test is case-sensitive";
    EXPECT_EQ(Files::GetFileLength(u"qrc:/pztest/missing.txt"), -1);
}

// ---------------------------------------------------------------------------------------------
// Attributes and times

TEST_F(FileOps, SetFileReadOnlyTogglesTheOwnersWriteBitOnly)
{
    const std::string f = m_Tmp / "perm";
    WriteText(f, "x");
    ASSERT_EQ(::chmod(f.c_str(), 0644), 0);
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), true));
    EXPECT_EQ(PermBits(f), 0444u);
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), true));
    EXPECT_EQ(PermBits(f), 0444u) << "twice is the same";
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), false));
    EXPECT_EQ(PermBits(f), 0644u);

    ASSERT_EQ(::chmod(f.c_str(), 04751), 0);
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), true));
    EXPECT_EQ(PermBits(f), 04551u) << "every other bit kept";
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), false));
    EXPECT_EQ(PermBits(f), 04751u);

    ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), true));
    EXPECT_EQ(PermBits(f), 0466u) << "the group's and others' write bits stay";
    ASSERT_EQ(::chmod(f.c_str(), 0466), 0);
    EXPECT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), false));
    EXPECT_EQ(PermBits(f), 0666u);

    EXPECT_FALSE(Files::SetFileReadOnly(P("missing").c_str(), true));
}

TEST_F(FileOps, AttributesOfFilesAndResources)
{
    const std::string f = m_Tmp / "attr";
    WriteText(f, "x");
    bool readOnly = true, archive = false, hidden = true;
    EXPECT_TRUE(Files::GetFileAttributes(U16(f).c_str(), readOnly, archive, hidden));
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(archive);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(Files::IsFileReadOnly(U16(f).c_str()));

    WriteText(m_Tmp / ".dot", "x");
    EXPECT_TRUE(Files::GetFileAttributes(P(".dot").c_str(), readOnly, archive, hidden));
    EXPECT_TRUE(hidden);

    readOnly = false;
    archive = false;
    EXPECT_TRUE(Files::GetFileAttributes(P("missing").c_str(), readOnly, archive, hidden)) << "always true";
    EXPECT_TRUE(readOnly) << "a missing file is not writable";
    EXPECT_TRUE(archive);
    EXPECT_TRUE(Files::IsFileReadOnly(P("missing").c_str()));

    EXPECT_TRUE(Files::IsFileReadOnly(u"qrc:/pztest/hello.txt")) << "an embedded resource";
    EXPECT_TRUE(Files::IsFileReadOnly(u":/pztest/hello.txt"));

    EXPECT_TRUE(Files::SetFileArchive(U16(f).c_str(), false));
    EXPECT_FALSE(Files::SetFileHidden(U16(f).c_str(), true));
    EXPECT_FALSE(Files::IsFileReadOnly(U16(f).c_str()));
}

TEST_F(FileOps, ReadOnlyFileIsReportedReadOnly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const std::string f = m_Tmp / "ro";
    WriteText(f, "x");
    ASSERT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), true));
    EXPECT_TRUE(Files::IsFileReadOnly(U16(f).c_str()));
    ASSERT_TRUE(Files::SetFileReadOnly(U16(f).c_str(), false));
    EXPECT_FALSE(Files::IsFileReadOnly(U16(f).c_str()));
}

TEST_F(FileOps, SetFileModifiedTime)
{
    const std::string f = m_Tmp / "time";
    WriteText(f, "x");
    pz::Time when(int64(1234567890) * 1000000 + 654321);
    EXPECT_TRUE(Files::SetFileModifiedTime(U16(f).c_str(), &when));
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec / 1000, 654321);
    EXPECT_EQ(st.st_atim.tv_sec, 1234567890) << "access time too";
    EXPECT_EQ(st.st_atim.tv_nsec / 1000, 654321);

    struct timeval before;
    gettimeofday(&before, nullptr);
    EXPECT_TRUE(Files::SetFileModifiedTime(U16(f).c_str(), nullptr));
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_GE(st.st_mtim.tv_sec, before.tv_sec - 1) << "now";
    EXPECT_LE(st.st_mtim.tv_sec, before.tv_sec + 5);

    EXPECT_FALSE(Files::SetFileModifiedTime(P("missing").c_str(), &when));
}

TEST_F(FileOps, GetFileUniqueIdIsTheInode)
{
    const std::string f = m_Tmp / "inode";
    WriteText(f, "x");
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(Files::GetFileUniqueId(U16(f).c_str()), static_cast<uint64>(st.st_ino));

    qortest::ScopedCaptureLog log;
    const std::string missing = m_Tmp / "no-inode";
    EXPECT_EQ(Files::GetFileUniqueId(U16(missing).c_str()), 0u);
    const auto lines = log.Matching("Cannot stat");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    const std::string expected =
        "<Platform><pz::Files::GetFileUniqueId> Cannot stat: " + missing + " (" + std::to_string(ENOENT) + ")";
    EXPECT_NE(lines[0].text.find(expected), std::string::npos) << lines[0].text;
}

TEST_F(FileOps, CreateSymlink)
{
    WriteText(m_Tmp / "target", "pointed at");
    EXPECT_TRUE(Files::CreateSymlink(P("target").c_str(), P("link").c_str()));
    EXPECT_EQ(ReadText(m_Tmp / "link"), "pointed at");
    char buf[4096] = {};
    ASSERT_GT(::readlink((m_Tmp / "link").c_str(), buf, sizeof buf - 1), 0);
    EXPECT_EQ(std::string(buf), m_Tmp / "target");
    EXPECT_FALSE(Files::CreateSymlink(P("target").c_str(), P("link").c_str())) << "the link exists";
}

} // namespace

} // namespace FileUtils_test
} // namespace
