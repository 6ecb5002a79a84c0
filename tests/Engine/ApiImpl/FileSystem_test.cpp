/*
 * Runs the file system object against a small real directory tree that is built afresh for each
 * test, and judges it by return code and by what is on disk or in the result. Scan fills a folder
 * record, and Tree flattens that record into one sorted string, so the expected values do not
 * depend on the order in which the directory gives its entries. Code 0 is success and each kind of
 * failure has its own negative code. The fake SDK lives strictly inside the platform's lifetime,
 * which fixes the order of the steps in SetUp and TearDown.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/FileSystemImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FileSystem_test {

namespace {

std::string Text(const qor::IString& s) { return qortest::U8(s.GetData()); }
qorImpl::CString Str(const char16_t* s) { return qorImpl::CString(s, -1); }
qorImpl::CString Str(const std::string& path) { return qorImpl::CString(path.c_str(), -1); }

class FileSystemTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pSdk.reset(new qortest::ScopedFakeSdk());
        // root: a.txt b.dat sub1/{c.txt deep/d.txt} sub2/e.txt
        for (const char* dir : {"sub1/deep", "sub2"})
            std::filesystem::create_directories(m_Root / dir);
        // Each file holds its own relative path as its text, so a.txt is 5 bytes long; the size
        // check in FileRecordsCarrySizeAndTime depends on this.
        for (const char* file : {"a.txt", "b.dat", "sub1/c.txt", "sub1/deep/d.txt", "sub2/e.txt"})
            qortest::WriteText(m_Root / file, file);
    }

    // The tree below the root as "name{files;folders}", names relative to the root, each list sorted
    // (the listing's own order is the directory's).
    std::string Tree(const qor::FileSystemFolder& folder) const
    {
        // Files are sorted apart from folders and stay in front of them, and each folder recurses
        // into its own braces. A listed folder without content still shows up, as "sub1/{}".
        std::vector<std::string> parts;
        for (const qor::FileSystemFile& file : folder.files->ToStd())
            parts.push_back(Relative(*file.name));
        std::sort(parts.begin(), parts.end());
        std::vector<std::string> folders;
        for (const qor::FileSystemFolder& sub : folder.folders->ToStd())
            folders.push_back(Relative(*sub.name) + "{" + Tree(sub) + "}");
        std::sort(folders.begin(), folders.end());
        parts.insert(parts.end(), folders.begin(), folders.end());
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : ";") + part;
        return out;
    }
    // A path outside the root, or one built with another separator, keeps its full text behind a
    // "!", so it cannot pass for an expected relative name.
    std::string Relative(const qor::IString& path) const
    {
        const std::string text = Text(path);
        return text.compare(0, m_Root.path().size() + 1, m_Root.path() + "/") == 0 ? text.substr(m_Root.path().size() + 1)
                                                                                : "!" + text;
    }
    // An empty path stands for the scratch root, so this helper cannot be used to scan an empty
    // path.
    int Scan(qor::FileSystemFolder& result, const char16_t* files, const char16_t* folders, bool recursive,
             const std::string& path = "")
    {
        return m_Fs.Scan(Str(path.empty() ? m_Root.path() : path), Str(files), Str(folders), result, recursive);
    }

    // Its clean-ups free the default objects while the platform still runs.
    void TearDown() override
    {
        m_pSdk.reset();
        PlatformTest::TearDown();
    }

    // Held by pointer so that SetUp and TearDown decide its lifetime; as a plain member it would
    // be built before the platform is up and outlive TearDown.
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    qortest::FileScratch m_Root;
    qorImpl::CFileSystem m_Fs;
};

TEST_F(FileSystemTest, ScansFlatOrAsATree)
{
    // The file filter works at every level. The folder filter picks which folders are listed: an
    // empty one lists none in a flat scan but all in a recursive one. It too applies at every
    // level, so "sub1" finds sub1 but drops sub1/deep, whose name does not match. In a flat scan
    // "sub*" lists the folders without looking inside them.
    struct Case {
        const char16_t* files;
        const char16_t* folders;
        bool recursive;
        const char* tree;
    } const cases[] = {
        {u"*", u"", false, "a.txt;b.dat"},
        {u"*.txt", u"", false, "a.txt"},
        {u"*", u"", true, "a.txt;b.dat;sub1/{sub1/c.txt;sub1/deep/{sub1/deep/d.txt}};sub2/{sub2/e.txt}"},
        {u"*.txt", u"sub1", true, "a.txt;sub1/{sub1/c.txt}"},
        {u"*", u"sub*", false, "a.txt;b.dat;sub1/{};sub2/{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        qor::FileSystemFolder result;
        ASSERT_EQ(Scan(result, c.files, c.folders, c.recursive), 0);
        EXPECT_EQ(Tree(result), c.tree);
    }
}

TEST_F(FileSystemTest, FileRecordsCarrySizeAndTime)
{
    // An hour in the past, so that a record stamped with the time of the scan would fail.
    std::filesystem::last_write_time(m_Root / "a.txt",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    qor::FileSystemFolder result;
    ASSERT_EQ(Scan(result, u"a.txt", u"", false), 0);
    ASSERT_EQ(result.files->GetCount(), 1);
    const qor::FileSystemFile& file = *result.files->GetItem(0);
    EXPECT_EQ(file.size, 5u);
    // The file clock and the system clock may count from different starting points. The file's age
    // is therefore taken on the file clock, about -3600000 ms, and added to the system clock's
    // present time; the 2000 ms allowance covers the gap between the readings.
    const auto expected = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::filesystem::last_write_time(m_Root / "a.txt") - std::filesystem::file_time_type::clock::now());
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(static_cast<double>(file.time->AsInt()), static_cast<double>(now + expected.count()), 2000.0);
    EXPECT_FALSE(result.time->IsValid()) << "a folder's own time is not filled";
}

TEST_F(FileSystemTest, SecondScanAppendsAndKeepsTheRecordsOwnFields)
{
    qor::FileSystemFolder result;
    result.name = qor::String("mine");
    ASSERT_EQ(Scan(result, u"*", u"", false), 0);
    ASSERT_EQ(Scan(result, u"*.txt", u"", true), 0);
    EXPECT_EQ(Tree(result), "a.txt;a.txt;b.dat;sub1/{sub1/c.txt;sub1/deep/{sub1/deep/d.txt}};sub2/{sub2/e.txt}");
    ASSERT_EQ(result.files->GetCount(), 3);
    // Tree sorts its names and would hide the order, so the index is checked: the first scan fills
    // 0 and 1, the second adds its a.txt at 2.
    EXPECT_EQ(Relative(*result.files->GetItem(2)->name), "a.txt") << "the second listing after the first";
    EXPECT_EQ(Text(*result.name), "mine");
}

TEST_F(FileSystemTest, MissingFolderLeavesTheRecordUnchanged)
{
    qor::FileSystemFolder result;
    ASSERT_EQ(Scan(result, u"*", u"", false), 0);
    // Tried with and without a folder filter; both must report -6 before anything is added to the
    // two files already listed.
    EXPECT_EQ(Scan(result, u"*", u"", true, m_Root / "none"), -6);
    EXPECT_EQ(Scan(result, u"*", u"sub*", true, m_Root / "none"), -6);
    EXPECT_EQ(Tree(result), "a.txt;b.dat");
}

TEST_F(FileSystemTest, NoMemoryForTheListingLeavesTheRecordUnchanged)
{
    qor::FileSystemFolder result;
    ASSERT_EQ(Scan(result, u"*", u"", false), 0);
    // Built before the faults are armed, so the refused allocation falls inside Scan and not in
    // the making of its arguments.
    const qorImpl::CString path = Str(m_Root.path()), files = Str(u"*"), folders = Str(u"");
    int scanned;
    {
        // The block ends before the checks, since Tree and the test framework need the heap
        // themselves.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        scanned = m_Fs.Scan(path, files, folders, result, true);
    }
    EXPECT_EQ(scanned, -14);
    EXPECT_EQ(Tree(result), "a.txt;b.dat");
}

TEST_F(FileSystemTest, PathSplitters)
{
    // The extension is cut at the last dot, so file.tar.gz gives "file.tar" and "gz". For "/a/b/"
    // the last component skips the closing slash and is "b", while the file name is empty. Without
    // any slash the last component is empty and the parent is ".".
    struct Case {
        const char16_t* path;
        const char* last;
        const char* name;
        const char* ext;
        const char* parent;
    } const cases[] = {
        {u"/a/b/file.tar.gz", "file.tar.gz", "file.tar", "gz", "/a/b/"},
        {u"/a/b/", "b", "", "", "/a/"},
        {u"name", "", "name", "", "."},
    };
    for (const Case& c : cases) {
        const qor::String path(c.path);
        // One string takes all four results, so a splitter that left it alone instead of writing
        // an empty result would show the previous text.
        qor::String out;
        EXPECT_EQ(m_Fs.GetLastComponent(*path, *out.get()), 0);
        EXPECT_EQ(Text(*out), c.last);
        EXPECT_EQ(m_Fs.GetFileName(*path, *out.get()), 0);
        EXPECT_EQ(Text(*out), c.name);
        EXPECT_EQ(m_Fs.GetFileExt(*path, *out.get()), 0);
        EXPECT_EQ(Text(*out), c.ext);
        EXPECT_EQ(m_Fs.RemoveLastComponent(*path, *out.get()), 0);
        EXPECT_EQ(Text(*out), c.parent);
    }
}

TEST_F(FileSystemTest, CreateFolderMakesParentsOnlyWhenRecursive)
{
    const std::string deep = m_Root / "x/y/z";
    // Without recursion a missing parent gives -15, and not even the first level, x, is made.
    EXPECT_EQ(m_Fs.CreateFolder(Str(deep), false), -15);
    EXPECT_FALSE(std::filesystem::exists(m_Root / "x"));
    EXPECT_EQ(m_Fs.CreateFolder(Str(deep), true), 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // Only w is new here, as x/y exists from the recursive call; the closing slash is accepted.
    EXPECT_EQ(m_Fs.CreateFolder(Str(m_Root / "x/y/w/"), false), 0);
    EXPECT_TRUE(std::filesystem::is_directory(m_Root / "x/y/w"));
    EXPECT_EQ(m_Fs.CreateFolder(Str(deep), false), 0) << "an existing folder is no error";
}

TEST_F(FileSystemTest, DeleteFileTellsMissingFromRefused)
{
    EXPECT_EQ(m_Fs.DeleteFile(Str(m_Root / "a.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(m_Root / "a.txt"));
    // The second delete finds nothing and gives -11, while a file that exists but cannot be
    // removed gives -7.
    EXPECT_EQ(m_Fs.DeleteFile(Str(m_Root / "a.txt")), -11);
    // Root ignores file modes; a kernel file cannot go for anyone.
    EXPECT_EQ(m_Fs.DeleteFile(Str(u"/proc/self/status")), -7);
}

TEST_F(FileSystemTest, TheSdkKeepsOneInstance)
{
    // The null answer must not stick: once a registry exists the same call has to give an object,
    // and then the same one each time.
    EXPECT_EQ(qorImpl::SDK::FileSystem(), nullptr) << "no registry";
    qortest::ScopedRegistry registry;
    qor::IFileSystem* fs = qorImpl::SDK::FileSystem();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(qorImpl::SDK::FileSystem(), fs);
}

} // namespace

} // namespace FileSystem_test
} // namespace
