/*
 * Lists real files in a scratch folder through pz::FolderData and compares the records, cursor,
 * order and searches with known results. A test builds its tree with Make, opens a list by
 * pattern, type list or regular expression, then reads it back through Files, which strips the
 * scratch path. Listing order depends on the file system, so tests that don't concern order sort
 * the names first. Times are set in whole seconds and expected in microseconds. The last tests add
 * two application paths and search both trees by one relative folder.
 */
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FolderData.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace {
namespace FolderData_test {

namespace {

using pz::FolderData;
using qortest::FileScratch;
using qortest::U16;
using qortest::U8;
using qortest::WriteText;

// Sets access and modification time together. A FolderData time is in microseconds, so 1600000000
// here is expected back as 1600000000 * 1000000.
void SetMTime(const std::string& path, long seconds)
{
    struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), tv);
}

class FolderListing : public qortest::PlatformTest {
protected:
    std::u16string P(const std::string& rel) const { return U16(m_Tmp / rel); }
    // Creates the parent folders first, so "a/aa/aa1.dat" needs no setup of its own. An mtime of 0
    // means the file keeps the time it was written.
    void Make(const std::string& rel, const std::string& text = "x", long mtime = 0)
    {
        const std::string full = m_Tmp / rel;
        std::filesystem::create_directories(full.substr(0, full.rfind('/')));
        WriteText(full, text);
        if (mtime)
            SetMTime(full, mtime);
    }
    // File paths relative to the scratch folder, in list order.
    std::vector<std::string> Files(FolderData& list) const
    {
        std::vector<std::string> out;
        // GetFile returns null for an index past the end, which ends the loop. The extra 1 in
        // substr drops the slash after the scratch path.
        for (int i = 0; list.GetFile(i); ++i)
            out.push_back(U8(list.GetFile(i)).substr(m_Tmp.path().size() + 1));
        return out;
    }
    // Takes a copy, so the caller's list keeps its order. Used where a test checks which files
    // were found, not where they stand.
    static std::vector<std::string> Sorted(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    FileScratch m_Tmp;
};

TEST_F(FolderListing, PathGetsOneTrailingSlash)
{
    // An empty path and a null one both become the root, which makes the test after this one
    // necessary.
    EXPECT_EQ(U8(FolderData(u"").path.GetString()), "/");
    EXPECT_EQ(U8(FolderData(u"/data").path.GetString()), "/data/");
    EXPECT_EQ(U8(FolderData(u"/data/").path.GetString()), "/data/");
    EXPECT_EQ(U8(FolderData::New(nullptr)->path.GetString()), "/");
}

// Short of memory a folder is refused, never turned into the root: a recursive listing of the
// root follows /proc's links without end.
TEST_F(FolderListing, AFolderShortOfMemoryIsRefusedNotTheRoot)
{
    const std::u16string folder = P(std::string(200, 'n'));
    uint64 refused = 1;
    // Moves the refused allocation one step further on each pass. The loop ends at the first k for
    // which nothing was refused, which means the whole construction ran without a fault.
    for (uint64 k = 1; refused; ++k) {
        pz::shared_ptr<FolderData> made;
        {
            // The faults end with this block, so the strings built by the check below can
            // allocate. Refused has to be read before that.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            made = FolderData::New(folder.c_str());
            refused = faults.Refused();
        }
        // A null result is a correct refusal. An object that was made must carry the full path,
        // not a shortened or empty one.
        if (made) {
            EXPECT_EQ(U8(made->path.GetString()), U8(folder.c_str()) + "/") << k;
        }
    }
}

TEST_F(FolderListing, EmptyOrMissingFolderListsNothing)
{
    // The empty name gives the scratch folder itself, which has no entries yet. Opening a missing
    // folder succeeds as well, so the return value doesn't tell whether the folder exists.
    for (const char* rel : {"", "missing"}) {
        FolderData list(P(rel).c_str());
        EXPECT_TRUE(list.OpenFolderData(u"*", true));
        EXPECT_EQ(list.GetFile(), nullptr);
        EXPECT_EQ(list.GetTime(), nullptr);
        EXPECT_EQ(list.GetSize(), 0u);
        // Position 0 is reported for an empty list too, so a caller has to test GetFile for null
        // to know whether there is a current file.
        EXPECT_EQ(list.GetCurrentPos(), 0);
        EXPECT_EQ(list.GetFile(0), nullptr);
        EXPECT_EQ(list.GetFile(-1), nullptr);
    }
}

TEST_F(FolderListing, FileRecordsAndCursor)
{
    Make("a.txt", "12345", 1600000000);
    // The hidden file and the folder sub.txt both match the pattern, so it is their kind that
    // keeps them out of the list.
    Make(".hidden.txt");
    ::mkdir((m_Tmp / "sub.txt").c_str(), 0755);
    FolderData list(P("").c_str());
    ASSERT_TRUE(list.OpenFileData(u"*.TXT", false)) << "the wildcard ignores case";
    ASSERT_EQ(Files(list), std::vector<std::string>{"a.txt"}) << "no hidden file, no folder";
    EXPECT_EQ(U8(list.GetFile()), m_Tmp / "a.txt");
    EXPECT_EQ(list.GetSize(), 5u);
    EXPECT_EQ(list.GetTime()->GetTime(), 1600000000LL * 1000000);
    EXPECT_EQ(list.GetCurrentPos(), 0);
    // The list holds one file, so 1 is the first index out of range and the call changes nothing.
    list.SetCurrentPos(1);
    EXPECT_NE(list.GetFile(), nullptr) << "an index at the count leaves the cursor";
    list.MoveNextFile();
    EXPECT_EQ(list.GetFile(), nullptr);
    EXPECT_EQ(list.GetCurrentPos(), 0) << "0 at end too";
    list.MoveNextFile();
    EXPECT_EQ(list.GetFile(), nullptr) << "stays at end";

    // With append the same a.txt is recorded a second time: records are not checked for
    // duplicates.
    EXPECT_TRUE(list.OpenFileData(u"*.txt", true));
    EXPECT_EQ(list.files.size(), 2u) << "append keeps the earlier records";
    // Closing drops the file records but keeps the path, so the object still names its folder.
    list.CloseFolderData();
    EXPECT_EQ(list.GetFile(), nullptr);
    EXPECT_EQ(U8(list.path.GetString()), m_Tmp.path() + "/");
}

TEST_F(FolderListing, FlatRecursiveOrderIsOwnFilesThenEachSubtree)
{
    Make("top.dat");
    Make("a/a1.dat");
    Make("a/aa/aa1.dat");
    Make("b/b1.dat");
    Make("b/skip.txt");
    FolderData list(P("").c_str());
    // This overload puts the files of the whole tree into one list. The overload with a separate
    // folder pattern keeps a FolderData per sub-folder instead.
    ASSERT_TRUE(list.OpenFolderData(u"*.dat", true));
    const std::vector<std::string> got = Files(list);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "top.dat");
    // Sub-folders come in directory order; within one, its files precede its sub-folders'.
    const auto at = [&](const std::string& s) { return std::find(got.begin(), got.end(), s) - got.begin(); };
    EXPECT_LT(at("a/a1.dat"), at("a/aa/aa1.dat"));
    // a1.dat comes before aa1.dat, so b1.dat must lie before the first or after the second.
    // Between them it would split the subtree of a.
    EXPECT_TRUE(at("b/b1.dat") < at("a/a1.dat") || at("b/b1.dat") > at("a/aa/aa1.dat")) << "a's subtree is contiguous";
    EXPECT_TRUE(list.folders.empty());
    EXPECT_EQ(list.GetFolder(), nullptr);
    EXPECT_EQ(U8(list.path.GetString()), m_Tmp.path() + "/") << "path restored";
}

TEST_F(FolderListing, TreeListingKeepsLevelsAndFolderPattern)
{
    Make("top.dat");
    Make("m1/x.dat", "x", 1500000000);
    Make("m1/deep/y.dat");
    Make("other/z.dat");
    // Set after the files are made, because creating an entry in m1 updates the folder's own
    // modification time.
    SetMTime(m_Tmp / "m1", 1400000000);
    FolderData list(P("").c_str());
    // The first pattern selects files and the second selects folders. The folder pattern is
    // applied again at each level, so m1 is entered but m1/deep is not.
    ASSERT_TRUE(list.OpenFolderData(u"*.dat", u"m*", true));
    EXPECT_EQ(Files(list), std::vector<std::string>{"top.dat"});
    list.MoveFirstFolder();
    FolderData* m1 = list.GetFolder();
    ASSERT_NE(m1, nullptr);
    EXPECT_EQ(U8(m1->path.GetString()), m_Tmp / "m1/");
    EXPECT_EQ(list.GetFolderTime()->GetTime(), 1400000000LL * 1000000);
    EXPECT_EQ(Files(*m1), std::vector<std::string>{"m1/x.dat"});
    EXPECT_TRUE(m1->folders.empty()) << "'deep' does not match m*";
    list.MoveNextFolder();
    EXPECT_EQ(list.GetFolder(), nullptr) << "'other' not listed";
}

TEST_F(FolderListing, FindFileExMatchesPiecesWithoutBacktracking)
{
    for (const char* name : {"bcbc", "ABC", "log_a_b.txt"})
        Make(name, "x", 1000);
    Make("notes.TXT", "x", 2000);
    FolderData list(P("").c_str());
    list.OpenFileData(u"*", false);
    const auto matches = [&](const char16_t* pattern) {
        std::vector<std::string> out;
        // Restarting at i + 1 walks through all matches. Starting at i would return the same file
        // forever.
        for (int i = list.FindFileEx(pattern, nullptr, 0); i >= 0; i = list.FindFileEx(pattern, nullptr, i + 1))
            out.push_back(U8(list.GetFile(i)).substr(m_Tmp.path().size() + 1));
        return Sorted(out);
    };
    using V = std::vector<std::string>;
    // The piece "bc" is taken where it first occurs. In "bcbc" that is offset 0, which leaves "bc"
    // over at the end, and the later occurrence is not tried. In "ABC" it is found at offset 1 and
    // ends the name.
    EXPECT_EQ(matches(u"*bc"), V{"ABC"}) << "'*bc' does not match 'bcbc'";
    EXPECT_EQ(matches(u"a*c"), V{"ABC"});
    EXPECT_EQ(matches(u"log_*_*.txt"), V{"log_a_b.txt"});
    EXPECT_EQ(matches(u"*.txt"), (V{"log_a_b.txt", "notes.TXT"}));
    EXPECT_EQ(matches(u"bc*"), V{"bcbc"});
    EXPECT_EQ(matches(u"*"), (V{"ABC", "bcbc", "log_a_b.txt", "notes.TXT"}));
    // An empty pattern matches no file; it does not stand for "*".
    EXPECT_EQ(matches(u""), V{});
    EXPECT_EQ(list.FindFileEx(u"*", nullptr, 2), 2) << "the first at or after start";
    const int notes = list.FindFileEx(u"notes.txt", nullptr, 0);
    ASSERT_GE(notes, 0);
    // notes.TXT alone has the time 2000 s, the other three have 1000 s, so the time decides
    // although "*" matches them all.
    const pz::Time t2(2000LL * 1000000);
    EXPECT_EQ(list.FindFileEx(u"*", &t2, 0), notes) << "the first with that time";
    // One microsecond more is already a different time: the comparison is exact, with no
    // tolerance.
    const pz::Time other(t2.GetTime() + 1);
    EXPECT_EQ(list.FindFileEx(u"*", &other, 0), -1);
}

TEST_F(FolderListing, FindFileComparesWholePathsIgnoringCase)
{
    Make("Case.ini");
    FolderData list(P("").c_str());
    list.OpenFileData(u"*", false);
    EXPECT_EQ(list.FindFile(P("case.INI").c_str(), nullptr), 0);
    EXPECT_EQ(list.FindFile(u"Case.ini", nullptr), -1) << "a bare name finds nothing";
    const pz::Time wrong(list.GetTime(0)->GetTime() + 1);
    EXPECT_EQ(list.FindFile(P("Case.ini").c_str(), &wrong), -1);
    EXPECT_EQ(list.FindFile(P("Case.ini").c_str(), list.GetTime(0)), 0);
}

TEST_F(FolderListing, TypeListKeepsExactTypes)
{
    pz::StringW types;
    FolderData::AddTypeToList(types, u"txt");
    FolderData::AddTypeToList(types, u"xml");
    // A newline stands on both sides of a type, and neighbours share it. A search for "\ntxt\n"
    // therefore can't hit part of a longer type.
    EXPECT_EQ(U8(types.GetString()), "\ntxt\nxml\n");
    for (const char* name : {"a.txt", "a.TXT", "a.txt.bak", "b.xml", "noext"})
        Make(name);
    FolderData list(P("").c_str());
    pz::StringW txt;
    FolderData::AddTypeToList(txt, u"txt");
    ASSERT_TRUE(list.OpenFileDataAndFilter(txt.GetString()));
    // Unlike the wildcards, the type list respects case, so a.TXT is left out. The type is what
    // follows the last dot, so a.txt.bak doesn't count as txt.
    EXPECT_EQ(Files(list), std::vector<std::string>{"a.txt"});
}

TEST_F(FolderListing, RegexListFromWildcardTypes)
{
    // A leading star drops the "^" and a trailing star drops the "$", dots are escaped, and "?"
    // becomes ".?", which also accepts no character at all. Several types are joined as
    // alternatives, and an empty type adds nothing.
    struct Case {
        std::vector<const char16_t*> types;
        const char* expect;
    } cases[] = {
        {{u"*.dat"}, "(\\.dat$)"},
        {{u"*.dat", u"*.tmp"}, "(\\.dat$)|(\\.tmp$)"},
        {{u"data*"}, "(^data.*)"},
        {{u"a?c"}, "(^a.?c$)"},
        {{u""}, ""},
    };
    for (const Case& c : cases) {
        pz::StringA re;
        for (const char16_t* t : c.types)
            FolderData::AddTypeToRegexList(re, t);
        EXPECT_STREQ(re.GetString(), c.expect);
    }
}

TEST_F(FolderListing, RegexFilterMatchesBareNamesInSeconds)
{
    for (const char* name : {"x.dat", "y.tmp", "z.dat.bak", "w.txt"})
        Make(name);
    SetMTime(m_Tmp / "x.dat", 1600000000);
    FolderData list(P("").c_str());
    ASSERT_TRUE(list.OpenFileDataAndFilterByRegex("(\\.dat$)|(\\.tmp$)"));
    // The "$" anchor keeps z.dat.bak out, although it contains ".dat".
    EXPECT_EQ(Sorted(Files(list)), (std::vector<std::string>{"x.dat", "y.tmp"}));
    const int x = list.FindFileEx(u"x.dat", nullptr, 0);
    ASSERT_GE(x, 0);
    EXPECT_EQ(list.GetTime(x)->GetTime(), 1600000000LL * 1000000);

    qortest::ScopedCaptureLog log;
    // An expression that won't compile still returns true. The caller sees an empty list, and the
    // log holds one error.
    EXPECT_TRUE(list.OpenFileDataAndFilterByRegex("(unclosed"));
    EXPECT_EQ(list.GetFile(0), nullptr);
    EXPECT_EQ(log.Matching("<Platform><FolderData::GetFileDataFiltered> pcre error: ").size(), 1u);
}

// Every sort type, both directions, on one set of files with distinct times.
TEST_F(FolderListing, SortTypes)
{
    Make("b.a", "x", 300);
    Make("a.b", "x", 100);
    Make("y", "x", 400);
    Make("x", "x", 200);
    Make("C.c", "x", 500);
    using V = std::vector<std::string>;
    // By name, "C.c" leads because upper case sorts before lower case; ignoring case it moves
    // behind "b.a". By type the extensions run a, b, c, and files without one come last.
    struct Case {
        FolderData::PFileSortTypes type;
        V ascending;
    } cases[] = {
        {FolderData::SortByName, {"C.c", "a.b", "b.a", "x", "y"}},
        {FolderData::SortByType, {"b.a", "a.b", "C.c", "x", "y"}},
        {FolderData::SortByDate, {"a.b", "x", "b.a", "y", "C.c"}},
        {FolderData::SortByNameDate, {"C.c", "a.b", "b.a", "x", "y"}},
        {FolderData::SortByPathDate, {"C.c", "a.b", "b.a", "x", "y"}},
        {FolderData::SortByPathNoCase, {"a.b", "b.a", "C.c", "x", "y"}},
    };
    FolderData list(P("").c_str());
    list.OpenFileData(u"*", false);
    for (const Case& c : cases) {
        list.Sort(FolderData::SortNone, FolderData::SortAscending, c.type, false);
        EXPECT_EQ(Files(list), c.ascending) << "type " << c.type;
        // No two files tie in any of these orders, so descending must be the exact reverse.
        list.Sort(FolderData::SortNone, FolderData::SortDescending, c.type, false);
        EXPECT_EQ(Files(list), V(c.ascending.rbegin(), c.ascending.rend())) << "type " << c.type;
    }
    const V before = Files(list);
    qortest::ScopedCaptureLog log;
    list.Sort(FolderData::SortNone, FolderData::SortAscending, static_cast<FolderData::PFileSortTypes>(6), false);
    EXPECT_EQ(Files(list), before) << "an unknown type leaves the files";
    EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 1u);
}

TEST_F(FolderListing, SortFoldersAndRecurse)
{
    Make("q/2.x", "x", 200);
    Make("q/1.x", "x", 100);
    Make("p/z");
    FolderData list(P("").c_str());
    ASSERT_TRUE(list.OpenFolderData(u"*", u"*", true));
    // The first direction is for folders and the second for files: q is listed before p, while
    // inside q the older 1.x comes before 2.x.
    list.Sort(FolderData::SortDescending, FolderData::SortAscending, FolderData::SortByDate, true);
    list.MoveFirstFolder();
    ASSERT_NE(list.GetFolder(), nullptr);
    EXPECT_EQ(U8(list.GetFolder()->path.GetString()), m_Tmp / "q/");
    EXPECT_EQ(Files(*list.GetFolder()), (std::vector<std::string>{"q/1.x", "q/2.x"}));
}

// The caller's order decides: largest first, equal sizes by time; many files, so that the heap
// is deeper than a few levels. With recursive the sub-folder is sorted the same way.
TEST_F(FolderListing, SortFilesUsesTheCallersLess)
{
    // Sizes run from 1 to 7 and so repeat, but the times are all distinct because 41 is prime: i =
    // 1 gives 1037, i = 2 gives 1033. Equal sizes are thus always decided by time.
    for (int i = 0; i < 40; ++i)
        Make("f" + std::to_string(i), std::string(static_cast<size_t>(i % 7 + 1), 'x'), 1000 + (i * 37) % 41);
    Make("sub/b", "xx");
    Make("sub/a", "xxx");
    FolderData list(P("").c_str());
    ASSERT_TRUE(list.OpenFolderData(u"*", u"*", true));
    ASSERT_EQ(list.files.size(), 40u);
    const auto less = [](const FolderData::PFileInfo& a, const FolderData::PFileInfo& b) {
        return a.size != b.size ? a.size > b.size : a.time < b.time;
    };
    // Moves the cursor off the first file, so that the check after sorting shows it was reset.
    list.MoveNextFile();
    list.SortFiles(less, true);
    EXPECT_EQ(list.GetCurrentPos(), 0) << "the cursor is on the first file";
    for (size_t i = 1; i < list.files.size(); ++i)
        EXPECT_FALSE(less(list.files[i], list.files[i - 1])) << i;
    list.MoveFirstFolder();
    ASSERT_NE(list.GetFolder(), nullptr);
    EXPECT_EQ(Files(*list.GetFolder()), (std::vector<std::string>{"sub/a", "sub/b"}));
}

TEST_F(FolderListing, RemoveFileAndMerge)
{
    Make("one/a");
    Make("one/b");
    Make("two/c");
    Make("two/sub/d");
    FolderData one(P("one").c_str());
    one.OpenFileData(u"*", false);
    pz::shared_ptr<FolderData> two = FolderData::New(P("two").c_str());
    // Not recursive, yet the direct sub-folder is still recorded, which gives Merge a folder to
    // hand over.
    ASSERT_TRUE(two->OpenFolderData(u"*", u"*", false));
    one.MoveNextFile();
    one.Merge(two);
    EXPECT_EQ(Sorted(Files(one)), (std::vector<std::string>{"one/a", "one/b", "two/c"}));
    EXPECT_EQ(one.GetCurrentPos(), 0);
    EXPECT_NE(one.GetFile(), nullptr);
    ASSERT_EQ(one.folders.size(), 1u);
    // Both lists hold the same object after the merge, so a change to the sub-folder through one
    // is seen through the other.
    EXPECT_EQ(one.folders[0].get(), two->folders[0].get()) << "sub-folders are shared";
    one.RemoveFile(1);
    EXPECT_EQ(one.files.size(), 2u);
    EXPECT_EQ(one.GetCurrentPos(), 0);
}

// Two application paths, each with cfg/a.ini; newest-only keeps the newer one.
class FolderLookup : public FolderListing {
protected:
    void SetUp() override
    {
        FolderListing::SetUp();
        Make("res/cfg/a.ini", "old", 1000000);
        Make("res/cfg/only-res.ini", "r", 1000000);
        Make("data/cfg/a.ini", "new", 2000000);
        ASSERT_TRUE(Sys().SetAppPaths(P("res").c_str(), false, P("data").c_str(), true));
    }
    static pz::System& Sys() { return *pz::Platform::GetPlatformData()->m_pSystem; }
};

TEST_F(FolderLookup, FindByDirMergesBothPathsAndKeepsTheNewest)
{
    pz::shared_ptr<FolderData> result;
    // The first flag keeps just the newest of files with the same relative path, the second makes
    // the search recursive. With both off, the two a.ini files stay.
    ASSERT_TRUE(FolderData::FindByDir(result, u"cfg", u"*.ini", false, false));
    EXPECT_EQ(Sorted(Files(*result)), (std::vector<std::string>{"data/cfg/a.ini", "res/cfg/a.ini", "res/cfg/only-res.ini"}));
    EXPECT_EQ(Files(*result).back(), "data/cfg/a.ini") << "resource path first";

    for (bool recursive : {false, true}) {
        ASSERT_TRUE(FolderData::FindByDir(result, u"cfg", u"*.ini", true, recursive));
        // The a.ini under data has the time 2000000 against 1000000 under res, so it wins.
        // only-res.ini has no counterpart and stays.
        EXPECT_EQ(Sorted(Files(*result)), (std::vector<std::string>{"data/cfg/a.ini", "res/cfg/only-res.ini"}))
            << "recursive " << recursive;
        EXPECT_EQ(result->GetCurrentPos(), 0);
    }
    // The folder given lies under res, yet the newer file comes from data: an absolute folder
    // inside one application path is looked up in the other as well.
    ASSERT_TRUE(FolderData::FindByDir(result, P("res/cfg").c_str(), u"a.ini", true, false)) << "an absolute folder";
    EXPECT_EQ(Files(*result), std::vector<std::string>{"data/cfg/a.ini"});
}

TEST_F(FolderLookup, FindFolderByDirListsBothTrees)
{
    Make("res/cfg/sub/f");
    Make("data/cfg/sub2/f");
    pz::shared_ptr<FolderData> result;
    ASSERT_TRUE(FolderData::FindFolderByDir(result, u"cfg", u"*", true));
    std::vector<std::string> folders;
    for (result->MoveFirstFolder(); result->GetFolder(); result->MoveNextFolder())
        folders.push_back(U8(result->GetFolder()->path.GetString()).substr(m_Tmp.path().size() + 1));
    EXPECT_EQ(folders, (std::vector<std::string>{"res/cfg/sub/", "data/cfg/sub2/"}));
    // Both cfg folders contain .ini files, but this search records folders and leaves the file
    // list empty.
    EXPECT_TRUE(result->files.empty());
}

} // namespace

} // namespace FolderData_test
} // namespace
