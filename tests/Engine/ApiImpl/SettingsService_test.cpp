#include "Platform/IO/FileTestUtil.h"
#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/SdkDataTree.h"
#include <API/Error.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/System.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The temporary file must reach the disk before it replaces the settings file: the test binary
// stands in for the C library's fsync, records which file was synced and what the settings file
// held at that moment, and can make the sync fail. Only the thread that armed it is watched: the
// SDK's and the libraries' own threads sync through untouched.
namespace settings_test_sync {
struct TRecord {
    std::string path;
    std::string target;
};
std::vector<TRecord> g_Synced;
std::string g_Target;
bool g_Fail = false;
std::atomic<std::thread::id> g_Owner{};

void Arm() { g_Owner.store(std::this_thread::get_id()); }
} // namespace settings_test_sync

extern "C" int fsync(int fd)
{
    using namespace settings_test_sync;
    using TSync = int (*)(int);
    static TSync real = reinterpret_cast<TSync>(dlsym(RTLD_NEXT, "fsync"));
    if (g_Owner.load() != std::this_thread::get_id())
        return real ? real(fd) : 0;
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    g_Synced.push_back({n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(),
                        g_Target.empty() ? std::string() : qortest::ReadText(g_Target)});
    if (g_Fail) {
        errno = EIO;
        return -1;
    }
    return real ? real(fd) : 0;
}

// A writer process can die at the replacement of the settings file: just before anything is
// renamed onto it, and just after it is deleted, the two steps a replacement may take. Armed only
// in a writer child, which kills itself there.
namespace settings_test_kill {
std::string g_Path;
// A writer child dies inside its write to this file, after the bytes up to the last line end
// before the end of what it was given: a cut at a line boundary.
std::string g_CutPath;

std::string PathOf(int fd)
{
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
} // namespace settings_test_kill

extern "C" ssize_t write(int fd, const void* data, size_t n)
{
    using TWrite = ssize_t (*)(int, const void*, size_t);
    static TWrite real = reinterpret_cast<TWrite>(dlsym(RTLD_NEXT, "write"));
    if (!settings_test_kill::g_CutPath.empty() && n > 1 && settings_test_kill::PathOf(fd) == settings_test_kill::g_CutPath) {
        const char* bytes = static_cast<const char*>(data);
        size_t cut = n - 1;
        while (cut > 0 && bytes[cut - 1] != '\n')
            --cut;
        if (real)
            real(fd, data, cut);
        ::raise(SIGKILL);
    }
    return real ? real(fd, data, n) : -1;
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    using TRename = int (*)(const char*, const char*);
    static TRename real = reinterpret_cast<TRename>(dlsym(RTLD_NEXT, "rename"));
    if (!settings_test_kill::g_Path.empty() && settings_test_kill::g_Path == to)
        ::raise(SIGKILL);
    return real ? real(from, to) : -1;
}

extern "C" int unlink(const char* path) noexcept
{
    using TUnlink = int (*)(const char*);
    static TUnlink real = reinterpret_cast<TUnlink>(dlsym(RTLD_NEXT, "unlink"));
    const int result = real ? real(path) : -1;
    if (!settings_test_kill::g_Path.empty() && settings_test_kill::g_Path == path)
        ::raise(SIGKILL);
    return result;
}

namespace {
namespace SettingsService_test {

namespace {

namespace fs = std::filesystem;
using qorImpl::CSettingsService;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

qorImpl::CString S(const char* utf8)
{
    qorImpl::CString s;
    s.Assign(utf8, -1);
    return s;
}

std::string U8(const qor::IString& s) { return qortest::U8(s.GetData()); }

int64_t g_SettingsNow = 0;
int64_t SettingsTestClock() { return g_SettingsNow; }

struct TServiceDeleter {
    void operator()(CSettingsService* s) const { delete s; }
};
using TService = std::unique_ptr<CSettingsService, TServiceDeleter>;

// A running platform on a clock the test moves, with a read-only resource folder "res" and the
// writable data folder "data" in a scratch folder.
class SettingsServiceTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        g_SettingsNow = 1000000000;
        pz::MultiTimer::SetNowFunc(&SettingsTestClock);
        ApiThreadTest::SetUp();
        ASSERT_FALSE(m_Dir.path().empty());
        fs::create_directories(P("res"));
        fs::create_directories(P("data"));
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(P("res")).c_str(), false,
                                                                             U16(P("data")).c_str(), true));
        settings_test_sync::g_Synced.clear();
        settings_test_sync::g_Target.clear();
        settings_test_sync::g_Fail = false;
        settings_test_sync::Arm();
    }
    void TearDown() override
    {
        ApiThreadTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    std::string P(const std::string& rel) const { return m_Dir / rel; }
    // A service on a name (relative or absolute); null: the default name.
    TService Open(const char* name = nullptr)
    {
        if (!name)
            return TService(new CSettingsService(nullptr));
        const qorImpl::CString text = S(name);
        return TService(new CSettingsService(&text));
    }
    TService OpenWith(const std::string& path, const std::string& bytes)
    {
        WriteText(path, bytes);
        return Open(path.c_str());
    }
    // Moves the clock on and gives one host tick.
    void Advance(int ms)
    {
        g_SettingsNow += static_cast<int64_t>(ms) * 1000;
        Tick();
    }

    qortest::FileScratch m_Dir;
};

class SettingsFileFormat : public qortest::PlatformTest {
};

// What the writer makes of a file read in: header rules, key case, line ends and order.
TEST_F(SettingsFileFormat, ReadThenWrittenBack)
{
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"spaces around = stay in key and value", "key = value\n", "\r\nKEY = value\r\n"},
        {"a hand-written header keeps its case", "[net]\nhost=a\n", "[net]\r\nHOST=a\r\n"},
        {"no = : the line is key and value", "abc", "\r\nABC=abc\r\n"},
        {"byte-order mark spoils the first header", "\xEF\xBB\xBF[DEFAULT]\nk=v\n",
         "\r\nK=v\r\n\xEF\xBB\xBF[DEFAULT]=\xEF\xBB\xBF[DEFAULT]\r\n"}, // bytes compare unsigned
        {"comment marks are entries", ";c=1\n#d\n", "\r\n#D=#d\r\n;C=1\r\n"},
        {"LF", "[A]\nk=1\n\n[B]\nj=2\n", "[A]\r\nK=1\r\n\r\n[B]\r\nJ=2\r\n"},
        {"CR", "[A]\rk=1\r\r[B]\rj=2", "[A]\r\nK=1\r\n\r\n[B]\r\nJ=2\r\n"},
        {"CR LF", "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n", "[A]\r\nK=1\r\n\r\n[B]\r\nJ=2\r\n"},
        {"groups and keys in byte order", "[b]\nz=1\ny=2\n[a]\nx=3\n[B]\nw=4",
         "[B]\r\nW=4\r\n\r\n[a]\r\nX=3\r\n\r\n[b]\r\nY=2\r\nZ=1\r\n"},
        {"entries before a header come first", "x=1\n[Z]\nq=1\n", "\r\nX=1\r\n\r\n[Z]\r\nQ=1\r\n"},
        {"lines trimmed of blanks", "  \t[g] \n\t k=v \t\n", "[g]\r\nK=v\r\n"},
        {"text after the bracket is the name", "[g] tail\nk=v", "[g] tail\r\nK=v\r\n"},
        {"the later of two equal keys", "k=1\nK=2", "\r\nK=2\r\n"},
        {"only the first = splits", "k=a=b", "\r\nK=a=b\r\n"},
        {"non-ASCII bytes keep their case", "gr\xC3\xBC\xC3\x9F" "e=x", "\r\nGR\xC3\xBC\xC3\x9F" "E=x\r\n"},
        {"a header alone", "[g]", "[g]\r\n"},
        {"an empty file", "", ""},
    };
    for (const auto& c : cases) {
        CSettingsService::TTable table;
        pz::StringA group;
        CSettingsService::ParseText(c.in.data(), c.in.size(), table, group);
        std::string out;
        CSettingsService::FormatText(table, out);
        EXPECT_EQ(out, c.out) << c.name;
        // What was written reads back into the same table.
        CSettingsService::TTable again;
        pz::StringA group2;
        CSettingsService::ParseText(out.data(), out.size(), again, group2);
        std::string out2;
        CSettingsService::FormatText(again, out2);
        EXPECT_EQ(out2, c.out) << c.name;
    }
}

TEST_F(SettingsServiceTest, FiveLinesForTwoValuesInTwoGroups)
{
    TService s = Open();
    s->SetValue(S("volume"), 7);
    s->BeginGroup(S("net"));
    s->SetValue(S("Host"), S("local"));
    s->Sync();
    EXPECT_EQ(ReadText(P("data/default.ini")), "[DEFAULT]\r\nVOLUME=7\r\n\r\n[NET]\r\nHOST=local\r\n");
    qorImpl::CString group;
    s->GetGroup(group);
    EXPECT_EQ(U8(group), "NET");
    s->EndGroup();
    s->GetGroup(group);
    EXPECT_EQ(U8(group), "DEFAULT");
}

TEST_F(SettingsServiceTest, LookupsFollowTheStoredCase)
{
    TService s = OpenWith(P("data/default.ini"), "[DEFAULT]\r\nkey = value\r\nabc\r\n[net]\r\nhost=a\r\n");
    qorImpl::CString out;
    EXPECT_EQ(U8(s->GetValue(S("key"), S("none"), out)), "none");
    EXPECT_EQ(U8(s->GetValue(S("Key "), S("none"), out)), " value");
    EXPECT_EQ(U8(s->GetValue(S("ABC"), S("none"), out)), "abc");
    s->BeginGroup(S("net"));
    EXPECT_EQ(U8(s->GetValue(S("host"), S("none"), out)), "none");
    s->SetValue(S("host"), S("b"));
    s->Sync();
    EXPECT_EQ(ReadText(P("data/default.ini")),
              "[DEFAULT]\r\nABC=abc\r\nKEY = value\r\n\r\n[NET]\r\nHOST=b\r\n\r\n[net]\r\nHOST=a\r\n");
}

TEST_F(SettingsServiceTest, StoredTextReadThroughEachGetter)
{
    const struct {
        const char* text;
        bool b;
        int i;
        int64_t l;
        double d;
    } cases[] = {
        {"FALSE", true, 0, 0, 0.0},
        {"no", true, 0, 0, 0.0},
        {"", true, 0, 0, 0.0},
        {"false", false, 0, 0, 0.0},
        {"0", false, 0, 0, 0.0},
        {"+5", true, 5, 0, 5.0},
        {" 5", true, 5, 0, 5.0},
        {"-1", true, -1, -1, -1.0},
        {"18446744073709551615", true, -1, -1, 18446744073709551615.0},
        {"4294967297", true, 1, 4294967297LL, 4294967297.0},
        {"12abc", true, 12, 0, 12.0},
        {"1.5", true, 1, 0, 1.5},
    };
    std::string file = "[DEFAULT]\r\n";
    for (size_t k = 0; k < std::size(cases); ++k)
        file += "K" + std::to_string(k) + "=" + cases[k].text + "\r\n";
    TService s = OpenWith(P("data/default.ini"), file);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        const qorImpl::CString key = S(("k" + std::to_string(k)).c_str());
        EXPECT_EQ(s->GetValue(key, !c.b), c.b) << c.text;
        EXPECT_EQ(s->GetValue(key, 99), c.i) << c.text;
        EXPECT_EQ(s->GetValue(key, int64_t(99)), c.l) << c.text;
        EXPECT_DOUBLE_EQ(s->GetValue(key, 99.0), c.d) << c.text;
    }
    const qorImpl::CString missing = S("missing");
    EXPECT_EQ(s->GetValue(missing, true), true);
    EXPECT_EQ(s->GetValue(missing, 42), 42);
    EXPECT_EQ(s->GetValue(missing, int64_t(-42)), -42);
    EXPECT_DOUBLE_EQ(s->GetValue(missing, 2.5), 2.5);
}

TEST_F(SettingsServiceTest, ValuesWrittenInTheirTextForms)
{
    TService s = Open();
    s->SetValue(S("b1"), true);
    s->SetValue(S("b2"), false);
    s->SetValue(S("i"), -7);
    s->SetValue(S("l1"), int64_t(-1));
    s->SetValue(S("l2"), int64_t(9000000000LL));
    s->SetValue(S("d1"), 1.5);
    s->SetValue(S("d2"), -0.25);
    s->SetValue(S("s"), S("Gr\xC3\xBC\xC3\x9F" "e = x"));
    s->Sync();
    EXPECT_EQ(ReadText(P("data/default.ini")), "[DEFAULT]\r\nB1=true\r\nB2=false\r\nD1=1.500000\r\nD2=-0.250000\r\n"
                                               "I=-7\r\nL1=18446744073709551615\r\nL2=9000000000\r\n"
                                               "S=Gr\xC3\xBC\xC3\x9F" "e = x\r\n");
    // Read back by a new service from the file.
    s.reset();
    s = Open();
    qorImpl::CString out;
    EXPECT_EQ(s->GetValue(S("l1"), int64_t(0)), -1);
    EXPECT_EQ(s->GetValue(S("b2"), true), false);
    EXPECT_DOUBLE_EQ(s->GetValue(S("d2"), 0.0), -0.25);
    EXPECT_EQ(U8(s->GetValue(S("S"), S(""), out)), "Gr\xC3\xBC\xC3\x9F" "e = x");
}

// The format has no escapes: what it cannot hold would come back as other entries or groups.
TEST_F(SettingsServiceTest, EntriesTheFileCannotHoldAreRefusedAndTheFileKeepsWhatItHad)
{
    const struct {
        const char* name;
        const char* key;
        const char* value;
    } cases[] = {
        {"value with LF", "k", "a\n[net]\nk=v"},
        {"value with CR", "k", "a\r[net]"},
        {"value ending in CR LF", "k", "a\r\n"},
        {"key with LF", "a\n[net]\nk", "v"},
        {"key with CR", "a\rb", "v"},
        {"key with =", "k=v", "v"},
        {"key opening a group", "[net]", "v"},
        {"key opening a group after blanks", " \t[net]k", "v"},
    };
    const std::string file = P("data/default.ini");
    const std::string before = "[DEFAULT]\r\nK=old\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(file, before);
        {
            TService s = Open();
            qor::TypedApiError<int>::apiError = 0;
            qortest::ScopedCaptureLog log;
            s->SetValue(S(c.key), S(c.value));
            EXPECT_EQ(qor::TypedApiError<int>::apiError, -15);
            const auto warnings = log.Matching("Settings entry refused");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].level, pz::Log::eWarning);
            EXPECT_FALSE(s->IsChanged());
            qorImpl::CString out;
            EXPECT_EQ(U8(s->GetValue(S("k"), S("none"), out)), "old");
            // The typed forms go the same way for the key.
            qor::TypedApiError<int>::apiError = 0;
            s->SetValue(S(c.key), 5);
            EXPECT_EQ(qor::TypedApiError<int>::apiError, std::string(c.key) == "k" ? 0 : -15);
            s->Sync();
            if (std::string(c.key) == "k")
                EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=5\r\n");
            else
                EXPECT_EQ(ReadText(file), before);
        }
    }
    // "=" and "[" inside a value, and "[" inside a key, read back as they were.
    WriteText(file, before);
    {
        TService s = Open();
        s->SetValue(S("k"), S("a [net] k=v"));
        s->SetValue(S("a[b]"), S("[x]"));
    }
    TService s = Open();
    qorImpl::CString out;
    EXPECT_EQ(U8(s->GetValue(S("k"), S("none"), out)), "a [net] k=v");
    EXPECT_EQ(U8(s->GetValue(S("a[b]"), S("none"), out)), "[x]");
}

TEST_F(SettingsServiceTest, RelativeNamesFoundInTheBaseFoldersOrMadeInTheWritableOne)
{
    WriteText(P("res/found.ini"), "[DEFAULT]\r\nA=1\r\n");
    const struct {
        const char* name;
        std::string path;
        int a;
    } cases[] = {
        {"found.ini", P("res/found.ini"), 1},
        {"new.ini", P("data/new.ini"), 0},
        // The folder search reads names as patterns; only the very name counts.
        {"f*.ini", P("data/f*.ini"), 0},
        {nullptr, P("data/default.ini"), 0},
    };
    for (const auto& c : cases) {
        TService s = Open(c.name);
        qorImpl::CString path;
        s->Name(path);
        EXPECT_EQ(U8(path), c.path) << c.path;
        EXPECT_EQ(s->GetValue(S("a"), 0), c.a) << c.path;
    }
    const std::string absolute = P("elsewhere.ini");
    TService s = Open(absolute.c_str());
    qorImpl::CString path;
    s->Name(path);
    EXPECT_EQ(U8(path), absolute);
}

TEST_F(SettingsServiceTest, WithoutAWritableFolderANewNameGetsNoFile)
{
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(P("res")).c_str(), false,
                                                                         U16(P("data")).c_str(), false));
    const fs::path cwd = fs::current_path();
    fs::current_path(m_Dir.path());
    {
        TService s = Open("nowhere.ini");
        qorImpl::CString path;
        s->Name(path);
        EXPECT_EQ(U8(path), "");
        qortest::ScopedCaptureLog log;
        s->SetValue(S("k"), 1);
        s->Sync();
        EXPECT_EQ(log.Matching("Cannot open temp settings file for writing!").size(), 1u);
        EXPECT_TRUE(s->IsChanged());
    }
    fs::current_path(cwd);
    EXPECT_FALSE(qortest::Exists(P("nowhere.ini")));
    EXPECT_FALSE(qortest::Exists(P("nowhere.tmp")));
    EXPECT_FALSE(qortest::Exists(P(".tmp")));
}

TEST_F(SettingsServiceTest, OverrideMergedOnlyNextToAnExistingFileThenDeletedAndKept)
{
    {
        // No main file: the override is neither read nor deleted.
        WriteText(P("data/Customdefault.ini"), "[DEFAULT]\r\nA=9\r\n");
        TService s = Open();
        EXPECT_EQ(s->GetValue(S("a"), 0), 0);
        s.reset();
        EXPECT_TRUE(qortest::Exists(P("data/Customdefault.ini")));
        EXPECT_FALSE(qortest::Exists(P("data/default.ini")));
    }
    WriteText(P("data/default.ini"), "[DEFAULT]\r\nA=1\r\nB=2\r\n[NET]\r\nH=x\r\n");
    WriteText(P("data/Customdefault.ini"), "T=tail\r\n[DEFAULT]\r\nA=9\r\n");
    const std::string merged = "[DEFAULT]\r\nA=9\r\nB=2\r\n\r\n[NET]\r\nH=x\r\nT=tail\r\n";
    {
        // While the merged values cannot be written, the override stays for the next start.
        fs::create_directories(P("data/default.tmp"));
        TService s = Open();
        EXPECT_TRUE(qortest::Exists(P("data/Customdefault.ini")));
        EXPECT_TRUE(s->IsChanged());
        EXPECT_EQ(s->GetValue(S("a"), 0), 9);
    }
    fs::remove(P("data/default.tmp"));
    EXPECT_TRUE(qortest::Exists(P("data/Customdefault.ini")));
    EXPECT_EQ(ReadText(P("data/default.ini")), "[DEFAULT]\r\nA=1\r\nB=2\r\n[NET]\r\nH=x\r\n");
    {
        TService s = Open();
        // In the main file before the override goes: a crash now loses nothing.
        EXPECT_EQ(ReadText(P("data/default.ini")), merged);
        EXPECT_FALSE(qortest::Exists(P("data/Customdefault.ini")));
        EXPECT_EQ(s->GetValue(S("a"), 0), 9);
        EXPECT_EQ(s->GetValue(S("b"), 0), 2);
        s->BeginGroup(S("net"));
        qorImpl::CString out;
        // Entries before the override's first header join the main file's last group.
        EXPECT_EQ(U8(s->GetValue(S("t"), S(""), out)), "tail");
    }
    EXPECT_EQ(ReadText(P("data/default.ini")), merged);
}

// Each case blocks the expected temporary path with a folder: the write must then fail there, log,
// keep the change, and succeed once the folder is gone.
TEST_F(SettingsServiceTest, TemporaryFileBesideTheSettingsFile)
{
    const struct {
        std::string path;
        std::string temp;
    } cases[] = {
        {P("data/default.ini"), P("data/default.tmp")},
        {P("data/a.b.ini"), P("data/a.b.tmp")},
        {P("data/settings"), P("data/settings.tmp")},
        {P(".local/app/settings"), P(".local/app/settings.tmp")},
    };
    for (const auto& c : cases) {
        fs::create_directories(fs::path(c.path).parent_path());
        fs::create_directories(c.temp);
        TService s = Open(c.path.c_str());
        qortest::ScopedCaptureLog log;
        s->SetValue(S("k"), 1);
        s->Sync();
        EXPECT_EQ(log.Matching("Cannot open temp settings file for writing!").size(), 1u) << c.path;
        EXPECT_TRUE(s->IsChanged()) << c.path;
        EXPECT_FALSE(qortest::Exists(c.path)) << c.path;
        fs::remove(c.temp);
        s->Sync();
        EXPECT_FALSE(s->IsChanged()) << c.path;
        EXPECT_EQ(ReadText(c.path), "[DEFAULT]\r\nK=1\r\n") << c.path;
        EXPECT_FALSE(qortest::Exists(c.temp)) << c.path;
    }
}

TEST_F(SettingsServiceTest, ABurstOfChangesIsWrittenOnceASecondAfterTheLast)
{
    TService s = Open();
    const std::string file = P("data/default.ini");
    for (int k = 0; k < 30; ++k) {
        s->SetValue(S(("k" + std::to_string(k)).c_str()), k);
        Advance(30);
    }
    EXPECT_FALSE(qortest::Exists(file));
    Advance(968); // 998 ms after the last change
    EXPECT_FALSE(qortest::Exists(file));
    Advance(2);
    ASSERT_TRUE(qortest::Exists(file));
    EXPECT_NE(ReadText(file).find("K29=29\r\n"), std::string::npos);
    EXPECT_FALSE(s->IsChanged());
    // The timer stopped: nothing writes again without a change.
    fs::remove(file);
    for (int k = 0; k < 5; ++k)
        Advance(1000);
    EXPECT_FALSE(qortest::Exists(file));
}

TEST_F(SettingsServiceTest, LookupsInAMissingGroupShowItsHeaderAtTheNextWrite)
{
    const std::string file = P("data/default.ini");
    {
        TService s = Open();
        s->BeginGroup(S("empty"));
        EXPECT_EQ(s->GetValue(S("k"), 3), 3);
        EXPECT_FALSE(s->IsChanged());
    }
    EXPECT_FALSE(qortest::Exists(file));
    TService s = Open();
    s->BeginGroup(S("empty"));
    EXPECT_EQ(s->GetValue(S("k"), 3), 3);
    s->EndGroup();
    s->SetValue(S("a"), 1);
    s->Sync();
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nA=1\r\n\r\n[EMPTY]\r\n");
}

TEST_F(SettingsServiceTest, RemovalsReachTheFileWithoutALaterChange)
{
    const std::string file = P("data/default.ini");
    // LF line ends: any rewrite shows as CR LF.
    const std::string original = "[DEFAULT]\nA=1\nAB=2\nB=3\nXAY=4\n[G]\nA=5\n";
    const struct {
        const char* pattern;
        std::string after;
    } cases[] = {
        {"a*", "[DEFAULT]\r\nB=3\r\nXAY=4\r\n\r\n[G]\r\nA=5\r\n"},
        {"*A*", "[DEFAULT]\r\nB=3\r\n\r\n[G]\r\nA=5\r\n"},
        {"*", "[DEFAULT]\r\n\r\n[G]\r\nA=5\r\n"},
        {"ab", "[DEFAULT]\r\nA=1\r\nB=3\r\nXAY=4\r\n\r\n[G]\r\nA=5\r\n"},
        {"c*", original},
    };
    for (const auto& c : cases) {
        TService s = OpenWith(file, original);
        EXPECT_EQ(s->Remove(S(c.pattern)), 0) << c.pattern;
        EXPECT_EQ(s->IsChanged(), c.after != original) << c.pattern;
        Advance(1000);
        EXPECT_EQ(ReadText(file), c.after) << c.pattern;
    }
    {
        TService s = OpenWith(file, original);
        s->ClearSettings();
        Advance(1000);
        EXPECT_EQ(ReadText(file), "");
    }
    // Clearing an empty table is no change.
    TService s = OpenWith(file, "");
    s->ClearSettings();
    EXPECT_FALSE(s->IsChanged());
}

TEST_F(SettingsServiceTest, AFailedMoveKeepsTheChangeForTheNextWrite)
{
    // A folder holding a file cannot be replaced by the temporary file.
    const std::string file = P("data/default.ini");
    fs::create_directories(file);
    WriteText(file + "/keep", "x");
    TService s = Open();
    qortest::ScopedCaptureLog log;
    s->SetValue(S("k"), 1);
    s->Sync();
    EXPECT_EQ(log.Matching("Cannot replace settings file!").size(), 1u);
    EXPECT_TRUE(s->IsChanged());
    EXPECT_EQ(ReadText(P("data/default.tmp")), "[DEFAULT]\r\nK=1\r\n");
    fs::remove_all(file);
    s.reset();
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=1\r\n");
}

TEST_F(SettingsServiceTest, TheTemporaryFileIsOnDiskBeforeItReplacesTheOldOne)
{
    const std::string file = P("data/default.ini");
    TService s = OpenWith(file, "[DEFAULT]\r\nK=0\r\n");
    settings_test_sync::g_Target = file;
    s->SetValue(S("k"), 1);
    s->Sync();
    ASSERT_EQ(settings_test_sync::g_Synced.size(), 1u);
    EXPECT_EQ(settings_test_sync::g_Synced[0].path, P("data/default.tmp"));
    EXPECT_EQ(settings_test_sync::g_Synced[0].target, "[DEFAULT]\r\nK=0\r\n");
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=1\r\n");

    // A failed sync never replaces the old file; the change stays pending.
    settings_test_sync::g_Fail = true;
    qortest::ScopedCaptureLog log;
    s->SetValue(S("k"), 2);
    s->Sync();
    EXPECT_EQ(log.Matching("Cannot write temp settings file!").size(), 1u);
    EXPECT_TRUE(s->IsChanged());
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=1\r\n");
    EXPECT_FALSE(qortest::Exists(P("data/default.tmp")));
    settings_test_sync::g_Fail = false;
    s.reset();
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=2\r\n");
}

// A writer process on the file: from what it holds, N one higher and a Sync, over and over; each
// completed Sync's value goes down the pipe. With dieAtReplace it kills itself at the first
// replacement of the file.
pid_t StartWriter(const std::string& file, int report, bool dieAtReplace)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (dieAtReplace)
        settings_test_kill::g_Path = file;
    const qorImpl::CString name = S(file.c_str());
    CSettingsService* s = new CSettingsService(&name);
    const qorImpl::CString key = S("n");
    for (int i = 0; i < 1000000; ++i) {
        const int n = s->GetValue(key, 0) + 1;
        s->SetValue(key, n);
        s->Sync();
        if (s->IsChanged() || ::write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n))
            _exit(2);
    }
    _exit(0);
}

// The next value the writer reports; 0 when it reported none within 10 s or ended.
int NextReport(int fd)
{
    pollfd in{fd, POLLIN, 0};
    int n = 0;
    return ::poll(&in, 1, 10000) == 1 && ::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n) ? n : 0;
}

// Ends the writer (SIGKILL, unless it died already) and answers its last report, or last.
int KillWriter(pid_t pid, int fd, int last, int* status)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    int n = 0;
    while (::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n))
        last = n;
    ::close(fd);
    return last;
}

// The old file or the new one is there at every instant of a replacement; killed between its two
// steps, the writer leaves the old file and the new one complete in the temporary file.
TEST_F(SettingsServiceTest, AWriterKilledInTheReplacementLeavesTheOldFile)
{
    const std::string file = P("data/kill.ini");
    {
        TService s = Open(file.c_str());
        s->SetValue(S("n"), 1);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = StartWriter(file, fds[1], true);
    ASSERT_GT(pid, 0);
    ::close(fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(KillWriter(pid, fds[0], 1, &status), 1) << "no Sync completed";
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nN=1\r\n") << "the last completed Sync";
    EXPECT_EQ(ReadText(P("data/kill.tmp")), "[DEFAULT]\r\nN=2\r\n");
    TService s = Open(file.c_str());
    EXPECT_EQ(s->GetValue(S("n"), -1), 1);
}

// Writers killed at random points of their writes: each reopen holds the last Sync that completed,
// or the one under way when its file had already replaced the old one.
TEST_F(SettingsServiceTest, AWriterKilledAnywhereInItsWritesLeavesItsLastCompletedOne)
{
    const std::string file = P("data/kill.ini");
    std::mt19937 random(164);
    int held = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = StartWriter(file, fds[1], false);
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        int last = NextReport(fds[0]);
        ASSERT_EQ(last, held + 1) << "the writer went on from what the file held";
        // A random while into the next writes.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        int status = 0;
        last = KillWriter(pid, fds[0], last, &status);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;
        ASSERT_TRUE(qortest::Exists(file));
        TService s = Open(file.c_str());
        held = s->GetValue(S("n"), -1);
        ASSERT_TRUE(held == last || held == last + 1) << "holds " << held << ", last completed " << last;
    }
}

// The first write of a file, killed inside its temporary file at a line end: the lines written so
// far must not pass for a finished write.
TEST_F(SettingsServiceTest, AWriterKilledInsideItsFirstWriteLeavesNoHalfOfIt)
{
    const std::string file = P("data/kill.ini"), temp = P("data/kill.tmp");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        settings_test_kill::g_CutPath = temp;
        const qorImpl::CString name = S(file.c_str());
        CSettingsService* s = new CSettingsService(&name);
        s->SetValue(S("a"), 1);
        s->SetValue(S("b"), 2);
        s->Sync();
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_EQ(ReadText(temp).substr(0, 16), "[DEFAULT]\r\nA=1\r\n");
    {
        TService s = Open(file.c_str());
        EXPECT_EQ(s->GetValue(S("a"), -1), -1);
        EXPECT_EQ(s->GetValue(S("b"), -1), -1);
    }
    EXPECT_FALSE(qortest::Exists(file));
}

// Only a finished temporary file stands in for a missing settings file; a write is sized before
// it starts, so that one cut off shows NULs where its bytes were to go.
TEST_F(SettingsServiceTest, AMissingFileIsTakenFromItsTemporaryFileOnlyWhenThatIsWhole)
{
    const std::string file = P("data/default.ini"), temp = P("data/default.tmp");
    const std::string whole = "[DEFAULT]\r\nN=2\r\n";
    const struct {
        const char* name;
        const char* before; // null: no settings file
        std::string tempBytes;
        int n;
    } cases[] = {
        {"missing, temporary whole", nullptr, whole, 2},
        {"missing, temporary cut inside a line", nullptr, whole + "M=", -1},
        {"missing, temporary cut where NULs follow", nullptr, whole + std::string(3, '\0'), -1},
        {"missing, temporary empty", nullptr, "", -1},
        {"present", "[DEFAULT]\r\nN=1\r\n", whole, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file.c_str());
        if (c.before)
            WriteText(file, c.before);
        WriteText(temp, c.tempBytes);
        {
            TService s = Open();
            EXPECT_EQ(s->GetValue(S("n"), -1), c.n);
        }
        if (c.n == 2) {
            EXPECT_EQ(ReadText(file), whole) << "in the settings file's place";
            EXPECT_FALSE(qortest::Exists(temp));
        } else {
            EXPECT_EQ(qortest::Exists(file), c.before != nullptr);
        }
    }
}

// A group header is one line ending at its "]": names that would come back as other lines or
// another group are refused, as entries are.
TEST_F(SettingsServiceTest, GroupNamesTheFileCannotHoldAreRefusedAndTheGroupStays)
{
    const char* const names[] = {"a\nb", "a\rb", "a\r\n[b", "a]", "]", "a]b=c"};
    const std::string file = P("data/default.ini");
    const std::string before = "[DEFAULT]\r\nK=old\r\n";
    for (const char* name : names) {
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        WriteText(file, before);
        {
            TService s = Open();
            s->BeginGroup(S("net"));
            qor::TypedApiError<int>::apiError = 0;
            qortest::ScopedCaptureLog log;
            s->BeginGroup(S(name));
            EXPECT_EQ(qor::TypedApiError<int>::apiError, -15);
            const auto warnings = log.Matching("Settings group refused");
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].level, pz::Log::eWarning);
            qorImpl::CString group;
            s->GetGroup(group);
            EXPECT_EQ(U8(group), "NET");
            s->Sync();
            EXPECT_EQ(ReadText(file), before);
        }
        EXPECT_EQ(ReadText(file), before);
    }
    TService s = Open();
    qor::TypedApiError<int>::apiError = 0;
    s->BeginGroup(S("a [b"));
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
    s->SetValue(S("k"), 1);
    s.reset();
    EXPECT_EQ(ReadText(file), "[A [B]\r\nK=1\r\n\r\n" + before);
}

// Whichever request of the construction the heap refuses, the factory hands out no service (the
// constructor cannot say so itself), and the file loses nothing: the override is merged only into
// a table read whole, and deleted only once the merge is written.
TEST_F(SettingsServiceTest, TheFactoryAnswersMinus14ForAConstructionShortOfMemory)
{
    const std::string file = P("data/default.ini"), custom = P("data/Customdefault.ini");
    const std::string before = "[DEFAULT]\r\nA=1\r\n\r\n[G]\r\nB=2\r\n", merged = before + "C=3\r\n";
    WriteText(file, before);
    WriteText(custom, "[G]\r\nC=3\r\n");
    qortest::ScopedRegistry registry;
    qorImpl::CSdk sdk;
    const qorImpl::CString a = S("a"), b = S("b"), c = S("c"), g = S("g");
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        ASSERT_LT(k, 400u);
        qor::ISettingsService* out = nullptr;
        int result = 0;
        uint64 refused = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = sdk.Produce(out, nullptr);
            refused = faults.Refused();
        }
        if (refused == 0) {
            ASSERT_EQ(result, 0);
            ASSERT_NE(out, nullptr);
            TService s(static_cast<CSettingsService*>(out));
            EXPECT_EQ(s->GetValue(a, 0), 1);
            s->BeginGroup(g);
            EXPECT_EQ(s->GetValue(b, 0), 2);
            EXPECT_EQ(s->GetValue(c, 0), 3);
            EXPECT_FALSE(qortest::Exists(custom));
            break;
        }
        EXPECT_EQ(result, -14);
        EXPECT_EQ(out, nullptr);
        if (out)
            delete static_cast<CSettingsService*>(out);
        const std::string now = ReadText(file);
        if (now != merged) {
            ASSERT_EQ(now, before);
            ASSERT_TRUE(qortest::Exists(custom));
        }
    }
}

TEST_F(SettingsServiceTest, AnUnreadableFileGivesTheDefaultsAndAWarning)
{
    // As root every mode bit is ignored: a folder of that name cannot be read as a file either.
    fs::create_directories(P("data/default.ini"));
    qortest::ScopedCaptureLog log;
    TService s = Open();
    EXPECT_EQ(s->GetValue(S("k"), 5), 5);
    const auto warnings = log.Matching("Cannot read settings file");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, pz::Log::eWarning);
    // A missing file is the first run: no word about it.
    log.Clear();
    TService fresh = Open("fresh.ini");
    EXPECT_TRUE(log.Matching("Cannot read settings file").empty());
}

TEST_F(SettingsServiceTest, RefusedAllocationsAnywhereLeaveAWorkingOrAbsentService)
{
    WriteText(P("data/default.ini"), "[DEFAULT]\r\nA=1\r\n[G]\r\nB=2\r\n");
    WriteText(P("data/Customdefault.ini"), "[G]\r\nC=3\r\n");
    const qorImpl::CString a = S("a"), b = S("b"), g = S("g");
    for (uint64 k = 1; k <= 60; ++k) {
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            TService s(new CSettingsService(nullptr));
            if (s) {
                s->SetValue(a, 5);
                s->BeginGroup(g);
                (void)s->GetValue(b, 0);
                s->Sync();
            }
        }
    }
    TService s = Open();
    EXPECT_EQ(s->GetValue(S("a"), 0), 5);
}

TEST_F(SettingsServiceTest, LiveServicesWriteTheirChangesWhenAskedAllAtOnce)
{
    TService a = Open("a.ini");
    TService b = Open("b.ini");
    TService c = Open("c.ini");
    a->SetValue(S("k"), 1);
    c->SetValue(S("k"), 3);
    b.reset();
    CSettingsService::SyncAll();
    EXPECT_EQ(ReadText(P("data/a.ini")), "[DEFAULT]\r\nK=1\r\n");
    EXPECT_EQ(ReadText(P("data/c.ini")), "[DEFAULT]\r\nK=3\r\n");
    EXPECT_FALSE(a->IsChanged());
    EXPECT_FALSE(c->IsChanged());
}

TEST_F(SettingsServiceTest, ReleaseWritesAndFreesWhileTheSdkExists)
{
    qortest::ScopedFakeSdk sdk;
    qortest::ScopedRegistry registry;
    CSettingsService* s = Open().release();
    s->SetValue(S("k"), 1);
    s->Release();
    EXPECT_EQ(ReadText(P("data/default.ini")), "[DEFAULT]\r\nK=1\r\n");
}

} // namespace

namespace {

// The real SDK, started and released: its shut-down writes what live services still hold.
TEST(SettingsServiceShutdown, PendingChangesReachTheFileBeforeTheSdkGoes)
{
    ASSERT_EQ(qor::SDKPtr, nullptr);
    qortest::FileScratch dir;
    qortest::MakeSdkDataTree(dir / "phone");
    qortest::ScopedMapListStorage mapStorage;
    qortest::SdkArgs args;
    args.phone = dir / "phone";
    args.mmc = dir / "phone";
    ASSERT_EQ(args.Create().second, 0);
    const std::string file = dir / "app.ini";
    // Outlives the SDK on purpose; blocks of the platform heap freed after the platform's end
    // are left alone, so it is kept reachable rather than deleted.
    static CSettingsService* s = nullptr;
    {
        const qorImpl::CString name = S(file.c_str());
        s = new CSettingsService(&name);
        s->SetValue(S("k"), 1);
    }
    static_cast<qorImpl::CSdk*>(qor::SDKPtr)->Release();
    ASSERT_EQ(qor::SDKPtr, nullptr);
    EXPECT_EQ(ReadText(file), "[DEFAULT]\r\nK=1\r\n");
    EXPECT_FALSE(s->IsChanged());
    // Without an SDK the release leaves the object alone.
    s->Release();
    EXPECT_FALSE(s->IsChanged());
    if (pz::Platform::GetPlatformDataPtr())
        pz::Platform::Uninitialize(false);
}

} // namespace

} // namespace SettingsService_test
} // namespace

