/*
 * Runs the archive and compression calls of Files against the real tar and gzip, on files in a
 * scratch folder. The tests build sources with Make, pack them, unpack them elsewhere and compare
 * the contents, then check which files are left over. RawTar bypasses Files to make archives whose
 * member names point outside the target folder. The failure cases look at the return value and at
 * the disk, since a refused call may still have touched files.
 */
#include <Platform/IO/FileUtils.h>
#include "FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <filesystem>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace FileArchives_test {

namespace {

using pz::Files;
using qortest::Exists;
using qortest::FileScratch;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

class FileArchives : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Skipping here keeps the test body from running, so the cases below can count on both
        // programs.
        if (::access("/bin/tar", X_OK) != 0 || ::access("/bin/gzip", X_OK) != 0)
            GTEST_SKIP() << "no /bin/tar or /bin/gzip";
    }
    std::u16string P(const std::string& rel) const { return U16(m_Tmp / rel); }
    void Make(const std::string& rel, const std::string& text)
    {
        const std::string full = m_Tmp / rel;
        // What stands before the last slash is the folder, so nested names such as src/-rf need no
        // set-up of their own.
        std::filesystem::create_directories(full.substr(0, full.rfind('/')));
        WriteText(full, text);
    }
    // An archive made by tar itself with -P, so that its member names stay as given.
    bool RawTar(const std::string& archive, const std::string& dir, const std::string& member)
    {
        const pid_t pid = ::fork();
        // The child must leave through _exit: a plain exit would flush stdio buffers copied from
        // the test process and run its exit handlers. Status 127 makes a failed chdir or exec look
        // like a failed tar to the parent.
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0)
                _exit(127);
            ::execl("/bin/tar", "tar", "-cPf", archive.c_str(), member.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    FileScratch m_Tmp;
};

// Names with spaces, leading dashes and shell syntax are single arguments, never options or code.
TEST_F(FileArchives, PackAndUnpackKeepsAwkwardNamesWhole)
{
    Make("src/with space.txt", "one");
    Make("src/-rf", "two");
    Make("src/$(touch pwned)", "three");
    for (bool compress : {false, true}) {
        const std::string name = compress ? "out.tgz" : "out.tar";
        // The member names travel in one string, separated by line feeds, which is why a space
        // inside a name does not split it.
        ASSERT_TRUE(Files::ShellArchiveFiles(P("src").c_str(), u"with space.txt\n-rf\n$(touch pwned)",
                                             U16(name).c_str(), compress, false));
        ASSERT_TRUE(Exists(m_Tmp / ("src/" + name))) << "a relative archive lands in the folder";
        std::filesystem::create_directories(m_Tmp / "x");
        ASSERT_TRUE(Files::ShellUnarchiveFiles(P("src/" + name).c_str(), P("x").c_str()));
        EXPECT_EQ(ReadText(m_Tmp / "x/with space.txt"), "one");
        EXPECT_EQ(ReadText(m_Tmp / "x/-rf"), "two");
        EXPECT_EQ(ReadText(m_Tmp / "x/$(touch pwned)"), "three");
        // Removed between rounds, so the compressed round cannot pass on files left by the plain
        // one.
        std::filesystem::remove_all(m_Tmp / "x");
    }
    // Had a shell expanded the name, touch would have left pwned in the source folder or in the
    // test's working folder, so both are looked at.
    EXPECT_FALSE(Exists(m_Tmp / "src/pwned"));
    EXPECT_FALSE(Exists("pwned"));
    EXPECT_FALSE(Files::ShellArchiveFiles(P("src").c_str(), u"with", u"bad.tar", false, false))
        << "'with' alone is not a member";

    EXPECT_TRUE(Files::ShellArchiveFiles(P("src").c_str(), u"-rf", P("gone.tar").c_str(), false, true));
    EXPECT_FALSE(Exists(m_Tmp / "src/-rf")) << "--remove-files is an option, not a member";
    EXPECT_FALSE(Files::ShellArchiveFiles(P("missing").c_str(), u"a", P("m.tar").c_str(), false, false));
}

TEST_F(FileArchives, UnpackRefusesMembersOutsideTheFolder)
{
    Make("inner/evil.txt", "evil");
    Make("plain.txt", "x");
    ASSERT_TRUE(RawTar(m_Tmp / "abs.tar", m_Tmp.path(), m_Tmp / "plain.txt"));
    // Packed from within inner, so the stored member name climbs out of its folder with two dots.
    ASSERT_TRUE(RawTar(m_Tmp / "dots.tar", m_Tmp / "inner", "../plain.txt"));
    std::filesystem::create_directories(m_Tmp / "dest/deeper");
    for (const char* archive : {"abs.tar", "dots.tar"}) {
        // Deleted before each try, so that finding it again would mean the archive had written it.
        std::filesystem::remove(m_Tmp / "plain.txt");
        EXPECT_FALSE(Files::ShellUnarchiveFiles(P(archive).c_str(), P("dest/deeper").c_str())) << archive;
        EXPECT_FALSE(Exists(m_Tmp / "plain.txt")) << archive;
        EXPECT_TRUE(std::filesystem::is_empty(m_Tmp / "dest/deeper")) << "nothing unpacked from " << archive;
    }
    EXPECT_FALSE(Files::ShellUnarchiveFiles(P("missing.tar").c_str(), P("dest").c_str()));
}

TEST_F(FileArchives, CompressAndUncompressOneFile)
{
    const std::string body(10000, 'z');
    Make("data.bin", body);
    ASSERT_TRUE(Files::ShellCompressFile(P("data.bin").c_str(), P("data.bin.pack").c_str(), true, true));
    EXPECT_FALSE(Exists(m_Tmp / "data.bin")) << "source removed";
    ASSERT_TRUE(Exists(m_Tmp / "data.bin.pack"));
    // Gives the packed data a name without a gzip suffix, which the uncompress call has to cope
    // with.
    std::filesystem::rename(m_Tmp / "data.bin.pack", m_Tmp / "data.bin");

    // data.bin becomes data.gz, gzip leaves data, which moves to the target.
    ASSERT_TRUE(Files::ShellUncompressFile(P("data.bin").c_str(), P("restored").c_str()));
    EXPECT_EQ(ReadText(m_Tmp / "restored"), body);
    EXPECT_FALSE(Exists(m_Tmp / "data.bin"));
    EXPECT_FALSE(Exists(m_Tmp / "data.gz"));
    EXPECT_FALSE(Exists(m_Tmp / "data"));
}

TEST_F(FileArchives, UncompressRenamesOnlyTheFilePart)
{
    Make("dir.v2/blob", "payload");
    ASSERT_TRUE(Files::ShellCompressFile(P("dir.v2/blob").c_str(), P("dir.v2/packed").c_str(), false, false));
    // The last '.' of this path is in dir.v2. Replacing what follows it would turn dir.v2/packed
    // into dir.gz, outside the folder.
    ASSERT_TRUE(Files::ShellUncompressFile(P("dir.v2/packed").c_str(), P("dir.v2/plain").c_str()));
    EXPECT_EQ(ReadText(m_Tmp / "dir.v2/plain"), "payload");
    EXPECT_FALSE(Exists(m_Tmp / "dir.gz")) << "a '.' in a folder name is not the file's type";
}

TEST_F(FileArchives, CompressFailuresLeaveNoTarget)
{
    Make("same", "keep me");
    EXPECT_FALSE(Files::ShellCompressFile(P("same").c_str(), P("same").c_str(), false, false));
    EXPECT_EQ(ReadText(m_Tmp / "same"), "keep me") << "never packed onto itself";
    EXPECT_FALSE(Files::ShellCompressFile(P("missing").c_str(), P("t.gz").c_str(), false, false));
    EXPECT_FALSE(Exists(m_Tmp / "t.gz"));
    Make("notgz", "plain text");
    EXPECT_FALSE(Files::ShellUncompressFile(P("notgz").c_str(), P("t").c_str()));
    EXPECT_FALSE(Exists(m_Tmp / "t"));
}

// A source that cannot be removed ends the retries: the call answers instead of spinning.
TEST_F(FileArchives, RemovalRetryIsBounded)
{
    Make("stuck", "data");
    const int fd = ::open((m_Tmp / "stuck").c_str(), O_RDONLY);
    int flags = 0;
    // Permission bits do not stop root from deleting a file, but the immutable flag does, while
    // the file can still be read and packed. Setting it needs privilege and a file system that
    // supports it. The comma expression adds the bit to the flags just read before writing them
    // back.
    const bool immutable = fd != -1 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        if (fd != -1)
            ::close(fd);
        GTEST_SKIP() << "cannot make a file that resists removal here";
    }
    // Kept in a variable so that the immutable bit is cleared before anything is checked; until
    // then the file cannot be deleted by any clean-up.
    const bool result = Files::ShellCompressFile(P("stuck").c_str(), P("stuck.gz").c_str(), false, true);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    // Failing to remove the source makes the call answer false, although the packed file exists
    // and stays.
    EXPECT_FALSE(result);
    EXPECT_TRUE(Exists(m_Tmp / "stuck"));
    EXPECT_TRUE(Exists(m_Tmp / "stuck.gz"));
}

} // namespace

} // namespace FileArchives_test
} // namespace
