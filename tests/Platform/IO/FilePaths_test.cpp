/*
 * Checks how Files takes paths apart, joins, compares and resolves them, and how a qrc prefix is
 * stripped from a resource URL. Most checks are table driven: a row holds UTF-16 input and narrow
 * expected text, and S() or U8() brings results to the narrow form before comparing. The splitting
 * rows name their operation by text, which FindSplitter turns into a pair of function pointers, so
 * one row covers the new-string form and the in-place form. Pure text rules come first; the last
 * tests ask the system and need scratch folders, symbolic links or a changed working folder.
 */
#include <Platform/IO/FileUtils.h>
#include "../../../Src/Platform/Src/IO/FileUtilsP.h"
#include "FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace FilePaths_test {

namespace {

using pz::Files;
using pz::StringW;
using pz::StringWBase;
using qortest::FileScratch;
using qortest::U16;
using qortest::U8;

std::string S(const StringWBase& s) { return U8(s.GetString()); }

class FilePaths : public qortest::PlatformTest {};

// One splitting operation with its two forms.
struct Splitter {
    const char* name;
    // Takes the base string type, so the same function runs on a growing StringW and on a
    // fixed-size pz::TextW.
    StringWBase& (*inPlace)(StringWBase&);
    StringW (*fresh)(const wchar*);
};

struct SplitCase {
    // Must match a Splitter name letter for letter; a row that matches none stops the whole table
    // at the ASSERT in SplittingTable.
    const char* op;
    const char16_t* path;
    const char* expected;
};

// Both columns name the same overloaded function; the type of the member being initialised picks
// the overload. An entry added here also joins NullTextGivesEmptyString, which expects "" for null
// unless the name is RemoveLastName.
const Splitter kSplitters[] = {
    {"ExtractFile", &Files::ExtractFile, &Files::ExtractFile},
    {"ExtractFileName", &Files::ExtractFileName, &Files::ExtractFileName},
    {"ExtractFileType", &Files::ExtractFileType, &Files::ExtractFileType},
    {"ExtractLastName", &Files::ExtractLastName, &Files::ExtractLastName},
    {"ExtractDrive", &Files::ExtractDrive, &Files::ExtractDrive},
    {"RemoveType", &Files::RemoveType, &Files::RemoveType},
    {"RemoveFileName", &Files::RemoveFileName, &Files::RemoveFileName},
    {"RemoveLastName", &Files::RemoveLastName, &Files::RemoveLastName},
    {"ConvertHostToGenericPath", &Files::ConvertHostToGenericPath, &Files::ConvertHostToGenericPath},
    {"ConvertGenericToHostPath", &Files::ConvertGenericToHostPath, &Files::ConvertGenericToHostPath},
    {"CanonicalPath", &Files::CanonicalPath, &Files::CanonicalPath},
};

// The type starts after the last '.' of the whole text, so "/d.x/file" has the type "x/file" and
// RemoveType leaves "/d", while ExtractFileName looks at the file part alone and gives "file". The
// last-name rows fit one rule: drop one trailing '/', then cut at the last '/' left. "/a/b/"
// becomes "/a/b" and splits into "/a/" and "b"; "a//" becomes "a/" and its name is empty. Without
// a folder RemoveLastName gives ".", where RemoveFileName leaves the text alone.
const SplitCase kSplitCases[] = {
    // file part
    {"ExtractFile", u"/a/archive.tar.gz", "archive.tar.gz"},
    {"ExtractFile", u"/a/b/", ""},
    {"ExtractFile", u"b", "b"},
    {"ExtractFile", u"", ""},
    {"ExtractFile", u"a\\b", "a\\b"},
    // file part without its type
    {"ExtractFileName", u"/a/archive.tar.gz", "archive.tar"},
    {"ExtractFileName", u"/a/.hidden", ""},
    {"ExtractFileName", u"/d.x/file", "file"},
    {"ExtractFileName", u"name", "name"},
    {"ExtractFileName", u"", ""},
    // the type, from the whole text
    {"ExtractFileType", u"/d.x/file", "x/file"},
    {"ExtractFileType", u"/a/archive.tar.gz", "gz"},
    {"ExtractFileType", u"/a/b", ""},
    {"ExtractFileType", u"a.", ""},
    {"ExtractFileType", u".hidden", "hidden"},
    // last name
    {"ExtractLastName", u"/a/b/", "b"},
    {"ExtractLastName", u"/a/b", "b"},
    {"ExtractLastName", u"b", "b"},
    {"ExtractLastName", u"b/", "b"},
    {"ExtractLastName", u"", ""},
    {"ExtractLastName", u"/", ""},
    {"ExtractLastName", u"a//", ""},
    // drive
    {"ExtractDrive", u"C:\\dir", "C:/"},
    {"ExtractDrive", u"C:", "C:/"},
    {"ExtractDrive", u"/dir", "/dir"},
    {"ExtractDrive", u"C", "C"},
    {"ExtractDrive", u"", ""},
    // type removed (before the last '.', wherever it stands)
    {"RemoveType", u"/d.x/file", "/d"},
    {"RemoveType", u"/a/archive.tar.gz", "/a/archive.tar"},
    {"RemoveType", u"/a/b", "/a/b"},
    {"RemoveType", u".hidden", ""},
    // folder part
    {"RemoveFileName", u"/a/b", "/a/"},
    {"RemoveFileName", u"/a/b/", "/a/b/"},
    {"RemoveFileName", u"b", "b"},
    {"RemoveFileName", u"/", "/"},
    {"RemoveFileName", u"", ""},
    // last name removed
    {"RemoveLastName", u"/a/b/", "/a/"},
    {"RemoveLastName", u"/a/b", "/a/"},
    {"RemoveLastName", u"/a", "/"},
    {"RemoveLastName", u"/a/", "/"},
    {"RemoveLastName", u"b", "."},
    {"RemoveLastName", u"b/", "."},
    {"RemoveLastName", u"/", "."},
    {"RemoveLastName", u"", "."},
    {"RemoveLastName", u"a//", "a/"},
    // separator forms
    {"ConvertHostToGenericPath", u"/a/b/c", "\\a\\b\\c"},
    {"ConvertHostToGenericPath", u"a\\b", "a\\b"},
    {"ConvertGenericToHostPath", u"\\a\\b\\c", "/a/b/c"},
    {"ConvertGenericToHostPath", u"a/b", "a/b"},
    // a path that cannot be resolved stays as it is
    {"CanonicalPath", u"/no/such/../path", "/no/such/../path"},
    {"CanonicalPath", u"", ""},
};

const Splitter* FindSplitter(const char* name)
{
    for (const Splitter& s : kSplitters) {
        // Compares the characters through std::string, since two equal literals need not share an
        // address.
        if (std::string(s.name) == name)
            return &s;
    }
    return nullptr;
}

TEST_F(FilePaths, SplittingTable)
{
    for (const SplitCase& c : kSplitCases) {
        const Splitter* op = FindSplitter(c.op);
        // Has to be an ASSERT, because op is dereferenced right below.
        ASSERT_NE(op, nullptr) << c.op;
        const std::string input = U8(c.path);
        SCOPED_TRACE(std::string(c.op) + "(\"" + input + "\")");

        EXPECT_EQ(S(op->fresh(c.path)), c.expected) << "new-string form";

        StringW heap(c.path);
        StringWBase& same = op->inPlace(heap);
        // Compares addresses, so returning a different string with equal text would fail; callers
        // can chain on the result.
        EXPECT_EQ(&same, &heap) << "the in-place form returns its string";
        EXPECT_EQ(S(heap), c.expected) << "in place, heap string";

        // Every path in the table has to fit this fixed string as well as the heap one.
        pz::TextW<64> fixed(c.path);
        op->inPlace(fixed);
        EXPECT_EQ(S(fixed), c.expected) << "in place, fixed string";
    }
}

TEST_F(FilePaths, NullTextGivesEmptyString)
{
    for (const Splitter& s : kSplitters) {
        // Null behaves like the empty path, and the empty path has "." as its folder, as in the
        // table's last-name rows.
        if (std::string(s.name) == "RemoveLastName")
            EXPECT_EQ(S(s.fresh(nullptr)), ".") << "an empty path gives \".\"";
        else
            EXPECT_EQ(S(s.fresh(nullptr)), "") << s.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Joining

struct JoinCase {
    const char16_t* path;
    // May be null, which differs from empty: null adds no separator ("x\y" gives "x/y"), while an
    // empty name still does ("a" gives "a/").
    const char16_t* name;
    const char* expected;
};

TEST_F(FilePaths, MakePathTable)
{
    // Exactly one separator is settled at the joint: added if neither side has one, dropped if
    // both do. An empty path is the exception and gets none, so joining "" and "b" stays relative
    // instead of becoming "/b".
    const JoinCase cases[] = {
        {u"a/", u"/b", "a/b"},      // both bring a separator: one is dropped
        {u"a", u"b", "a/b"},        // neither does: one is added
        {u"a\\", u"b\\c", "a/b/c"}, // generic separators become host ones
        {u"a", u"/b", "a/b"},
        {u"a/", u"b", "a/b"},
        {u"a\\", u"\\b", "a/b"},
        {u"a//", u"/b", "a//b"}, // only one character is dropped
        {u"", u"b", "b"},         // an empty path takes the name
        {u"", u"/b", "/b"},
        {u"", u"\\b", "/b"},
        {u"x\\y", nullptr, "x/y"}, // a null name still converts
        {u"a", u"", "a/"},
        {u"/", u"b", "/b"},
        {u"/data", u"maps\\x.map", "/data/maps/x.map"},
    };
    for (const JoinCase& c : cases) {
        // The null name is replaced by a visible text here, so that its row can be told from the
        // one with an empty name.
        SCOPED_TRACE(U8(c.path) + " + " + (c.name ? U8(c.name) : std::string("<null>")));
        StringW heap(c.path);
        EXPECT_EQ(&Files::MakePath(heap, c.name), &heap);
        EXPECT_EQ(S(heap), c.expected);
        pz::TextW<64> fixed(c.path);
        Files::MakePath(fixed, c.name);
        EXPECT_EQ(S(fixed), c.expected);
    }
}

TEST_F(FilePaths, MakeVarPathJoinsAllParts)
{
    StringW data(u"Data");
    EXPECT_EQ(S(Files::MakeVarPath(data, u"Maps", u"world.map")), "Data/Maps/world.map");
    EXPECT_EQ(S(data), "Data") << "the first part is not changed";
    // Parts join from left to right under MakePath's rules: "/root\" with "\a" gives "/root/a",
    // then "b/" gives "/root/a/b/", and "c" needs no further separator.
    EXPECT_EQ(S(Files::MakeVarPath(StringW(u"/root\\"), u"\\a", u"b/", u"c")), "/root/a/b/c");
    EXPECT_EQ(S(Files::MakeVarPath(StringW(u"only"))), "only");
    // A pointer variable instead of a literal, so the argument arrives as const wchar* and not as
    // an array.
    const wchar* more = u"x";
    EXPECT_EQ(S(Files::MakeVarPath(StringW(), more)), "x");
}

TEST_F(FilePaths, AppendSeparator)
{
    StringW a(u"/a");
    EXPECT_EQ(S(Files::AppendSeparator(a)), "/a/");
    // Works on the string the call before has already extended, so a second '/' would show.
    EXPECT_EQ(S(Files::AppendSeparator(a)), "/a/") << "unchanged when it ends with '/'";
    StringW empty;
    // An empty path turns into the root here, unlike in MakePath, so a caller that means "no
    // folder" has to test for empty first.
    EXPECT_EQ(S(Files::AppendSeparator(empty)), "/");
    StringW generic(u"a\\");
    EXPECT_EQ(S(Files::AppendSeparator(generic)), "a\\/") << "only '/' counts";
}

// ---------------------------------------------------------------------------------------------
// Pointer queries

TEST_F(FilePaths, GetFileType)
{
    // Kept in a variable because the result is compared as a pointer into this very text: in
    // "/d.x/file" the '.' is at index 2, so the type starts at index 3. The result therefore lives
    // no longer than the path passed in.
    const char16_t* path = u"/d.x/file";
    EXPECT_EQ(Files::GetFileType(path), path + 3);
    EXPECT_EQ(U8(Files::GetFileType(u"/a/archive.tar.gz")), "gz");
    // Without a type the result is a pointer to a terminator, not null, so it can be read without
    // a null check.
    const wchar* none = Files::GetFileType(u"/a/b");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(*none, 0) << "an empty text without a type";
}

TEST_F(FilePaths, GetLastNameNeedsASlashBefore)
{
    // A name counts when a '/' stands before it, after one trailing '/' is set aside: "/b" gives
    // "b", but "b/" is reduced to "b" with nothing before it and gives "".
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"/a/b/", "b"}, {u"/a/b", "b"}, {u"/b", "b"}, {u"b/", ""}, {u"b", ""},
        {u"", ""},       {u"/", ""},     {u"a//", ""}, {u"//", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(Files::GetLastName(c.first)), c.second) << U8(c.first);
    }
    EXPECT_EQ(S(Files::ExtractLastName(u"b")), "b") << "where ExtractLastName keeps a lone name";
}

TEST_F(FilePaths, GetRelativeTable)
{
    const char16_t* path = u"/data/maps/x";
    // Both texts share the six characters of "/data/", and the result points just past them into
    // the second argument.
    EXPECT_EQ(Files::GetRelative(u"/data/", path), path + 6);
    EXPECT_EQ(U8(Files::GetRelative(u"/data/", u"/data/maps/x")), "maps/x");
    // The common start "/" is skipped although the path is not under "/data/", so a non-empty
    // result does not prove that the path lies in the folder.
    EXPECT_EQ(U8(Files::GetRelative(u"/data/", u"/other")), "other") << "no separator rule";
    EXPECT_EQ(U8(Files::GetRelative(u"/x", u"/x")), "");
    EXPECT_EQ(U8(Files::GetRelative(u"/data/maps/x/y", u"/data/maps")), "") << "path ends first";
    // Skipping a common start of length zero would give "xyz", yet the result is empty. Empty thus
    // has several meanings: equal paths, a path that ends first, or nothing in common.
    EXPECT_EQ(U8(Files::GetRelative(u"abc", u"xyz")), "") << "first characters differ: empty";
    EXPECT_EQ(U8(Files::GetRelative(u"", u"xyz")), "");
}

TEST_F(FilePaths, ComparisonsAreExact)
{
    // Nothing is normalised before comparing: case, a trailing '/', ".." and the kind of separator
    // all count. Paths from different sources need converting first.
    EXPECT_FALSE(Files::EqualPaths(u"/A", u"/a"));
    EXPECT_TRUE(Files::EqualPaths(u"/a/b", u"/a/b"));
    EXPECT_FALSE(Files::EqualPaths(u"/a/b", u"/a/b/"));
    EXPECT_FALSE(Files::EqualPaths(u"/a/../a", u"/a"));
    EXPECT_FALSE(Files::EqualPaths(u"a\\b", u"a/b"));
    EXPECT_EQ(Files::ComparePaths(u"/a", u"/a"), 0);
    EXPECT_LT(Files::ComparePaths(u"/A", u"/a"), 0);
    // The first differing character decides, 'b' against 'a', whatever the lengths; when one path
    // is the start of the other, the shorter sorts first.
    EXPECT_GT(Files::ComparePaths(u"/b", u"/a/z"), 0);
    EXPECT_LT(Files::ComparePaths(u"/a", u"/a/"), 0);
}

TEST_F(FilePaths, NullArgumentsAreAsserted)
{
    // Has to exist before the calls below, whose assertion lines it collects. Execution goes on
    // after each assertion, with null then treated as empty text.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(*Files::GetFileType(nullptr), 0);
    EXPECT_EQ(S(Files::GetLastName(nullptr)), "");
    EXPECT_FALSE(Files::EqualPaths(nullptr, u"a"));
    EXPECT_TRUE(Files::EqualPaths(nullptr, u""));
    EXPECT_EQ(Files::ComparePaths(u"a", nullptr), 1);
    const auto lines = log.Matching("pszStr != nullptr");
    // One line for each null argument passed above, in call order. It is an ASSERT because
    // lines[0] and lines[1] are read next.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].text.find("<RUNTIME ASSERTION>"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("GetFileType"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("GetLastName"), std::string::npos) << lines[1].text;
}

// ---------------------------------------------------------------------------------------------
// Resource URLs

TEST_F(FilePaths, QrcPrefixTable)
{
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"qrc:/a/b", ":/a/b"},   {u"qrc:///a/b", ":/a/b"}, {u"qrc://a", ":/a"},
        {u"QRC:/a", "QRC:/a"},    {u"Qrc:/a", "Qrc:/a"},    {u"qrc:a", "qrc:a"},
        {u":/a/b", ":/a/b"},      {u"/x/qrc:/a", "/x/qrc:/a"}, {u"", ""},
        {u"qrc:/", ":/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pz::_RemoveQrcPrefixIfExists(c.first).toStdString(), c.second) << U8(c.first);
    }
    // isEmpty() holds for a null QString as well as an empty one, so the test does not fix which
    // of them comes back.
    EXPECT_TRUE(pz::_RemoveQrcPrefixIfExists(nullptr).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Asking the system

TEST_F(FilePaths, IsAbsolutePath)
{
    // Null and empty text count as relative; in the other rows a leading '/' decides.
    EXPECT_FALSE(Files::IsAbsolutePath(nullptr));
    EXPECT_FALSE(Files::IsAbsolutePath(u""));
    EXPECT_TRUE(Files::IsAbsolutePath(u"/"));
    EXPECT_TRUE(Files::IsAbsolutePath(u"/a/b"));
    EXPECT_FALSE(Files::IsAbsolutePath(u"a/b"));
    EXPECT_FALSE(Files::IsAbsolutePath(u"./a"));
    EXPECT_FALSE(Files::IsAbsolutePath(u"../a"));
}

TEST_F(FilePaths, CanonicalPathResolvesLinksAndDots)
{
    FileScratch tmp;
    const std::string real = tmp / "real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), (tmp / "link").c_str()), 0);
    // The ".." is taken from the link's target, not from the link's own folder; both have the same
    // parent here, so the result is real again. Comparing with real also requires a scratch path
    // that itself contains no links.
    EXPECT_EQ(S(Files::CanonicalPath(U16(tmp / "link/../real/./").c_str())), real);
    StringW link(U16(tmp / "link").c_str());
    EXPECT_EQ(S(Files::CanonicalPath(link)), real);
    pz::TextW<256> fixed(U16(tmp / "real/../real").c_str());
    EXPECT_EQ(S(Files::CanonicalPath(fixed)), real);
    // The folder before ".." exists but the last name does not, and the "real/.." part is kept:
    // there is no partly resolved result.
    const std::string missing = tmp / "real/../missing";
    EXPECT_EQ(S(Files::CanonicalPath(U16(missing).c_str())), missing) << "unchanged when it cannot resolve";
}

TEST_F(FilePaths, GetCurrentPathEndsWithSeparator)
{
    FileScratch tmp;
    // The working folder belongs to the whole process, so it is saved here and put back before the
    // results are checked.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    // Starts with text in it to show that the result replaces the old content and is not appended
    // to it.
    StringW here(u"stale");
    const bool ok = Files::GetCurrentPath(here);
    ASSERT_EQ(chdir("/"), 0);
    StringW root;
    const bool okRoot = Files::GetCurrentPath(root);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(ok);
    // The system reports the folder with links resolved, so this too relies on a link-free scratch
    // path.
    EXPECT_EQ(S(here), tmp.path() + "/");
    EXPECT_TRUE(okRoot);
    EXPECT_EQ(S(root), "/") << "no second '/' at the root";
}

} // namespace

} // namespace FilePaths_test
} // namespace
