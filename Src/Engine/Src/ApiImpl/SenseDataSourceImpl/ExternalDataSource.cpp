// The application-fed data source: registry, latest records, preferences and the synchronous push.
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>

#include <algorithm>
#include <utility>

namespace qorImpl {

using qor::sense::EDataType;

std::shared_ptr<ExternalDataSource> ExternalDataSource::produce(const qor::List<EDataType>& kinds)
{
    return std::make_shared<ExternalDataSource>(kinds);
}

ExternalDataSource::ExternalDataSource(const qor::List<EDataType>& kinds) : m_kinds(kinds) {}

int ExternalDataSource::stop()
{
    // The code returned is the same whether or not the flag changed. Records, listeners and
    // preferences survive a stop; pushData refuses new records until start clears the flag.
    m_stopped.store(true);
    return -4;
}

int ExternalDataSource::start()
{
    m_stopped.store(false);
    return -4;
}

bool ExternalDataSource::isDataTypeAvailable(EDataType kind) const
{
    const qor::IList<EDataType>* kinds = m_kinds.getConst();
    // No list behind the handle means no declared kinds, so addListener and pushData refuse
    // everything.
    if (!kinds)
        return false;
    const std::vector<EDataType>& items = kinds->ToStd();
    return std::find(items.begin(), items.end(), kind) != items.end();
}

qor::String ExternalDataSource::getDataTypeDescription(EDataType kind) const
{
    return qor::String(qor2esm::QorKindText(kind));
}

std::shared_ptr<qor::sense::IData> ExternalDataSource::getLatestData(EDataType kind) const
{
    // The check comes before the cast to size_t, which would turn a negative kind into a huge
    // index.
    if (int(kind) < 0 || int(kind) >= kKinds)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    return m_latest[size_t(kind)];
}

int ExternalDataSource::setPreferences(EDataType kind, const qor::List<qor::Parameter>& parameters)
{
    // The list the entry held goes after the lock: its last reference may free it.
    qor::List<qor::Parameter> previous;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_preferences.find(kind);
        if (it == m_preferences.end()) {
            m_preferences.emplace(kind, parameters);
        } else {
            // A second call replaces the whole list; nothing is merged with the earlier
            // parameters.
            previous = std::move(it->second);
            it->second = parameters;
        }
    }
    return 0;
}

qor::SearchableParameterList ExternalDataSource::getPreferences(EDataType kind) const
{
    qor::SearchableParameterList out;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto it = m_preferences.find(kind);
    // Only the list part of the result is assigned, through its base class. A kind without stored
    // preferences gives the default-constructed list.
    if (it != m_preferences.end())
        static_cast<qor::List<qor::Parameter>&>(out) = it->second;
    return out;
}

// Refusals are tested in order: undeclared kind -4, empty handle -15, already registered for this
// kind -5. A refused call leaves the preferences alone. They are held per kind, so an accepted
// listener's parameters replace those given by earlier ones.
int ExternalDataSource::addListener(TListener listener, EDataType kind, const qor::List<qor::Parameter>& parameters,
                                    bool)
{
    if (!isDataTypeAvailable(kind))
        return -4;
    if (listener.isEmpty())
        return -15;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<TListener>& listeners = m_listeners[kind];
        const void* const uid = listener.getUid();
        for (const TListener& registered : listeners)
            if (registered.getUid() == uid)
                return -5;
        listeners.push_back(std::move(listener));
    }
    // This waits for the block above to end because setPreferences takes m_lock itself, and one
    // thread must not lock a std::mutex twice.
    setPreferences(kind, parameters);
    return 0;
}

int ExternalDataSource::removeListener(TListener listener, EDataType kind)
{
    if (listener.isEmpty())
        return -15;
    // The erased handle may hold the listener's last strong reference: it goes after the lock.
    TListener erased;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto entry = m_listeners.find(kind);
        if (entry == m_listeners.end())
            return -11;
        std::vector<TListener>& listeners = entry->second;
        const void* const uid = listener.getUid();
        const auto it = std::find_if(listeners.begin(), listeners.end(),
                                     [uid](const TListener& registered) { return registered.getUid() == uid; });
        if (it == listeners.end())
            return -11;
        erased = std::move(*it);
        listeners.erase(it);
    }
    return 0;
}

// Tries each declared kind and ignores the codes, since -11 is normal where the listener was not
// registered. The lock is taken anew per kind, so the removal as a whole is not atomic.
void ExternalDataSource::removeListener(TListener listener)
{
    const qor::List<EDataType> kinds = m_kinds;
    if (const qor::IList<EDataType>* list = kinds.getConst())
        for (const EDataType kind : list->ToStd())
            removeListener(listener, kind);
}

void ExternalDataSource::TSnapshot::Add(const TListener& listener)
{
    // The vector is used only once the array is full, so ForEach, which walks the array first,
    // keeps the order of adding.
    if (m_count < kInline)
        m_inline[m_count++] = listener;
    else
        m_more.push_back(listener);
}

template <class F> void ExternalDataSource::TSnapshot::ForEach(F&& call) const
{
    for (size_t i = 0; i < m_count; ++i)
        call(m_inline[i]);
    for (const TListener& listener : m_more)
        call(listener);
}

// The caller must hold m_lock. One pass copies the live handles to out and closes the gaps left by
// empty ones, keeping the order. With A, empty, C: A stays, the gap is skipped, C moves to slot 1,
// and the list shrinks to kept = 2.
void ExternalDataSource::CollectListeners(EDataType kind, TSnapshot& out)
{
    const auto entry = m_listeners.find(kind);
    if (entry == m_listeners.end())
        return;
    std::vector<TListener>& listeners = entry->second;
    // An empty handle has no strong reference, so erasing it frees no listener under the lock.
    size_t kept = 0;
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (listeners[i].isEmpty())
            continue;
        out.Add(listeners[i]);
        if (kept != i)
            listeners[kept] = std::move(listeners[i]);
        ++kept;
    }
    listeners.resize(kept);
}

bool ExternalDataSource::pushData(std::shared_ptr<qor::sense::IData> data)
{
    if (!data || m_stopped.load())
        return false;
    const EDataType kind = data->getType();
    if (!isDataTypeAvailable(kind))
        return false;
    // A listed value that is no public kind has no slot.
    if (int(kind) < 0 || int(kind) >= kKinds)
        return false;
    // The record it replaces may be its last reference: released after the lock. One lock for
    // the record and the listeners, taken once per push.
    std::shared_ptr<qor::sense::IData> previous = data;
    TSnapshot listeners;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // After the swap the slot holds the new record and previous the old one, or null on the
        // first push of this kind.
        m_latest[size_t(kind)].swap(previous);
        CollectListeners(kind, listeners);
    }
    previous.reset();
    // The lock is free here, so a listener may call back into this source, for example to remove
    // itself. One removed after the snapshot can still receive this record.
    listeners.ForEach([&data](const TListener& listener) {
        std::shared_ptr<qor::sense::IDataSourceListener> alive;
        if (qor::sense::IDataSourceListener* target = listener.getLockedPointer(alive))
            target->onNewData(data);
    });
    return true;
}

} // namespace qorImpl
