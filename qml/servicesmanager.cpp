/*
 * Starts the engine and holds the objects QML reaches through one process-wide instance. The
 * constructor works under the global lock in a fixed order: the SDK first, then settings and
 * sound, then voice, tick interval and position source, and last the recorder, which takes the
 * data source. Playback notices from the engine pass through deliverLater(), so the playing flag
 * changes on this object's own thread. Teardown has two steps: aboutToQuit releases the sound
 * service and player under the lock, and the post routine later frees the other members.
 */
#include "servicesmanager.h"

#include "externaldatasource.h"
#include "qtsoundplayer.h"
#include "xqmanager.h"

#include <API/ContentStore.h>
#include <API/ContentStoreItem.h>
#include <API/Error.h>
#include <API/List.h>
#include <API/Parameter.h>
#include <API/PositionService.h>
#include <API/Sdk.h>
#include <API/SdkSettings.h>
#include <API/SoundPlayingService.h>
#include <API/String.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Qorvane {

namespace {

double PrimaryScreenRefreshRate()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0.0;
}

// Read once, in the constructor, which also accepts a null reader and treats it as a rate of 0.
ServicesManager::RefreshRateReader g_refreshRate = &PrimaryScreenRefreshRate;

constexpr qor::EMimeType kMp3 = static_cast<qor::EMimeType>(2);
constexpr int kVoices = 4;

// Hands back what setError returns, so createSound() can test it for 0 while the other callers
// only leave the result recorded.
int Record(int result)
{
    return qor::TypedApiError<int>::setError(result, false);
}

// Holds API exceptions back for its scope, restoring what was set before.
class ExceptionsHeldBack {
public:
    // Keeps the earlier value instead of assuming false, so a scope nested in another one does not
    // switch exceptions back on too early.
    ExceptionsHeldBack() : m_before(qor::TypedApiError<int>::excInhibitor)
    {
        qor::TypedApiError<int>::excInhibitor = true;
    }
    ~ExceptionsHeldBack() { qor::TypedApiError<int>::excInhibitor = m_before; }
    ExceptionsHeldBack(const ExceptionsHeldBack&) = delete;
    ExceptionsHeldBack& operator=(const ExceptionsHeldBack&) = delete;

private:
    bool m_before;
};

} // namespace

void ServicesManager::setRefreshRateReader(RefreshRateReader reader)
{
    g_refreshRate = reader;
}

// The Qt-side manager releases the SDK when the application object goes, before any static is
// destroyed. Added after its own routine, this one runs first: the members, which hold engine
// objects and listeners, go while the SDK still lives.
void FreeServicesManagerMembers()
{
    ServicesManager::instance()->freeMembers();
}

ServicesManager* ServicesManager::instance()
{
    // Made after the Qt-side manager's static, so destroyed before it at process end.
    static ServicesManager s_instance;
    return &s_instance;
}

ServicesManager::ServicesManager() : ThreadSafeQObject(nullptr)
{
    // Must come first: the SDK pointer read below comes from this manager.
    m_manager = XqManager::instance();
    qAddPostRoutine(&FreeServicesManagerMembers);
    qor::ISdk* sdk = m_manager->manager();
    // Held to the end of the constructor; createSound() relies on it.
    ServicesManagerLocker lock;

    // Has no parent, so freeMembers() deletes it by name and not with the children.
    m_settings = new ServicesSettings(sdk ? sdk->SdkSettings() : nullptr, nullptr);
    m_iconDatabase = new IconDatabase(this);
    createSound();
    m_landmarkStoreManager = new LandmarkStoreManager(this);
    m_mapDetails = new MapDetails(this);
    m_mapScene = new MapScene(this);

    // The first installed voice; without one the SDK keeps its default voice.
    qor::IContentStore* store = sdk ? sdk->ContentStore() : nullptr;
    qor::ISdkSettings* sdkSettings = sdk ? sdk->SdkSettings() : nullptr;
    if (store && sdkSettings) {
        qor::IList<qor::IContentStoreItem>* voices = nullptr;
        // A failed call leaves voices null, and the whole voice selection is then skipped.
        Record(sdk->Produce(voices));
        if (voices) {
            Record(store->GetLocalContentList(kVoices, *voices));
            if (const qor::IContentStoreItem* first = voices->GetCount() > 0 ? voices->GetItem(0) : nullptr) {
                // A voice the SDK refuses must not throw out of the constructor; the failure is
                // only recorded.
                ExceptionsHeldBack heldBack;
                Record(sdkSettings->SetVoiceByPath(first->GetFileName(), nullptr));
            }
            // Released last, because first is an item read from this list.
            voices->Release();
        }
    }

    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);

    const double rate = g_refreshRate ? g_refreshRate() : 0.0;
    // One tick per screen frame, rounded down but at least 5 ms: 60 Hz gives 16.67, so 16; 240 Hz
    // gives 4.17, so 4, raised to 5. A rate of 0 leaves the manager's own interval.
    if (rate > 0.0)
        m_manager->setInterval(std::max(5, static_cast<int>(std::floor(1000.0 / rate))));

    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ServicesManager::onAboutToQuit);

    // Shared ownership lets the recorder and the engine listener below hold the same object.
    m_dataSource = std::make_shared<DataSource>();
    qor::IPositionService* positions = nullptr;
    Record(sdk ? sdk->Produce(positions) : -14);
    if (positions) {
        Record(positions->SetDataSource(m_dataSource->liveDataSource()));
        // The current source, which need not be ours: the engine may wrap a foreign one.
        if (const std::shared_ptr<qor::sense::IDataSource> current = positions->GetDataSource())
            Record(current->addListener(qor::Listener<qor::sense::IDataSourceListener>(m_dataSource),
                                        qor::sense::ImprovedPosition, qor::List<qor::Parameter>(), false));
    }

    m_recorder = new DataSourceRecorder(m_dataSource, this);
}

ServicesManager::~ServicesManager()
{
    // When the post routine has already run, this pass finds an empty hash and null pointers and
    // deletes nothing twice.
    freeMembers();
}

void ServicesManager::freeMembers()
{
    // The updaters are made without a parent, so deleting the children below would not reach them.
    qDeleteAll(m_contentUpdaters);
    m_contentUpdaters.clear();
    m_manager.reset();
    m_dataSource.reset();
    // Although it is a child, it is deleted early; its destructor takes it off the child list, so
    // the loop below does not meet it again.
    delete m_iconDatabase;
    m_iconDatabase = nullptr;
    delete m_settings;
    m_settings = nullptr;
    // What the QObject base would delete at the static's end, after the SDK.
    const QObjectList children = this->children();
    // Walks a copy of the list, since each deleted child removes itself from the parent's own one.
    qDeleteAll(children);
    m_landmarkStoreManager = nullptr;
    m_mapDetails = nullptr;
    m_mapScene = nullptr;
    m_recorder = nullptr;
}

void ServicesManager::createSound()
{
    qor::ISdk* sdk = qor::SDKPtr;
    if (!sdk)
        return;
    qor::ISoundPlayingService* service = nullptr;
    Record(sdk->Produce(service));
    if (!service)
        return;
    qor::ISoundPlayer* player = nullptr;
    // The SDK has no player of its own (-4): the Qt one plays its MP3 prompts.
    if (Record(sdk->Produce(player, static_cast<int>(kMp3))) != 0 || !player) {
        // A failed call may still have handed out a player; it is released before the pointer is
        // overwritten.
        if (player)
            player->Release();
        player = new QtSoundPlayer();
    }
    // The manager keeps its own pointers to both, for the volume and for releaseSound().
    Record(service->SetPlayer(player, kMp3));
    m_soundService = service;
    m_soundPlayer = player;
}

void ServicesManager::releaseSound()
{
    // The service goes before the player it was given. Clearing the pointers makes a second call
    // harmless, as when sound is switched off and the application then quits.
    if (m_soundService) {
        m_soundService->Release();
        m_soundService = nullptr;
    }
    if (m_soundPlayer) {
        m_soundPlayer->Release();
        m_soundPlayer = nullptr;
    }
}

void ServicesManager::onAboutToQuit()
{
    ServicesManagerLocker lock;
    releaseSound();
}

ServicesManager::LogLevel ServicesManager::logLevel() const
{
    // Asks the shared instance and not m_manager, which freeMembers() empties.
    return static_cast<LogLevel>(XqManager::instance()->logLevel());
}

void ServicesManager::setLogLevel(LogLevel level)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    if (manager->logLevel() == level)
        return;
    manager->setLogLevel(level);
    emit logLevelChanged();
}

int ServicesManager::timerInterval() const
{
    return XqManager::instance()->interval();
}

void ServicesManager::setTimerInterval(int interval)
{
    const std::shared_ptr<XqManager> manager = XqManager::instance();
    const int before = manager->interval();
    manager->setInterval(std::max(5, interval));
    // Compares what the manager holds now, not what was asked for: with 5 in force, a write of 3
    // asks for 5 again and gives no signal.
    if (manager->interval() != before)
        emit timerIntervalChanged();
}

bool ServicesManager::useSound() const
{
    return m_soundService && m_soundPlayer;
}

void ServicesManager::setUseSound(bool use)
{
    if (use == useSound())
        return;
    {
        // The inner block ends the lock before the signal, so handlers do not run under it.
        ServicesManagerLocker lock;
        if (use)
            createSound();
        else
            releaseSound();
    }
    // Sent even when createSound() could make nothing; bindings then read useSound() again and get
    // false.
    emit useSoundChanged();
}

double ServicesManager::soundVolume() const
{
    // The cast gives null both without a player and with the SDK's own one, and either way the
    // volume reads 1.0.
    const QtSoundPlayer* player = dynamic_cast<const QtSoundPlayer*>(m_soundPlayer);
    return player ? player->volume() : 1.0;
}

void ServicesManager::setSoundVolume(double volume)
{
    if (QtSoundPlayer* player = dynamic_cast<QtSoundPlayer*>(m_soundPlayer))
        player->setVolume(volume);
    emit soundVolumeChanged();
}

void ServicesManager::playSound(const qor::ISound& sound)
{
    // setUseSound() takes the same lock, so the service cannot be released between the test and
    // the call.
    ServicesManagerLocker lock;
    if (m_soundService)
        Record(m_soundService->Play(sound, this, nullptr));
}

void ServicesManager::deliverLater(std::function<void()> fn)
{
    // On this object's own thread the call is posted, not made directly, because the engine may be
    // notifying from inside its tick.
    if (QThread::currentThread() != thread())
        safeCall(fn);
    else
        QCoreApplication::postEvent(this, new FunctionEvent(std::move(fn)));
}

void ServicesManager::notifyStart(bool)
{
    deliverLater([this] {
        m_voiceInstructionPlaying = true;
        emit voiceInstructionPlayingChanged();
    });
}

void ServicesManager::notifyComplete(int, qor::String)
{
    // The result is ignored: the flag drops however the playing ended, so a failed prompt does not
    // leave it set.
    deliverLater([this] {
        m_voiceInstructionPlaying = false;
        emit voiceInstructionPlayingChanged();
    });
}

ContentUpdater* ServicesManager::contentUpdater(int type)
{
    // An unknown type yields null from the hash and falls through to creation.
    if (ContentUpdater* kept = m_contentUpdaters.value(type))
        return kept;
    auto* made = new ContentUpdater(type, nullptr);
    // A parentless object returned to QML would otherwise become the QML engine's to collect,
    // leaving a dangling pointer in the hash.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    m_contentUpdaters.insert(type, made);
    return made;
}

QString ServicesManager::sdkVersion() const
{
    // The static's initialiser runs once, so the lock is taken only on the first call; zeros read
    // without an SDK would be kept as well.
    static const QString s_version = [] {
        ServicesManagerLocker lock;
        const qor::SdkVersion v = qor::SDKPtr ? qor::SDKPtr->GetSdkVersion() : qor::SdkVersion{0, 0, 0, 0, ""};
        return QStringLiteral("%1.%2.%3.%4.%5")
            .arg(int(v.major))
            .arg(int(v.minor))
            .arg(int(v.year))
            .arg(int(v.week))
            .arg(QString::fromUtf8(v.revision ? v.revision : ""));
    }();
    return s_version;
}

} // namespace Qorvane
