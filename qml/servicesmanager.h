#pragma once
// The process's one services manager, the QML singleton "ServicesManager": creating it starts the
// engine, and it owns the process-wide QML objects (settings, icon database, landmark store
// manager, map details, map scene, the data source and its recorder, the content updaters) and
// the engine's sound service with its player.
#include "contentupdater.h"
#include "datasource.h"
#include "datasourcerecorder.h"
#include "icondatabase.h"
#include "landmarkstoremanager.h"
#include "mapdetails.h"
#include "mapscene.h"
#include "servicessettings.h"
#include "threadsafeqobject.h"

#include <API/SoundPlayer.h>

#include <QHash>
#include <QString>

#include <memory>

namespace qor {
class ISound;
class ISoundPlayingService;
} // namespace qor

namespace Qorvane {

class XqManager;

class ServicesManager : public ThreadSafeQObject, public qor::ISoundPlayingListener {
    Q_OBJECT
    Q_PROPERTY(LogLevel logLevel READ logLevel WRITE setLogLevel NOTIFY logLevelChanged)
    Q_PROPERTY(Qorvane::ServicesSettings* settings READ settings CONSTANT)
    Q_PROPERTY(int timerInterval READ timerInterval WRITE setTimerInterval NOTIFY timerIntervalChanged)
    Q_PROPERTY(Qorvane::IconDatabase* iconDatabase READ iconDatabase CONSTANT)
    Q_PROPERTY(Qorvane::LandmarkStoreManager* landmarkStoreManager READ landmarkStoreManager CONSTANT)
    Q_PROPERTY(Qorvane::MapDetails* mapDetails READ mapDetails CONSTANT)
    Q_PROPERTY(Qorvane::MapScene* mapScene READ mapScene CONSTANT)
    Q_PROPERTY(Qorvane::DataSource* dataSource READ dataSource CONSTANT)
    Q_PROPERTY(Qorvane::DataSourceRecorder* dataSourceRecorder READ dataSourceRecorder CONSTANT)
    Q_PROPERTY(bool useSound READ useSound WRITE setUseSound NOTIFY useSoundChanged)
    Q_PROPERTY(double soundVolume READ soundVolume WRITE setSoundVolume NOTIFY soundVolumeChanged)
    Q_PROPERTY(bool isVoiceInstructionPlaying READ isVoiceInstructionPlaying NOTIFY voiceInstructionPlayingChanged)
    Q_PROPERTY(QString sdkVersion READ sdkVersion CONSTANT)
public:
    // The engine's levels (0 verbose .. 6 silent).
    enum LogLevel { Verbose = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5, Silent = 6 };
    Q_ENUM(LogLevel)

    // The primary screen's refresh rate in Hz, 0 when there is none; the tick interval follows it.
    using RefreshRateReader = double (*)();
    // Replaces the screen's reading (the primary screen's unless set); takes effect only when set
    // before the first instance(). A seam for hosts and tests.
    static void setRefreshRateReader(RefreshRateReader reader);

    // The one object; the first call (on the GUI thread) creates the Qt-side manager, the SDK and
    // the members. No QML engine owns it.
    static ServicesManager* instance();
    ~ServicesManager() override;

    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);
    ServicesSettings* settings() const { return m_settings; }
    // The engine tick's interval in milliseconds; a write sets at least 5.
    int timerInterval() const;
    void setTimerInterval(int interval);
    IconDatabase* iconDatabase() const { return m_iconDatabase; }
    LandmarkStoreManager* landmarkStoreManager() const { return m_landmarkStoreManager; }
    MapDetails* mapDetails() const { return m_mapDetails; }
    MapScene* mapScene() const { return m_mapScene; }
    DataSource* dataSource() const { return m_dataSource.get(); }
    // True while both the sound service and its player exist.
    bool useSound() const;
    // Switching on makes a new service and player; off releases both. Under the global lock.
    void setUseSound(bool use);
    // The Qt player's volume, 1.0 without one.
    double soundVolume() const;
    // Clamped to 0..1 by the player; signalled whether or not a player exists.
    void setSoundVolume(double volume);
    bool isVoiceInstructionPlaying() const { return m_voiceInstructionPlaying; }

    // Hands sound to the sound service with this object as its playing listener; nothing without
    // a service.
    void playSound(const qor::ISound& sound);

    // qor::ISoundPlayingListener, from any thread: the flag and its signal on the GUI thread.
    void notifyStart(bool hasProgress) override;
    void notifyComplete(int result, qor::String hint) override;
    // The audio focus is the sound session's business, not the manager's.
    void NotifyAudioFocusChange(qor::EAudioFocus, qor::EAudioStreamType) override {}
    void NotifyAudioFocusError(int) override {}

public slots:
    // The one updater of a content type, made on first request; the manager owns it.
    Qorvane::ContentUpdater* contentUpdater(int type);
    Qorvane::DataSourceRecorder* dataSourceRecorder() const { return m_recorder; }
    // "major.minor.year.week.revision" of the engine, as first read for the life of the process.
    QString sdkVersion() const;

signals:
    void logLevelChanged();
    void deviceIdChanged();
    void timerIntervalChanged();
    void useSoundChanged();
    void soundVolumeChanged();
    void dataSourceTypeChanged();
    void voiceInstructionPlayingChanged();

private:
    ServicesManager();
    // Makes the sound service and its player, and gives the player to the service; nothing
    // without a service. Under the lock.
    void createSound();
    // Releases the service, then the player. Under the lock.
    void releaseSound();
    void onAboutToQuit();
    // Runs fn on the GUI thread after the current call has returned: never under the lock, which
    // the engine holds when it notifies during its tick.
    void deliverLater(std::function<void()> fn);
    friend void FreeServicesManagerMembers();
    // The destruction's order; once only, while the SDK still lives.
    void freeMembers();

    ServicesSettings* m_settings = nullptr;
    IconDatabase* m_iconDatabase = nullptr;
    qor::ISoundPlayingService* m_soundService = nullptr;
    qor::ISoundPlayer* m_soundPlayer = nullptr;
    LandmarkStoreManager* m_landmarkStoreManager = nullptr;
    MapDetails* m_mapDetails = nullptr;
    MapScene* m_mapScene = nullptr;
    QHash<int, ContentUpdater*> m_contentUpdaters;
    std::shared_ptr<DataSource> m_dataSource;
    DataSourceRecorder* m_recorder = nullptr;
    std::shared_ptr<XqManager> m_manager;
    bool m_voiceInstructionPlaying = false;
};

} // namespace Qorvane
