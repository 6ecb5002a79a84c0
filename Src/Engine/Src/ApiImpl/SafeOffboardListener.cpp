/*
 * Passes events to the host's offboard listener, which is held through a handle and may be gone by
 * the time an event arrives. Call runs the listener at once on the calling thread, while Post
 * queues a zero-delay timer shot that looks the listener up again when it fires. On both paths an
 * event whose listener can't be locked is dropped silently.
 */
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Platform/DateTime/EmulTimer.h>

#include <memory>

namespace qorImpl {

template <class F> void OffboardListener::Post(F call, bool keyByListener, unsigned long line) const
{
    // An empty handle queues nothing, so no timer shot is spent on it.
    if (m_listener.isEmpty())
        return;
    // The shot captures copies of the handle and the call, not this, so it may fire after the
    // notifier itself is destroyed.
    const qor::Listener<qor::IOffboardListener> carried(m_listener);
    const pz::procedure<void> shot([carried, call]() {
        std::shared_ptr<qor::IOffboardListener> hold;
        if (qor::IOffboardListener* target = carried.getLockedPointer(hold))
            call(*target);
    });
    // The shot stays keyed by the listener the event was meant for, even if it goes meanwhile.
    const void* key = keyByListener ? static_cast<const void*>(m_listener.getRawPointer()) : nullptr;
    // A shot the timer refuses (no main timer) is lost.
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, key), nullptr, __FILE__, line);
}

template <class F> void OffboardListener::Call(F call) const
{
    // Declared outside the condition so that the lock lasts until the call has returned.
    std::shared_ptr<qor::IOffboardListener> hold;
    if (qor::IOffboardListener* listener = m_listener.getLockedPointer(hold))
        call(*listener);
}

bool OffboardListener::IsResourcesUpdateAllowed() const
{
    // Stays false when the listener is gone, so a missing host refuses the update. Capturing it by
    // reference works only because Call finishes before returning; a posted shot would write to a
    // dead local.
    bool allowed = false;
    Call([&allowed](qor::IOffboardListener& l) { allowed = l.isResourcesUpdateAllowed(); });
    return allowed;
}

void OffboardListener::OnConnectionStatusUpdate(qor::EServiceGroupType group, bool connected) const
{
    Call([group, connected](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(group, connected); });
}

void OffboardListener::OnConnectionStatusUpdate(bool connected) const
{
    Call([connected](qor::IOffboardListener& l) { l.onConnectionStatusUpdated(connected); });
}

void OffboardListener::OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::EReason reason, bool post) const
{
    const auto call = [reason](qor::IOffboardListener& l) { l.onWorldwideRoadMapSupportDisabled(reason); };
    if (post)
        Post(call, false, __LINE__);
    else
        Call(call);
}

void OffboardListener::OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::EStatus status) const
{
    Post([status](qor::IOffboardListener& l) { l.onWorldwideRoadMapSupportStatus(status); }, false, __LINE__);
}

void OffboardListener::OnAvailableContentUpdate(int contentType, qor::IOffboardListener::EStatus status) const
{
    Post([contentType, status](qor::IOffboardListener& l) { l.onAvailableContentUpdate(contentType, status); }, false,
         __LINE__);
}

void OffboardListener::OnWorldwideRoadMapUnsupportedCapabilities() const
{
    Post([](qor::IOffboardListener& l) { l.onWorldwideRoadMapUnsupportedCapabilities(); }, true, __LINE__);
}

void OffboardListener::OnAPITokenRejected() const
{
    Post([](qor::IOffboardListener& l) { l.onApiTokenRejected(); }, true, __LINE__);
}

void OffboardListener::OnAPITokenUpdated() const
{
    Post([](qor::IOffboardListener& l) { l.onApiTokenUpdated(); }, true, __LINE__);
}

void OffboardListener::OnWorldwideRoadMapSupportEnabled() const
{
    Post([](qor::IOffboardListener& l) { l.onWorldwideRoadMapSupportEnabled(); }, false, __LINE__);
}

void OffboardListener::OnResourcesReadyToDeploy() const
{
    Post([](qor::IOffboardListener& l) { l.onResourcesReadyToDeploy(); }, true, __LINE__);
}

void OffboardListener::OnExpiredContent(int contentType, const qor::List<qor::ExpiredContent>& items) const
{
    // The lambda captures its own list object, not the reference, because the shot runs after this
    // method has returned.
    Post([contentType, items](qor::IOffboardListener& l) { l.onExpiredContent(contentType, items); }, false, __LINE__);
}

void OffboardListener::OnWorldwideRoadMapVersionUpdated() const
{
    // Not posted: the listener's code runs inside this call, so the caller must be ready for that.
    Call([](qor::IOffboardListener& l) { l.onWorldwideRoadMapVersionUpdated(); });
}

} // namespace qorImpl
