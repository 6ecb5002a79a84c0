/*
 * Exercises the platform log from a call down to its two sinks, the installed hook and Qt's
 * message log. Signatures are first cut to function names; then messages are formatted, split into
 * lines, prefixed, filtered by level and delivered, and the banners around a hook's life are
 * compared row by row. Most tests install a hook through Capture, log, and compare the lines with
 * their time prefix removed by SplitPrefix and Rests. Tests on a PlatformTest fixture run with the
 * platform up, while the plain TEST cases first assert that there is none. The hook's sinks are
 * vectors owned by the test, so they have to outlive the hook.
 */
#include <Platform/IO/Log.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/PlatformThreadData.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/WallClock.h"

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace Log_test {

namespace {

using pz::Log;
using pz::Platform;
using qortest::LogLine;

// ---------------------------------------------------------------------------------------------
// Function names

struct NameCase {
    // Becomes part of the gtest name, which allows no blanks or punctuation.
    const char* name;
    const char* pretty;
    const char* result;
};

// Also the fixture of a TEST_F below; that one must not call GetParam(), as a plain test has no
// parameter.
class ConvertFuncName : public qortest::PlatformTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ConvertFuncName, CutsTheQualifiedName)
{
    // The fallback must not show up while the platform is running, not even for an empty
    // signature, which gives "".
    EXPECT_STREQ(pz::ConvertFuncName(GetParam().pretty, "fallback"), GetParam().result);
}

// A result stops before the signature's last '(', which keeps "operator()" and the "()" ahead of a
// lambda whole, and starts after the last blank before that, without a leading '*' or '&'. So
// "Foo<int, char>::Bar" is left as "char>::Bar". Clang's bindings have to be put back first: in
// "Vec2<pz::Fixed<int, 16>>::Set" the argument becomes T, and the blank inside it no longer cuts
// the name. An argument that no binding names, such as the 3 in Box<3>, stays.
INSTANTIATE_TEST_SUITE_P(
    Signatures, ConvertFuncName,
    ::testing::Values(
        NameCase{"StaticMember", "static void pz::System::Abort(const wchar*, pz::Exception*)", "pz::System::Abort"},
        NameCase{"ConstMember", "int32 pz::StringWBase::Compare(const wchar*) const", "pz::StringWBase::Compare"},
        NameCase{"Lambda", "pz::Platform::DumpPlatformContext()::<lambda(pz::ThreadId, pz::Platform::PThreadData*)>",
                 "pz::Platform::DumpPlatformContext()::<lambda"},
        NameCase{"NoParenthesis", "pz::Platform::m_nRefCount", "pz::Platform::m_nRefCount"},
        NameCase{"NoBlank", "main(int, char**)", "main"},
        NameCase{"PointerResult", "const char *pz::Log::Name()", "pz::Log::Name"},
        NameCase{"ReferenceResult", "pz::StringA &pz::StringA::operator=(const pz::StringA&)",
                 "pz::StringA::operator="},
        NameCase{"CallOperator", "void pz::X::operator()(int)", "pz::X::operator()"},
        NameCase{"BlankInTemplateArguments", "void pz::Foo<int, char>::Bar(int)", "char>::Bar"},
        // clang's form of a class template's member reads as gcc's.
        NameCase{"BoundArgument", "Vec2<T> pz::Vec2<int>::operator/(T) const [T = int]", "pz::Vec2<T>::operator/"},
        NameCase{"BoundArgumentWithBlank", "void pz::Vec2<pz::Fixed<int, 16>>::Set(T) [T = pz::Fixed<int, 16>]",
                 "pz::Vec2<T>::Set"},
        NameCase{"BoundNestedTemplate",
                 "void qorImpl::Tpl<qor::Listener<qor::IProgressListener>>::Notify() [TListener = "
                 "qor::Listener<qor::IProgressListener>]",
                 "qorImpl::Tpl<TListener>::Notify"},
        NameCase{"BoundTwoEqualArguments", "void pz::Pair<int, int>::Swap() [T = int, U = int]", "U>::Swap"},
        NameCase{"BoundMemberTemplate", "bool pz::Env<short>::operator<(const U &) const [T = short, U = int]",
                 "pz::Env<T>::operator<"},
        NameCase{"UnboundArgumentKept", "void pz::Box<3>::Fill(T) [T = int]", "pz::Box<3>::Fill"},
        NameCase{"GccBindingsUntouched", "pz::Vec2<T> pz::Vec2<T>::operator/(T) const [with T = int]",
                 "pz::Vec2<T>::operator/"},
        NameCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(ConvertFuncName, ResultLivesInTheThreadsBuffer)
{
    const char* first = pz::ConvertFuncName("void a::One()", "One");
    const char* buff = Platform::GetThreadDataPtr(false)->m_FuncName.GetString();
    // The result may start inside the buffer rather than at its first byte, so a range is checked.
    EXPECT_GE(first, buff);
    EXPECT_LT(first, buff + 256);
    // Both signatures have the same shape, so the second name lands exactly where the first one
    // began. A caller that needs a name for longer must copy it.
    pz::ConvertFuncName("void b::Two()", "Two");
    EXPECT_STREQ(first, "b::Two") << "the next call on the thread reuses the buffer";
}

TEST(ConvertFuncNameWithoutPlatform, ReturnsThePlainName)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    const char* plain = "Abort";
    // Compares addresses, not text: without thread data to write to, the caller's own pointer
    // comes back.
    EXPECT_EQ(pz::ConvertFuncName("static void pz::System::Abort()", plain), plain);
}

// ---------------------------------------------------------------------------------------------
// Lines

// A capture hook whose Qt copy may carry the prefix.
class Hook : public qortest::CaptureHook {
public:
    Hook(std::vector<LogLine>* sink, int level, bool prefixQt) : CaptureHook(sink, level), m_bPrefixQt(prefixQt) {}
    bool InsertTimePrefixInSystemLogging() const override { return m_bPrefixQt; }

private:
    bool m_bPrefixQt;
};

// Installs a hook for the scope; its lines and the Qt log's messages are kept, those of the
// header banner left out.
struct Capture {
    explicit Capture(int level = 0, bool systemLog = true, bool prefixQt = false)
    {
        Hook* hook = new Hook(&lines, level, prefixQt);
        // Has to be set before the hook is installed, because installing already writes the
        // header.
        hook->m_bSystem = systemLog;
        // The log takes the hook over; the reset in the destructor deletes it.
        Platform::GetPlatformData()->m_pLog->SetLogHookInterface(hook);
        // Drops the header from the hook's lines. Qt's messages are kept, so the header there is
        // skipped by count instead.
        lines.clear();
        m_nHeaderMessages = qt.messages().size();
    }
    // The reset still writes a footer through the hook into lines and qt, which works because
    // members are destroyed after this body has run.
    ~Capture() { Platform::GetPlatformData()->m_pLog->ResetLogHookInterface(); }
    std::vector<qortest::ScopedQtMessages::Message> Qt() const
    {
        // Starts behind the header. Without system logging the count is 0 and the whole list is
        // returned.
        return {qt.messages().begin() + static_cast<long>(m_nHeaderMessages), qt.messages().end()};
    }
    std::vector<std::string> QtTexts() const
    {
        std::vector<std::string> out;
        for (const auto& m : Qt())
            out.push_back(m.text);
        return out;
    }

    std::vector<LogLine> lines;
    // A member, so it is catching messages before the constructor body installs the hook.
    qortest::ScopedQtMessages qt;

private:
    size_t m_nHeaderMessages = 0;
};

Log* TheLog()
{
    return Platform::GetPlatformData()->m_pLog;
}

// The prefix spells the month out in English; the index is tm_mon, which starts at 0 for January.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// A log line taken apart. When ok is false the other fields keep their empty defaults.
struct Prefixed {
    bool ok = false;
    char letter = 0;
    std::string tag, month, day, rest;
};

Prefixed SplitPrefix(const std::string& line)
{
    // Takes "W/E March 05 12:34:56.789 a [ f:7 ]" apart into W, E, March, 05 and the rest. The '.'
    // does not match a newline, so a line that still contains one is refused as a whole. Seconds
    // may read 60, for a leap second.
    static const std::regex re("^([A-Z])/([^ ]*) ([A-Za-z]+) (\\d\\d) \\d\\d:[0-5]\\d:[0-6]\\d\\.\\d\\d\\d (.*)$");
    std::smatch m;
    Prefixed p;
    if (!std::regex_match(line, m, re))
        return p;
    p.ok = true;
    p.letter = m[1].str()[0];
    p.tag = m[2];
    p.month = m[3];
    p.day = m[4];
    p.rest = m[5];
    return p;
}

std::vector<std::string> Rests(const std::vector<LogLine>& lines)
{
    std::vector<std::string> out;
    for (const LogLine& l : lines) {
        Prefixed p = SplitPrefix(l.text);
        // A line without a valid prefix is marked rather than passed through, so it cannot equal
        // an expected text by accident.
        out.push_back(p.ok ? p.rest : "<no prefix> " + l.text);
    }
    return out;
}

class LogLines : public qortest::PlatformTest {};

TEST_F(LogLines, PrefixCarriesLevelTagAndLocalTime)
{
    Capture cap;
    // The clock is read before and after the call, and either day is accepted, so a run across
    // midnight or the end of a month does not fail.
    time_t now = qortest::WallSeconds();
    tm before;
    localtime_r(&now, &before);
    TheLog()->LogA(Log::eWarning, "/x/y/File.src", 7, "E", "a\n\n  b  \n");
    now = qortest::WallSeconds();
    tm after;
    localtime_r(&now, &after);

    ASSERT_EQ(cap.lines.size(), 2u);
    for (const LogLine& l : cap.lines) {
        Prefixed p = SplitPrefix(l.text);
        ASSERT_TRUE(p.ok) << l.text;
        // The hook receives the level as a number beside the text; 3 is the warning that the
        // letter W stands for.
        EXPECT_EQ(l.level, 3);
        EXPECT_EQ(p.letter, 'W');
        EXPECT_EQ(p.tag, "E");
        EXPECT_TRUE(p.month == kMonths[before.tm_mon] || p.month == kMonths[after.tm_mon]) << p.month;
        int day = std::stoi(p.day);
        EXPECT_TRUE(day == before.tm_mday || day == after.tm_mday) << p.day;
    }
    EXPECT_EQ(Rests(cap.lines), (std::vector<std::string>{"a [ File.src:7 ]", "b [ File.src:7 ]"}));
    EXPECT_EQ(cap.QtTexts(), (std::vector<std::string>{"a [ File.src:7 ]", "b [ File.src:7 ]"}))
        << "the Qt copy has no prefix";
}

struct PieceCase {
    const char* name;
    const char* message;
    std::vector<std::string> lines;
};

class LogPieces : public qortest::PlatformTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(LogPieces, SplitAtNewlinesAndTrimmed)
{
    Capture cap;
    // The text goes in as an argument, not as the format, so the newlines that split it appear
    // only once formatting is done.
    TheLog()->LogA(Log::eWarning, "/x/y/File.src", 7, "E", "%s", GetParam().message);
    EXPECT_EQ(Rests(cap.lines), GetParam().lines);
    EXPECT_EQ(cap.QtTexts(), GetParam().lines);
}

// Empty pieces are dropped before trimming, not after. "  \t " is not empty, so it survives as a
// line with nothing but the suffix. "\r\nx\r\n" splits into "\r", "x\r" and "": the first two are
// trimmed to "" and "x" and logged, the last is dropped.
INSTANTIATE_TEST_SUITE_P(
    Messages, LogPieces,
    ::testing::Values(PieceCase{"Empty", "", {}}, PieceCase{"OnlyNewline", "\n", {}},
                      PieceCase{"OnlyNewlines", "\n\n\n", {}},
                      PieceCase{"OneLine", "one", {"one [ File.src:7 ]"}},
                      PieceCase{"BlankRunsAndFinalNewline", "a\n\n  b  \n", {"a [ File.src:7 ]", "b [ File.src:7 ]"}},
                      PieceCase{"BlankPieceKeepsSuffix", "  \t ", {" [ File.src:7 ]"}},
                      PieceCase{"OnlyNewlineSplits", "\r\nx\r\n", {" [ File.src:7 ]", "x [ File.src:7 ]"}},
                      PieceCase{"ThreeLines", "x\n\ny\nz", {"x [ File.src:7 ]", "y [ File.src:7 ]", "z [ File.src:7 ]"}}),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

struct SuffixCase {
    const char* name;
    const char* file;
    const char* line;
};

class LogSuffix : public qortest::PlatformTest, public ::testing::WithParamInterface<SuffixCase> {};

TEST_P(LogSuffix, NamesTheFileOnly)
{
    Capture cap;
    TheLog()->LogA(Log::eInfo, GetParam().file, 9, "E", "m");
    EXPECT_EQ(Rests(cap.lines), std::vector<std::string>{GetParam().line});
}

// The folder part is cut off with either kind of slash. "dir/" leaves an empty name but still the
// line number, as ":9", whereas a null file drops the whole suffix together with the blank before
// it.
INSTANTIATE_TEST_SUITE_P(
    Files, LogSuffix,
    ::testing::Values(SuffixCase{"Slashes", "/a/b/F.cpp", "m [ F.cpp:9 ]"},
                      SuffixCase{"Backslashes", "C:\\a\\F.cpp", "m [ F.cpp:9 ]"},
                      SuffixCase{"SlashWinsOverBackslash", "a\\b/c.cpp", "m [ c.cpp:9 ]"},
                      SuffixCase{"Bare", "F.cpp", "m [ F.cpp:9 ]"}, SuffixCase{"TrailingSlash", "dir/", "m [ :9 ]"},
                      SuffixCase{"NoFile", nullptr, "m"}),
    [](const ::testing::TestParamInfo<SuffixCase>& info) { return std::string(info.param.name); });

struct LevelCase {
    int level;
    char letter;
    QtMsgType qt;
};

class LogLevels : public qortest::PlatformTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogLevels, LetterAndQtSeverity)
{
    Capture cap;
    // A null file keeps the suffix away, so the Qt text below is the bare message.
    TheLog()->LogA(static_cast<Log::LogLevel>(GetParam().level), nullptr, 0, "T", "lvl");
    ASSERT_EQ(cap.lines.size(), 1u);
    Prefixed p = SplitPrefix(cap.lines[0].text);
    EXPECT_EQ(p.letter, GetParam().letter);
    EXPECT_EQ(p.tag, "T");
    EXPECT_EQ(cap.lines[0].level, GetParam().level);
    ASSERT_EQ(cap.Qt().size(), 1u);
    EXPECT_EQ(cap.Qt()[0].type, GetParam().qt);
    EXPECT_EQ(cap.Qt()[0].category, "default");
    EXPECT_EQ(cap.Qt()[0].text, "lvl");
}

// Six levels fold into four Qt severities: verbose and debug share one, error and fatal another.
// Fatal does not become QtFatalMsg, at which Qt would end the program.
INSTANTIATE_TEST_SUITE_P(Levels, LogLevels,
                         ::testing::Values(LevelCase{0, 'V', QtDebugMsg}, LevelCase{1, 'D', QtDebugMsg},
                                           LevelCase{2, 'I', QtInfoMsg}, LevelCase{3, 'W', QtWarningMsg},
                                           LevelCase{4, 'E', QtCriticalMsg}, LevelCase{5, 'F', QtCriticalMsg}));

class LogHookLevel : public qortest::PlatformTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogHookLevel, FiltersBothSinks)
{
    // The lowest level that still passes. At 6 the expected list below stays empty, because its
    // loop ends at 5.
    const int hookLevel = GetParam();
    Capture cap(hookLevel);
    EXPECT_EQ(TheLog()->isLogSilent(), hookLevel == Log::kSilent);
    std::vector<int> delivered, toQt, wanted;
    for (int level = 0; level <= 5; ++level) {
        // Sizes before the call; a sink that has grown afterwards received this level.
        size_t lines = cap.lines.size(), qt = cap.Qt().size();
        if (TheLog()->IsWanted(static_cast<Log::LogLevel>(level)))
            wanted.push_back(level);
        TheLog()->LogA(static_cast<Log::LogLevel>(level), "f.cpp", 1, "E", "msg %d", level);
        if (cap.lines.size() > lines)
            delivered.push_back(level);
        if (cap.Qt().size() > qt)
            toQt.push_back(level);
    }
    std::vector<int> expected;
    for (int level = hookLevel; level <= 5; ++level)
        expected.push_back(level);
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(toQt, expected);
    EXPECT_EQ(wanted, expected) << "callers skip exactly the lines the log drops";
    // 6 serves as a threshold, not as the level of a message. Under a hook level of 6 a bare 6 >=
    // 6 would let it through, so it needs an upper bound as well.
    EXPECT_FALSE(TheLog()->IsWanted(static_cast<Log::LogLevel>(6)));
}

// Everything, a cut in the middle, the highest level alone, and silence.
INSTANTIATE_TEST_SUITE_P(HookLevels, LogHookLevel, ::testing::Values(0, 3, 5, 6));

// With no hook there is no threshold either, so even verbose is wanted. The file is still cut to
// its last part, and the text has no time prefix.
TEST_F(LogLines, WithoutHookEverythingGoesToQtUnprefixed)
{
    qortest::ScopedQtMessages qt;
    EXPECT_FALSE(TheLog()->isLogSilent());
    EXPECT_TRUE(TheLog()->IsWanted(Log::eVerbose));
    pz::LogHelper(Log::eVerbose, "Src/Platform/Src/Utils/PlatformP", 12, "E").LogA_("<%s><%s> hi", "Platform", "f");
    ASSERT_EQ(qt.messages().size(), 1u);
    EXPECT_EQ(qt.messages()[0].text, "<Platform><f> hi [ PlatformP:12 ]");
    EXPECT_EQ(qt.messages()[0].type, QtDebugMsg);
    EXPECT_EQ(qt.messages()[0].category, "default");
}

TEST_F(LogLines, HookWithoutSystemLogKeepsQtSilent)
{
    Capture cap(0, false);
    TheLog()->LogA(Log::eError, "f.cpp", 3, "E", "one\ntwo");
    EXPECT_EQ(Rests(cap.lines), (std::vector<std::string>{"one [ f.cpp:3 ]", "two [ f.cpp:3 ]"}));
    // Reads the raw list on purpose: Qt() skips what arrived during installation and would hide a
    // header.
    EXPECT_TRUE(cap.qt.messages().empty()) << "not even the header";
}

TEST_F(LogLines, HookMayAskForThePrefixInTheQtCopy)
{
    Capture cap(0, true, true);
    TheLog()->LogA(Log::eInfo, "f.cpp", 3, "E", "x\ny");
    ASSERT_EQ(cap.Qt().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(cap.Qt()[i].text, cap.lines[i].text) << "the same prefixed line";
    EXPECT_EQ(Rests(cap.lines), (std::vector<std::string>{"x [ f.cpp:3 ]", "y [ f.cpp:3 ]"}));
}

TEST_F(LogLines, MessagesHaveNoLengthLimit)
{
    Capture cap;
    std::string big(5000, 'q');
    // Arguments follow the long one, so a cut anywhere in the 5000 characters would also lose
    // "-42-end".
    TheLog()->LogA(Log::eInfo, nullptr, 0, "E", "%s-%d-%s", big.c_str(), 42, "end");
    EXPECT_EQ(Rests(cap.lines), std::vector<std::string>{big + "-42-end"});
}

TEST_F(LogLines, LinesOfConcurrentMessagesDoNotInterleave)
{
    Capture cap(0, false);
    // Each message carries three lines marked with its writer and number, for example "a17 first",
    // "a17 second" and "a17 third".
    auto writer = [](char who) {
        for (int i = 0; i < 200; ++i)
            TheLog()->LogA(Log::eInfo, nullptr, 0, "E", "%c%d first\n%c%d second\n%c%d third", who, i, who, i, who, i);
        // Called on the writer's own thread before it ends, once its last message is out.
        Platform::DestroyThreadData();
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    // 2 writers * 200 messages * 3 lines. An assertion, because the loop below reads up to i + 2
    // and relies on complete groups of three.
    ASSERT_EQ(cap.lines.size(), 1200u);
    std::vector<std::string> rests = Rests(cap.lines);
    // Which writer comes next is left open; what counts is that the three lines of one message are
    // neighbours and in order.
    for (size_t i = 0; i < rests.size(); i += 3) {
        std::string id = rests[i].substr(0, rests[i].find(' '));
        EXPECT_EQ(rests[i], id + " first");
        EXPECT_EQ(rests[i + 1], id + " second");
        EXPECT_EQ(rests[i + 2], id + " third");
    }
}

TEST_F(LogLines, SystemLogWithFileAndIgnoredLevels)
{
    qortest::ScopedQtMessages qt;
    // This direct route to Qt formats by its own rules: the path keeps its folder, two blanks come
    // before the bracket, and the colon has blanks around it.
    Log::SystemLog(Log::eWarning, "t", "dir/f.cpp", 5);
    // Levels outside 0 to 5 are dropped without a trace, so of the four calls two messages remain.
    Log::SystemLog(static_cast<Log::LogLevel>(6), "six", nullptr, 0);
    Log::SystemLog(static_cast<Log::LogLevel>(-1), "neg", nullptr, 0);
    Log::SystemLog(Log::eFatal, pz::StringA("owned"), nullptr, 0);
    ASSERT_EQ(qt.messages().size(), 2u);
    EXPECT_EQ(qt.messages()[0].text, "t  [ dir/f.cpp : 5 ]");
    EXPECT_EQ(qt.messages()[0].type, QtWarningMsg);
    EXPECT_EQ(qt.messages()[0].category, "default");
    EXPECT_EQ(qt.messages()[1].text, "owned");
    EXPECT_EQ(qt.messages()[1].type, QtCriticalMsg);
}

TEST_F(LogLines, ShortLineNeedsNoHeap)
{
    Capture cap(0, false);
    // Set up after Capture, so that installing the hook still gets its memory. The log must be
    // able to report that memory has run out, hence a short line has to get through while
    // allocations are refused.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    TheLog()->LogA(Log::eFatal, "/m/MemMgr.cpp", 40, "E", "<%s><%s> out of memory %d", "Platform", "f", 64);
    EXPECT_EQ(Rests(cap.lines), std::vector<std::string>{"<Platform><f> out of memory 64 [ MemMgr.cpp:40 ]"});
}

// ---------------------------------------------------------------------------------------------
// Header and footer banners

// A capture hook that reports its destruction.
class BannerHook : public qortest::CaptureHook {
public:
    BannerHook(std::vector<LogLine>* sink, int level, bool systemLog, bool* destroyed)
        : CaptureHook(sink, level), m_pDestroyed(destroyed)
    {
        m_bSystem = systemLog;
    }
    // Writes through the pointer it was given, so the flag must outlive the hook.
    ~BannerHook() override { *m_pDestroyed = true; }

private:
    bool* m_pDestroyed;
};

std::vector<std::string> SplitAtNewlines(const std::string& text)
{
    // Starts with one empty piece, so n newlines always give n + 1 rows: "a\n" becomes "a" and "",
    // which makes a final newline visible.
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Pads to at least two digits and cuts nothing: 7 gives "07", 123 gives "123".
std::string TwoDigits(unsigned v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// Sets the time zone for the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        const char* old = getenv("TZ");
        // Kept apart from the text, because TZ may be set but empty, and that is not the same as
        // unset.
        m_bHad = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TZ", tz, 1);
        // Needed after each change of TZ, as localtime_r is not obliged to look at the variable
        // again.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_bHad)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_bHad;
    std::string m_Old;
};

struct ZoneCase {
    const char* name;
    const char* tz; // POSIX: the offset is west-positive
    // Written the usual way round, with the sign opposite to tz: "YST08" is eight hours west and
    // reads "UTC-08:00".
    const char* utc;
};

class LogBanner : public qortest::PlatformTest, public ::testing::WithParamInterface<ZoneCase> {};

// Follows one hook through its life: the header on installation, the footer on the first reset,
// then its destruction, and nothing on a second reset.
TEST_P(LogBanner, HeaderOnInstallFooterOnRemoval)
{
    ScopedTimeZone zone(GetParam().tz);
    qortest::ScopedQtMessages qt;
    std::vector<LogLine> lines;
    bool destroyed = false;
    time_t now = qortest::WallSeconds();
    tm before;
    localtime_r(&now, &before);
    // Level 6: the banners pass no level filter.
    TheLog()->SetLogHookInterface(new BannerHook(&lines, Log::kSilent, true, &destroyed));
    now = qortest::WallSeconds();
    tm after;
    localtime_r(&now, &after);

    ASSERT_EQ(lines.size(), 1u) << "one block";
    EXPECT_EQ(lines[0].level, 2);
    // Two leading newlines, then five rows of 78 characters with a newline each: 2 + 5 * 79 = 397.
    EXPECT_EQ(lines[0].text.size(), 2u + 5u * 79u);
    std::vector<std::string> rows = SplitAtNewlines(lines[0].text);
    // Those seven newlines cut the text into eight rows, the first two and the last of them empty.
    ASSERT_EQ(rows.size(), 8u);
    const std::string rule(78, '#');
    EXPECT_EQ(rows[0], "");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], rule);
    EXPECT_EQ(rows[3], "##################              Tarnwick log              ####################");
    EXPECT_EQ(rows[6], rule);
    EXPECT_EQ(rows[7], "") << "a final newline";
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(rows[i].size(), 78u) << rows[i];

    std::smatch m;
    static const std::regex date("^################## Date (\\d{4})-(\\d\\d)-(\\d\\d) \\d\\d:[0-5]\\d:[0-6]\\d\\.\\d{3} "
                                 "(UTC[-+]\\d\\d:\\d\\d) ####################$");
    ASSERT_TRUE(std::regex_match(rows[4], m, date)) << rows[4];
    // tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    auto sameDay = [&](const tm& t) {
        return std::stoi(m[1]) == t.tm_year + 1900 && std::stoi(m[2]) == t.tm_mon + 1 && std::stoi(m[3]) == t.tm_mday;
    };
    EXPECT_TRUE(sameDay(before) || sameDay(after)) << rows[4];
    EXPECT_EQ(m[4].str(), GetParam().utc);

    using pz::TAppVariant;
    std::string revision = TAppVariant::GetBuildRevision();
    // The revision is padded on the left to eight characters. With two-digit version parts the row
    // comes to 18 + 6 + 8 + 12 + 8 + 6 + 20 = 78, the width of the rule; a longer revision would
    // break the frame.
    EXPECT_EQ(rows[5], "##################      Version " + TwoDigits(TAppVariant::GetMajorVersion()) + "." +
                           TwoDigits(TAppVariant::GetMinorVersion()) + "." + TwoDigits(TAppVariant::GetYearVersion()) +
                           "." + TwoDigits(TAppVariant::GetWeekVersion()) + "." +
                           std::string(revision.size() < 8 ? 8 - revision.size() : 0, ' ') + revision +
                           "      ####################");

    ASSERT_EQ(qt.messages().size(), 1u) << "the header goes to Qt as one message";
    // Unlike a logged message, the banner is not split at its newlines, and both sinks get the
    // same text.
    EXPECT_EQ(qt.messages()[0].text, lines[0].text);
    EXPECT_EQ(qt.messages()[0].type, QtInfoMsg);
    EXPECT_EQ(qt.messages()[0].category, "default");

    TheLog()->ResetLogHookInterface();
    EXPECT_TRUE(destroyed);
    // The footer arrived although the hook is gone by now, so it must be written before the hook
    // is deleted.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].level, 2);
    EXPECT_EQ(lines[1].text, std::string(78, '+'));
    ASSERT_EQ(qt.messages().size(), 2u);
    EXPECT_EQ(qt.messages()[1].text, std::string(78, '+'));
    EXPECT_EQ(qt.messages()[1].type, QtInfoMsg);

    TheLog()->ResetLogHookInterface();
    EXPECT_EQ(lines.size(), 2u) << "no hook, no footer";
}

// The minutes matter as much as the hours. For "NST03:30" the offset is -210 minutes, whose parts
// are -3 and -30, yet the sign may appear just once, as "-03:30".
INSTANTIATE_TEST_SUITE_P(Zones, LogBanner,
                         ::testing::Values(ZoneCase{"Utc", "UTC0", "UTC+00:00"},
                                           ZoneCase{"EastHalfHour", "XST-05:30", "UTC+05:30"},
                                           ZoneCase{"West", "YST08", "UTC-08:00"},
                                           ZoneCase{"WestWithMinutes", "NST03:30", "UTC-03:30"}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

TEST_F(LogLines, BannersStayOutOfQtWhenTheHookSaysSo)
{
    qortest::ScopedQtMessages qt;
    std::vector<LogLine> lines;
    bool destroyed = false;
    TheLog()->SetLogHookInterface(new BannerHook(&lines, 0, false, &destroyed));
    // The footer obeys the same switch as the header: it reaches the hook and leaves Qt alone.
    TheLog()->ResetLogHookInterface();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, std::string(78, '+'));
    EXPECT_TRUE(qt.messages().empty());
}

TEST_F(LogLines, DestroyingTheLogDeletesTheHookWithoutFooter)
{
    std::vector<LogLine> lines;
    bool firstDestroyed = false, lastDestroyed = false;
    // The pointer is kept because the log gives this hook up without deleting it.
    BannerHook* first = new BannerHook(&lines, 0, false, &firstDestroyed);
    {
        Log log;
        log.SetLogHookInterface(first);
        // Replacing is not the same as resetting: the old hook gets no footer and stays alive, and
        // from here on it belongs to the test again.
        log.SetLogHookInterface(nullptr);
        EXPECT_FALSE(firstDestroyed) << "replacing a hook does not destroy it";
        EXPECT_EQ(lines.size(), 1u) << "a null hook gets no header";
        // The second header goes to the same sink. When the scope ends, the log deletes this hook
        // without a footer, so the count stays at two.
        log.SetLogHookInterface(new BannerHook(&lines, 0, false, &lastDestroyed));
    }
    EXPECT_FALSE(firstDestroyed);
    EXPECT_TRUE(lastDestroyed);
    delete first;
    ASSERT_EQ(lines.size(), 2u);
    // A header begins with two newlines and a footer with '+', so this tells them apart.
    for (const LogLine& l : lines)
        EXPECT_EQ(l.text.substr(0, 2), "\n\n") << "headers only";
}

// ---------------------------------------------------------------------------------------------
// Typed front end

class LogTyped : public qortest::PlatformTest {};

// Covers the forms a wide string can arrive in: object, const reference, array, const pointer,
// temporary and null. Each must come out of a plain %s as UTF-8, while numbers and narrow strings
// pass unchanged in the same call.
TEST_F(LogTyped, WideArgumentsGoAsUtf8)
{
    Capture cap(0, true);
    pz::StringW city(u"Z\u00fcrich \u20ac");
    const pz::StringW& constCity = city;
    char16_t raw[] = u"raw";
    const char16_t* constRaw = u"\u00e9t\u00e9";
    const char16_t* null = nullptr;
    const char* narrow = "narrow";
    pz::LogHelper h(Log::eInfo, "/s/Caller.cpp", 21, "E");
    h.LogA("<%s><%s> %s", "SDK", "f", city);
    h.LogA("<%s><%s> %s", "SDK", "f", raw);
    h.LogA("<%s><%s> %s %.1f %.2f", "SDK", "f", city, 1.5, -2.25);
    h.LogA("<%s><%s> %u %s", "SDK", "f", 7u, pz::StringW(u"temp"));
    // A null wide pointer prints as nothing, just like the empty string object further down.
    h.LogA("%s [%s] [%s]", narrow, constRaw, null);
    h.LogA("<%s><%s> %s %s", "DataProvider", "f", "n", constCity);
    h.LogA("<%s><%s> [%s]", "DataProvider", "f", pz::StringW());
    h.LogA("no arguments");
    const std::vector<std::string> expected{"<SDK><f> Z\u00fcrich \u20ac [ Caller.cpp:21 ]",
                                            "<SDK><f> raw [ Caller.cpp:21 ]",
                                            "<SDK><f> Z\u00fcrich \u20ac 1.5 -2.25 [ Caller.cpp:21 ]",
                                            "<SDK><f> 7 temp [ Caller.cpp:21 ]",
                                            "narrow [\u00e9t\u00e9] [] [ Caller.cpp:21 ]",
                                            "<DataProvider><f> n Z\u00fcrich \u20ac [ Caller.cpp:21 ]",
                                            "<DataProvider><f> [] [ Caller.cpp:21 ]",
                                            "no arguments [ Caller.cpp:21 ]"};
    EXPECT_EQ(Rests(cap.lines), expected);
    EXPECT_EQ(cap.QtTexts(), expected);
}

TEST_F(LogTyped, CopiesAreFreedAfterTheCall)
{
    Capture cap(0, false);
    pz::StringW text(std::u16string(3000, u'x').c_str());
    // Measured once the long text exists, so a difference afterwards can only come from what the
    // call left allocated.
    long before = Mem()->GetCurrentAllocSize();
    pz::LogHelper(Log::eInfo, nullptr, 0, "E").LogA("%s|%s", text, u"\u00e9");
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    // The accented letter is one UTF-16 unit but two bytes in UTF-8.
    EXPECT_EQ(Rests(cap.lines), std::vector<std::string>{std::string(3000, 'x') + "|\xc3\xa9"});
}

TEST_F(LogTyped, RefusedCopyIsLoggedAsEmpty)
{
    Capture cap(0, false);
    // Built before the faults start, as it needs memory of its own.
    pz::StringW text(u"wide");
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        pz::LogHelper(Log::eWarning, nullptr, 0, "E").LogA("typed [%s]", text);
    }
    // Refused allocations may be logged too, so only the lines of this message are compared. It
    // still appears, with the argument it could not convert left empty.
    std::vector<std::string> mine;
    for (const std::string& r : Rests(cap.lines))
        if (r.rfind("typed", 0) == 0)
            mine.push_back(r);
    EXPECT_EQ(mine, std::vector<std::string>{"typed []"});
}

TEST(LogWithoutPlatform, TypedFrontEndDropsTheMessage)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    // Listens to Qt directly, so the check also catches a message that would fall back to the
    // system log.
    qortest::ScopedQtMessages qt;
    pz::LogHelper(Log::eFatal, "f.cpp", 1, "E").LogA("<%s><%s> %s", "SDK", "f", u"lost");
    EXPECT_TRUE(qt.messages().empty());
}

// The same for LogA_, which takes narrow arguments and needs no conversion: it too must drop the
// message quietly when there is no platform.
TEST(LogWithoutPlatform, HelperDropsTheMessage)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    qortest::ScopedQtMessages qt;
    pz::LogHelper(Log::eFatal, "f.cpp", 1, "E").LogA_("<%s><%s> lost", "Platform", "f");
    EXPECT_TRUE(qt.messages().empty());
}

} // namespace

} // namespace Log_test
} // namespace
