/*
 * Exercises the stdio-like functions of pz, which work on QFile handles, with real files in a
 * scratch folder and with a file embedded as a Qt resource. Many tests prepare a file with
 * WriteText, work on it through pz and check it with ReadText, so the layer is not judged by its
 * own output alone. ReadAll and ReadRest go the other way and read through the layer. A test owns
 * the handles it gets from pz::fopen and returns them with pz::fclose. Where a file is read back
 * while a handle is open, a flush or the end of a stream comes first.
 */
#include <Platform/IO/File.h>
#include "FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace {
namespace File_test {

namespace {

using qortest::Exists;
using qortest::FileScratch;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

// Has to match the embedded file byte for byte. It is 15 bytes long with the line feed, and
// "resource" begins at offset 6, which the seek test relies on.
constexpr char kResourceText[] = "hello resource\n";

// The whole content from the current position on, read through the layer.
std::string ReadRest(QFile* f)
{
    std::string out;
    char buf[256];
    unsigned long n;
    // With an item size of 1 the result is the number of bytes in buf. A result of 0 ends the loop
    // both at the end of the file and when the handle cannot be read, so callers see an empty
    // string in either case.
    while ((n = pz::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return out;
}

// A failed open gives the text "<null>", so a comparison can tell it from a file that opened but
// is empty.
std::string ReadAll(const char* path, const char* mode = "r")
{
    QFile* f = pz::fopen(path, mode);
    if (!f)
        return "<null>";
    std::string text = ReadRest(f);
    pz::fclose(f);
    return text;
}

class FileLayer : public qortest::PlatformTest {
protected:
    // googletest builds a new fixture object for each test, so files made by one test are not
    // reached through the m_Tmp of another.
    FileScratch m_Tmp;
};

// ---------------------------------------------------------------------------------------------
// Names

// Unqualified names outside pz are the C library's; the layer's take and give QFile handles.
static_assert(std::is_same_v<decltype(fopen("", "")), FILE*>, "a global fopen binds to libc");
// decltype does not evaluate its operand, so these checks open no file. A changed return type or a
// lost overload stops the build instead of failing a test.
static_assert(std::is_same_v<decltype(::fopen("", "")), FILE*>, "::fopen is libc's");
static_assert(std::is_same_v<decltype(pz::fopen("", "")), QFile*>, "pz::fopen opens QFiles");
static_assert(std::is_same_v<decltype(pz::fopen(u"", u"")), QFile*>, "and has a UTF-16 form");
// The cast gives the null pointer a type, and that type alone chooses between the QFile and the
// FILE form of fread.
static_assert(std::is_same_v<decltype(pz::fread(nullptr, 1, 1, static_cast<QFile*>(nullptr))), unsigned long>,
              "fread on a QFile");
static_assert(std::is_same_v<decltype(pz::fread(nullptr, 1, 1, static_cast<FILE*>(nullptr))), size_t>,
              "libc's fread stays reachable inside pz for a FILE*");

TEST_F(FileLayer, GlobalNamesStillReachTheCLibrary)
{
    const std::string path = m_Tmp / "libc.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fwrite("abc", 1, 3, f), 3u);
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(ReadText(path), "abc");
    EXPECT_EQ(ReadAll(path.c_str()), "abc") << "and the layer reads what libc wrote";
}

// ---------------------------------------------------------------------------------------------
// Open modes

TEST_F(FileLayer, ReadPlusOnMissingFileFailsAndCreatesNothing)
{
    const std::string path = m_Tmp / "missing.bin";
    EXPECT_EQ(pz::fopen(path.c_str(), "r+"), nullptr);
    EXPECT_EQ(pz::fopen(path.c_str(), "r+b"), nullptr);
    // The wide form takes its mode as UTF-16 as well, so mode parsing is checked on both character
    // types.
    EXPECT_EQ(pz::fopen(U16(path).c_str(), u"r+"), nullptr);
    // Checked once after all three attempts, so a file left behind by any of them would be found.
    EXPECT_FALSE(Exists(path));
}

TEST_F(FileLayer, ReadPlusOnExistingFileReadsAndWrites)
{
    const std::string path = m_Tmp / "rw.bin";
    WriteText(path, "abcdef");
    QFile* f = pz::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    char two[2];
    EXPECT_EQ(pz::fread(two, 1, 2, f), 2u);
    EXPECT_EQ(std::string(two, 2), "ab");
    // The read left the position at 2, so the write replaces "cd" at offsets 2 and 3. No seek
    // stands between the read and the write, although C's own streams ask for one there.
    EXPECT_EQ(pz::fwrite("XY", 1, 2, f), 2u);
    pz::fclose(f);
    EXPECT_EQ(ReadText(path), "abXYef") << "r+ neither truncates nor appends";
}

TEST_F(FileLayer, WritePlusCreatesAnEmptyFileOrTruncates)
{
    const std::string path = m_Tmp / "new.bin";
    QFile* f = pz::fopen(path.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(f->size(), 0);
    EXPECT_EQ(pz::fwrite("hello", 1, 5, f), 5u);
    // Without this seek ReadRest would start at offset 5, behind the written bytes, and return an
    // empty string.
    EXPECT_EQ(pz::fseek(f, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadRest(f), "hello") << "w+ reads back";
    pz::fclose(f);

    // The file holds "hello" at this point. Nothing is written through the new handle, so the
    // empty result can only come from the open itself.
    f = pz::fopen(U16(path).c_str(), u"w+b");
    ASSERT_NE(f, nullptr);
    pz::fclose(f);
    EXPECT_EQ(ReadText(path), "") << "w+ truncates an existing file";
}

TEST_F(FileLayer, WriteTruncatesAndIsWriteOnly)
{
    const std::string path = m_Tmp / "w.bin";
    WriteText(path, "old content");
    QFile* f = pz::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    char c;
    EXPECT_EQ(pz::fread(&c, 1, 1, f), 0u) << "write-only";
    EXPECT_EQ(pz::fwrite("new", 1, 3, f), 3u);
    pz::fclose(f);
    // The old text shows whether the open truncated: writing "new" over the start of "old content"
    // without truncation would leave "new content".
    EXPECT_EQ(ReadText(path), "new");
}

TEST_F(FileLayer, AppendWritesAtTheEnd)
{
    const std::string path = m_Tmp / "a.bin";
    WriteText(path, "abc");
    QFile* f = pz::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pz::fwrite("def", 1, 3, f), 3u);
    pz::fclose(f);
    EXPECT_EQ(ReadText(path), "abcdef");

    // The first half appended to an existing file; this one has no file to append to, and creating
    // it is enough, since nothing is written.
    const std::string fresh = m_Tmp / "a-new.bin";
    f = pz::fopen(fresh.c_str(), "a");
    ASSERT_NE(f, nullptr) << "append creates a missing file";
    pz::fclose(f);
    EXPECT_TRUE(Exists(fresh));
}

TEST_F(FileLayer, OnlyTheFirstTwoModeCharactersCount)
{
    const std::string path = m_Tmp / "m.bin";
    WriteText(path, "0123");
    // "rb+" has 'b' second: read-only, whatever follows.
    QFile* f = pz::fopen(path.c_str(), "rb+");
    ASSERT_NE(f, nullptr);
    // A write that the open mode forbids is reported as 0 bytes, not as a negative value.
    EXPECT_EQ(pz::fwrite("x", 1, 1, f), 0u);
    pz::fclose(f);
    EXPECT_EQ(ReadText(path), "0123");
}

TEST_F(FileLayer, AnyOtherModeLetterOpensReadOnly)
{
    const std::string path = m_Tmp / "x.bin";
    WriteText(path, "data");
    // The list covers an unknown letter, the same with '+', a capital letter, no letter at all,
    // and a known letter that comes second. The '+' does not turn any of them into read-write.
    for (const char* mode : {"x", "x+", "R+", "", "+w"}) {
        QFile* f = pz::fopen(path.c_str(), mode);
        ASSERT_NE(f, nullptr) << mode;
        EXPECT_EQ(pz::fwrite("z", 1, 1, f), 0u) << mode;
        // The refused write must not have moved the position, or the text read here would lack its
        // start.
        EXPECT_EQ(ReadRest(f), "data") << mode;
        pz::fclose(f);
    }
    QFile* f = pz::fopen(path.c_str(), nullptr);
    ASSERT_NE(f, nullptr) << "a null mode is the empty mode";
    pz::fclose(f);
    // In C, 'x' belongs to exclusive creation. Here it creates nothing, so a missing file stays
    // missing.
    EXPECT_EQ(pz::fopen((m_Tmp / "none").c_str(), "x"), nullptr) << "read-only opening of a missing file";
    EXPECT_FALSE(Exists(m_Tmp / "none"));
    EXPECT_EQ(ReadText(path), "data");
}

TEST_F(FileLayer, NullOrEmptyPathOpensNothing)
{
    EXPECT_EQ(pz::fopen(static_cast<const char*>(nullptr), "r"), nullptr);
    // Mode "w" would create a file if it had a name, so the empty path has to be refused by
    // itself.
    EXPECT_EQ(pz::fopen("", "w"), nullptr);
    EXPECT_EQ(pz::fopen(static_cast<const char16_t*>(nullptr), u"r"), nullptr);
}

TEST_F(FileLayer, Utf8PathsAreConverted)
{
    // The name mixes two-byte and three-byte UTF-8 characters. If the bytes were taken one by one
    // as characters, the layer would look for another name and ReadAll would return "<null>".
    const std::string path = m_Tmp / "Zürich-東京.txt";
    WriteText(path, "utf8");
    EXPECT_EQ(ReadAll(path.c_str()), "utf8");
    QFile* f = pz::fopen(U16(path).c_str(), u"r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadRest(f), "utf8");
    pz::fclose(f);
}

TEST_F(FileLayer, Utf8PathIsCutAt4095Units)
{
    // A real file whose path is exactly 4095 characters long, in folders of 200-character names.
    std::string path = m_Tmp.path();
    // Each pass adds 201 characters, and the loop stops once the path has 3873 or more. From there
    // it has at most 4073, so after the next slash 21 to 221 characters remain for the file name,
    // which fits the usual limit of 255 for one name.
    while (path.size() + 1 + 200 + 1 + 20 < 4095) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path.size();
    }
    path += "/";
    path += std::string(4095 - path.size(), 'f');
    ASSERT_EQ(path.size(), 4095u);
    // 4095 characters is the longest path Linux takes in one call, as its limit of 4096 includes
    // the ending zero. The file can therefore be created by its full name.
    WriteText(path, "long");
    ASSERT_EQ(ReadText(path), "long");

    // The tail adds 17 characters, 4112 in all. Cutting at 4095 leaves exactly the name of the
    // existing file, so a successful read proves where the cut is made.
    const std::string longer = path + "-tail-that-is-cut";
    EXPECT_EQ(ReadAll(longer.c_str()), "long") << "the units past 4095 are cut off";
}

// ---------------------------------------------------------------------------------------------
// Embedded resources

TEST_F(FileLayer, ResourcePathReadsTheEmbeddedFile)
{
    EXPECT_EQ(ReadAll(":/pztest/hello.txt"), kResourceText);
    EXPECT_EQ(ReadAll(":/pztest/hello.txt", "rb"), kResourceText);
}

TEST_F(FileLayer, ResourceUrlsWithOneOrThreeSlashesOpenTheResource)
{
    for (const char* url : {"qrc:/pztest/hello.txt", "qrc:///pztest/hello.txt", "qrc://pztest/hello.txt"}) {
        // The counter is not reset between tests, so only the difference to a value taken just
        // before counts.
        const uint64 before = pz::_FileOpenAttempts();
        EXPECT_EQ(ReadAll(url), kResourceText) << url;
        EXPECT_EQ(pz::_FileOpenAttempts() - before, 2u) << url << ": the path as given, then once rewritten";
    }
    QFile* f = pz::fopen(u"qrc:///pztest/hello.txt", u"r");
    ASSERT_NE(f, nullptr);
    // fileName shows the path that opened in the end: the scheme and its three slashes have become
    // ":/".
    EXPECT_EQ(f->fileName(), QStringLiteral(":/pztest/hello.txt"));
    pz::fclose(f);
}

TEST_F(FileLayer, MissingResourceFailsAfterExactlyOneRetry)
{
    uint64 before = pz::_FileOpenAttempts();
    EXPECT_EQ(pz::fopen("qrc:/pztest/missing.txt", "r"), nullptr);
    EXPECT_EQ(pz::_FileOpenAttempts() - before, 2u);

    // The rewritten text starts with ":/", never with "qrc:/" again.
    before = pz::_FileOpenAttempts();
    // One rewrite gives ":/qrc:/pztest/hello.txt", which names no resource. A second rewrite would
    // reach the existing file, so both the null result and the count of 2 guard against a loop.
    EXPECT_EQ(pz::fopen("qrc:/qrc:/pztest/hello.txt", "r"), nullptr);
    EXPECT_EQ(pz::_FileOpenAttempts() - before, 2u);

    before = pz::_FileOpenAttempts();
    EXPECT_EQ(pz::fopen(":/pztest/missing.txt", "r"), nullptr);
    EXPECT_EQ(pz::_FileOpenAttempts() - before, 1u) << "no retry without the URL prefix";
}

TEST_F(FileLayer, CapitalOrSlashlessPrefixIsNotRewritten)
{
    uint64 before = pz::_FileOpenAttempts();
    EXPECT_EQ(pz::fopen("QRC:/pztest/hello.txt", "r"), nullptr);
    EXPECT_EQ(pz::fopen("Qrc:/pztest/hello.txt", "r"), nullptr);
    EXPECT_EQ(pz::fopen("qrc:pztest/hello.txt", "r"), nullptr);
    EXPECT_EQ(pz::_FileOpenAttempts() - before, 3u) << "one attempt each";

    // A real file of that name opens as a plain relative path.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and set back before
    // the result is compared.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(m_Tmp.path().c_str()), 0);
    ASSERT_EQ(::mkdir("QRC:", 0700), 0);
    ASSERT_EQ(::mkdir("QRC:/pztest", 0700), 0);
    WriteText("QRC:/pztest/hello.txt", "a plain file");
    // The path is relative and resolves only while m_Tmp is the working directory, so the text is
    // read now and kept for the check below.
    const std::string got = ReadAll("QRC:/pztest/hello.txt");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(got, "a plain file");
}

TEST_F(FileLayer, ResourcesAreReadOnly)
{
    EXPECT_EQ(pz::fopen(":/pztest/hello.txt", "w"), nullptr);
    EXPECT_EQ(pz::fopen(":/pztest/hello.txt", "w+"), nullptr);
    EXPECT_EQ(pz::fopen(":/pztest/hello.txt", "a"), nullptr);
    // Here null does not mean a missing file, as it does in the "r+" test above, because the same
    // path opens with "r".
    EXPECT_EQ(pz::fopen(":/pztest/hello.txt", "r+"), nullptr) << "the resource exists: read-write is asked and refused";
    EXPECT_EQ(pz::fopen("qrc:/pztest/hello.txt", "r+"), nullptr);
    EXPECT_EQ(ReadAll(":/pztest/hello.txt"), kResourceText);
}

TEST_F(FileLayer, ResourceSeeksAndSizes)
{
    QFile* f = pz::fopen("qrc:/pztest/hello.txt", "r");
    ASSERT_NE(f, nullptr);
    // lseek64 returns the new position, so a seek to the end doubles as a size query and gives 15.
    EXPECT_EQ(pz::lseek64(f, 0, SEEK_END), static_cast<long>(std::strlen(kResourceText)));
    // The end is reported as soon as the position is there. C's feof would turn true only after a
    // read had failed.
    EXPECT_TRUE(pz::feof(f));
    EXPECT_EQ(pz::lseek64(f, 6, SEEK_SET), 6);
    EXPECT_EQ(ReadRest(f), "resource\n");
    EXPECT_FALSE(pz::fflock(f, 0)) << "a resource has no descriptor to lock";
    pz::fclose(f);
}

// ---------------------------------------------------------------------------------------------
// Reading, writing and positions

TEST_F(FileLayer, ReadAndWriteCountBytesNotItems)
{
    const std::string path = m_Tmp / "bytes.bin";
    QFile* f = pz::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    const char twelve[] = "0123456789AB";
    // The item size and the count are only multiplied. Callers that compare the result with the
    // number of items, as with C's fwrite, would be wrong here.
    EXPECT_EQ(pz::fwrite(twelve, 4, 3, f), 12u) << "4 x 3 bytes written: 12, not 3";
    EXPECT_EQ(pz::fseek(f, 0, SEEK_SET), 0);
    char buf[32] = {};
    EXPECT_EQ(pz::fread(buf, 4, 3, f), 12u) << "4 x 3 bytes read: 12, not 3";
    EXPECT_EQ(std::string(buf, 12), twelve);
    EXPECT_TRUE(pz::feof(f));

    EXPECT_EQ(pz::fseek(f, 2, SEEK_SET), 0);
    // From offset 2 there are 10 bytes left of the 20 asked for. That is two whole items and half
    // of a third, and the half is delivered and counted too.
    EXPECT_EQ(pz::fread(buf, 4, 5, f), 10u) << "a short read gives the bytes there were";
    EXPECT_EQ(pz::fread(buf, 4, 5, f), 0u);
    pz::fclose(f);
}

TEST_F(FileLayer, SeeksFromEachOrigin)
{
    const std::string path = m_Tmp / "seek.bin";
    WriteText(path, "0123456789");
    QFile* f = pz::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pz::lseek64(f, 4, SEEK_SET), 4);
    EXPECT_EQ(pz::ftell(f), 4);
    // The positions follow one another: 4, then 4 + 3 = 7, then 7 - 5 = 2, and from the end 10 - 1
    // = 9, which is the last byte.
    EXPECT_EQ(pz::lseek64(f, 3, SEEK_CUR), 7);
    EXPECT_EQ(pz::lseek64(f, -5, SEEK_CUR), 2) << "a negative offset moves back";
    EXPECT_EQ(pz::lseek64(f, -1, SEEK_END), 9);
    char c = 0;
    EXPECT_EQ(pz::fread(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, '9');

    EXPECT_EQ(pz::lseek64(f, 1, SEEK_SET), 1);
    EXPECT_EQ(pz::lseek64(f, 0, 3), -1) << "an unknown origin";
    EXPECT_EQ(pz::lseek64(f, 0, -1), -1);
    EXPECT_EQ(pz::ftell(f), 1) << "and the position stays";
    EXPECT_EQ(pz::fseek(f, 0, 3), -1);
    // This would lead to 1 - 20 = -19. The refusal leaves the position at 1, so the next relative
    // seek ends at 1 + 5 = 6.
    EXPECT_EQ(pz::fseek(f, -20, SEEK_CUR), -1) << "a refused seek";
    EXPECT_EQ(pz::ftell(f), 1);
    EXPECT_EQ(pz::fseek(f, 5, SEEK_CUR), 0);
    EXPECT_EQ(pz::ftell(f), 6);
    pz::fclose(f);
}

TEST_F(FileLayer, ResizeFlushAndDescriptor)
{
    const std::string path = m_Tmp / "size.bin";
    QFile* f = pz::fopen(path.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pz::fileno(f), f) << "the handle stands for its own descriptor";
    EXPECT_EQ(pz::fwrite("abcdefgh", 1, 8, f), 8u);
    // ReadText opens the file by its path and sees only what has left the QFile's buffer, hence
    // the flush while f is still open.
    EXPECT_EQ(pz::fflush(f), 0);
    EXPECT_EQ(ReadText(path), "abcdefgh") << "flushed to the file";
    EXPECT_EQ(pz::_chsize_s(pz::fileno(f), 3), 0);
    EXPECT_EQ(ReadText(path), "abc");
    // Growing from 3 to 5 bytes fills the gap with zeros, which the comparison after the close
    // confirms.
    EXPECT_EQ(pz::ftruncate(f, 5), 0);
    EXPECT_EQ(f->size(), 5);
    EXPECT_EQ(pz::lseek64(pz::fileno(f), 0, SEEK_END), 5);
    EXPECT_EQ(pz::setvbuf(f, nullptr, _IOFBF, 4096), 0);
    EXPECT_EQ(pz::ferror(f), 0);
    pz::clearerr(f);
    pz::fclose(f);
    // The length is given explicitly, since a string built from the literal alone would end at the
    // first zero byte.
    EXPECT_EQ(ReadText(path), std::string("abc\0\0", 5));

    QFile* ro = pz::fopen(path.c_str(), "r");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(pz::ftruncate(ro, 1), -1) << "a read-only file is not resized";
    pz::fclose(ro);
}

TEST_F(FileLayer, NullHandlesAnswerTheirFailureValues)
{
    // A typed variable is used because a bare nullptr would fit both the QFile and the FILE form
    // of fread.
    QFile* none = nullptr;
    char buf[4];
    EXPECT_EQ(pz::fclose(none), 0);
    EXPECT_EQ(pz::fflush(none), -1);
    EXPECT_EQ(pz::lseek64(none, 0, SEEK_SET), -1);
    EXPECT_EQ(pz::fseek(none, 0, SEEK_SET), -1);
    EXPECT_EQ(pz::ftell(none), -1);
    EXPECT_EQ(pz::fileno(none), nullptr);
    EXPECT_EQ(pz::_chsize_s(none, 0), -1);
    EXPECT_EQ(pz::ftruncate(none, 0), -1);
    EXPECT_EQ(pz::fread(buf, 1, 4, none), 0u);
    EXPECT_EQ(pz::fwrite(buf, 1, 4, none), 0u);
    // A null handle counts as being at its end, so a loop that runs until feof stops.
    EXPECT_TRUE(pz::feof(none));
    EXPECT_EQ(pz::ferror(none), 0);
    pz::clearerr(none);
    EXPECT_EQ(pz::setvbuf(none, nullptr, 0, 0), 0);
    EXPECT_FALSE(pz::fflock(none, 0));
    EXPECT_FALSE(pz::ffunlock(none, 0));
}

// ---------------------------------------------------------------------------------------------
// Locks

TEST_F(FileLayer, LockDoesNotBlockAndExcludesOtherOpens)
{
    const std::string path = m_Tmp / "lock.bin";
    WriteText(path, "x");
    // Both handles belong to this process. The lock therefore has to belong to the single open and
    // not to the process, or the second handle would be granted it too.
    QFile* first = pz::fopen(path.c_str(), "r+");
    QFile* second = pz::fopen(path.c_str(), "r");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    EXPECT_TRUE(pz::fflock(first, 0));
    EXPECT_TRUE(pz::fflock(first, 123)) << "the holder may take it again; the length is not used";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pz::fflock(second, 0)) << "held through another open of the same file";
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(1)) << "refused at once, not after waiting";

    EXPECT_TRUE(pz::ffunlock(first, 0));
    // The second handle was opened for reading only, and it can still take the lock and shut out
    // the first.
    EXPECT_TRUE(pz::fflock(second, 0)) << "free again";
    EXPECT_FALSE(pz::fflock(first, 0));
    EXPECT_TRUE(pz::ffunlock(second, 0));
    pz::fclose(second);
    pz::fclose(first);
}

TEST_F(FileLayer, ClosingReleasesTheLock)
{
    const std::string path = m_Tmp / "lock2.bin";
    WriteText(path, "x");
    QFile* first = pz::fopen(path.c_str(), "r");
    ASSERT_TRUE(pz::fflock(first, 0));
    // There is no ffunlock before this close, so the later success depends on the close alone.
    pz::fclose(first);
    QFile* second = pz::fopen(path.c_str(), "r");
    EXPECT_TRUE(pz::fflock(second, 0));
    pz::fclose(second);
}

// ---------------------------------------------------------------------------------------------
// C library streams over open files

TEST_F(FileLayer, SysHandlerMakesOneStreamAtTheCurrentPosition)
{
    const std::string path = m_Tmp / "sys.bin";
    WriteText(path, "0123456789");
    QFile* f = pz::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(pz::fseek(f, 3, SEEK_SET), 0);

    pz::FileSysHandler handler;
    FILE* stream = handler.GetHandler(f, 2);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(handler.GetHandler(f, 2), stream) << "the same stream the second time";
    // The stream starts where the QFile stands, at 3, and not at the start of the file.
    EXPECT_EQ(::ftell(stream), 3);
    char buf[4] = {};
    EXPECT_EQ(::fread(buf, 1, 3, stream), 3u);
    EXPECT_EQ(std::string(buf, 3), "345");

    handler.Close();
    // The stream has read on to offset 6, but the QFile still reports its own position. Code that
    // uses both must not expect one to follow the other.
    EXPECT_EQ(pz::ftell(f), 3) << "closing the stream leaves the QFile open";
    ASSERT_EQ(pz::fseek(f, 7, SEEK_SET), 0);
    FILE* again = handler.GetHandler(f, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(::ftell(again), 7) << "a new stream at the then current position";
    EXPECT_EQ(::fread(buf, 1, 3, again), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");

    // The QFile is closed first on purpose: the stream must own what it reads from, as it is
    // rewound and read again afterwards.
    pz::fclose(f);
    EXPECT_EQ(::fseek(again, 0, SEEK_SET), 0);
    EXPECT_EQ(::fread(buf, 1, 2, again), 2u) << "the stream outlives the QFile";
    EXPECT_EQ(std::string(buf, 2), "01");
    handler.Close();
    EXPECT_EQ(handler.GetHandler(nullptr, 2), nullptr);
}

TEST_F(FileLayer, SysHandlerWritesInTheStreamsMode)
{
    const std::string path = m_Tmp / "sysw.bin";
    QFile* f = pz::fopen(path.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    {
        pz::FileSysHandler handler;
        FILE* stream = handler.GetHandler(f, 5);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(::fwrite("via libc", 1, 8, stream), 8u);
    } // the destructor closes the stream, which writes it out
    // The text sat in the C library's buffer until the handler went out of scope, so this check
    // has to follow the inner block. The QFile itself is still open.
    EXPECT_EQ(ReadText(path), "via libc");
    pz::fclose(f);

    QFile* resource = pz::fopen(":/pztest/hello.txt", "r");
    ASSERT_NE(resource, nullptr);
    pz::FileSysHandler none;
    EXPECT_EQ(none.GetHandler(resource, 2), nullptr) << "a resource has no descriptor";
    pz::fclose(resource);
}

} // namespace

} // namespace File_test
} // namespace
