// The navigation events: the listener list, its notification and the trackers' events of every
// position.
#include <Engine/Navigation/NavigationSys.h>

#include <API/Position.h>

void CNavigationSys::AddNavigationEventsListener(TNavigationEventsListener listener)
{
    // An empty callable would only assert at every event.
    if (!listener)
        return;
    const void* owner = listener.obj_ref();
    for (const TEventsListenerEntry& entry : m_eventsListeners)
        if (!entry.removed && entry.listener.obj_ref() == owner)
            return;
    TEventsListenerEntry entry;
    entry.listener = std::move(listener);
    // A list that cannot grow drops the new entry and keeps the others.
    m_eventsListeners.push_back(std::move(entry));
}

void CNavigationSys::RemoveNavigationEventsListener(void* owner)
{
    for (TEventsListenerEntry* entry = m_eventsListeners.begin(); entry != m_eventsListeners.end(); ++entry) {
        if (entry->removed || entry->listener.obj_ref() != owner)
            continue;
        // A walk may be inside this very listener: its binder stays until the walk has ended.
        if (m_eventsWalkDepth != 0)
            entry->removed = true;
        else
            m_eventsListeners.erase(entry);
        return;
    }
}

void CNavigationSys::NotifyNavigationEvent(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position,
                                           unsigned int value)
{
    // Entries are neither moved nor erased while a walk runs, so an index stays on its listener;
    // one appended meanwhile lies past count and hears the next event.
    ++m_eventsWalkDepth;
    const size_t count = m_eventsListeners.size();
    for (size_t i = 0; i < count; ++i)
        if (!m_eventsListeners[i].removed)
            m_eventsListeners[i].listener(event, position, value);
    if (--m_eventsWalkDepth != 0)
        return;
    TEventsListenerEntry* kept = m_eventsListeners.begin();
    for (TEventsListenerEntry* entry = m_eventsListeners.begin(); entry != m_eventsListeners.end(); ++entry)
        if (!entry->removed) {
            if (kept != entry)
                *kept = std::move(*entry);
            ++kept;
        }
    m_eventsListeners.erase(kept, m_eventsListeners.end());
}

void CNavigationSys::UpdateNavigationTrackers(const std::shared_ptr<qor::sense::IPosition>& position)
{
    NotifyNavigationEvent(eNavEventPosition, position, 0);
    if (!RouteReady())
        return;
    const int32 shown = GetArrowID();
    if (shown == m_gpsInfo.nNotifiedTurnSegID)
        return;
    NotifyNavigationEvent(eNavEventNextTurnChanged, position, unsigned(shown));
    m_gpsInfo.nNotifiedTurnSegID = shown;
}
