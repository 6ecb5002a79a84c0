/*
 * Checks ServicesSettings, the QML-side object for the engine's settings, against a recording
 * engine that keeps the text of its calls and whether the global lock was held. Writes go from a
 * property through the object to the engine, and the tests compare the recorded calls with the
 * signals that follow. Notices go the other way: the engine calls the object as its listener,
 * which works only after a change of the internet permission has registered it. The fixture clears
 * the record after construction, so a test sees only the calls it causes itself; the two
 * construction tests build their objects without the fixture for that reason.
 */
#include "support/RecordingSdkSettings.h"
#include <servicessettings.h>

#include <API/Error.h>

#include <QSignalSpy>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace servicessettings_test {

using Qorvane::ServicesSettings;
using qortest::RecordingSdkSettings;
using namespace std::chrono_literals;

// Keeps the text of the calls and drops the lock flag, so that one comparison with a vector checks
// content, order and number together.
std::vector<std::string> CallNames(const RecordingSdkSettings& engine)
{
    std::vector<std::string> names;
    for (const auto& call : engine.m_Calls)
        names.push_back(call.what);
    return names;
}

// Every engine call so far was made under the global lock.
void ExpectAllLocked(const RecordingSdkSettings& engine)
{
    // An empty record passes, so a test that needs a call to have happened checks that separately.
    for (const auto& call : engine.m_Calls)
        EXPECT_TRUE(call.locked) << call.what << " without the global lock";
}

class ServicesSettingsTest : public ::testing::Test {
protected:
    // Probing is off only while the object is built. The constructor's own language calls are then
    // cleared, or they would show up in the counts of the tests.
    void SetUp() override
    {
        m_engine.m_ProbeLock = false; // the constructor takes no lock
        m_settings = std::make_unique<ServicesSettings>(&m_engine, nullptr);
        m_engine.m_Calls.clear();
        m_engine.m_ProbeLock = true;
    }
    // The exception switch is static and outlives the fixture. Resetting it here also covers a
    // test that an ASSERT ended early.
    void TearDown() override { qor::TypedApiError<int>::useExceptions = false; }

    // Must be declared before m_settings: members are destroyed in reverse order, and the
    // destructor of ServicesSettings may still call the engine.
    RecordingSdkSettings m_engine;
    std::unique_ptr<ServicesSettings> m_settings;
    qortest::GlobalLockProbe m_probe;
};

// The engine's value writes nothing and emits nothing; another value is set under the lock and
// signalled once the lock is free again.
TEST_F(ServicesSettingsTest, WritesReachTheEngineOnlyWhenTheValueDiffers)
{
    struct Case {
        const char* property;
        void (ServicesSettings::*notify)();
        int engineValue;
        int newValue;
        const char* setCall;
    };
    // The unit rows go 0 to 1, 1 to 2 and 2 to 0, so each key serves once as the engine's value
    // and once as the new one.
    const Case cases[] = {
        {"unitSystem", &ServicesSettings::unitSystemChanged, 0, 1, "SetUnitSystem 1"},
        {"unitSystem", &ServicesSettings::unitSystemChanged, 1, 2, "SetUnitSystem 2"},
        {"unitSystem", &ServicesSettings::unitSystemChanged, 2, 0, "SetUnitSystem 0"},
        {"mapLanguage", &ServicesSettings::mapLanguageChanged, 0, 1, "SetMapLanguage 1"},
        {"mapLanguage", &ServicesSettings::mapLanguageChanged, 1, 0, "SetMapLanguage 0"},
        {"allowInternetConnection", &ServicesSettings::allowInternetConnectionChanged, 0, 1, "SetAllowConnection 1"},
        {"allowInternetConnection", &ServicesSettings::allowInternetConnectionChanged, 1, 0, "SetAllowConnection 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " from " + std::to_string(c.engineValue));
        // Set directly on the engine, past the object, so the read below can give this value only
        // if the property asks the engine.
        m_engine.m_UnitSystem = qor::EUnitSystem(c.engineValue);
        m_engine.m_MapLanguage = qor::EMapLanguage(c.engineValue);
        m_engine.m_AllowConnection = c.engineValue != 0;
        m_engine.m_Calls.clear();
        std::vector<bool> lockFreeInHandler;
        // The handler runs directly inside setProperty. Each emission adds one entry, so the size
        // counts the signals and the value tells whether the lock was free. The lock can be taken
        // again by the thread that holds it, hence the question is asked for other threads.
        const auto connection = QObject::connect(m_settings.get(), c.notify, [&] {
            lockFreeInHandler.push_back(m_probe.freeForOtherThreads(5s));
        });
        auto value = [&](int v) {
            return std::string(c.property) == "allowInternetConnection" ? QVariant(v != 0) : QVariant(v);
        };

        EXPECT_EQ(m_settings->property(c.property).toInt(), c.engineValue);
        // setProperty returns false for a name that is not a declared property, so a misspelt name
        // in the table stops the test here instead of passing as "nothing written".
        ASSERT_TRUE(m_settings->setProperty(c.property, value(c.engineValue)));
        EXPECT_EQ(m_engine.CallsTo("Set"), 0);
        EXPECT_TRUE(lockFreeInHandler.empty());

        m_engine.m_Calls.clear();
        ASSERT_TRUE(m_settings->setProperty(c.property, value(c.newValue)));
        // Copied before the read-back below adds to the record. The setter has to come last; reads
        // made to compare the values may stand before it.
        const std::vector<std::string> calls = CallNames(m_engine);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.setCall);
        EXPECT_EQ(m_engine.CallsTo("Set"), 1);
        ExpectAllLocked(m_engine);
        // Two signals would give {true, true}, and one sent under the lock {false}; both fail.
        EXPECT_EQ(lockFreeInHandler, std::vector<bool>{true}) << "one signal, emitted after the lock was released";
        EXPECT_EQ(m_settings->property(c.property).toInt(), c.newValue) << "read back from the engine";
        // The handler refers to lockFreeInHandler, which ends with this pass. Left connected, it
        // would write to a dead vector when a later row changes the same property.
        QObject::disconnect(connection);
    }
}

// A number that is no key of the enumeration (QML lets any through) is refused with a warning:
// the engine is not called and nothing is signalled.
TEST_F(ServicesSettingsTest, NumbersOutsideTheEnumerationsAreRefused)
{
    QSignalSpy units(m_settings.get(), &ServicesSettings::unitSystemChanged);
    QSignalSpy language(m_settings.get(), &ServicesSettings::mapLanguageChanged);
    // The language gets one less than the unit: 2, -2 and 6 against 3, -1 and 7. The first pair
    // lies just past the last keys, 2 for units and 1 for languages.
    for (const int number : {3, -1, 7}) {
        m_settings->setProperty("unitSystem", number);
        m_settings->setProperty("mapLanguage", number - 1);
    }
    EXPECT_EQ(m_engine.CallsTo("Set"), 0);
    EXPECT_EQ(units.count() + language.count(), 0);
    EXPECT_EQ(m_engine.m_UnitSystem, qor::EMetric);
    EXPECT_EQ(m_engine.m_MapLanguage, qor::EAutomaticLanguage);
}

// The engine keeps the object as its plain-pointer listener only once the permission changed;
// until then nothing it reports arrives. Afterwards only a different state is signalled.
TEST_F(ServicesSettingsTest, ConnectionStateArrivesOnlyThroughTheListenerGivenWithThePermission)
{
    QSignalSpy changed(m_settings.get(), &ServicesSettings::connectedChanged);
    m_engine.Notify([](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(true); });
    m_settings->setAllowInternetConnection(false); // the engine's value: no listener given
    m_engine.Notify([](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(true); });
    EXPECT_FALSE(m_settings->connected());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(m_engine.m_Listener.getRawPointer(), nullptr);

    m_settings->setAllowInternetConnection(true);
    // The object is a QObject as well as a listener, so its listener part may have another address
    // than the object; the cast compares like with like.
    ASSERT_EQ(m_engine.m_Listener.getRawPointer(), static_cast<qor::IOffboardListener*>(m_settings.get()));
    // The engine's holder can give out a raw or a shared pointer. As the shared one stays empty,
    // the engine does not keep the object alive, and the object must withdraw itself when it is
    // destroyed.
    std::shared_ptr<qor::IOffboardListener> shared;
    m_engine.m_Listener.getLockedPointer(shared);
    EXPECT_EQ(shared, nullptr) << "a plain pointer, no shared reference";

    // The emitted numbers are running totals: false at the start changes nothing (0), true signals
    // (1), a second true does not (still 1), false signals again (2).
    const struct {
        bool reported;
        int emitted;
        bool connected;
    } steps[] = {{false, 0, false}, {true, 1, true}, {true, 1, true}, {false, 2, false}};
    for (const auto& s : steps) {
        m_engine.Notify([&](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(s.reported); });
        EXPECT_EQ(changed.count(), s.emitted) << "reported " << s.reported;
        EXPECT_EQ(m_settings->connected(), s.connected);
    }
    EXPECT_EQ(changed.at(0).at(0).toBool(), true);
    EXPECT_EQ(changed.at(1).at(0).toBool(), false);
    m_settings->setConnected(false);
    EXPECT_EQ(changed.count(), 2) << "setConnected with the same state";
    m_settings->setConnected(true);
    EXPECT_EQ(changed.count(), 3);
}

// The engine's plain pointer goes before the object does: a notice after the destruction (the online
// services' shut-down) finds no listener. An object never made the listener leaves the engine alone.
TEST_F(ServicesSettingsTest, DestructionTakesTheListenerBackFromTheEngine)
{
    m_settings->setAllowInternetConnection(true);
    ASSERT_NE(m_engine.m_Listener.getRawPointer(), nullptr);
    // From here on only the destructor's calls are recorded.
    m_engine.m_Calls.clear();
    m_settings.reset();
    EXPECT_EQ(m_engine.m_Listener.getRawPointer(), nullptr);
    // The destructor reads the permission and writes the same value, 1, back. The write is needed
    // because the listener travels with the permission, so this is how the engine's pointer is
    // replaced by null.
    EXPECT_EQ(CallNames(m_engine), (std::vector<std::string>{"GetAllowConnection", "SetAllowConnection 1"}))
        << "the permission stays as it was";
    ExpectAllLocked(m_engine);
    // A pointer left behind would make this call run on a destroyed object.
    m_engine.Notify([](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(false); });

    m_engine.m_ProbeLock = false;
    {
        ServicesSettings untouched(&m_engine, nullptr);
        // Clears the constructor's calls, so that whatever is recorded after the block comes from
        // the destructor.
        m_engine.m_Calls.clear();
    }
    EXPECT_TRUE(m_engine.m_Calls.empty());
}

// Each notice of the online services becomes its signal, the engine's value passed as it is
// (also a reason that has no key on the QML side).
TEST_F(ServicesSettingsTest, OnlineNoticesBecomeSignalsWithTheEngineValue)
{
    // A spy stores signal arguments as QVariant and needs their types registered, since it is
    // built from a signature string here.
    qRegisterMetaType<ServicesSettings::Reason>();
    qRegisterMetaType<ServicesSettings::MapSupportStatus>();
    // Changes the permission to make the object the listener; without it no notice below would
    // arrive.
    m_settings->setAllowInternetConnection(true);
    using L = qor::IOffboardListener;
    struct Case {
        const char* signal;
        void (*notice)(L&);
        // Zero cannot mean "none", because NeedMoreDiskSpace and OldData arrive as 0.
        int argument; // -1: none
    };
    // The signatures are matched as text, so the enumeration types need their full names. One that
    // does not match gives an invalid spy, which the loop checks before it notifies.
    const Case cases[] = {
        {SIGNAL(worldwideRoadMapSupportEnabled()), [](L& l) { l.onWorldwideRoadMapSupportEnabled(); }, -1},
        {SIGNAL(worldwideRoadMapSupportDisabled(Qorvane::ServicesSettings::Reason)),
         [](L& l) { l.onWorldwideRoadMapSupportDisabled(L::NeedMoreDiskSpace); }, 0},
        {SIGNAL(worldwideRoadMapSupportDisabled(Qorvane::ServicesSettings::Reason)),
         [](L& l) { l.onWorldwideRoadMapSupportDisabled(L::ExpiredSDK); }, 1},
        {SIGNAL(worldwideRoadMapSupportStatus(Qorvane::ServicesSettings::MapSupportStatus)),
         [](L& l) { l.onWorldwideRoadMapSupportStatus(L::OldData); }, 0},
        {SIGNAL(worldwideRoadMapSupportStatus(Qorvane::ServicesSettings::MapSupportStatus)),
         [](L& l) { l.onWorldwideRoadMapSupportStatus(L::ExpiredData); }, 1},
        {SIGNAL(worldwideRoadMapSupportStatus(Qorvane::ServicesSettings::MapSupportStatus)),
         [](L& l) { l.onWorldwideRoadMapSupportStatus(L::UpToDate); }, 2},
        {SIGNAL(resourcesReadyToDeploy()), [](L& l) { l.onResourcesReadyToDeploy(); }, -1},
        {SIGNAL(onlineCacheSizeChange(int)), [](L& l) { l.onOnlineCacheSizeChange(123456); }, 123456},
        {SIGNAL(worldwideRoadMapVersionUpdated()), [](L& l) { l.onWorldwideRoadMapVersionUpdated(); }, -1},
        {SIGNAL(worldwideRoadMapUnsupportedCapabilities()),
         [](L& l) { l.onWorldwideRoadMapUnsupportedCapabilities(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        QSignalSpy spy(m_settings.get(), c.signal);
        ASSERT_TRUE(spy.isValid());
        m_engine.Notify(c.notice);
        ASSERT_EQ(spy.count(), 1);
        if (c.argument >= 0) {
            ASSERT_EQ(spy.at(0).size(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), c.argument);
        }
    }
}

// The engine's question is answered from the QML-side switch, which starts true.
TEST_F(ServicesSettingsTest, ResourcesUpdateAnswerFollowsTheSwitch)
{
    qor::IOffboardListener& listener = *m_settings;
    QSignalSpy changed(m_settings.get(), &ServicesSettings::allowResourcesUpdateChanged);
    EXPECT_TRUE(m_settings->allowResourcesUpdate());
    EXPECT_TRUE(listener.isResourcesUpdateAllowed());
    m_settings->setProperty("allowResourcesUpdate", true);
    EXPECT_EQ(changed.count(), 0);
    m_settings->setProperty("allowResourcesUpdate", false);
    EXPECT_FALSE(listener.isResourcesUpdateAllowed());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FALSE(changed.at(0).at(0).toBool());
    // Neither reading, switching nor answering the question may reach the engine; the record has
    // been empty since SetUp.
    EXPECT_EQ(m_engine.m_Calls.size(), 0u) << "a QML-side value";
}

// An equal token calls nothing; another reaches the engine under the lock, the signal comes once
// the lock is free (a handler waiting for the render thread would otherwise deadlock).
TEST_F(ServicesSettingsTest, TokenIsHandedOnOnlyWhenItDiffers)
{
    // The last token in the list counts as the engine's current one.
    m_engine.m_Tokens = {"abc"};
    std::vector<bool> lockFreeInHandler;
    QObject::connect(m_settings.get(), &ServicesSettings::tokenChanged,
                     [&] { lockFreeInHandler.push_back(m_probe.freeForOtherThreads(5s)); });
    EXPECT_EQ(m_settings->property("token").toString(), QStringLiteral("abc"));
    m_settings->setToken(QStringLiteral("abc"));
    EXPECT_EQ(m_engine.CallsTo("SetAppAuthorization"), 0);
    EXPECT_TRUE(lockFreeInHandler.empty());

    // Text beyond ASCII shows a wrong conversion: these 8 UTF-16 units become 11 bytes, two for
    // the accented letter and three for the ideograph.
    const QString token = QStringLiteral("cl\u00e9-\u4e16-42");
    m_engine.m_Calls.clear();
    ASSERT_TRUE(m_settings->setProperty("token", token));
    EXPECT_EQ(m_engine.CallsTo("SetAppAuthorization"), 1);
    EXPECT_EQ(m_engine.m_Tokens.back(), token.toStdString()) << "the same text, as UTF-8 on the engine side";
    ExpectAllLocked(m_engine);
    EXPECT_EQ(lockFreeInHandler, std::vector<bool>{true});
    EXPECT_EQ(m_settings->token(), token);

    m_engine.m_TokenReadThrows = true;
    qor::TypedApiError<int>::useExceptions = true;
    EXPECT_EQ(m_settings->token(), QString()) << "an engine that throws reads as no token";
}

// The voice path is the URL's file path (a resource URL becomes a ":" path); true only when the
// engine took it.
TEST_F(ServicesSettingsTest, SetVoiceByPathAnswersTheEngineResult)
{
    struct Case {
        const char* name;
        int result;
        bool throws;
        bool exceptionsOn;
        bool expected;
    };
    const Case cases[] = {
        {"taken", 0, false, false, true},
        {"refused", -5, false, false, false},
        {"refused, exceptions on", -5, false, true, false},
        {"engine throws", 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.m_VoiceResult = c.result;
        m_engine.m_VoiceThrows = c.throws;
        qor::TypedApiError<int>::useExceptions = c.exceptionsOn;
        // No row produces 1, so finding 0 or -5 afterwards proves that this very call recorded its
        // result.
        qor::TypedApiError<int>::apiError = 1;
        m_engine.m_Calls.clear();
        // Starts as the wrong answer, so a return value that was never written fails the row.
        bool answer = !c.expected;
        ASSERT_TRUE(QMetaObject::invokeMethod(m_settings.get(), "setVoiceByPath", Q_RETURN_ARG(bool, answer),
                                              Q_ARG(QUrl, QUrl(QStringLiteral("qrc:/v/voice.x")))));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(CallNames(m_engine), std::vector<std::string>{"SetVoiceByPath :/v/voice.x"});
        ExpectAllLocked(m_engine);
        // A throwing engine returns no result, so there is none to compare.
        if (!c.throws) {
            EXPECT_EQ(qor::TypedApiError<int>::apiError, c.result) << "recorded as the last result";
        }
    }
    qor::TypedApiError<int>::useExceptions = false;
    // The last row left m_VoiceThrows on, so only the recorded path is checked, not the answer.
    // The space must arrive as it is, not percent-encoded.
    m_settings->setVoiceByPath(QUrl::fromLocalFile(QStringLiteral("/tmp/a voice.x")));
    EXPECT_EQ(CallNames(m_engine).back(), "SetVoiceByPath /tmp/a voice.x");
}

// Construction selects the interface language found for US English by its name, or the empty
// name when none matches, without the lock.
TEST(ServicesSettingsConstruction, SelectsTheBestMatchOfUsEnglish)
{
    struct Case {
        std::optional<std::string> match;
        const char* setLanguage;
    };
    // The quotes in the recorded text make the empty name visible as ''.
    const Case cases[] = {{std::string("English (US)"), "SetLanguage 'English (US)'"}, {std::nullopt, "SetLanguage ''"}};
    for (const Case& c : cases) {
        RecordingSdkSettings engine;
        engine.m_ProbeWait = 5s;
        engine.m_MatchName = c.match;
        ServicesSettings settings(&engine, nullptr);
        // The whole record is compared: one search, then one selection that uses its result, and
        // nothing else.
        EXPECT_EQ(CallNames(engine), (std::vector<std::string>{"GetBestLanguageMatch ENG USA Latn 0", c.setLanguage}));
        for (const auto& call : engine.m_Calls)
            EXPECT_FALSE(call.locked) << call.what;
        EXPECT_FALSE(settings.connected());
        EXPECT_TRUE(settings.allowResourcesUpdate());
    }
}

// Without SDK settings the object answers defaults and calls nothing.
TEST(ServicesSettingsConstruction, WithoutSdkSettingsNothingBreaks)
{
    ServicesSettings settings(nullptr, nullptr);
    QSignalSpy changed(&settings, &ServicesSettings::unitSystemChanged);
    // Differs from Metric, the value read without an engine, so the missing signal is not owed to
    // the check for equal values.
    settings.setUnitSystem(ServicesSettings::ImperialUS);
    settings.setToken(QStringLiteral("t"));
    EXPECT_EQ(settings.unitSystem(), ServicesSettings::Metric);
    EXPECT_EQ(settings.token(), QString());
    EXPECT_FALSE(settings.setVoiceByPath(QUrl(QStringLiteral("qrc:/v/voice.x"))));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace servicessettings_test
} // namespace
