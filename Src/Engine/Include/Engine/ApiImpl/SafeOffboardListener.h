#pragma once
// The engine's relay of the application's offboard listener, kept by the online services
// controller and handed to whoever raises such events. Each event has one fixed way: the
// connection state, the resource-update query and (when not posted) support-disabled are called
// at once on the caller's thread; the others go as zero-delay main-timer shots that find the
// listener again at the next tick on the API thread. No lock: the handle is all it holds.
#include <API/Listener.h>
#include <API/ExpiredContent.h>
#include <API/List.h>
#include <API/OffboardListener.h>

namespace qorImpl {

class OffboardListener {
public:
    OffboardListener() = default;
    explicit OffboardListener(const qor::Listener<qor::IOffboardListener>& listener) : m_listener(listener) {}

    const qor::Listener<qor::IOffboardListener>& GetListener() const { return m_listener; }

    // Synchronous; false when no listener resolves.
    bool IsResourcesUpdateAllowed() const;
    // Synchronous.
    void OnConnectionStatusUpdate(qor::EServiceGroupType group, bool connected) const;
    void OnConnectionStatusUpdate(bool connected) const;
    // Posted when post is true, else synchronous.
    void OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::EReason reason, bool post) const;
    // Always posted.
    void OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::EStatus status) const;
    void OnAvailableContentUpdate(int contentType, qor::IOffboardListener::EStatus status) const;
    void OnWorldwideRoadMapUnsupportedCapabilities() const;
    void OnAPITokenRejected() const;
    void OnAPITokenUpdated() const;
    // Always posted: the map service comes online on a transfer thread.
    void OnWorldwideRoadMapSupportEnabled() const;

    // Always posted: the resource updater reports from its transfer thread.
    void OnResourcesReadyToDeploy() const;
    // Always posted: the maps are opened while the reader's listeners are being told.
    void OnExpiredContent(int contentType, const qor::List<qor::ExpiredContent>& items) const;
    // Synchronous: the world map update has ended.
    void OnWorldwideRoadMapVersionUpdated() const;

private:
    // Calls on the listener now, on this thread, when one resolves.
    template <class F> void Call(F call) const;
    // Posts call for the next tick; keyByListener makes the listener's address the cancel key.
    template <class F> void Post(F call, bool keyByListener, unsigned long line) const;

    qor::Listener<qor::IOffboardListener> m_listener;
};

} // namespace qorImpl
