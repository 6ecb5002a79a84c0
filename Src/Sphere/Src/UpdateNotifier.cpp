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

// Snapshots up to this size stay on the stack, made only when the list changes during the
// notice: a notice then allocates and copies nothing.
const std::size_t kInlineSnapshot = 64;

} // namespace

struct UpdateNotifier::Walk {
    const pz::vector<UpdateListener*>* list;
    std::size_t n;                      // listeners when the notice started
    UpdateListener* const* snapshot;    // null while the notice reads list in place
    bool changed;                       // list changed since the notice started
    Walk* outer;
    UpdateListener* inlineSnapshot[kInlineSnapshot];
};

struct UpdateNotifier::Notice {
    UpdateListener::Type type;
    unsigned long value;
    long detail;
    bool byObject; // told through StateChangedByObject
    IGraphicObject* object;
    int objectValue;

    void Tell(UpdateListener* listener) const
    {
        if (byObject)
            listener->StateChangedByObject(object, type, objectValue);
        else
            listener->StateChanged(type, value, detail);
    }
};

pz::vector<UpdateListener*>* UpdateNotifier::ListOf(UpdateListener::Type type)
{
    const bool known = type >= 0 && type < KnownLists::kTypes;
    if (known && m_KnownLists.list[type])
        return m_KnownLists.list[type];
    pz::vector<UpdateListener*>* list = nullptr;
    auto pos = m_Listeners.lower_bound(type);
    if (pos != m_Listeners.end() && pos->first == type) {
        list = &pos->second;
    } else {
        // A refused node leaves the map's flag raised and nothing inserted.
        auto made = m_Listeners.insert(pos, pz::pair<const int, pz::vector<UpdateListener*>>(type, pz::vector<UpdateListener*>()));
        list = made._M_node ? &made->second : nullptr;
    }
    if (known)
        m_KnownLists.list[type] = list;
    return list;
}

void UpdateNotifier::RegisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    pz::vector<UpdateListener*>* list = ListOf(type);
    if (!list)
        return;
    BeforeChange(list);
    list->push_back(listener);
}

void UpdateNotifier::UnregisterUpdateListener(UpdateListener* listener, UpdateListener::Type type)
{
    pz::vector<UpdateListener*>* list = ListOf(type);
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (*it == listener) {
            BeforeChange(list);
            list->erase(it);
            return;
        }
    }
}

void UpdateNotifier::BeforeChange(const pz::vector<UpdateListener*>* list)
{
    for (Walk* walk = m_Walks.top; walk; walk = walk->outer) {
        if (walk->list != list || walk->changed)
            continue;
        // Unchanged since the walk started: list holds exactly the walk's n listeners.
        if (!walk->snapshot) {
            if (walk->n)
                std::memcpy(walk->inlineSnapshot, list->begin(), walk->n * sizeof(UpdateListener*));
            walk->snapshot = walk->inlineSnapshot;
        }
        walk->changed = true;
    }
}

void UpdateNotifier::NotifyListeners(UpdateListener::Type type, unsigned long value, long detail)
{
    Notify(Notice{type, value, detail, false, nullptr, 0});
}

void UpdateNotifier::NotifyListenersByObject(IGraphicObject* object, UpdateListener::Type type, int value)
{
    Notify(Notice{type, 0, 0, true, object, value});
}

void UpdateNotifier::Notify(const Notice& notice)
{
    pz::vector<UpdateListener*>* list = ListOf(notice.type);
    if (!list)
        return;
    // The walk runs over the listeners present when the notice starts, so that one registering
    // or unregistering from inside StateChanged cannot make it skip, repeat or read freed storage.
    // A listener removed meanwhile is not called any more: an occurrence still to come is called
    // only while the live list holds at least as many occurrences of it as the snapshot has left.
    Walk walk;
    walk.list = list;
    walk.n = list->size();
    walk.snapshot = nullptr;
    walk.changed = false;
    if (walk.n <= kInlineSnapshot) {
        Run(walk, notice);
    } else {
        // Too long for the stack: copied up front, since a copy refused halfway through the walk
        // could no longer drop the notice whole.
        pz::vector<UpdateListener*> snapshot;
        snapshot.assign(list->begin(), list->end());
        if (snapshot.size() != walk.n)
            return; // refused: the notice is dropped, the vector's flag raised
        walk.snapshot = snapshot.begin();
        Run(walk, notice);
    }
    if (m_RenderUpdateCallback.obj_ref())
        m_RenderUpdateCallback();
}

void UpdateNotifier::Run(Walk& walk, const Notice& notice)
{
    walk.outer = m_Walks.top;
    m_Walks.top = &walk;
    // The node of this type stays while the notifier lives (lists are never erased), so list
    // stays valid across the calls.
    const pz::vector<UpdateListener*>& list = *walk.list;
    for (std::size_t i = 0; i < walk.n; ++i) {
        UpdateListener* listener;
        if (!walk.changed) {
            listener = walk.snapshot ? walk.snapshot[i] : list.begin()[i];
        } else {
            listener = walk.snapshot[i];
            const std::size_t live = CountOf(list.begin(), list.end(), listener);
            if (live < CountOf(walk.snapshot + i, walk.snapshot + walk.n, listener))
                continue;
        }
        notice.Tell(listener);
    }
    m_Walks.top = walk.outer;
}
