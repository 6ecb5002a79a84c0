// The folder listing reads folders itself; Qt's directory classes, which it stands in for, are the
// reference: the same entries in the same order, with the same absolute paths, times and sizes.
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FolderData.h>
#include "FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace FolderScan_test {

using pz::FolderData;
using qortest::FileScratch;
using qortest::U16;
using qortest::U8;
using qortest::WriteText;

// One listed item, reduced to what both readers can be asked for. The time is in microseconds
// since the epoch. Vectors of entries are compared element by element, so a different order fails
// a test as much as a wrong value does.
struct Entry {
    std::string path;
    int64_t micros;
    uint64_t size;
    bool operator==(const Entry& o) const { return path == o.path && micros == o.micros && size == o.size; }
};

// Lets gtest print a mismatch as text, such as "/d/a.txt @1600000000987000 #5", instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.path << " @" << e.micros << " #" << e.size;
}

// What the listing gave before it read folders itself.
std::vector<Entry> QtListing(const std::string& folder, const char16_t* pattern, QDir::Filters filter, bool seconds)
{
    QDir dir(QString::fromStdString(folder));
    // Null means no name filter at all; an empty pattern is still handed to Qt as a filter.
    if (pattern)
        dir.setNameFilters(QStringList(QString::fromUtf16(pattern)));
    dir.setFilter(filter);
    // Unsorted keeps the order in which Qt meets the entries, so the comparison covers the reading
    // order too.
    dir.setSorting(QDir::NoSort);
    std::vector<Entry> out;
    for (const QFileInfo& info : dir.entryInfoList()) {
        // Qt's value counts whole milliseconds: 987654321 ns past the second becomes 987 ms, then
        // 987000 µs.
        const int64_t ms = info.lastModified().toMSecsSinceEpoch();
        pz::Time t;
        // The division cuts toward zero: 1600000000987 ms gives 1600000000 s, and the -1500 ms of
        // B.TXT give -1 s, not -2.
        if (seconds)
            t.FromTimestamp(static_cast<int32>(ms / 1000));
        else
            t = pz::Time(ms * 1000);
        out.push_back({info.absoluteFilePath().toStdString(), t.GetTime(), static_cast<uint64_t>(info.size())});
    }
    return out;
}

std::vector<Entry> Files(const FolderData& list)
{
    std::vector<Entry> out;
    for (const FolderData::PFileInfo& f : list.files)
        out.push_back({U8(f.path.GetString()), f.time.GetTime(), f.size});
    return out;
}

std::vector<Entry> Folders(const FolderData& list)
{
    std::vector<Entry> out;
    for (const pz::shared_ptr<FolderData>& f : list.folders) {
        std::string p = U8(f->path.GetString());
        p.pop_back(); // the listing object's own trailing '/'
        out.push_back({p, f->time.GetTime(), 0});
    }
    return out;
}

// Sets access and modification time alike, on a link itself rather than on its target. Call it
// after the last write to a file, or the last entry made in a folder, as those set the time anew.
void Touch(const std::string& path, time_t sec, long nsec)
{
    const struct timespec ts[2] = {{sec, nsec}, {sec, nsec}};
    ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW);
}

// Every kind of entry the two readers could tell apart differently.
class ListingLikeQt : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        const std::string& d = m_Tmp.path();
        // Names that differ in case, hold non-ASCII letters, or contain wildcard and regex
        // characters, so a reader that takes such a character for syntax gives another result than
        // Qt.
        for (const char* name : {"a.txt", "B.TXT", "c.Txt.bak", "noext", "\xC3\xA9t\xC3\xA9.txt", "\xC3\x89TE.log",
                                 "name with space.txt", "weird*?.txt", "a+b(c)^$.txt", "back\\slash", "x.MP4", "y.mp4",
                                 "2024-01-02_10-00-00_000.xq"})
            WriteText(m_Tmp / name, name);
        WriteText(m_Tmp / ".hidden.txt", "h");
        Touch(m_Tmp / "a.txt", 1600000000, 987654321);
        // One millisecond past the epoch, the smallest time above zero that survives the cut to
        // milliseconds. Zero itself has its own test.
        Touch(m_Tmp / "noext", 0, 1000000);
        // The nanoseconds count forward from the second, so this is -2 s + 0.5 s = -1.5 s, before
        // the epoch.
        Touch(m_Tmp / "B.TXT", -2, 500000000);
        ::mkdir((m_Tmp / "sub").c_str(), 0755);
        ::mkdir((m_Tmp / "sub.txt").c_str(), 0755);
        ::mkdir((m_Tmp / ".hiddendir").c_str(), 0755);
        Touch(m_Tmp / "sub", 1500000000, 1000000);
        ::mkfifo((m_Tmp / "fifo").c_str(), 0644);
        ::mkfifo((m_Tmp / "fifo.txt").c_str(), 0644);
        // Links to a file, a folder, nothing and a fifo: whether each is listed as a file, a
        // folder or not at all must follow Qt.
        EXPECT_EQ(::symlink((d + "/a.txt").c_str(), (m_Tmp / "link.txt").c_str()), 0);
        EXPECT_EQ(::symlink("sub", (m_Tmp / "linkdir").c_str()), 0);
        EXPECT_EQ(::symlink("missing", (m_Tmp / "broken.txt").c_str()), 0);
        EXPECT_EQ(::symlink("fifo", (m_Tmp / "linkfifo.txt").c_str()), 0);
        EXPECT_EQ(::symlink("sub", (m_Tmp / ".hiddenlink").c_str()), 0);
    }

    FileScratch m_Tmp;
};

// Some patterns fit nothing, such as "*.t", which must not be satisfied by the start of ".txt".
// Pairs such as "*.txt" and "*.TXT", or the two accented letters, show how case is treated.
const char16_t* const kPatterns[] = {nullptr,   u"*",         u"",       u"*.txt",  u"*.TXT",   u"?.txt",
                                     u"a*",     u"*a*",       u"*.*",    u"link*",  u"*b*.txt", u"a+b(c)^$.txt",
                                     u"A.TXT",  u"\u00E9*",   u"\u00C9*", u"weird*", u"*.x?t",   u"**",
                                     u"*?",     u"back\\slash", u"*.mp4", u"*.xq",   u"s?b",     u"*[ab]*",
                                     u"[!a]*",  u"*.t"};

TEST_F(ListingLikeQt, FilesAndFoldersForEveryPattern)
{
    // Four spellings of one folder; the paths reported for each have to match Qt's.
    for (const std::string& folder : {m_Tmp.path(), m_Tmp.path() + "/", m_Tmp.path() + "//", m_Tmp.path() + "/sub/.."}) {
        for (const char16_t* pattern : kPatterns) {
            SCOPED_TRACE(folder + " pattern " + (pattern ? U8(pattern) : std::string("null")));
            FolderData list(U16(folder).c_str());
            list.path.SetString(U16(folder).c_str()); // as given, also without the trailing '/'
            list.GetFileData(pattern);
            EXPECT_EQ(Files(list), QtListing(folder, pattern, QDir::Files, false));
            // Success does not mean a match: "*.xq" fits no folder here, and the call must still
            // return true with an empty list.
            ASSERT_TRUE(list.GetFolderData(pattern));
            std::vector<Entry> folders = QtListing(folder, pattern, QDir::Dirs | QDir::NoDot | QDir::NoDotDot, false);
            for (Entry& e : folders)
                e.size = 0; // a listing object has no size
            EXPECT_EQ(Folders(list), folders);
        }
    }
}

TEST_F(ListingLikeQt, RegexFilterSeesUtf8NamesAndWholeSeconds)
{
    for (const char* regex : {"", "\\.txt$", "^\xC3\xA9", "^[A-Z]", "(\\.mp4$)|(\\.xq$)"}) {
        SCOPED_TRACE(regex);
        FolderData list(U16(m_Tmp.path()).c_str());
        ASSERT_TRUE(list.OpenFileDataAndFilterByRegex(regex));
        std::vector<Entry> want;
        QRegExp re(QString::fromUtf8(regex), Qt::CaseSensitive, QRegExp::RegExp2);
        // indexIn searches within the name, so the empty regex keeps each file and "^[A-Z]" keeps
        // B.TXT but not the name that starts with an accented capital.
        for (const Entry& e : QtListing(m_Tmp.path(), nullptr, QDir::Files, true))
            if (re.indexIn(QFileInfo(QString::fromStdString(e.path)).fileName()) >= 0)
                want.push_back(e);
        EXPECT_EQ(Files(list), want);
    }
}

// Qt took a time of exactly 0 for none and gave the zone's offset instead; 0 stays 0.
TEST_F(ListingLikeQt, FileOfTimeZeroIsAtZeroInEveryZone)
{
    ::mkdir((m_Tmp / "epoch").c_str(), 0755);
    WriteText(m_Tmp / "epoch/zero", "0");
    Touch(m_Tmp / "epoch/zero", 0, 0);
    // Comes after the file is written, since adding an entry changes the folder's own time.
    Touch(m_Tmp / "epoch", 1, 0);
    const char* before = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer from getenv. The pointer
    // itself is later tested only for null.
    const std::string saved = before ? before : "";
    // One zone without an offset, one east and one west of it, so an offset slipped in with either
    // sign would show as a nonzero time.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ::setenv("TZ", zone, 1);
        ::tzset();
        FolderData list(U16(m_Tmp / "epoch").c_str());
        ASSERT_TRUE(list.OpenFileData(u"*", false));
        ASSERT_EQ(list.files.size(), 1u);
        EXPECT_EQ(list.files[0].time.GetTime(), 0);
        // The same file through the regex route, which works in whole seconds.
        ASSERT_TRUE(list.OpenFileDataAndFilterByRegex("zero"));
        ASSERT_EQ(list.files.size(), 1u);
        EXPECT_EQ(list.files[0].time.GetTime(), 0);
    }
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// The closed folder is also empty, so the test holds for a user whom mode 0 does not keep out.
TEST_F(ListingLikeQt, MissingAndUnreadableFoldersListNothing)
{
    ::mkdir((m_Tmp / "closed").c_str(), 0);
    WriteText(m_Tmp / "plain", "x");
    for (const char* rel : {"missing", "closed", "plain"}) {
        SCOPED_TRACE(rel);
        FolderData list(U16(m_Tmp / rel).c_str());
        // Opening returns true though there was nothing to read; a caller can tell only from the
        // empty lists.
        EXPECT_TRUE(list.OpenFolderData(u"*", u"*", true));
        EXPECT_TRUE(list.files.empty());
        EXPECT_TRUE(list.folders.empty());
        list.GetFileDataFiltered(".*");
        EXPECT_TRUE(list.files.empty());
    }
}

} // namespace FolderScan_test
} // namespace
