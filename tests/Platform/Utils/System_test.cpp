/*
 * Exercises pz::System against the machine it runs on: expected values come from direct system
 * calls, /proc and folders created for the occasion, or are fixed in tables where a pure function
 * is tested. Tests built on the platform fixture reach the live object through Sys(), while many
 * calls are static and share state such as the application paths and the separators. Tests that
 * touch process-wide state, such as the environment, the creation mask, the descriptor limit or
 * the application variant, save it first and put it back. The program also serves as its own child
 * process: when a certain environment variable is set, it writes its command line to a file during
 * static initialisation and exits. Small converters carry text between standard strings and the
 * platform's string types, so that comparisons print readably.
 */
#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include <Platform/Utils/AppVariant.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
namespace System_test {

namespace {

using pz::Exception;
using pz::Platform;
using pz::System;

class SystemLastError : public qortest::PlatformTest {};

TEST_F(SystemLastError, WritesTheCallingThreadsRecordOnly)
{
    // This record is filled before the other thread starts, so a write that lands in the wrong
    // thread's record shows up in the last check.
    Exception* mine = Platform::GetLastErrorData();
    mine->Set(2, Exception::eFileRead, 120, "a/Mine.cpp", "mine");

    std::string theirs;
    bool attached = false;
    // The lambda captures the locals by reference. The immediate join keeps them alive for the
    // thread and makes its writes visible to the checks that follow.
    std::thread([&] {
        System::SetLastError_(Exception::eThreadSync, 35, 44, "x/y/Sync.cpp", "busy");
        Exception* rec = Platform::GetLastErrorData();
        // The text is copied into a std::string before the thread's data is destroyed, so the
        // comparison after the join does not depend on the record.
        theirs = rec->ToString().GetString();
        attached = Platform::GetPlatformData()->m_pAttachedThreads->Contains(static_cast<uint64>(pthread_self()));
        Platform::DestroyThreadData();
    }).join();

    EXPECT_EQ(theirs, "Thread synchronization error : sys err (35), details (busy) ( Sync.cpp:44 )")
        << "type first, then the system error";
    EXPECT_TRUE(attached) << "the record was made on first use";
    EXPECT_EQ(std::string(mine->ToString().GetString()),
              "Error reading file : sys err (2), details (mine) ( Mine.cpp:120 )");
}

TEST_F(SystemLastError, MessageBoxRecordsItsOwnPosition)
{
    // A stale error is planted first; the zeros and the empty details below then prove that
    // MessageBox overwrote the record rather than finding it blank.
    System::SetLastError_(Exception::eAccessDenied, 13, 5, "f.cpp", "denied");
    System::MessageBox(u"Title", u"Text", false);
    Exception* rec = Platform::GetLastErrorData();
    EXPECT_EQ(rec->m_Type, Exception::eNoError);
    EXPECT_EQ(rec->m_SysErr, 0);
    // Line and file are fixed literals, not the place of the call above, so a change to the
    // position that MessageBox records makes this test fail.
    EXPECT_EQ(rec->m_Line, 892u);
    EXPECT_STREQ(rec->m_File, "Src/Platform/Src/Utils/SystemP");
    EXPECT_STREQ(reinterpret_cast<const char*>(rec->m_Details), "");
}

TEST(SystemLastErrorWithoutPlatform, DoesNothing)
{
    // This test uses no fixture because it needs the platform to be down. The assertion stops it
    // if platform data still exists, since the calls below would then prove nothing.
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    System::SetLastError_(Exception::eFileRead, 1, 2, "f", "d");
    EXPECT_EQ(Platform::GetLastErrorData(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Details from wide texts

struct DetailsCase {
    const char* name;
    std::u16string text;
    std::string utf8;
};

class DetailsConverter : public qortest::PlatformTest, public ::testing::WithParamInterface<DetailsCase> {};

TEST_P(DetailsConverter, KeepsAtMost127Units)
{
    pz::TextA<128> out = System::DetailsConverter(GetParam().text.c_str());
    EXPECT_EQ(std::string(out.GetString()), GetParam().utf8);
    // The length counts UTF-8 bytes, not UTF-16 units: the five units of the accented "hello" give
    // six bytes.
    EXPECT_EQ(out.GetLength(), GetParam().utf8.size());
}

// The count is in pieces, not bytes: 63 copies of a two-byte piece give 126 bytes. Zero or a
// negative count gives an empty string.
std::string Repeat(const char* piece, int n)
{
    std::string s;
    while (n-- > 0)
        s += piece;
    return s;
}

// The last expected text is split into two literals because a hex escape takes in as many hex
// digits as follow, and "b" is one: unsplit, it would become part of the \x80 escape. The lambda
// turns each case's name into the test's name, so names must be unique and limited to characters
// that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Texts, DetailsConverter,
    ::testing::Values(DetailsCase{"Empty", u"", ""}, DetailsCase{"Short", u"disk full", "disk full"},
                      DetailsCase{"Exactly127", std::u16string(127, u'a'), std::string(127, 'a')},
                      DetailsCase{"Units300", std::u16string(300, u'a'), std::string(127, 'a')},
                      DetailsCase{"TwoByteForms", u"h\u00e9llo", "h\xC3\xA9llo"},
                      // 63 two-byte characters fill 126 of the 127 bytes; the 64th does not fit whole.
                      DetailsCase{"CutAtWholeCharacter", std::u16string(100, u'\u00e9'), Repeat("\xC3\xA9", 63)},
                      DetailsCase{"SurrogatePair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"}),
    [](const ::testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

TEST_F(SystemLastError, DetailsConverterOfNullIsEmpty)
{
    // A null pointer gives the same result as an empty text: no characters and length zero.
    pz::TextA<128> out = System::DetailsConverter(nullptr);
    EXPECT_STREQ(out.GetString(), "");
    EXPECT_EQ(out.GetLength(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Helpers

std::u16string W(const std::string& s)
{
    // The result owns its characters. Passing W(x).c_str() straight into a call is fine because
    // the temporary lives until the full expression ends, but the pointer must not be kept beyond
    // that.
    pz::StringW w(s.c_str());
    return std::u16string(w.GetString());
}

std::string N(const char16_t* s)
{
    // A null pointer becomes visible text, so a failed comparison prints something readable
    // instead of building a string from null.
    if (!s)
        return "<null>";
    pz::StringA a(s);
    return std::string(a.GetString());
}

std::string N(const pz::StringW& s) { return N(s.GetString()); }

// Dereferences the platform data without a check, so it may be used only while the platform is up,
// that is, inside tests based on the platform fixture.
System& Sys() { return *Platform::GetPlatformData()->m_pSystem; }

int64_t NowUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    // The seconds are widened to 64 bits before the multiplication. For example, 2 s and 5 us give
    // 2000005.
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

// A child started by CreateProcess from this very program writes its command line to the file
// named here and ends before any test runs.
const char* const kProbeEnv = "QOR_SYSTEM_PROBE_OUT";
// The initialiser runs for its side effect, before main and so before GoogleTest sees the
// arguments. In an ordinary run the variable is absent and the lambda just returns false.
const bool kProbeChild = [] {
    const char* out = std::getenv(kProbeEnv);
    if (!out)
        return false;
    // The kernel separates the arguments with NUL bytes, so the file is read whole and in binary
    // rather than as a C string.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream is a temporary, destroyed and therefore flushed at the end of this statement.
    // That matters because _exit below runs no destructors and flushes no streams.
    std::ofstream(out, std::ios::binary) << cmdline;
    _exit(0);
}();

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The path
        // is then made canonical because tests compare it with paths that System stores in
        // canonical form; a symbolic link in the temporary folder's path would otherwise cause
        // false mismatches.
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-sys-XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            m_Path = std::filesystem::canonical(tmpl).string();
    }
    ~TempFolder()
    {
        // The error code overload reports a failed removal without throwing out of the destructor.
        // If the folder was never created the path is empty and nothing is removed.
        std::error_code ec;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& path() const { return m_Path; }
    // Creates missing parents as well and returns the absolute path without a trailing slash.
    // Tests add the slash themselves when they compare with stored paths.
    std::string Make(const std::string& rel) const
    {
        std::filesystem::create_directories(m_Path + "/" + rel);
        return m_Path + "/" + rel;
    }

private:
    std::string m_Path;
};

// ---------------------------------------------------------------------------------------------
// Start-up and identity

class SystemStartUp : public qortest::PlatformTest {};

TEST_F(SystemStartUp, FillsIdentityAndMeasures)
{
    System& sys = Sys();
    EXPECT_STREQ(sys.GetDevType(), "Unknown");
    EXPECT_STREQ(sys.GetOSInfo(), "Unknown");
    EXPECT_EQ(sys.GetOSType(), System::eOSLinux);
    EXPECT_EQ(sys.IsDevice(System::eDeviceAll), 0u);
    const QString id = QString::fromUtf8(sys.GetUniqueID());
    // The pattern is anchored at both ends and accepts lower-case hex digits only. The current
    // application variant replaces %1, and the literal 4 requires a version 4 UUID.
    const QString pattern = QString("^QOR_13_%1_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$")
                                .arg(pz::TAppVariant::GetAppVariant());
    EXPECT_TRUE(QRegularExpression(pattern).match(id).hasMatch()) << id.toStdString();
    // Both times are in microseconds, so 60e6 allows one minute between the platform's start and
    // this check.
    EXPECT_NEAR(static_cast<double>(sys.GetStartTime()), static_cast<double>(NowUs()), 60e6);
    EXPECT_GT(System::GetMemorySize(), 0u);
}

TEST_F(SystemStartUp, LeavesGlobalLocaleAndUmaskAlone)
{
    // The host owns both; a fresh object's start-up must not change them.
    const std::string cLocale = std::setlocale(LC_ALL, nullptr);
    const std::string cppLocale = std::locale().name();
    // The mask can be read only by setting it. This call installs 0077 and keeps the old value;
    // the later umask(previous) restores that value and returns whatever mask Initialize left
    // behind.
    const mode_t previous = umask(0077);
    System fresh;
    EXPECT_TRUE(fresh.Initialize());
    EXPECT_EQ(umask(previous), 0077u) << "group bits of the creation mask were cleared";
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), cLocale);
    EXPECT_EQ(std::locale().name(), cppLocale);
    // Each separator is a single character followed by a terminator.
    EXPECT_EQ(System::m_DecimalSep[1], 0);
    EXPECT_EQ(System::m_GroupSep[1], 0);
}

TEST_F(SystemStartUp, SeparatorsOfThePlainLocale)
{
    const char* saved = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer serves only as a flag that tells an unset variable from an empty one,
    // so that the right state is restored.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    // The separators are static members, so starting this separate object rewrites the values that
    // the checks below read through the class.
    System fresh;
    EXPECT_TRUE(fresh.Initialize());
    saved ? setenv("LC_ALL", keep.c_str(), 1) : unsetenv("LC_ALL");
    EXPECT_EQ(System::m_DecimalSep[0], u'.');
    EXPECT_EQ(System::m_GroupSep[0], u',') << "the C locale has no group separator: the default stands";
}

TEST_F(SystemStartUp, UuidForms)
{
    const std::string plain = System::GenerateUUID(false).GetString();
    ASSERT_EQ(plain.size(), 36u);
    // Groups of 8, 4, 4, 4 and 12 digits with four dashes make 36 characters, which puts the
    // dashes at 8, 13, 18 and 23. Index 14 is therefore the first digit of the third group, the
    // version.
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(plain[i], '-') << i;
    EXPECT_EQ(plain[14], '4') << "version 4";
    EXPECT_EQ(plain.find_first_of("ABCDEF{}"), std::string::npos);
    EXPECT_NE(plain, System::GenerateUUID(false).GetString());

    // The variant is global, so it is put back before the checks. With 77 the prefix has 10
    // characters and the whole identifier 46.
    const uint32 variant = pz::TAppVariant::GetAppVariant();
    pz::TAppVariant::SetAppVariant(77);
    const std::string decorated = System::GenerateUUID(true).GetString();
    pz::TAppVariant::SetAppVariant(variant);
    EXPECT_EQ(decorated.rfind("QOR_13_77_", 0), 0u) << decorated;
    EXPECT_EQ(decorated.size(), std::string("QOR_13_77_").size() + 36);
}

TEST_F(SystemStartUp, UniqueIdReplacedAsUtf8)
{
    Sys().SetUniqueId(u"push-\u00e9t\u00e9");
    EXPECT_STREQ(Sys().GetUniqueID(), "push-\xC3\xA9t\xC3\xA9");
}

TEST(SystemNames, OSTypeTexts)
{
    // Values without a text of their own fall back to "Generic", including 0 and -1. The test has
    // no fixture: the look-up works with no platform started by it.
    const std::pair<int, const char*> cases[] = {
        {11, "Windows"}, {13, "GNU/Linux"}, {14, "MacOS"}, {16, "Android"}, {12, "Generic"}, {0, "Generic"}, {-1, "Generic"}};
    for (const auto& c : cases)
        EXPECT_STREQ(System::GetOSTypeStr(static_cast<System::POSType>(c.first)), c.second) << c.first;
}

TEST_F(SystemStartUp, InterfaceLanguageWithoutHooksIsEng)
{
    pz::TLanguageCode code = System::GetInterfaceLanguage();
    // The code is compared as exactly three raw bytes, so no terminator is expected after them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&code.m_Language), 3), "eng");
}

TEST_F(SystemStartUp, OpenFileLimit)
{
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    // Asking for the limit already in force succeeds, and so does asking for less, which must
    // leave the soft limit where it is.
    EXPECT_TRUE(System::SetMinOpenedFileCount(static_cast<unsigned>(lim.rlim_cur)));
    EXPECT_TRUE(System::SetMinOpenedFileCount(1));
    rlimit after;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, lim.rlim_cur) << "a lower count never lowers the limit";
    // The guard skips an unlimited hard limit and keeps the sum below from wrapping: the strict
    // comparison with UINT_MAX leaves room for the added 1.
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < UINT_MAX) {
        EXPECT_FALSE(System::SetMinOpenedFileCount(static_cast<unsigned>(lim.rlim_max) + 1)) << "above the hard limit";
    }
    // The limit belongs to the whole process, so the saved values are written back for the tests
    // that follow.
    setrlimit(RLIMIT_NOFILE, &lim);
}

// ---------------------------------------------------------------------------------------------
// Reporting

class SystemReporting : public qortest::PlatformTest {};

TEST_F(SystemReporting, AssertLogsAtErrorLevelAndReturns)
{
    qortest::ScopedCaptureLog log;
    EXPECT_TRUE(System::Assert(true, "x > 0", "pz::Foo::Bar", "a/b.cpp", 17));
    EXPECT_TRUE(log.Matching("RUNTIME ASSERTION").empty()) << "a holding condition logs nothing";
    // The return value is true for a failed condition too, so the log is what tells the two
    // outcomes apart.
    EXPECT_TRUE(System::Assert(false, "x > 0", "pz::Foo::Bar", "a/b.cpp", 17));
    auto hits = log.Matching("<RUNTIME ASSERTION><pz::Foo::Bar> x > 0 ( a/b.cpp:17 )");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].level, 4);
}

TEST_F(SystemReporting, SendMailReportsAssertionFalse)
{
    qortest::ScopedCaptureLog log;
    System::SendMailWithAttach(u"a@b", u"s", u"b", nullptr, 0);
    // The position is a fixed literal, so a change to the line number or file name reported by
    // SendMailWithAttach fails this test.
    auto hits = log.Matching("> false ( Src/Platform/Src/Utils/SystemP:1874 )");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].text.find("pz::System::SendMailWithAttach"), std::string::npos) << hits[0].text;
}

// Writes every log line to standard error, where the death test reads it.
class StderrHook : public pz::LogInterface {
public:
    // The text is printed by its explicit length, so it need not be terminated. The level in
    // brackets is what the death test's pattern matches as [5].
    void Log(int level, char* text, unsigned length) override { std::fprintf(stderr, "[%d] %.*s\n", level, (int)length, text); }
    int GetLogLevel() const override { return 0; }
    bool UseSystemLog() const override { return false; }
};

// Runs as the death test's statement, hence in the child process. The hook installed there leaves
// the parent's log alone, and it is not freed because the process is expected to end in Abort.
void AbortWith(const char16_t* message, Exception* error)
{
    Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new StderrHook);
    System::Abort(message, error);
}

TEST_F(SystemReporting, AbortLogsFatalAndExitsWithTheType)
{
    // In this style GoogleTest runs the program again for each death test instead of continuing in
    // a plain fork, which suits a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Exception error;
    // The exit code follows the error's type, 9 for this one and 0 when no error is passed. A null
    // message prints as nothing, which leaves the two adjacent spaces in the second pattern.
    error.Set(0, Exception::eInvalidValue, 3, "f.cpp", "bad");
    EXPECT_EXIT(AbortWith(u"boom", &error), ::testing::ExitedWithCode(9),
                "\\[5\\].*<Platform><pz::System::Abort> boom \\( Invalid value or parameter.*\\)");
    EXPECT_EXIT(AbortWith(nullptr, nullptr), ::testing::ExitedWithCode(0),
                "<Platform><pz::System::Abort>  \\( Unknown error \\)");
}

// ---------------------------------------------------------------------------------------------
// Application paths

class SystemPaths : public qortest::PlatformTest {
protected:
    TempFolder m_Tmp;
    std::string PathName(System::EPathType type)
    {
        // The output starts with junk so that an empty answer proves it was cleared, not merely
        // left untouched.
        pz::StringW out(u"junk");
        EXPECT_TRUE(Sys().GetAppPathName(type, out));
        return N(out);
    }
};

TEST_F(SystemPaths, NestedPathsFailYetStayStoredWithSlash)
{
    const std::string res = m_Tmp.Make("res");
    const std::string data = m_Tmp.Make("res/data");
    // The call answers false because one folder lies inside the other, yet both slots are written.
    // A caller must not read false as "nothing changed".
    EXPECT_FALSE(Sys().SetAppPaths(W(res).c_str(), false, W(data).c_str(), true));
    EXPECT_EQ(PathName(System::ePathResource), res + "/");
    EXPECT_EQ(PathName(System::ePathData), data + "/");
    EXPECT_FALSE(Sys().SetAppPaths(W(data).c_str(), false, W(res).c_str(), true)) << "either way round";

    // Equal folders are not nested. The second one carries a trailing slash, so the comparison
    // must not be misled by it.
    EXPECT_TRUE(Sys().SetAppPaths(W(res).c_str(), false, W(res + "/").c_str(), true)) << "the same path twice";
    EXPECT_EQ(PathName(System::ePathData), res + "/");
}

TEST_F(SystemPaths, StoredCanonicalAndReplacedOnlyWhenGiven)
{
    const std::string res = m_Tmp.Make("a/b");
    const std::string data = m_Tmp.Make("d");
    // The dot segments collapse: a/./b/../b is stored as a/b with a slash added.
    ASSERT_TRUE(Sys().SetAppPaths(W(m_Tmp.path() + "/a/./b/../b").c_str(), true, W(data).c_str(), true));
    EXPECT_EQ(PathName(System::ePathResource), res + "/");
    // Null and empty arguments leave the read-write flags alone as well: false is passed here, yet
    // the resource path is still read-write below.
    EXPECT_TRUE(Sys().SetAppPaths(nullptr, false, u"", false));
    EXPECT_EQ(PathName(System::ePathResource), res + "/") << "null and empty keep their slots";
    EXPECT_EQ(PathName(System::ePathData), data + "/");
    EXPECT_TRUE(System::IsPathReadWrite(System::ePathResource));
    EXPECT_TRUE(Sys().SetAppPaths(nullptr, false, W(m_Tmp.path() + "/missing").c_str(), false));
    EXPECT_EQ(PathName(System::ePathData), m_Tmp.path() + "/missing/") << "a missing folder is kept as given";
    EXPECT_FALSE(System::IsPathReadWrite(System::ePathData));
    // ePathNone is a valid request with an empty answer, whereas the value 3 below is refused with
    // false.
    EXPECT_EQ(PathName(System::ePathNone), "");
    pz::StringW out;
    EXPECT_FALSE(Sys().GetAppPathName(static_cast<System::EPathType>(3), out));
}

TEST_F(SystemPaths, UnsetAnswersNothing)
{
    EXPECT_EQ(PathName(System::ePathResource), "");
    pz::StringW out(u"junk");
    EXPECT_EQ(System::GetAppResBasePath(out, System::eResResource, false), System::eResNone);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(System::GetAppResBasePath(System::eResData, false), nullptr);
    // With no match this query falls back to ePathResource, while GetResBasePath answers eResNone.
    // Use the latter to learn whether a path lies in an application folder at all.
    EXPECT_EQ(System::GetPathStorageType(u"/x"), System::ePathResource);
    EXPECT_EQ(System::GetResBasePath(u"/x"), System::eResNone);
    pz::StringW path(u"/x/y");
    EXPECT_EQ(System::GetAlternativePath(path), System::eResNone);
}

TEST_F(SystemPaths, OnlyResourcePathServesBothTypes)
{
    const std::string res = m_Tmp.Make("res");
    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), false, nullptr, false));
    // With no data path set, a request for data is served from the resource folder, and the
    // returned type names the folder really used, not the one asked for.
    for (System::EResourceType type : {System::eResResource, System::eResData}) {
        pz::StringW out;
        EXPECT_EQ(Sys().GetAppResBasePathNS(out, type, false), System::eResResource) << type;
        EXPECT_EQ(N(out), res + "/");
    }
    pz::StringW path(W(res + "/f.dat").c_str());
    // Without a second folder there is no counterpart, so the path stays as it was.
    EXPECT_EQ(System::GetAlternativePath(path), System::eResNone);
    EXPECT_EQ(N(path), res + "/f.dat");
}

TEST_F(SystemPaths, WritableChoice)
{
    const std::string res = m_Tmp.Make("res");
    const std::string data = m_Tmp.Make("data");
    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), false, W(data).c_str(), true));
    pz::StringW out;
    // The resource folder was registered as not writable, so a writable request for it is
    // redirected to the data folder. The same request without the writable flag stays with the
    // resource folder.
    EXPECT_EQ(System::GetAppResBasePath(out, System::eResResource, true), System::eResData);
    EXPECT_EQ(N(out), data + "/");
    EXPECT_EQ(System::GetAppResBasePath(out, System::eResResource, false), System::eResResource);

    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), false, W(data).c_str(), false));
    out = u"junk";
    // Neither folder is writable now, so the answer is none and the output is emptied.
    EXPECT_EQ(System::GetAppResBasePath(out, System::eResData, true), System::eResNone);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(System::GetAppResBasePath(System::eResResource, true), nullptr);
}

TEST_F(SystemPaths, InvalidTypeIsLogged)
{
    const std::string res = m_Tmp.Make("res");
    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), true, nullptr, false));
    qortest::ScopedCaptureLog log;
    pz::StringW out;
    // Each overload is called once with a type it rejects, which accounts for the two log lines
    // expected below.
    EXPECT_EQ(System::GetAppResBasePath(out, static_cast<System::EResourceType>(2), false), System::eResNone);
    EXPECT_EQ(System::GetAppResBasePath(System::eResNone, false), nullptr);
    auto hits = log.Matching("GetAppResBasePath: Invalid resource type");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].level, 4);
    EXPECT_NE(hits[0].text.find("<Platform><pz::System::"), std::string::npos) << hits[0].text;
}

TEST_F(SystemPaths, PrefixQueriesAndAlternative)
{
    const std::string res = m_Tmp.Make("res");
    const std::string data = m_Tmp.Make("data");
    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), false, W(data).c_str(), true));
    const std::u16string inData = W(data + "/maps/x.dat");
    EXPECT_EQ(System::GetPathStorageType(inData.c_str()), System::ePathData);
    EXPECT_EQ(System::GetResBasePath(inData.c_str()), System::eResData);
    EXPECT_EQ(N(System::GetResBasePathS(inData.c_str())), data + "/");
    EXPECT_EQ(N(System::GetRelativePath(inData.c_str())), "maps/x.dat");

    const std::u16string elsewhere = u"/elsewhere/x.dat";
    EXPECT_EQ(System::GetResBasePath(elsewhere.c_str()), System::eResNone);
    EXPECT_EQ(System::GetPathStorageType(elsewhere.c_str()), System::ePathResource);
    EXPECT_EQ(System::GetRelativePath(elsewhere.c_str()), nullptr);
    EXPECT_EQ(System::GetResBasePathS(elsewhere.c_str()), nullptr);

    pz::StringW path(inData.c_str());
    // The path is rewritten in place: the matching base is exchanged for the other one and the
    // rest, maps/x.dat, is kept. That file does not exist in either folder, so the swap does not
    // require it to. A second call swaps back.
    EXPECT_EQ(System::GetAlternativePath(path), System::eResResource);
    EXPECT_EQ(N(path), res + "/maps/x.dat");
    EXPECT_EQ(System::GetAlternativePath(path), System::eResData);
    EXPECT_EQ(N(path), data + "/maps/x.dat");
    pz::StringW other(elsewhere.c_str());
    EXPECT_EQ(System::GetAlternativePath(other), System::eResNone);
    EXPECT_EQ(N(other), "/elsewhere/x.dat");
}

// ---------------------------------------------------------------------------------------------
// Room for a file

struct RoomCase {
    const char* name;
    // free0 is the room in the resource folder and free1 the room in the data folder: with 100 and
    // 10 free, 50 bytes go to the resource folder. A value of -1 stands for a query that failed.
    int64 free0, free1;
    unsigned long bytes;
    System::EResourceType preferred, expected;
};

class SystemRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(SystemRoom, Choice)
{
    const RoomCase& c = GetParam();
    // The choice works on plain numbers, so no platform or real disk is needed here.
    EXPECT_EQ(System::ChooseRoom(c.free0, c.free1, c.bytes, c.preferred), c.expected);
}

constexpr int64 kGiB = 1ll << 30;
// An exact fit counts as room: 50 free takes 50 bytes. The preferred folder wins when it fits,
// otherwise the other is tried. In the cases with -1 the sign must be handled before comparing
// with the unsigned size, since -1 converted to unsigned would seem larger than any request.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemRoom,
    ::testing::Values(RoomCase{"DataPreferredFits", 10, 100, 50, System::eResData, System::eResData},
                      RoomCase{"OnlyResourceFits", 100, 10, 50, System::eResData, System::eResResource},
                      RoomCase{"ResourcePreferredFits", 100, 100, 50, System::eResResource, System::eResResource},
                      RoomCase{"OnlyDataFits", 10, 100, 50, System::eResResource, System::eResData},
                      RoomCase{"NeitherFits", 10, 10, 50, System::eResData, System::eResNone},
                      RoomCase{"ExactFit", 50, 0, 50, System::eResData, System::eResResource},
                      RoomCase{"FailedQueriesHaveNoRoom", -1, -1, 1, System::eResData, System::eResNone},
                      RoomCase{"FailedQuerySkipped", -1, 100, 50, System::eResResource, System::eResData},
                      // 5 GiB cut to 32 bits would be 1 GiB and too small.
                      RoomCase{"Above4GiBFullWidth", 5 * kGiB, 0, static_cast<unsigned long>(4 * kGiB + 1),
                               System::eResResource, System::eResResource}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

TEST_F(SystemPaths, AppropriateFilePathOnRealDisks)
{
    const std::string res = m_Tmp.Make("res");
    const std::string data = m_Tmp.Make("data");
    ASSERT_TRUE(Sys().SetAppPaths(W(res).c_str(), true, W(data).c_str(), true));
    EXPECT_EQ(System::GetAppropriateFilePath(1, System::eResData), System::eResData);
    EXPECT_EQ(System::GetAppropriateFilePath(1, System::eResResource), System::eResResource);
    // ULONG_MAX exceeds what a disk can offer. Converted to a signed 64-bit number it would become
    // -1 and seem to fit, so this also checks the comparison.
    EXPECT_EQ(System::GetAppropriateFilePath(ULONG_MAX, System::eResData), System::eResNone);
}

// Both application folders hold a small tree; a file found is named by its path below the
// temporary folder, "-" when the look-up answers false.
class SystemFileLookup : public SystemPaths {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it starts the platform, which Sys() needs further
        // down.
        SystemPaths::SetUp();
        Make("res/cfg/a.ini", 1000);
        Make("data/cfg/a.ini", 2000);
        Make("res/cfg/only-res.ini", 1000);
        Make("res/cfg/sub/deep.ini", 1000);
        Make("res/logs/y.txt", 3000);
        Make("data/logs/y.txt", 1000);
        Make("data/logs/x/f.log", 1000);
        Make("outside/o.ini", 1000);
        ASSERT_TRUE(Sys().SetAppPaths(W(m_Tmp.path() + "/res").c_str(), false, W(m_Tmp.path() + "/data").c_str(), true));
    }
    // A larger second argument means a newer file: 2000 dates it 8000 seconds back, 1000 dates it
    // 9000 seconds back.
    void Make(const std::string& rel, int64_t seconds)
    {
        const std::filesystem::path file = m_Tmp.path() + "/" + rel;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, before the time is set. A
        // later write or close could otherwise replace the chosen time.
        std::ofstream(file) << rel;
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(10000 - seconds));
    }
    std::string Found(bool ok, const pz::StringW& out)
    {
        if (!ok)
            return "-";
        const std::string path = N(out);
        // The extra 1 covers the slash after the folder. A result outside the temporary folder is
        // returned whole, so that a mismatch shows where it lies.
        return path.compare(0, m_Tmp.path().size() + 1, m_Tmp.path() + "/") == 0 ? path.substr(m_Tmp.path().size() + 1)
                                                                                  : path;
    }
    std::string Abs(const std::string& rel) { return m_Tmp.path() + "/" + rel; }
};

TEST_F(SystemFileLookup, PathPatternFindsTheNewestInBothApplicationFolders)
{
    struct Case {
        const char* name;
        std::string pathPattern;
        const char* found;
    };
    // An absolute path below one application folder is reduced to its relative part and then
    // looked up in both. The split prefers the last backslash to a later slash: "logs\x/f.log"
    // becomes folder "logs" and pattern "x/f.log", which matches no file name.
    const Case cases[] = {
        {"the newer of two copies", "cfg/a.ini", "data/cfg/a.ini"},
        {"the newer copy in the resource folder", "logs/y.txt", "res/logs/y.txt"},
        {"absolute below one folder, found in both", Abs("res/cfg/a.ini"), "data/cfg/a.ini"},
        {"absolute below the data folder, only in the resource one", Abs("data/cfg/only-res.ini"), "res/cfg/only-res.ini"},
        {"wildcard", "logs/x/*.log", "data/logs/x/f.log"},
        {"backslash separator", "cfg\\only-res.ini", "res/cfg/only-res.ini"},
        {"split at the last backslash", "logs/x\\f.log", "data/logs/x/f.log"},
        {"a backslash wins over a later slash", "logs\\x/f.log", "-"},
        {"no separator at all", "a.ini", "-"},
        {"sub-folders are not entered", "cfg/deep.ini", "-"},
        {"missing folder", "none/a.ini", "-"},
        {"no match", "cfg/b.ini", "-"},
        {"a folder outside both is looked for below them", Abs("outside/o.ini"), "-"},
    };
    for (const Case& c : cases) {
        pz::StringW out;
        const bool ok = System::GetAppropriateFilePath(W(c.pathPattern).c_str(), out);
        EXPECT_EQ(Found(ok, out), c.found) << c.name;
    }
    pz::StringW out;
    EXPECT_FALSE(System::GetAppropriateFilePath(nullptr, out));
}

TEST_F(SystemFileLookup, FolderAndPatternTakeTheFirstOfTheNewestListing)
{
    struct Case {
        const char16_t* folder;
        const char16_t* pattern;
        const char* found;
    };
    // Newest-only listings are sorted by name, descending.
    const Case cases[] = {
        {u"cfg", u"a.ini", "data/cfg/a.ini"},
        {u"cfg/", u"*.ini", "res/cfg/only-res.ini"},
        {u"logs\\x\\", u"*", "data/logs/x/f.log"},
        {u"cfg", u"*.txt", "-"},
    };
    for (const Case& c : cases) {
        // The first listed entry wins even if another match is newer: "*.ini" in cfg matches
        // a.ini, dated 2000, and only-res.ini, dated 1000, and the descending order of names puts
        // only-res.ini first.
        pz::StringW out;
        const bool ok = System::GetAppropriateFilePath(c.folder, c.pattern, out);
        EXPECT_EQ(Found(ok, out), c.found) << N(c.folder) << " " << N(c.pattern);
    }
    // A listing that cannot be made answers false.
    pz::StringW out;
    // The same look-up succeeded in the table above, and the check on Refused() confirms that
    // allocations really were refused, so the false comes from the failed listing.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_FALSE(System::GetAppropriateFilePath(u"cfg", u"a.ini", out));
    EXPECT_GT(faults.Refused(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Disk and memory figures

class SystemFigures : public qortest::PlatformTest {};

TEST_F(SystemFigures, DiskOfMissingPathIsItsAncestors)
{
    TempFolder tmp;
    // The struct keyword is required because the function of the same name hides the type.
    struct statvfs vfs;
    ASSERT_EQ(statvfs(tmp.path().c_str(), &vfs), 0);
    // f_blocks is counted in units of f_frsize, not f_bsize, so these two must be multiplied.
    const int64 size = static_cast<int64>(vfs.f_blocks * vfs.f_frsize);
    ASSERT_GT(size, 0);
    EXPECT_EQ(System::DiskSize(W(tmp.path()).c_str()), size);
    EXPECT_EQ(System::DiskSize(W(tmp.path() + "/no/such/file.dat").c_str()), size);
    const int64 free = System::FreeSpace(W(tmp.path() + "/no/such").c_str());
    EXPECT_GE(free, 0);
    EXPECT_LE(free, size);
    // An unknown kind of figure answers -1, the same value that the room cases use for a failed
    // query.
    EXPECT_EQ(System::GetDiskInfo(W(tmp.path()).c_str(), static_cast<System::EDiskInfo>(2)), -1);

    struct statvfs here;
    ASSERT_EQ(statvfs(".", &here), 0);
    EXPECT_EQ(System::DiskSize(u"no-such-folder/x"), static_cast<int64>(here.f_blocks * here.f_frsize))
        << "a relative path ends at the current folder";

    // Only the resource path is set, so the disk asked for through eResData is the one that holds
    // the resource folder.
    ASSERT_TRUE(Sys().SetAppPaths(W(tmp.Make("r")).c_str(), true, nullptr, false));
    EXPECT_EQ(System::DiskSize(System::eResData), size);
}

uint64_t MeminfoBytes(const std::string& key)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t kb = 0;
    std::string unit;
    // Each pass reads a name with its colon and a number, then discards the rest of the line,
    // which also copes with lines that carry no unit. The key is given without the colon. The
    // result is in bytes, and a missing key gives 0.
    while (in >> name >> kb) {
        std::getline(in, unit);
        if (name == key + ":")
            return kb * 1024;
    }
    return 0;
}

TEST_F(SystemFigures, MemoryAgreesWithProc)
{
    // Total memory does not drift between the two readings and is compared exactly. The free
    // figures change all the time, hence the tolerances of 256 MiB and 1 GiB below.
    EXPECT_EQ(System::GetPhysMemorySize(), MeminfoBytes("MemTotal"));
    const double expected = static_cast<double>(MeminfoBytes("MemFree") + MeminfoBytes("Buffers") + MeminfoBytes("SwapFree"));
    EXPECT_NEAR(static_cast<double>(System::GetFreeMemorySize()), expected, 256.0 * 1024 * 1024);
    EXPECT_NEAR(static_cast<double>(System::GetMemorySize()), expected, 1024.0 * 1024 * 1024);
    EXPECT_EQ(System::GetMemoryPageSize(), static_cast<unsigned long>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(System::GetMemoryAllocGran(), 0xFFFFFFFFul);
}

TEST(SystemElapsed, TruncatesTowardZero)
{
    // Each row holds start and end in microseconds and the expected milliseconds. Going from 1999
    // to 0 is -1999 us, which must give -1; rounding down would give -2.
    const long cases[][3] = {{0, 1999, 1}, {0, 2000, 2}, {0, 999, 0}, {1999, 0, -1}, {5, 5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(System::GetElapsedTimeMsec(c[0], c[1]), c[2]) << c[0] << " -> " << c[1];
    EXPECT_EQ(System::GetElapsedTimeUsec(10, 3), -7);

    // A start 10 seconds ahead gives about -10000 ms. Time passing before the call moves the
    // result towards zero, and the bounds allow one second for that.
    const long future = static_cast<long>(NowUs() + 10000000);
    const long ms = System::GetTimeEllapsedFrom(future);
    EXPECT_LE(ms, -9000);
    EXPECT_GE(ms, -10000);
    EXPECT_NEAR(static_cast<double>(System::GetTimeEllapsedFrom(0)), NowUs() / 1000.0, 5000.0) << "the wall clock in ms";
    EXPECT_GE(System::GetTimeEllapsedFromEx(static_cast<long>(NowUs())), 0);
}

// ---------------------------------------------------------------------------------------------
// Processes and host

class SystemProcess : public qortest::PlatformTest {};

int WaitExit(int pid)
{
    int status = 0;
    // A failed wait and a death by signal both give -1, which cannot be mistaken for an exit code
    // because those run from 0 to 255.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(SystemProcess, ExecsDirectlyWithBaseNameOnly)
{
    TempFolder tmp;
    pz::StringW self;
    ASSERT_TRUE(System::GetProcessPath(self, true));
    // Shell syntax in the name would run a second command if a shell were involved.
    const std::string link = tmp.path() + "/probe;touch pwned";
    // The link points back to this test program, so the child that starts under the odd name is
    // the probe that records its own command line.
    ASSERT_EQ(symlink(N(self).c_str(), link.c_str()), 0);
    const std::string out = tmp.path() + "/cmdline";
    // The child inherits the environment, so the variable must be set before the process is
    // created. It is removed right after, because a later start of this program, such as for a
    // death test, would otherwise act as the probe and exit.
    setenv(kProbeEnv, out.c_str(), 1);
    const int pid = System::CreateProcess(W(link).c_str(), u"--gtest_list_tests", nullptr, false, false);
    unsetenv(kProbeEnv);
    ASSERT_GT(pid, 0);
    // Waiting comes before reading: once the child has ended, its output file is complete.
    EXPECT_EQ(WaitExit(pid), 0);
    std::ifstream in(out, std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The kernel ends each argument with a NUL, which is added here explicitly. The option passed
    // to CreateProcess is absent from the child's command line.
    EXPECT_EQ(cmdline, std::string("probe;touch pwned") + '\0') << "one argument, the base name";
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/pwned"));
    // A shell would resolve the relative name against its working directory, so the current folder
    // is checked as well as the temporary one.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(SystemProcess, MissingProgramChildEndsAtOnce)
{
    // A missing program still gives a valid process id; the failure shows only in the child's exit
    // code, 127. A null name, below, starts no child and gives 0.
    const int pid = System::CreateProcess(u"/no/such/program", nullptr, nullptr, false, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid), 127);
    EXPECT_EQ(System::CreateProcess(nullptr, nullptr, nullptr, false, false), 0);
}

TEST_F(SystemProcess, TerminateSignalsTheChild)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child must not return into the test framework, so it just sleeps until a signal arrives
    // and would leave through _exit.
    if (pid == 0) {
        pause();
        _exit(0);
    }
    System::TerminateProcess(pid);
    // A child that ended before the non-blocking reap inside is already reaped there.
    int status = 0;
    // Two outcomes are valid: either this call reaps the child and sees SIGTERM, or the child was
    // reaped earlier and the wait fails with ECHILD.
    const pid_t reaped = waitpid(pid, &status, 0);
    if (reaped == -1) {
        EXPECT_EQ(errno, ECHILD);
    } else {
        ASSERT_EQ(reaped, pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    // Signal 0 sends nothing and only tests whether the process exists. An unreaped child would
    // still be found, so this check must follow the reaping.
    EXPECT_EQ(kill(pid, 0), -1) << "the child is gone";
}

TEST_F(SystemProcess, HostNames)
{
    pz::StringW full, folder, name;
    ASSERT_TRUE(System::GetProcessPath(full, true));
    ASSERT_TRUE(System::GetProcessPath(folder, false));
    ASSERT_TRUE(System::GetApplicationName(name));
    EXPECT_EQ(N(full), std::filesystem::canonical("/proc/self/exe").string());
    // The folder keeps its trailing slash, so folder and name join to the full path without a
    // separator.
    EXPECT_EQ(N(folder) + N(name), N(full));
    EXPECT_EQ(N(folder).back(), '/');

    // The buffer is zeroed and its last byte withheld from the call, because gethostname may leave
    // a truncated name unterminated.
    char host[512] = {};
    gethostname(host, sizeof(host) - 1);
    pz::StringW out;
    EXPECT_TRUE(System::GetHostName(out));
    EXPECT_EQ(N(out), host);
    EXPECT_TRUE(System::GetUserName(out));
    const passwd* pw = getpwuid(getuid());
    // When the user id has no passwd entry an empty name is expected, although GetUserName still
    // answers true.
    EXPECT_EQ(N(out), pw ? pw->pw_name : "");
    EXPECT_TRUE(System::GetCurrentPath(out));
    EXPECT_EQ(N(out), std::filesystem::current_path().string());
}

} // namespace

} // namespace System_test
} // namespace
