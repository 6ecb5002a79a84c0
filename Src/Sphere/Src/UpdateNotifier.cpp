#include <Sphere/UpdateNotifier.h>

void UpdateNotifier::RegisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    m_Listeners[type].push_back(listener);
}

void UpdateNotifier::UnregisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    pz::vector<UpdateListener*>& list = m_Listeners[type];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == listener) {
            list.erase(it);
            return;
        }
    }
}

void UpdateNotifier::NotifyListeners(UpdateListener::Type type, unsigned long value, long detail)
{
    // The end is fixed when the notice starts: a listener must not register or unregister here
    // from inside StateChanged. One that does anyway adds nobody to this notice, and the bound on
    // the live size keeps a shrunk list from being read past its end.
    const pz::vector<UpdateListener*>& list = m_Listeners[type];
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n && i < list.size(); ++i)
        list[i]->StateChanged(type, value, detail);
    if (m_RenderUpdateCallback.obj_ref())
        m_RenderUpdateCallback();
}
