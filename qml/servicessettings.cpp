#include "servicessettings.h"

#include "result.h"
#include "xqmanager.h"

#include <API/Error.h>
#include <API/Language.h>
#include <API/SdkSettings.h>
#include <API/StdString.h>

#include <QMetaEnum>

#include <exception>

namespace Qorvane {

namespace {

// Texts handed to the engine are standalone strings: they need neither the SDK's factory nor its
// allocator, so a call never meets a string that could not be made.
qor::StdString ApiText(const QString& text)
{
    return qor::StdString(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// QML hands any number to an enumeration property; the engine knows only the keys' values (its
// unit-system texts assert on any other).
template <class E> bool IsKnown(E value, const char* property)
{
    if (QMetaEnum::fromType<E>().valueToKey(int(value)))
        return true;
    qCWarning(QOR, "ServicesSettings.%s: %d is no %s; the setting is left as it is", property, int(value),
              QMetaEnum::fromType<E>().name());
    return false;
}

} // namespace

ServicesSettings::ServicesSettings(qor::ISdkSettings* settings, QObject* parent)
    : QObject(parent), m_pSettings(settings)
{
    if (!m_pSettings)
        return;
    qor::ILanguage* found = nullptr;
    qor::RecordResult(m_pSettings->GetBestLanguageMatch(found, qor::StdString("ENG", -1), qor::StdString("USA", -1),
                                                        qor::StdString("Latn", -1), 0));
    // No match leaves the API's default language, whose name is empty.
    const qor::Language language = found ? qor::Language(found, qor::AdoptTag{}) : qor::Language();
    const qor::ILanguage* held = language.getConst();
    const qor::StdString noName;
    qor::RecordResult(m_pSettings->SetLanguage(held ? held->GetName() : static_cast<const qor::IString&>(noName)));
}

// The engine holds only the plain pointer: it is taken back before the object goes, so that a notice of
// the online services (their shut-down among them) never reaches freed memory.
ServicesSettings::~ServicesSettings()
{
    if (!m_listening || !m_pSettings)
        return;
    ServicesManagerLocker lock;
    m_pSettings->SetAllowConnection(m_pSettings->GetAllowConnection(), qor::Listener<qor::IOffboardListener>());
}

template <class Value, class Get, class Set>
bool ServicesSettings::writeWhenChanged(Value value, Get get, Set set)
{
    ServicesManagerLocker lock;
    if (!m_pSettings || get(*m_pSettings) == value)
        return false;
    set(*m_pSettings, value);
    return true;
}

ServicesSettings::UnitSystem ServicesSettings::unitSystem() const
{
    ServicesManagerLocker lock;
    return m_pSettings ? static_cast<UnitSystem>(m_pSettings->GetUnitSystem()) : Metric;
}

void ServicesSettings::setUnitSystem(UnitSystem unitSystem)
{
    if (IsKnown(unitSystem, "unitSystem") &&
        writeWhenChanged(
            unitSystem, [](const qor::ISdkSettings& s) { return static_cast<UnitSystem>(s.GetUnitSystem()); },
            [](qor::ISdkSettings& s, UnitSystem v) { s.SetUnitSystem(static_cast<qor::EUnitSystem>(v)); }))
        emit unitSystemChanged();
}

bool ServicesSettings::allowInternetConnection() const
{
    ServicesManagerLocker lock;
    return m_pSettings && m_pSettings->GetAllowConnection();
}

void ServicesSettings::setAllowInternetConnection(bool allow)
{
    // The engine keeps only the plain pointer, until the destructor takes it back.
    if (writeWhenChanged(
            allow, [](const qor::ISdkSettings& s) { return s.GetAllowConnection(); },
            [this](qor::ISdkSettings& s, bool v) {
                s.SetAllowConnection(v, qor::Listener<qor::IOffboardListener>(static_cast<qor::IOffboardListener*>(this)));
                m_listening = true;
            }))
        emit allowInternetConnectionChanged();
}

ServicesSettings::MapLanguage ServicesSettings::mapLanguage() const
{
    ServicesManagerLocker lock;
    return m_pSettings ? static_cast<MapLanguage>(m_pSettings->GetMapLanguage()) : AutomaticLanguage;
}

void ServicesSettings::setMapLanguage(MapLanguage mapLanguage)
{
    if (IsKnown(mapLanguage, "mapLanguage") &&
        writeWhenChanged(
            mapLanguage, [](const qor::ISdkSettings& s) { return static_cast<MapLanguage>(s.GetMapLanguage()); },
            [](qor::ISdkSettings& s, MapLanguage v) { s.SetMapLanguage(static_cast<qor::EMapLanguage>(v)); }))
        emit mapLanguageChanged();
}

QString ServicesSettings::token() const
{
    ServicesManagerLocker lock;
    if (!m_pSettings)
        return QString();
    qor::StdString text;
    try {
        m_pSettings->GetAppAuthorization(text);
    } catch (const std::exception&) {
        return QString();
    }
    return QString::fromUtf16(text.GetData(), text.GetLength());
}

void ServicesSettings::setToken(const QString& token)
{
    {
        ServicesManagerLocker lock;
        if (!m_pSettings || token == this->token())
            return;
        qor::RecordResult(m_pSettings->SetAppAuthorization(ApiText(token)));
    }
    // After the release: a handler that waits for the render thread, which needs the lock to
    // draw, would otherwise never return.
    emit tokenChanged();
}

void ServicesSettings::setAllowResourcesUpdate(bool allow)
{
    if (allow == m_allowResourcesUpdate)
        return;
    m_allowResourcesUpdate = allow;
    emit allowResourcesUpdateChanged(allow);
}

bool ServicesSettings::setVoiceByPath(const QUrl& path)
{
    ServicesManagerLocker lock;
    if (!m_pSettings)
        return false;
    try {
        const int result = m_pSettings->SetVoiceByPath(ApiText(toLocalFile(path)), nullptr);
        return qor::TypedApiError<int>::setError(result, true) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

void ServicesSettings::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectedChanged(connected);
}

void ServicesSettings::onConnectionStatusUpdated(bool connected)
{
    setConnected(connected);
}

void ServicesSettings::onWorldwideRoadMapSupportEnabled()
{
    emit worldwideRoadMapSupportEnabled();
}

void ServicesSettings::onWorldwideRoadMapSupportDisabled(EReason reason)
{
    emit worldwideRoadMapSupportDisabled(static_cast<Reason>(reason));
}

void ServicesSettings::onWorldwideRoadMapSupportStatus(EStatus status)
{
    emit worldwideRoadMapSupportStatus(static_cast<MapSupportStatus>(status));
}

void ServicesSettings::onResourcesReadyToDeploy()
{
    emit resourcesReadyToDeploy();
}

bool ServicesSettings::isResourcesUpdateAllowed()
{
    return m_allowResourcesUpdate;
}

void ServicesSettings::onOnlineCacheSizeChange(int size)
{
    emit onlineCacheSizeChange(size);
}

void ServicesSettings::onWorldwideRoadMapVersionUpdated()
{
    emit worldwideRoadMapVersionUpdated();
}

void ServicesSettings::onWorldwideRoadMapUnsupportedCapabilities()
{
    emit worldwideRoadMapUnsupportedCapabilities();
}

} // namespace Qorvane
