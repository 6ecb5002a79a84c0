/*
 * Checks the process-wide ServicesManager over recording doubles: the engine calls it makes and
 * their order, the ownership of its members, and its signals with their thread and the state of
 * the global lock. EquippedManager() builds the manager once, so the tests of one process share
 * its state, and some set that state first or put it back. Most tests of calls clear the log
 * m_Calls just before the step they check. Cases that need another construction, a quitting
 * application or the end of the process run in children.
 */
#include "support/QmlServicesDoubles.h"
#include "support/QmlTestSdk.h"
#include "support/SpinEvents.h"
#include <externaldatasource.h>
#include <qorvaneplugin.h>
#include <qtsoundplayer.h>
#include <servicesmanager.h>
#include <xqmanager.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace servicesmanager_test {

using Qorvane::ServicesManager;
using qortest::QmlSdk;

// Replaces the real screen, so the tick interval does not depend on the machine that runs the
// tests.
double SixtyHertz()
{
    return 60.0;
}

struct Equipped {
    ServicesManager* manager = nullptr;
    qortest::ServicesDoubles* doubles = nullptr;
    // The calls of the manager's construction.
    std::vector<std::string> construction;
};

// The process's manager over the recording doubles, made by the first call (each test program
// and each child is a fresh process), with a 60 Hz screen and a known engine version.
const Equipped& EquippedManager()
{
    // The lambda runs once, on the first call. The doubles, the version and the refresh rate must
    // all be in place before instance(), because the constructor already calls the engine and
    // reads the rate.
    static const Equipped equipped = [] {
        Equipped e;
        Qorvane::XqManager::instance(); // the doubles' API values need the platform it brings up
        e.doubles = new qortest::ServicesDoubles(); // lives as long as the engine may call it
        QmlSdk().m_Version = qor::SdkVersion{3, 1, 26, 52, nullptr};
        QmlSdk().m_Revision = "r42";
        ServicesManager::setRefreshRateReader(&SixtyHertz);
        // Drops what the set-up itself may have logged, so that the copy below holds the manager's
        // calls alone.
        QmlSdk().m_Calls.clear();
        e.manager = ServicesManager::instance();
        // A copy, since later tests clear the log.
        e.construction = QmlSdk().m_Calls;
        return e;
    }();
    return equipped;
}

// One signal's emissions, each checked for the GUI thread and a free global lock.
template <class Signal> struct Emissions {
    // The slot captures this, so a watcher must not move while it is connected. Watch() therefore
    // hands it out on the heap.
    Emissions(ServicesManager* manager, Signal signal)
    {
        m_Connection = QObject::connect(manager, signal, manager, [this] {
            ++count;
            if (QThread::currentThread() != qApp->thread())
                ++offThread;
            // Asked inside the slot, because the state of the lock after the emission would not
            // tell what a receiver met.
            if (qortest::GlobalLockHeld())
                ++underLock;
        });
    }
    // The manager outlives each watcher. A connection left behind would write to freed memory at
    // the next emission.
    ~Emissions() { QObject::disconnect(m_Connection); }
    int count = 0;
    int offThread = 0;
    int underLock = 0;
    QMetaObject::Connection m_Connection;
};
template <class Signal> std::unique_ptr<Emissions<Signal>> Watch(ServicesManager* manager, Signal signal)
{
    return std::make_unique<Emissions<Signal>>(manager, signal);
}

// The emissions of every signal of the manager, counted together.
struct AllSignals {
    explicit AllSignals(ServicesManager* m)
    {
        // The list compiles only while these signals share one member pointer type. A signal with
        // another signature needs a connect of its own.
        for (auto signal : {&ServicesManager::logLevelChanged, &ServicesManager::deviceIdChanged,
                            &ServicesManager::timerIntervalChanged, &ServicesManager::useSoundChanged,
                            &ServicesManager::soundVolumeChanged, &ServicesManager::dataSourceTypeChanged,
                            &ServicesManager::voiceInstructionPlayingChanged})
            connections.push_back(QObject::connect(m, signal, m, [this] { ++count; }));
    }
    ~AllSignals()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
    }
    int count = 0;
    std::vector<QMetaObject::Connection> connections;
};

TEST(ServicesManagerConstruction, CallsTheEngineInTheOrderOfItsMembers)
{
    const Equipped& e = EquippedManager();
    // The whole list is compared, so an extra call fails the test just as a missing or swapped one
    // does. The map scene and the recorder leave no entry with their name; the next test checks
    // their place through the child list.
    const std::vector<std::string> want = {
        "SdkSettings.GetBestLanguageMatch(ENG,USA,Latn,0)",
        "SdkSettings.SetLanguage()",
        "IconDatabase()",
        "Produce(ISoundPlayingService)",
        "Produce(ISoundPlayer,2)",
        "SoundService#1.SetPlayer(QtSoundPlayer,2)",
        "LandmarkStoreManager()",
        "MapDetails()",
        "ContentStore()",
        "Produce(IList<IContentStoreItem>)",
        "ContentStore.GetLocalContentList(4)",
        "SdkSettings.SetVoiceByPath(/voices/first.voice,none,held back)",
        "Produce(IPositionService)",
        "PositionService.SetDataSource",
        "PositionService.GetDataSource",
        "DataSource.addListener(9,0,false)",
    };
    EXPECT_EQ(e.construction, want);
    // The log shows the flag set during SetVoiceByPath ("held back"). If it stayed set, later
    // engine errors would be held back as well.
    EXPECT_FALSE(qor::TypedApiError<int>::excInhibitor) << "exceptions stay held back after the voice";
}

// What the calls do not show: the members' owners and order, and what the data source handed on.
TEST(ServicesManagerConstruction, MembersBelongToTheManagerAndTheDataSourceIsTheEngines)
{
    const Equipped& e = EquippedManager();
    ServicesManager* m = e.manager;
    EXPECT_EQ(QQmlEngine::objectOwnership(m), QQmlEngine::CppOwnership);
    // Without a parent, no object tree can delete the manager.
    EXPECT_EQ(m->parent(), nullptr);
    ASSERT_TRUE(m->settings());
    EXPECT_EQ(m->settings()->parent(), nullptr);
    // The QObject children in creation order: the scene after the details, the recorder last.
    const QObjectList want = {m->iconDatabase(), m->landmarkStoreManager(), m->mapDetails(), m->mapScene(),
                              m->dataSourceRecorder()};
    // Qt keeps children in the order in which they were added, so this equality checks the order
    // of construction and that there is no further child.
    EXPECT_EQ(m->children(), want);
    for (QObject* child : want)
        EXPECT_TRUE(child);
    ASSERT_TRUE(m->dataSource());
    // The data source is shared by reference. A parent would delete it while others still hold it.
    EXPECT_EQ(m->dataSource()->parent(), nullptr);
    EXPECT_EQ(m->dataSourceRecorder()->dataSource(), m->dataSource());

    const qortest::ServicesDoubles& d = *e.doubles;
    ASSERT_EQ(d.m_Positions.m_Set.size(), 1u);
    EXPECT_EQ(d.m_Positions.m_Set[0], m->dataSource()->liveDataSource());
    ASSERT_EQ(d.m_pCurrentSource->m_Listeners.size(), 1u);
    // The listener is one base of several, and its address may differ from that of the whole
    // object. The cast gives the address that the engine was handed.
    EXPECT_EQ(d.m_pCurrentSource->m_Listeners[0].getRawPointer(),
              static_cast<qor::sense::IDataSourceListener*>(m->dataSource()));
    // Held weakly: the engine's source keeps no data source alive.
    EXPECT_FALSE(d.m_pCurrentSource->m_Listeners[0].isEmpty());

    // The sound service plays through the Qt player, with the manager as playing listener.
    const qortest::RecordingSoundService* service = qortest::RecordingSoundService::Last();
    ASSERT_TRUE(service);
    EXPECT_TRUE(dynamic_cast<Qorvane::QtSoundPlayer*>(service->m_pPlayer));
    EXPECT_TRUE(m->useSound());
}

// Tick interval rows, each in a child: the manager reads the screen once, at its construction.
double g_rate = 0.0;
// The reader takes no argument, so the rate of the row reaches it through the global.
double RowRate()
{
    return g_rate;
}
// The rate and the reader are set before the first instance(), since a later change would not move
// the interval.
void IntervalAt(double rate, int want)
{
    g_rate = rate;
    ServicesManager::setRefreshRateReader(&RowRate);
    const int interval = ServicesManager::instance()->timerInterval();
    // The death test prints the child's stderr when the exit code is wrong, so the real interval
    // shows up in the failure.
    std::fprintf(stderr, "interval %d\n", interval);
    std::_Exit(interval == want ? 0 : 1);
}

TEST(ServicesManagerDeathTest, TheTickFollowsTheScreensRefreshRate)
{
    // Each row needs a process without a manager, which this style gives by starting the program
    // again for every EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        double rate;
        int want; // the test SDK's start asked for 10 ms
    };
    // 1000 / 60 is 16.67 and gives 16, so the fraction is dropped. 1000 / 240 is 4.17 and is
    // raised to the minimum of 5, as is the 1 ms of 1000 Hz. Rates of zero or less cannot be used
    // and leave the 10 ms that were asked for.
    for (const Row& row : {Row{60.0, 16}, Row{240.0, 5}, Row{1000.0, 5}, Row{50.0, 20}, Row{0.0, 10}, Row{-1.0, 10}})
        EXPECT_EXIT(IntervalAt(row.rate, row.want), ::testing::ExitedWithCode(0), "") << row.rate;
}

// In a child: the test SDK of the other QML tests, which gives no sound service.
void WithoutSoundService()
{
    ServicesManager* m = ServicesManager::instance();
    int volumeSignals = 0;
    QObject::connect(m, &ServicesManager::soundVolumeChanged, [&] { ++volumeSignals; });
    const bool off = !m->useSound() && m->soundVolume() == 1.0;
    m->setSoundVolume(0.5);
    // With no player to store it, the volume still reads 1.0 after the write of 0.5, yet the write
    // signals once.
    const bool unchanged = m->soundVolume() == 1.0 && volumeSignals == 1;
    std::_Exit(off && unchanged ? 0 : 1);
}

TEST(ServicesManagerDeathTest, WithoutASoundServiceSoundIsOffAtFullVolume)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WithoutSoundService(), ::testing::ExitedWithCode(0), "");
}

// In a child: an SDK with a player of its own hands that one to the service, no Qt player.
void WithTheSdksPlayer()
{
    Qorvane::XqManager::instance();
    new qortest::ServicesDoubles(); // for the child's life
    // Set before instance(), which asks for a player during construction. Returning 0 with out
    // filled gives the manager a player from the SDK.
    QmlSdk().m_ProduceSoundPlayer = [](qor::ISoundPlayer*& out, int) {
        out = new qortest::RecordingSoundPlayer();
        return 0;
    };
    ServicesManager* m = ServicesManager::instance();
    const qortest::RecordingSoundService* service = qortest::RecordingSoundService::Last();
    const bool given = service && qortest::PlayerName(service->m_pPlayer) == "SdkPlayer";
    // Not a Qt player: the volume is not its to keep.
    m->setSoundVolume(0.5);
    // Sound counts as on because there is a service, while the volume reads 1.0 since only a Qt
    // player stores it.
    std::_Exit(given && m->useSound() && m->soundVolume() == 1.0 ? 0 : 1);
}

TEST(ServicesManagerDeathTest, APlayerOfTheSdksOwnIsUsedAsItIs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WithTheSdksPlayer(), ::testing::ExitedWithCode(0), "");
}

// In a child: an SDK without position service (-45); nothing is handed to it, and the data source
// and recorder are made all the same.
void WithoutPositionService()
{
    Qorvane::XqManager::instance();
    new qortest::ServicesDoubles(); // for the child's life
    QmlSdk().m_bNoPositionService = true;
    ServicesManager* m = ServicesManager::instance();
    const std::vector<std::string>& calls = QmlSdk().m_Calls;
    // The request for the service is the last entry in the log, so no SetDataSource, GetDataSource
    // or addListener came after it.
    const bool asked = !calls.empty() && calls.back() == "Produce(IPositionService)";
    const bool made = m->dataSource() && m->dataSourceRecorder() &&
                      m->dataSourceRecorder()->dataSource() == m->dataSource();
    std::_Exit(asked && made ? 0 : 1);
}

TEST(ServicesManagerDeathTest, AMissingPositionServiceIsSkipped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WithoutPositionService(), ::testing::ExitedWithCode(0), "");
}

TEST(ServicesManagerTick, IntervalWritesSetAtLeastFiveAndSignalOnlyChanges)
{
    ServicesManager* m = EquippedManager().manager;
    // Starts away from 5, so that the first row is a change whatever an earlier test left behind.
    m->setTimerInterval(100);
    struct Row {
        int written;
        int want;
        int emissions;
    };
    // Applied in order: each row starts where the last one left the interval.
    const Row rows[] = {{1, 5, 1}, {3, 5, 0}, {40, 40, 1}, {40, 40, 0}, {-7, 5, 1}, {5, 5, 0}};
    for (const Row& row : rows) {
        // A new watcher for each row starts its count at zero.
        auto emitted = Watch(m, &ServicesManager::timerIntervalChanged);
        m->setTimerInterval(row.written);
        EXPECT_EQ(m->timerInterval(), row.want) << row.written;
        EXPECT_EQ(Qorvane::XqManager::instance()->interval(), row.want) << row.written;
        EXPECT_EQ(emitted->count, row.emissions) << row.written;
    }
}

TEST(ServicesManagerLogLevel, StartsAtInfoReachesTheEngineAndIgnoresEqualWrites)
{
    ServicesManager* m = EquippedManager().manager;
    // The engine asks this bridge for the level, so reading it here shows that a write to the
    // manager got through: Info arrives as 2 and Error as 4.
    const std::shared_ptr<Qorvane::XqManager> bridge = Qorvane::XqManager::instance();
    EXPECT_EQ(m->logLevel(), ServicesManager::Info);
    EXPECT_EQ(bridge->onGetLogLevel(), 2);
    auto emitted = Watch(m, &ServicesManager::logLevelChanged);
    m->setLogLevel(ServicesManager::Info);
    EXPECT_EQ(emitted->count, 0);
    m->setLogLevel(ServicesManager::Error);
    EXPECT_EQ(emitted->count, 1);
    EXPECT_EQ(bridge->onGetLogLevel(), 4);
    EXPECT_EQ(m->property("logLevel").toInt(), 4);
    // Puts the level back, as the manager is shared and this test expects to start at Info.
    m->setLogLevel(ServicesManager::Info);
    EXPECT_EQ(emitted->count, 2);
}

TEST(ServicesManagerSound, SwitchingOffReleasesBothAndOnMakesNewOnes)
{
    ServicesManager* m = EquippedManager().manager;
    ASSERT_TRUE(m->useSound());
    auto emitted = Watch(m, &ServicesManager::useSoundChanged);
    QmlSdk().m_Calls.clear();
    // Writing the present value must neither signal nor touch the engine, or a running sound would
    // be cut off.
    m->setUseSound(true);
    EXPECT_EQ(emitted->count, 0);
    EXPECT_TRUE(QmlSdk().m_Calls.empty());

    qortest::RecordingSoundService* first = qortest::RecordingSoundService::Last();
    ASSERT_TRUE(first);
    // Copied now, so that the pointer is not needed once the service has been released.
    const std::string firstName = first->Name();
    QPointer<Qorvane::QtSoundPlayer> firstPlayer = dynamic_cast<Qorvane::QtSoundPlayer*>(first->m_pPlayer);
    ASSERT_TRUE(firstPlayer);
    m->setUseSound(false);
    EXPECT_FALSE(m->useSound());
    // The one logged call is the service's release, made with the lock held. The player's own end
    // is not logged, which is why the QPointer watches it.
    EXPECT_EQ(QmlSdk().m_Calls, std::vector<std::string>{firstName + ".Release(locked)"});
    EXPECT_TRUE(firstPlayer.isNull()) << "the player is released after its service";
    EXPECT_EQ(m->soundVolume(), 1.0);

    QmlSdk().m_Calls.clear();
    m->setUseSound(true);
    EXPECT_TRUE(m->useSound());
    qortest::RecordingSoundService* second = qortest::RecordingSoundService::Last();
    ASSERT_TRUE(second);
    // Names are compared and not pointers, since a new service may get the address of the old one.
    EXPECT_NE(second->Name(), firstName);
    const std::vector<std::string> want = {"Produce(ISoundPlayingService)", "Produce(ISoundPlayer,2)",
                                           second->Name() + ".SetPlayer(QtSoundPlayer,2)"};
    EXPECT_EQ(QmlSdk().m_Calls, want);
    // One signal for off and one for on; the equal write at the start added none.
    EXPECT_EQ(emitted->count, 2);
    EXPECT_EQ(emitted->underLock, 0) << "signalled only after the lock was released";
    qortest::JoinLockProbes();
}

TEST(ServicesManagerSound, TheVolumeIsClampedByThePlayerAndEveryWriteSignals)
{
    ServicesManager* m = EquippedManager().manager;
    // The player stores the volume, so with sound off every row would read 1.0.
    if (!m->useSound())
        m->setUseSound(true);
    struct Row {
        double written;
        double stored;
    };
    // The repeated 0.25 signals again, unlike an equal write of the interval or of the sound
    // switch. The last row brings back full volume for the tests that follow.
    const double nan = std::nan("");
    // Applied in order; not a number keeps the volume before it.
    for (const Row& row :
         {Row{2.0, 1.0}, Row{-1.0, 0.0}, Row{0.25, 0.25}, Row{0.25, 0.25}, Row{nan, 0.25}, Row{1.0, 1.0}}) {
        auto emitted = Watch(m, &ServicesManager::soundVolumeChanged);
        m->setSoundVolume(row.written);
        EXPECT_EQ(m->soundVolume(), row.stored) << row.written;
        EXPECT_EQ(emitted->count, 1) << row.written;
    }
}

TEST(ServicesManagerSound, PlayingNotificationsFromAWorkerSignalOnTheGuiThreadEveryTime)
{
    ServicesManager* m = EquippedManager().manager;
    auto emitted = Watch(m, &ServicesManager::voiceInstructionPlayingChanged);
    // Called through the listener interface, as the engine does it.
    qor::ISoundPlayingListener* listener = m;
    std::thread worker([listener] {
        listener->notifyStart(false);
        listener->notifyStart(false); // the flag is already true: signalled again
    });
    worker.join();
    // The worker has ended but this thread has run no events yet, so both notifications are still
    // waiting. SpinUntil() lets them through.
    EXPECT_EQ(emitted->count, 0) << "nothing runs on the worker";
    ASSERT_TRUE(qortest::SpinUntil([&] { return emitted->count == 2; }));
    EXPECT_TRUE(m->isVoiceInstructionPlaying());
    // A completion clears the flag whether its code is 0 or an error such as -3. The second one
    // finds it already false and signals all the same, which brings the total to 4.
    std::thread ender([listener] {
        listener->notifyComplete(0, qor::String(""));
        listener->notifyComplete(-3, qor::String(""));
    });
    ender.join();
    ASSERT_TRUE(qortest::SpinUntil([&] { return emitted->count == 4; }));
    EXPECT_FALSE(m->isVoiceInstructionPlaying());
    EXPECT_EQ(emitted->offThread, 0);
    EXPECT_EQ(emitted->underLock, 0);
    qortest::JoinLockProbes();
}

// The engine notifies during its tick, with the lock held, on the GUI thread itself.
TEST(ServicesManagerSound, APlayingNotificationDuringTheTickSignalsAfterTheLockIsReleased)
{
    ServicesManager* m = EquippedManager().manager;
    auto emitted = Watch(m, &ServicesManager::voiceInstructionPlayingChanged);
    // -1 stands for "no tick yet". The hook changes it to a count, so that it notifies in the
    // first tick alone.
    int signalledInTick = -1;
    QmlSdk().m_OnTick = [&] {
        if (signalledInTick >= 0)
            return;
        static_cast<qor::ISoundPlayingListener*>(m)->notifyStart(false);
        // Taken right after the notification, still inside the tick. A signal sent directly would
        // make this 1, with the lock held.
        signalledInTick = emitted->count;
    };
    const bool signalled = qortest::SpinUntil([&] { return emitted->count == 1; });
    // The hook refers to locals of this test. It is removed before the ASSERT, which may return
    // early and leave the hook with dangling references.
    QmlSdk().m_OnTick = nullptr;
    ASSERT_TRUE(signalled);
    EXPECT_EQ(signalledInTick, 0);
    EXPECT_EQ(emitted->underLock, 0);
    EXPECT_TRUE(m->isVoiceInstructionPlaying());
    // Ends the playing state, so that the next test finds the manager idle.
    static_cast<qor::ISoundPlayingListener*>(m)->notifyComplete(0, qor::String(""));
    ASSERT_TRUE(qortest::SpinUntil([&] { return emitted->count == 2; }));
    qortest::JoinLockProbes();
}

// In a child, as an application ends its event loop: the quit handler releases the service and
// the player under the lock and says nothing.
void QuitTheApplication()
{
    ServicesManager* m = EquippedManager().manager;
    const std::string service = qortest::RecordingSoundService::Last()->Name();
    QPointer<Qorvane::QtSoundPlayer> player =
        dynamic_cast<Qorvane::QtSoundPlayer*>(qortest::RecordingSoundService::Last()->m_pPlayer);
    AllSignals heard(m);
    QmlSdk().m_Calls.clear();
    // Posted through a timer because quit() has no effect before exec() is running.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    qortest::JoinLockProbes();
    const bool released = QmlSdk().m_Calls == std::vector<std::string>{service + ".Release(locked)"} && player.isNull();
    std::fprintf(stderr, "calls %zu signals %d\n", QmlSdk().m_Calls.size(), heard.count);
    // Sound is off afterwards without useSoundChanged having been sent, which differs from
    // setUseSound(false).
    std::_Exit(released && !m->useSound() && heard.count == 0 ? 0 : 1);
}

TEST(ServicesManagerDeathTest, TheQuitHandlerReleasesTheSoundUnderTheLockSilently)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitTheApplication(), ::testing::ExitedWithCode(0), "");
}

TEST(ServicesManagerContent, OneUpdaterPerTypeOwnedByTheManager)
{
    ServicesManager* m = EquippedManager().manager;
    Qorvane::ContentUpdater* voices = m->contentUpdater(4);
    ASSERT_TRUE(voices);
    // The same type gives the same object again, so callers may ask repeatedly without making a
    // second updater.
    EXPECT_EQ(m->contentUpdater(4), voices);
    Qorvane::ContentUpdater* other = m->contentUpdater(5);
    ASSERT_TRUE(other);
    EXPECT_NE(other, voices);
    EXPECT_EQ(voices->type(), 4);
    EXPECT_EQ(other->type(), 5);
    for (Qorvane::ContentUpdater* updater : {voices, other}) {
        // QML by default takes over an object without a parent that a method returns, and its
        // garbage collector could then delete it. The explicit C++ ownership prevents that.
        EXPECT_EQ(QQmlEngine::objectOwnership(updater), QQmlEngine::CppOwnership);
        EXPECT_EQ(updater->parent(), nullptr);
    }
}

TEST(ServicesManagerVersion, TheFirstReadingStaysForTheProcess)
{
    ServicesManager* m = EquippedManager().manager;
    // The four numbers and the revision, joined by dots.
    EXPECT_EQ(m->sdkVersion().toStdString(), "3.1.26.52.r42");
    // The test SDK keeps these values after the test, while the manager's text stays as it was
    // first read. Later tests can therefore compare only with sdkVersion().
    QmlSdk().m_Version = qor::SdkVersion{9, 8, 7, 6, nullptr};
    QmlSdk().m_Revision = "other";
    QmlSdk().m_Calls.clear();
    EXPECT_EQ(m->sdkVersion().toStdString(), "3.1.26.52.r42");
    EXPECT_EQ(m->property("sdkVersion").toString().toStdString(), "3.1.26.52.r42");
    EXPECT_TRUE(QmlSdk().m_Calls.empty()) << "the engine is asked once";
}

// QML reads the version as text, and the members through the singleton.
TEST(ServicesManagerQml, TheSingletonShowsItsMembersAndTheVersionText)
{
    // Comes before QML touches the singleton, whose first use would otherwise build the manager
    // without the doubles.
    ServicesManager* m = EquippedManager().manager;
    static QorvanePlugin plugin;
    // Being static, the registration is done once per process, even if the test is repeated.
    static const bool registered = (plugin.registerTypes("Qorvane"), true);
    (void)registered;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.0\nimport Qorvane 2.0\nQtObject {\n"
                      "  property string version: ServicesManager.sdkVersion\n"
                      "  property QtObject scene: ServicesManager.mapScene\n"
                      "  property QtObject recorder: ServicesManager.dataSourceRecorder\n"
                      "  property int info: ServicesManager.Info\n"
                      "  property bool sound: ServicesManager.useSound\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("version").toString(), m->sdkVersion());
    EXPECT_EQ(object->property("scene").value<QObject*>(), m->mapScene());
    EXPECT_EQ(object->property("recorder").value<QObject*>(), m->dataSourceRecorder());
    EXPECT_EQ(object->property("info").toInt(), 2);
    EXPECT_EQ(object->property("sound").toBool(), m->useSound());
}

// The child of the next test, run as a process of its own that ends as an application does: its
// event loop quits, main returns and the application object goes, and with it the SDK. The SDK's
// release fails the child when a member of the manager is still there.
std::vector<std::string>& Destroyed()
{
    static std::vector<std::string> destroyed;
    return destroyed;
}

TEST(ServicesManagerEnd, ChildBody)
{
    // Skipped in an ordinary run, as it ends the event loop and leaves a hook that can end the
    // process.
    if (qgetenv("QOR_SERVICES_MANAGER_END_CHILD") != "1")
        GTEST_SKIP() << "run by ServicesManagerEnd.TheMembersGoWhileTheSdkLives";
    ServicesManager* m = EquippedManager().manager;
    const std::pair<QObject*, const char*> members[] = {
        {m->contentUpdater(4), "updater"},
        {m->contentUpdater(5), "updater"},
        {m->iconDatabase(), "icons"},
        {m->settings(), "settings"},
        {m->landmarkStoreManager(), "stores"},
        {m->mapDetails(), "details"},
        {m->mapScene(), "scene"},
        {m->dataSourceRecorder(), "recorder"},
        {m->dataSource(), "data source"},
    };
    for (const auto& member : members) {
        // Captured by value, because the handler runs long after this function has returned and
        // the object itself is then half destroyed.
        const std::string name = member.second;
        QObject::connect(member.first, &QObject::destroyed, [name] { Destroyed().push_back(name); });
    }
    // Runs when the SDK is released, after the test body is gone, so it captures nothing and reads
    // the shared list.
    QmlSdk().m_OnRelease = [] {
        // The recorder holds the last reference to the data source.
        const std::vector<std::string> want = {"updater", "updater", "icons",       "settings", "stores",
                                               "details", "scene",   "data source", "recorder"};
        // destroyed() is sent from the QObject base destructor, after the members of the derived
        // class are gone. The recorder thus drops its data source first, and the data source is
        // listed before the recorder.
        if (Destroyed() != want) {
            std::string seen;
            for (const std::string& name : Destroyed())
                seen += name + ";";
            std::fprintf(stderr, "destroyed before the SDK: %s\n", seen.c_str());
            std::fflush(stderr);
            // The code 3 tells this failure apart from the 1 of a failed test.
            std::_Exit(3);
        }
    };
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The body then returns normally, without the _Exit of the other children, so that main and
    // the application object are torn down and the release hook gets its turn.
    QCoreApplication::exec();
    qortest::JoinLockProbes();
}

TEST(ServicesManagerEnd, TheMembersGoWhileTheSdkLives)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOR_SERVICES_MANAGER_END_CHILD"), QStringLiteral("1"));
    // Shard settings inherited from the parent could make the child leave out its only test, and
    // the brief mode would suppress the line searched for below.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.remove(QStringLiteral("GTEST_BRIEF"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServicesManagerEnd.ChildBody")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = child.readAllStandardError().toStdString() + child.readAllStandardOutput().toStdString();
    // Checked before the exit code, which means nothing after a crash.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A skipped test or a filter that matches nothing also exits with 0. Only this line proves
    // that the child body ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace servicesmanager_test
} // namespace
