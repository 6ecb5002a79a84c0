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
    // A listener may register or unregister while being told; walk by index over the live list.
    const pz::vector<UpdateListener*>& list = m_Listeners[type];
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->StateChanged(type, value, detail);
    if (m_RenderUpdateCallback.obj_ref())
        m_RenderUpdateCallback();
}
