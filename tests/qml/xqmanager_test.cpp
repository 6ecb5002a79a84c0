#include "support/QmlTestSdk.h"
#include "support/SpinEvents.h"
#include <result.h>
#include <xqmanager.h>

#include <API/Error.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace xqmanager_test {

using Qorvane::XqManager;

using qortest::SpinUntil;

TEST(XqManager, CreatesTheSdkOnceWithTheHostsArguments)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    EXPECT_EQ(XqManager::instance(), manager);
    const qortest::QmlSdkCreation& c = qortest::QmlCreation();
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(c.apiVersion, "qorSDK/1.0");
    EXPECT_EQ(c.variant, 0xFFFFFFFFu);
    EXPECT_EQ(c.timer, static_cast<qor::ITimerService*>(manager.get()));
    EXPECT_EQ(c.savePolicy, 1);
    EXPECT_EQ(c.language, "");
    EXPECT_EQ(c.ttsLanguage, "");
    EXPECT_FALSE(c.useExceptions);
    EXPECT_EQ(c.logger, static_cast<qor::IApiCallLogger*>(manager.get()));
    EXPECT_TRUE(c.progressEmpty);
    EXPECT_TRUE(c.crashCallbackEmpty);
    EXPECT_EQ(manager->manager(), &qortest::QmlSdk());
    EXPECT_EQ(qor::SDKPtr, &qortest::QmlSdk());
    EXPECT_EQ(manager->onGetLogLevel(), 2);
    EXPECT_FALSE(manager->onUseSystemLogging());
}

// Each row in a child process of its own, since the manager reads the environment once.
struct EnvRow {
    const char* name;
    const char* resources; // null: unset
    const char* data;      // null: unset
    const char* token;     // null: unset
    const char* wantResources;
    const char* wantData;  // null: the cache location + "/Qorvane"
    const char* wantToken; // null: no token handed over
};
const EnvRow kEnvRows[] = {
    {"unset", nullptr, nullptr, nullptr, ":/__QORVANE_DATA__", nullptr, nullptr},
    {"set empty", "", "", "", "", nullptr, nullptr},
    {"set", "/res/r\xc3\xa9s", "/data/d\xc3\xa4ta", "tok\xc3\xa9n-1", "/res/r\xc3\xa9s", "/data/d\xc3\xa4ta", "tok\xc3\xa9n-1"},
};

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// In the child: creates the manager under the row's environment and exits 0 when the creation
// and the token match, else prints what differs and exits 1.
void CreateUnder(const EnvRow& row)
{
    SetOrUnset("QORVANE_RESOURCES_PATH", row.resources);
    SetOrUnset("QORVANE_DATA_PATH", row.data);
    SetOrUnset("QOR_TOKEN", row.token);
    XqManager::instance();
    const qortest::QmlSdkCreation& c = qortest::QmlCreation();
    const std::string wantData =
        row.wantData ? row.wantData
                     : (QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/Qorvane").toStdString();
    const std::vector<std::string>& tokens = qortest::QmlSdk().m_Settings.m_Tokens;
    const std::vector<std::string> wantTokens =
        row.wantToken ? std::vector<std::string>{row.wantToken} : std::vector<std::string>{};
    bool ok = c.calls == 1 && c.resources == row.wantResources && c.data == wantData && tokens == wantTokens;
    if (!ok)
        std::fprintf(stderr, "resources '%s' data '%s' (want '%s') tokens %zu\n", c.resources.c_str(),
                     c.data.c_str(), wantData.c_str(), tokens.size());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(XqManagerDeathTest, ReadsTheEnvironmentOnceAtCreation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const EnvRow& row : kEnvRows)
        EXPECT_EXIT(CreateUnder(row), ::testing::ExitedWithCode(0), "") << row.name;
}

void LogCriticalWithType(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    std::fprintf(stderr, "[%d %s] %s\n", static_cast<int>(type), context.category ? context.category : "",
                 message.toUtf8().constData());
}

// In the child: the manager's creation with the creation failing (a result that is not 0) or with
// an SDK there already, which is not created again (the test SDK would succeed).
void CreateFailing(int result)
{
    qInstallMessageHandler(&LogCriticalWithType);
    if (result == -5)
        qor::SDKPtr = &qortest::QmlSdk();
    else
        qortest::QmlCreationResult() = result;
    XqManager::instance();
}

// A failed creation tells why as a critical message of "QOR" and aborts: no normal exit.
TEST(XqManagerDeathTest, AFailedCreationAbortsAfterACriticalMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int result : {-39, -5})
        EXPECT_EXIT(CreateFailing(result), ::testing::KilledBySignal(SIGABRT),
                    "\\[2 QOR\\] Can't create services manager\nQorvane maps & navigation can't be used\n")
            << result;
}

TEST(XqManagerTick, ASecondListenerReplacesTheFirstAndUnregisteredTicksCallNothing)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    struct Counter : qor::ITimerListener {
        void onTimer() override { ++ticks; }
        int ticks = 0;
    } second;
    manager->onRegisterListener(&second);
    ASSERT_TRUE(SpinUntil([&] { return second.ticks >= 2; }));
    const int first = qortest::QmlSdk().m_Ticks;
    manager->onUnregisterListener();
    const int seen = second.ticks;
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(second.ticks, seen);
    EXPECT_EQ(qortest::QmlSdk().m_Ticks, first);
    // Stopped, the timer ticks no more; started again, the test SDK's listener is back.
    manager->onStopTimer();
    EXPECT_FALSE(manager->isActive());
    manager->onRegisterListener(&qortest::QmlSdk());
    EXPECT_EQ(manager->onStartTimer(10), 0);
    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(manager->interval(), 10);
    ASSERT_TRUE(SpinUntil([&] { return qortest::QmlSdk().m_Ticks > first; }));
}

struct Logged {
    QtMsgType type;
    std::string category;
    std::string message;
};
std::vector<Logged>* g_logged = nullptr;
void Record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_logged)
        g_logged->push_back({type, context.category ? context.category : "", message.toStdString()});
}

class OnLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_logged = &m_Logged;
        m_Previous = qInstallMessageHandler(&Record);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_Previous);
        g_logged = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    // The text in a block of exactly its length, no terminator: a read past it is caught by
    // AddressSanitizer.
    void Log(int level, const std::string& text)
    {
        std::unique_ptr<char[]> bytes(new char[text.size()]);
        std::memcpy(bytes.get(), text.data(), text.size());
        XqManager::instance()->onLog(level, bytes.get(), static_cast<unsigned>(text.size()));
    }
    std::vector<Logged> m_Logged;
    QtMessageHandler m_Previous = nullptr;
};

TEST_F(OnLog, LevelsMapToMessageTypesOfTheQorCategory)
{
    const struct {
        int level;
        QtMsgType type;
    } cases[] = {{-1, QtDebugMsg}, {0, QtDebugMsg},    {1, QtDebugMsg},    {2, QtInfoMsg},
                 {3, QtWarningMsg}, {4, QtCriticalMsg}, {7, QtCriticalMsg}};
    for (const auto& c : cases) {
        m_Logged.clear();
        Log(c.level, "line " + std::to_string(c.level) + " 100%s");
        ASSERT_EQ(m_Logged.size(), 1u) << c.level;
        EXPECT_EQ(m_Logged[0].type, c.type) << c.level;
        EXPECT_EQ(m_Logged[0].category, "QOR");
        // Written as the text, not as a format.
        EXPECT_EQ(m_Logged[0].message, "line " + std::to_string(c.level) + " 100%s");
    }
}

TEST_F(OnLog, AFilteredTypeWritesNothing)
{
    QLoggingCategory::setFilterRules(QStringLiteral("QOR.debug=false\nQOR.warning=false"));
    Log(0, "quiet");
    Log(3, "quiet too");
    EXPECT_TRUE(m_Logged.empty());
    Log(4, "loud");
    ASSERT_EQ(m_Logged.size(), 1u);
    EXPECT_EQ(m_Logged[0].message, "loud");
}

TEST_F(OnLog, ATextWithoutATerminatorIsWrittenAsExactlyItsLength)
{
    const std::string text(301, 'x');
    Log(2, text);
    Log(2, "a");
    ASSERT_EQ(m_Logged.size(), 2u);
    EXPECT_EQ(m_Logged[0].message, text);
    EXPECT_EQ(m_Logged[1].message, "a");
}

} // namespace xqmanager_test
} // namespace
