#include <Sphere/UpdateNotifier.h>

#include <cstring>

namespace {

// Occurrences of listener in [first, last).
std::size_t CountOf(UpdateListener* const* first, UpdateListener* const* last, const UpdateListener* listener)
{
    std::size_t n = 0;
    for (; first != last; ++first)
        n += (*first == listener) ? 1 : 0;
    return n;
}

// Snapshots up to this size stay on the stack: a notice then allocates nothing.
const std::size_t kInlineSnapshot = 64;

} // namespace

pz::vector<UpdateListener*>* UpdateNotifier::ListOf(UpdateListener::Type type)
{
    auto pos = m_Listeners.lower_bound(type);
    if (pos != m_Listeners.end() && pos->first == type)
        return &pos->second;
    // A refused node leaves the map's flag raised and nothing inserted.
    auto made = m_Listeners.insert(pos, pz::pair<const int, pz::vector<UpdateListener*>>(type, pz::vector<UpdateListener*>()));
    return made._M_node ? &made->second : nullptr;
}

void UpdateNotifier::RegisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    pz::vector<UpdateListener*>* list = ListOf(type);
    if (!list)
        return;
    list->push_back(listener);
    ++m_nChanges;
}

void UpdateNotifier::UnregisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    pz::vector<UpdateListener*>* list = ListOf(type);
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (*it == listener) {
            list->erase(it);
            ++m_nChanges;
            return;
        }
    }
}

void UpdateNotifier::NotifyListeners(UpdateListener::Type type, unsigned long value, long detail)
{
    pz::vector<UpdateListener*>* list = ListOf(type);
    if (!list)
        return;
    // The walk runs over the listeners present when the notice starts, so that one registering
    // or unregistering from inside StateChanged cannot make it skip, repeat or read freed storage.
    // A listener removed meanwhile is not called any more: an occurrence still to come is called
    // only while the live list holds at least as many occurrences of it as the snapshot has left.
    const std::size_t n = list->size();
    if (n <= kInlineSnapshot) {
        UpdateListener* snapshot[kInlineSnapshot];
        // memcpy: an inlined copy loop became a rep movs, whose start-up cost dominated one
        // listener's notice.
        if (n)
            std::memcpy(snapshot, list->begin(), n * sizeof(UpdateListener*));
        Walk(*list, snapshot, n, type, value, detail);
    } else {
        pz::vector<UpdateListener*> snapshot;
        snapshot.assign(list->begin(), list->end());
        if (snapshot.size() != n)
            return; // refused: the notice is dropped, the vector's flag raised
        Walk(*list, snapshot.begin(), n, type, value, detail);
    }
    if (m_RenderUpdateCallback.obj_ref())
        m_RenderUpdateCallback();
}

void UpdateNotifier::Walk(const pz::vector<UpdateListener*>& list, UpdateListener* const* snapshot, std::size_t n,
                          UpdateListener::Type type, unsigned long value, long detail)
{
    const unsigned long changesAtStart = m_nChanges;
    for (std::size_t i = 0; i < n; ++i) {
        UpdateListener* listener = snapshot[i];
        if (m_nChanges != changesAtStart) {
            // The node of this type stays while the notifier lives: lists are never erased.
            const std::size_t live = CountOf(list.begin(), list.end(), listener);
            if (live < CountOf(snapshot + i, snapshot + n, listener))
                continue;
        }
        listener->StateChanged(type, value, detail);
    }
}
