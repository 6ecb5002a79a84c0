// The search objects' life on the main timer and their register by listener.
#include <Engine/Searching/AtomicSearchObj.h>

#include <Search/LocationEngine.h>

#include <atomic>

pz::vector<IAtomicSearchObj::TEntry> IAtomicSearchObj::m_CancelableSearchCollection;

IAtomicSearchObj::IAtomicSearchObj() : pz::EmulTimer(nullptr), m_progress(TListener())
{
    // Held from the start, so that shut-down reaches objects that never get a listener.
    Register(TListener());
}

IAtomicSearchObj::~IAtomicSearchObj() { Unregister(); }

bool IAtomicSearchObj::InitSearch() { return Start(5, true, false); }

void IAtomicSearchObj::TimerEvent()
{
    Update();
    if (!HasFinished())
        return;
    Finished();
    delete this;
}

void IAtomicSearchObj::SetListener(TListener listener)
{
    Unregister();
    m_progress = qorImpl::SafeProgressListener(listener);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    Register(listener.isEmpty() ? TListener() : listener);
}

bool IAtomicSearchObj::Register(const TListener& listener)
{
    pz::vector<TEntry>& entries = m_CancelableSearchCollection;
    const std::size_t before = entries.size();
    entries.push_back(TEntry(listener, this));
    // A register that cannot grow leaves the object out: it is still notified, only a cancel by
    // listener and shut-down cannot reach it.
    return entries.size() != before;
}

void IAtomicSearchObj::Unregister()
{
    pz::vector<TEntry>& entries = m_CancelableSearchCollection;
    for (std::size_t i = entries.size(); i-- > 0;)
        if (entries[i].second == this)
            entries.erase(entries.begin() + i);
    // An empty register keeps no block: the platform heap it came from may stop before the next
    // search.
    if (entries.empty())
        entries.truncate(0);
}

bool IAtomicSearchObj::CancelSearch(TListener listener)
{
    const void* uid = listener.getUid();
    if (!uid)
        return false;
    pz::vector<TEntry>& entries = m_CancelableSearchCollection;
    bool cancelled = false;
    // From the start after each cancel: an object's cancel may make or delete objects. A
    // cancelled entry keeps its place under the empty listener, so it matches only once.
    for (std::size_t i = 0; i < entries.size();) {
        if (entries[i].first.getUid() != uid) {
            ++i;
            continue;
        }
        IAtomicSearchObj* object = entries[i].second;
        entries[i].first = TListener();
        cancelled = true;
        object->CancelSearch();
        i = 0;
    }
    return cancelled;
}

void IAtomicSearchObj::ReleaseStaticData()
{
    pz::vector<TEntry>& entries = m_CancelableSearchCollection;
    // Only objects that own themselves: a composed object deletes its steps in its destructor,
    // and every destructor takes its own entries out.
    for (;;) {
        IAtomicSearchObj* next = nullptr;
        for (const TEntry& entry : entries)
            if (!entry.second->m_pOwnerSearch) {
                next = entry.second;
                break;
            }
        if (!next)
            break;
        next->CancelSearch();
        delete next;
    }
    entries.clear();
    entries.truncate(0);
    CLocationEngine::CExecutionController::Release();
}
