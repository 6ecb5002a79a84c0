// Mapped files: opening by path and by temporary name, the mapping's range and page offset, the
// registry of shared read-only mappings, copies, resizing on close, write-back and pinning.
#include <Platform/IO/MapFile.h>

#include "support/CaptureLog.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/Utils/Platform.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace MapFile_test {

using namespace pz;
using qortest::U16;

namespace {

// AddressSanitizer and ThreadSanitizer answer mlock themselves, with success and without asking
// the kernel; the on-fault pinning (the mlock2 system call) reaches the kernel under them too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMlockReachesKernel = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC announces its sanitizers with the __SANITIZE_ macros and Clang with __has_feature, so both
// routes must give the same value. The inner test is nested because a compiler without
// __has_feature could not parse the call in the outer condition.
constexpr bool kMlockReachesKernel = false;
#else
constexpr bool kMlockReachesKernel = true;
#endif
#else
constexpr bool kMlockReachesKernel = true;
#endif

// Reaches the open file behind a map file, to see where the view sits in the mapping.
struct MapFileProbe : MapFile {
    using MapFile::m_File;
};

// The i * 7 term alone repeats every 256 bytes, so all pages would look the same. The i / 251 term
// breaks that: offset 0 holds 0, while offset 4096 holds 28672 + 16, which is 16 in a byte. A view
// that starts on the wrong page therefore shows different text.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

// Asks the file system instead of the map file, so it sees the real length after a resize. A
// missing file gives -1, which keeps it apart from an empty one.
long DiskLength(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class MapFileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        static int counter = 0;
        // The process id separates test programs running side by side and the counter separates
        // tests within one program, since all of them share /tmp.
        m_Name = "qor-mf-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        // Has to match the path that the library builds for m_Name: tests plant files here and
        // check them, and TearDown removes this path, whether or not a file was made.
        m_TmpPath = "/tmp/" + m_Name + ".m47";
    }
    void TearDown() override
    {
        ::unlink(m_TmpPath.c_str());
        PlatformTest::TearDown();
    }
    static Exception& LastError() { return *Platform::GetLastErrorData(); }
    // Plants a known record before the call under test. Afterwards a different type shows that the
    // call recorded its own error, and an unchanged eCancelled shows that it recorded none.
    static void MarkLastError() { LastError().Set(0, Exception::eCancelled, 1, "marker", nullptr); }
    // Each call within a test writes the same data.bin, so a second call would replace the content
    // under maps that are still open.
    std::string File(const std::string& content)
    {
        const std::string path = m_Scratch / "data.bin";
        qortest::WriteText(path, content);
        return path;
    }
    // Takes the length from GetSize, so zero bytes inside the pattern do not end the text. The map
    // file must have a view when this is called.
    static std::string ViewText(const MapFile& m)
    {
        return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
    }
    // Returns 0 both for a path without an entry and for an entry whose count is 0; InStat tells
    // these two apart.
    static size_t StatCount(const std::string& path)
    {
        deque<pair<StringW, unsigned int>> stat;
        MapFile::GetSharedMapFileStat(stat);
        for (auto it = stat.begin(); it != stat.end(); ++it)
            if (qortest::U8(it->first.GetString()) == path)
                return it->second;
        return 0;
    }
    static bool InStat(const std::string& path)
    {
        deque<pair<StringW, unsigned int>> stat;
        MapFile::GetSharedMapFileStat(stat);
        for (auto it = stat.begin(); it != stat.end(); ++it)
            if (qortest::U8(it->first.GetString()) == path)
                return true;
        return false;
    }

    qortest::FileScratch m_Scratch;
    std::string m_Name;
    std::string m_TmpPath;
};

TEST_F(MapFileTest, TmpPathForms)
{
    struct Case {
        const char16_t* prefix;
        const char* expected;
    } cases[] = {{u"", "/tmp/cache.m47"}, {u"/data/", "/data/cache.m47"}};
    for (const Case& c : cases) {
        // The second argument goes in as the folder and comes back as the full path; an empty
        // folder falls back to /tmp/.
        StringW path(c.prefix);
        MapFile::GetTmpPath(u"cache", path);
        EXPECT_EQ(qortest::U8(path.GetString()), c.expected);
    }
}

TEST_F(MapFileTest, OpenMapCreatesPrivateTmpFile)
{
    EXPECT_FALSE(MapFile::ExistMap(U16(m_Name).c_str()));
    MapFile m;
    ASSERT_TRUE(m.OpenMap(U16(m_Name).c_str(), BinFile::eReadWrite));
    EXPECT_EQ(qortest::U8(m.GetPath()), m_TmpPath);
    EXPECT_EQ(qortest::PermBits(m_TmpPath), 0600u);
    EXPECT_TRUE(MapFile::ExistMap(U16(m_Name).c_str()));
}

TEST_F(MapFileTest, ExplicitPathMustExist)
{
    MapFile m;
    MarkLastError();
    // A path in the first argument has to name an existing file: even eReadWrite does not create
    // it, unlike the temporary name used with OpenMap.
    EXPECT_FALSE(m.CreateMap(U16(m_Scratch / "missing.bin").c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    EXPECT_EQ(LastError().m_Type, Exception::eFileOpenClose);
    EXPECT_EQ(LastError().m_SysErr, ENOENT);
    EXPECT_FALSE(qortest::Exists(m_Scratch / "missing.bin"));
    EXPECT_FALSE(m.Map(0, 0));
}

TEST_F(MapFileTest, UnsupportedModeIsInvalidValue)
{
    const std::string path = File("abc");
    MapFile m;
    MarkLastError();
    EXPECT_FALSE(m.CreateMap(U16(path).c_str(), BinFile::eAppend, MapFile::eShareRead, 0, nullptr));
    EXPECT_EQ(LastError().m_Type, Exception::eInvalidValue);
}

// A temporary map file name lands in a folder every user writes to: only one plain name is taken.
TEST_F(MapFileTest, TmpNameMustBePlainName)
{
    // The last name holds no separator and could not leave the folder, yet two dots in a row are
    // refused anywhere in a name.
    const char16_t* names[] = {u"", u"a/b", u"../etc/qor-mf", u"..", u"x..y"};
    for (const char16_t* name : names) {
        MapFile m;
        MarkLastError();
        EXPECT_FALSE(m.OpenMap(name, BinFile::eReadWrite)) << qortest::U8(name);
        EXPECT_EQ(LastError().m_Type, Exception::eInvalidValue) << qortest::U8(name);
        // With a null path the last argument supplies the temporary name, so this reaches the name
        // check by the second way in.
        EXPECT_FALSE(m.CreateMap(nullptr, BinFile::eReadWrite, MapFile::eShareRead, 0, name));
        EXPECT_FALSE(MapFile::ExistMap(name));
    }
    EXPECT_FALSE(qortest::Exists("/tmp/a/b.m47"));
}

TEST_F(MapFileTest, TmpFileThroughLinkIsRefused)
{
    const std::string target = m_Scratch / "victim";
    qortest::WriteText(target, "keep me");
    ASSERT_EQ(::symlink(target.c_str(), m_TmpPath.c_str()), 0);
    // eReadWriteNew matters most here: following the link in that mode could empty the target,
    // which the final comparison would reveal.
    const BinFile::POpenModes modes[] = {BinFile::eReadWrite, BinFile::eReadWriteNew, BinFile::eRead};
    for (BinFile::POpenModes mode : modes) {
        MapFile m;
        EXPECT_FALSE(m.OpenMap(U16(m_Name).c_str(), mode));
        EXPECT_FALSE(m.Map(0, 0));
    }
    EXPECT_EQ(qortest::ReadText(target), "keep me");
}

TEST_F(MapFileTest, TmpFileOfAnotherUserIsRefusedUntouched)
{
    // Only root may give a file away with chown, so without it the starting state cannot be built.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a file of another user";
    qortest::WriteText(m_TmpPath, "theirs");
    ASSERT_EQ(::chown(m_TmpPath.c_str(), 65534, 65534), 0);
    MapFile m;
    MarkLastError();
    EXPECT_FALSE(m.OpenMap(U16(m_Name).c_str(), BinFile::eReadWriteNew));
    EXPECT_EQ(LastError().m_Type, Exception::eFileOpenClose);
    // The mode asks for a new file, so intact text shows that the refusal comes before anything is
    // cut.
    EXPECT_EQ(qortest::ReadText(m_TmpPath), "theirs");
}

TEST_F(MapFileTest, ExclusiveShareModeLocksOutSecondOpener)
{
    const std::string path = File(Pattern(100));
    struct Case {
        MapFile::PShareModes share;
        bool secondOpens;
    } cases[] = {{MapFile::eShareExclusive, false}, {MapFile::eShareRead, true}};
    for (const Case& c : cases) {
        // Both maps live inside the loop body: their destruction releases the file, so the second
        // case starts without the exclusive hold of the first.
        MapFile a, b;
        ASSERT_TRUE(a.CreateMap(U16(path).c_str(), BinFile::eReadWrite, c.share, 0, nullptr));
        MarkLastError();
        EXPECT_EQ(b.CreateMap(U16(path).c_str(), BinFile::eReadWrite, c.share, 0, nullptr), c.secondOpens);
        // A refused opener is left without a file, so mapping must fail along with CreateMap.
        EXPECT_EQ(b.Map(0, 0), c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(LastError().m_Type, Exception::eCancelled); // a refused lock records nothing
        }
    }
}

TEST_F(MapFileTest, RegistrySharesWholeReadOnlyMappings)
{
    const std::string path = File(Pattern(1000));
    MapFile a, b;
    ASSERT_TRUE(a.CreateMap(U16(path).c_str(), BinFile::eRead, MapFile::eShareRead, 0, nullptr));
    ASSERT_TRUE(b.CreateMap(U16(path).c_str(), BinFile::eRead, MapFile::eShareRead, 0, nullptr));
    ASSERT_TRUE(a.Map(0, 0));
    // Naming the full length of 1000 counts as the whole file just as 0 does, so b joins the
    // mapping of a instead of making its own.
    ASSERT_TRUE(b.Map(0, 1000));
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(StatCount(path), 2u);
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(StatCount(path), 1u);
    EXPECT_EQ(ViewText(b), Pattern(1000));
    b.Close();
    // InStat is needed here because a count of 0 would also be read from an entry that was left
    // behind.
    EXPECT_FALSE(InStat(path));
    // Close keeps the file open: both map again.
    EXPECT_TRUE(a.Map(0, 0));
    EXPECT_EQ(ViewText(a), Pattern(1000));
    // Reopening lets the entry go with the last map file that showed it.
    ASSERT_TRUE(a.CreateMap(U16(path).c_str(), BinFile::eRead, MapFile::eShareRead, 0, nullptr));
    EXPECT_FALSE(InStat(path));
}

TEST_F(MapFileTest, PartialOrWritableMappingsArePrivate)
{
    const std::string path = File(Pattern(10000));
    struct Case {
        BinFile::POpenModes mode;
        // A size of 0 means up to the end of the file. The rows fail the conditions for sharing
        // one by one: short size, non-zero offset, writable mode.
        unsigned long offset, size;
    } cases[] = {{BinFile::eRead, 0, 100}, {BinFile::eRead, 4096, 0}, {BinFile::eReadWrite, 0, 0}};
    for (const Case& c : cases) {
        MapFile m;
        ASSERT_TRUE(m.CreateMap(U16(path).c_str(), c.mode, MapFile::eShareRead, 0, nullptr));
        ASSERT_TRUE(m.Map(c.offset, c.size));
        EXPECT_FALSE(InStat(path)) << c.offset << " " << c.size;
    }
}

TEST_F(MapFileTest, OffsetInsidePageStartsViewInsideMapping)
{
    if (::sysconf(_SC_PAGESIZE) != 4096)
        GTEST_SKIP() << "page size is not 4096";
    const std::string content = Pattern(10000);
    const std::string path = File(content);
    MapFileProbe m;
    ASSERT_TRUE(m.CreateMap(U16(path).c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    ASSERT_TRUE(m.Map(5000, 0));
    // A mapping can only start on a page boundary, so offset 5000 is rounded down to 4096. The
    // view then begins 5000 - 4096 = 904 bytes into a mapping of 10000 - 4096 = 5904 bytes, and
    // shows the last 5000.
    EXPECT_EQ(m.GetBuffer() - m.m_File->m_pMapAddr, 904);
    EXPECT_EQ(m.m_File->m_nMapLen, 5904u);
    EXPECT_EQ(ViewText(m), content.substr(5000));
}

TEST_F(MapFileTest, RangeIsCutAtEndOfFile)
{
    const std::string path = File(Pattern(100));
    MapFile m;
    ASSERT_TRUE(m.CreateMap(U16(path).c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    ASSERT_TRUE(m.Map(0, 5000));
    EXPECT_EQ(m.GetSize(), 100);
    // A view never grows: a write past it is cut to what is shown.
    m.Seek(90, Stream::eSeekStart);
    // The view ends at 100 and the position is 90, so 10 of the 16 bytes fit. The return value is
    // the only sign of the short write checked here.
    EXPECT_EQ(m.Write("0123456789ABCDEF", 16), 10u);
    EXPECT_EQ(DiskLength(path), 100);
}

// Pages past the end of the file would fault on first touch: such a range is not mapped.
TEST_F(MapFileTest, OffsetPastEndIsRefused)
{
    const std::string path = File(Pattern(10000));
    MapFile m;
    ASSERT_TRUE(m.CreateMap(U16(path).c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    MarkLastError();
    EXPECT_FALSE(m.Map(20000, 0));
    EXPECT_EQ(LastError().m_Type, Exception::eInvalidValue);
    // 12288 is three whole pages, so it needs no rounding and lies just after the last page that
    // holds any of the 10000 bytes. The range is refused although its offset is aligned.
    EXPECT_FALSE(m.Map(12288, 100));
    EXPECT_FALSE(m.IsOpen());
    unsigned char c;
    EXPECT_FALSE(m.Read(c));
    // Refused ranges leave the file open, so a valid one still maps afterwards. Offset 9999 is the
    // last byte and gives the smallest view.
    EXPECT_TRUE(m.Map(9999, 0));
    EXPECT_EQ(m.GetSize(), 1);
}

TEST_F(MapFileTest, CloseMapSetsLengthOfWritableFileOnly)
{
    const std::string path = File(Pattern(1000));
    struct Case {
        BinFile::POpenModes mode;
        long newSize;
        long expected;
    } cases[] = {{BinFile::eReadWrite, 64, 64}, {BinFile::eReadWrite, 0, 64}, {BinFile::eRead, 10, 64},
                 {BinFile::eReadWrite, 2000, 2000}};
    for (const Case& c : cases) {
        MapFile m;
        ASSERT_TRUE(m.CreateMap(U16(path).c_str(), c.mode, MapFile::eShareRead, 0, nullptr));
        ASSERT_TRUE(m.Map(0, 0));
        m.CloseMap(c.newSize);
        EXPECT_EQ(DiskLength(path), c.expected) << c.mode << " " << c.newSize;
        EXPECT_FALSE(m.IsOpen());
        // CloseMap gives up the file as well as the view, whereas Close drops just the view and
        // allows another Map.
        EXPECT_FALSE(m.Map(0, 0));
        EXPECT_EQ(m.GetPath(), nullptr);
    }
}

TEST_F(MapFileTest, WritesReachFileAndFlushStaysInMapping)
{
    const std::string path = File(std::string(8192, 'a'));
    MapFile m;
    EXPECT_FALSE(m.Flush(0)); // no open file
    ASSERT_TRUE(m.CreateMap(U16(path).c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    EXPECT_TRUE(m.Flush(0)); // nothing mapped
    ASSERT_TRUE(m.Map(4096, 0));
    ASSERT_EQ(m.Write("XYZ", 3), 3u);
    EXPECT_TRUE(m.Flush(0));
    // One mebibyte is far more than the 4096 mapped bytes; the length is cut to the mapping, so
    // the call succeeds.
    EXPECT_TRUE(m.Flush(1 << 20));
    // Byte 4095 lies just before the view and byte 4099 just after the written text, so the slice
    // catches a write that is off by one on either side.
    EXPECT_EQ(qortest::ReadText(path).substr(4095, 5), "aXYZa");
    // SetSize changes the file only.
    EXPECT_TRUE(m.SetSize(10000));
    EXPECT_EQ(DiskLength(path), 10000);
    // The view keeps the 8192 - 4096 bytes it was mapped with; showing the added bytes takes a new
    // Map.
    EXPECT_EQ(m.GetSize(), 4096);
}

TEST_F(MapFileTest, CopiesNeverUnmapEachOthersViews)
{
    const std::string content = Pattern(20000);
    const std::string path = File(content);
    const BinFile::POpenModes modes[] = {BinFile::eReadWrite, BinFile::eRead};
    for (BinFile::POpenModes mode : modes) {
        MapFile a;
        ASSERT_TRUE(a.CreateMap(U16(path).c_str(), mode, MapFile::eShareRead, 0, nullptr));
        // A partial range keeps the read-only pass out of the registry too, so both modes test
        // views owned by one map file.
        ASSERT_TRUE(a.Map(8192, 100));
        {
            MapFile b(a);
            // A copy takes over the open file but not the view, so it has to call Map before it
            // can read.
            EXPECT_FALSE(b.IsOpen());
            ASSERT_TRUE(b.Map(0, 50));
            EXPECT_EQ(ViewText(b), content.substr(0, 50));
            EXPECT_EQ(ViewText(a), content.substr(8192, 100));
            b.Close();
            EXPECT_EQ(ViewText(a), content.substr(8192, 100));
            MapFile c;
            c = a;
            ASSERT_TRUE(c.Map(100, 10));
            c.CloseMap(0);
            EXPECT_EQ(ViewText(a), content.substr(8192, 100));
            MapFile d(a);
            // This copy never maps anything, so closing it has no view of its own to release and
            // must not fall back on the one of a.
            d.Close();
            d.CloseMap(0);
        } // b destroyed with its own mapping
        EXPECT_EQ(ViewText(a), content.substr(8192, 100));
        // The original still owns an open file.
        EXPECT_TRUE(a.Map(0, 10));
        EXPECT_EQ(ViewText(a), content.substr(0, 10));
    }
}

TEST_F(MapFileTest, CopyOfRegistryViewMapsOnItsOwn)
{
    const std::string content = Pattern(5000);
    const std::string path = File(content);
    MapFile a;
    ASSERT_TRUE(a.CreateMap(U16(path).c_str(), BinFile::eRead, MapFile::eShareRead, 0, nullptr));
    ASSERT_TRUE(a.Map(0, 0));
    MapFile b(a);
    // The tail from 4096 on is 904 bytes and not the whole file, so b gets a private mapping and
    // the registry count of a stays at 1.
    ASSERT_TRUE(b.Map(4096, 0));
    EXPECT_EQ(ViewText(b), content.substr(4096));
    b.CloseMap(0);
    EXPECT_EQ(ViewText(a), content);
    EXPECT_EQ(StatCount(path), 1u);
    MapFile moved(std::move(a));
    // A move, unlike a copy, also takes the view away from the source. The new object starts
    // without one but can map the file again.
    EXPECT_FALSE(a.IsOpen());
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_TRUE(moved.Map(0, 0));
    EXPECT_EQ(ViewText(moved), content);
}

TEST_F(MapFileTest, PinningAndItsFailureLog)
{
    const std::string path = File(Pattern(8192));
    MapFile m;
    EXPECT_FALSE(m.Lock(0, 4096, true));
    ASSERT_TRUE(m.CreateMap(U16(path).c_str(), BinFile::eReadWrite, MapFile::eShareRead, 0, nullptr));
    EXPECT_FALSE(m.Lock(0, 4096, true)); // nothing mapped
    ASSERT_TRUE(m.Map(0, 0));
    for (bool immediate : {true, false}) {
        // One page is pinned and released per pass, which keeps the locked total small and leaves
        // nothing pinned for the next mode.
        EXPECT_TRUE(m.Lock(0, 4096, immediate));
        EXPECT_TRUE(m.Unlock(0, 4096));
    }
    qortest::ScopedCaptureLog log;
    // Beyond any user address: the kernel refuses, and the refusal is logged.
    size_t refusals = 0;
    for (bool immediate : {true, false}) {
        // Where a sanitizer answers mlock, the call would succeed and log nothing, so the pass is
        // skipped and refusals expects one line fewer.
        if (immediate && !kMlockReachesKernel)
            continue;
        EXPECT_FALSE(m.Lock(1UL << 62, 4096, immediate)) << "immediate " << immediate;
        ++refusals;
    }
    EXPECT_EQ(log.Matching("<Platform><MapFile::PMapFileImpl::Lock> Error locking size 4096: ").size(), refusals);
}

TEST_F(MapFileTest, RegistryHandles)
{
    shared_ptr<MapFile::PSharedMapFileData> data;
    MapFile::LockSharedMapFileData(data);
    ASSERT_TRUE(data);
    shared_ptr<MapFile::PSharedMapFileData> again;
    MapFile::LockSharedMapFileData(again);
    EXPECT_EQ(data.get(), again.get());
    MapFile::UnlockSharedMapFileData(again); // not the last holder: kept
    EXPECT_TRUE(again);
    // Dropping this handle by hand leaves data as the last holder, which is the condition for the
    // next Unlock to let the registry go.
    again.reset();
    MapFile::UnlockSharedMapFileData(data);
    EXPECT_FALSE(data);
    // The static member does not keep the registry alive by itself: it expires with the last
    // shared handle, so a holder elsewhere in the process would make this fail.
    EXPECT_TRUE(MapFile::PSharedMapFileData::singleton.expired());
}

} // namespace

} // namespace MapFile_test
} // namespace
