#pragma once
// The QML face of the SDK's settings: unit system, map language, permission to go online, the
// application token and the voice; and, as the engine's offboard listener, the online services'
// notices. The services manager makes the one instance; QML reads it as ServicesManager.settings.
#include <API/OffboardListener.h>

#include <QObject>
#include <QString>
#include <QUrl>

namespace qor {
class ISdkSettings;
}

namespace Qorvane {

class ServicesSettings : public QObject, public qor::IOffboardListener {
    Q_OBJECT
    Q_PROPERTY(UnitSystem unitSystem READ unitSystem WRITE setUnitSystem NOTIFY unitSystemChanged)
    Q_PROPERTY(bool allowInternetConnection READ allowInternetConnection WRITE setAllowInternetConnection NOTIFY
                   allowInternetConnectionChanged)
    Q_PROPERTY(MapLanguage mapLanguage READ mapLanguage WRITE setMapLanguage NOTIFY mapLanguageChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(bool allowResourcesUpdate READ allowResourcesUpdate WRITE setAllowResourcesUpdate NOTIFY
                   allowResourcesUpdateChanged)
public:
    // The engine's values, passed through unchanged.
    // A fixed underlying type: QML hands any number to an enumeration property, which must hold it until the
    // setter refuses it.
    enum UnitSystem : int { Metric = 0, ImperialUK = 1, ImperialUS = 2 };
    Q_ENUM(UnitSystem)
    enum MapLanguage : int { AutomaticLanguage = 0, NativeLanguage = 1 };
    Q_ENUM(MapLanguage)
    enum class Reason { NeedMoreDiskSpace = 0 };
    Q_ENUM(Reason)
    enum class MapSupportStatus { OldData = 0, ExpiredData = 1, UpToDate = 2 };
    Q_ENUM(MapSupportStatus)

    // settings stays the SDK's. Selects the interface language that best matches US English;
    // takes no lock (the services manager builds it during its own construction).
    ServicesSettings(qor::ISdkSettings* settings, QObject* parent = nullptr);
    ~ServicesSettings() override;

    // Each engine read and write holds the global lock; a setter emits after releasing it.
    UnitSystem unitSystem() const;
    void setUnitSystem(UnitSystem unitSystem);
    bool allowInternetConnection() const;
    // A change also makes this object the engine's offboard listener.
    void setAllowInternetConnection(bool allow);
    MapLanguage mapLanguage() const;
    void setMapLanguage(MapLanguage mapLanguage);
    bool connected() const { return m_connected; }
    // The token the online services use; empty when the engine throws.
    QString token() const;
    bool allowResourcesUpdate() const { return m_allowResourcesUpdate; }
    void setAllowResourcesUpdate(bool allow);

    // Hands a different token to the online services.
    Q_INVOKABLE void setToken(const QString& token);
    // Makes the voice bundle at path (a file or "qrc" URL) the voice; true when the engine took it.
    Q_INVOKABLE bool setVoiceByPath(const QUrl& path);

    // As onConnectionStatusUpdated.
    void setConnected(bool connected);

    // qor::IOffboardListener, on the API thread.
    void onConnectionStatusUpdated(bool connected) override;
    void onWorldwideRoadMapSupportEnabled() override;
    void onWorldwideRoadMapSupportDisabled(EReason reason) override;
    void onWorldwideRoadMapSupportStatus(EStatus status) override;
    void onResourcesReadyToDeploy() override;
    bool isResourcesUpdateAllowed() override;
    void onOnlineCacheSizeChange(int size) override;
    void onWorldwideRoadMapVersionUpdated() override;
    void onWorldwideRoadMapUnsupportedCapabilities() override;
    using qor::IOffboardListener::onConnectionStatusUpdated;

signals:
    void unitSystemChanged();
    void allowInternetConnectionChanged();
    void mapLanguageChanged();
    void connectedChanged(bool connected);
    void tokenChanged();
    void worldwideRoadMapSupportEnabled();
    void worldwideRoadMapSupportDisabled(Qorvane::ServicesSettings::Reason reason);
    void worldwideRoadMapSupportStatus(Qorvane::ServicesSettings::MapSupportStatus status);
    void resourcesReadyToDeploy();
    void allowResourcesUpdateChanged(bool allowResourcesUpdate);
    void onlineCacheSizeChange(int size);
    void worldwideRoadMapVersionUpdated();
    void worldwideRoadMapUnsupportedCapabilities();

private:
    // Under the lock: when get() differs from value, set(value); true when it wrote.
    template <class Value, class Get, class Set> bool writeWhenChanged(Value value, Get get, Set set);

    qor::ISdkSettings* m_pSettings;
    bool m_connected = false;
    bool m_allowResourcesUpdate = true;
    // Whether the engine was given this object as its offboard listener.
    bool m_listening = false;
};

} // namespace Qorvane
