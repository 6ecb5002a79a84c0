/*
 * Keeps what live and playback sources share: a playing status moved by a transition table, the
 * listeners registered for a data kind, and the latest record of a kind with an optional modifier.
 * A new record is stored by UpdateData and then announced by NotifyNewData, two separate calls the
 * caller makes in that order. m_StateSync guards the status, m_ListenerSync the registry, and
 * m_DataSync the records and modifiers. AddListener takes m_DataSync while it holds
 * m_ListenerSync, so nothing may wait for m_ListenerSync with m_DataSync held.
 */
#include <EventSource/DataSource/DataSource.h>
#include <EventSource/DataTypes/IRouteObject.h>

#include <algorithm>
#include <cstdint>

namespace esm {
namespace datasource {

using datatypes::EDataType;
using datatypes::IData;

namespace {

// Cells of the transition table besides a new status.
constexpr std::int8_t kRefused = -1;
constexpr std::int8_t kUnchanged = -2; // accepted, nothing changes (not even the previous status)
constexpr std::int8_t kPrevious = -3;  // back to the status held before

// The table is indexed by the numeric values of EOperation (rows) and EPlayingStatus (columns), so
// both enums must keep the table's order, counted from 0. DoTransition also uses kOperations as
// its bound.
constexpr int kOperations = 9;
constexpr int kStatuses = 5;

// Operation by current status.
constexpr std::int8_t kTransitions[kOperations][kStatuses] = {
    //             Playing    Seeking    Fetching   Paused      Stopped
    /* Start */ {kRefused, kRefused, kRefused, Playing, Playing},
    /* Stop */ {Stopped, kRefused, kRefused, Stopped, kRefused},
    /* Step */ {kRefused, kRefused, kRefused, kUnchanged, kRefused},
    /* BeginSeek */ {Seeking, kRefused, kRefused, Seeking, kRefused},
    /* EndSeek */ {kRefused, kPrevious, kRefused, kRefused, kRefused},
    /* BeginFetch */ {Fetching, kRefused, kRefused, kRefused, kRefused},
    /* EndFetch */ {kRefused, kRefused, Playing, kRefused, kRefused},
    /* Pause */ {Paused, kRefused, kRefused, kRefused, kRefused},
    /* Resume */ {kRefused, kRefused, kRefused, Playing, kRefused},
};

} // namespace

DataSource::DataSource(const pz::vector<EDataType>& available) : m_AvailableTypes(available)
{
    if (std::find(m_AvailableTypes.begin(), m_AvailableTypes.end(), datatypes::DT_RouteObject) == m_AvailableTypes.end())
        m_AvailableTypes.push_back(datatypes::DT_RouteObject);
    m_LatestData.resize(kKindSlots);
    m_DataModifiers.resize(kKindSlots);
}

DataSource::~DataSource() = default;

// Turns a kind into a vector index through its low byte, read as signed: 0xC8 becomes -56 and so
// -1, and a value from kKindSlots up gives -1 too. Callers treat -1 as a kind that is not stored.
int DataSource::SlotOf(EDataType kind)
{
    int slot = static_cast<std::int8_t>(static_cast<uint32>(kind) & 0xFFu);
    return slot >= 0 && slot < kKindSlots ? slot : -1;
}

EPlayingStatus DataSource::GetState() const
{
    pz::ThreadSyncLock lock(m_StateSync);
    return m_Status;
}

EPlayingStatus DataSource::GetPreviousState() const
{
    pz::ThreadSyncLock lock(m_StateSync);
    return m_PreviousStatus;
}

// Looks up the operation for the current status and makes the move under one lock, so two threads
// cannot both leave the same status. Start in Stopped gives Playing; Pause in Stopped returns
// false and changes nothing.
bool DataSource::DoTransition(EOperation operation)
{
    if (static_cast<uint32>(operation) >= kOperations)
        return false;
    pz::ThreadSyncLock lock(m_StateSync);
    std::int8_t cell = kTransitions[operation][m_Status];
    if (cell == kRefused)
        return false;
    if (cell == kUnchanged)
        return true;
    EPlayingStatus next;
    // EndSeek returns to the status BeginSeek left: Paused becomes Seeking with Paused as the
    // previous one, then Paused again with Seeking as the previous one.
    if (cell == kPrevious) {
        if (m_PreviousStatus == Seeking)
            return false;
        next = m_PreviousStatus;
    } else {
        next = static_cast<EPlayingStatus>(cell);
    }
    m_PreviousStatus = m_Status;
    m_Status = next;
    return true;
}

bool DataSource::IsDataTypeAvailable(EDataType kind) const
{
    return std::find(m_AvailableTypes.begin(), m_AvailableTypes.end(), kind) != m_AvailableTypes.end();
}

// Returns 0 when registered, 2 for a kind the source does not offer, 1 when the listener is
// already gone and 3 when it is registered for this kind already. The kind is tested first, so a
// dead listener with an unavailable kind gets 2.
int DataSource::AddListener(pz::weak_ptr<IDataSourceListener> listener, EDataType kind, const PParameters&)
{
    pz::ThreadSyncLock lock(m_ListenerSync);
    if (kind != datatypes::DT_Notification && !IsDataTypeAvailable(kind))
        return 2;
    pz::shared_ptr<IDataSourceListener> strong = listener.lock();
    if (!strong)
        return 1;
    PListenerMap::iterator found = m_Listeners.find(kind);
    if (found != m_Listeners.end()) {
        for (const pz::weak_ptr<IDataSourceListener>& registered : found->second)
            if (registered.lock().get() == strong.get())
                return 3;
    }
    m_Listeners[kind].push_back(listener);
    // A late listener gets the record already held at once instead of waiting for the next one. A
    // modifier that returns null suppresses this call.
    if (GetLatestData(kind))
        strong->OnNewData(this, kind);
    return 0;
}

// Returns 0 when removed, 1 for null and 4 when the listener is not registered for the kind.
// AddListener refuses duplicates, so the search can stop at the first match.
int DataSource::RemoveListener(IDataSourceListener* listener, EDataType kind)
{
    pz::ThreadSyncLock lock(m_ListenerSync);
    // A null listener would otherwise match the first dead registration, whose lock() is null too.
    if (!listener)
        return 1;
    PListenerMap::iterator found = m_Listeners.find(kind);
    if (found == m_Listeners.end())
        return 4;
    PListeners& registered = found->second;
    for (std::size_t i = 0; i < registered.size(); ++i) {
        // A dead registration matches nothing and stays: only notifications skip it.
        if (registered[i].lock().get() == listener) {
            registered.erase(registered.begin() + i);
            return 0;
        }
    }
    return 4;
}

PListenerMap DataSource::ExportAllListeners()
{
    pz::ThreadSyncLock lock(m_ListenerSync);
    return m_Listeners;
}

PListeners DataSource::ExportListeners(EDataType kind)
{
    pz::ThreadSyncLock lock(m_ListenerSync);
    PListenerMap::iterator found = m_Listeners.find(kind);
    return found != m_Listeners.end() ? found->second : PListeners();
}

// The results of AddListener are dropped: a kind this source does not offer, or a listener it
// already has, is skipped without notice.
void DataSource::ImportListeners(const PListeners& listeners, EDataType kind, const PParameters& parameters)
{
    for (const pz::weak_ptr<IDataSourceListener>& listener : listeners)
        if (!listener.expired())
            (void)AddListener(listener, kind, parameters);
}

// The result holds the live listeners strongly, so callers can call them after the lock is
// released and none is destroyed midway.
pz::vector<pz::shared_ptr<IDataSourceListener>> DataSource::GetDataTypeListeners(EDataType kind)
{
    pz::vector<pz::shared_ptr<IDataSourceListener>> live;
    pz::ThreadSyncLock lock(m_ListenerSync);
    PListenerMap::iterator found = m_Listeners.find(kind);
    if (found == m_Listeners.end())
        return live;
    live.reserve(found->second.size());
    for (const pz::weak_ptr<IDataSourceListener>& registered : found->second)
        if (pz::shared_ptr<IDataSourceListener> strong = registered.lock())
            live.push_back(std::move(strong));
    return live;
}

int DataSource::GetNumberOfListenerForDataType(EDataType kind)
{
    return static_cast<int>(GetDataTypeListeners(kind).size());
}

// Gives a set, so that a listener registered for several kinds hears of a status change once.
PListenerSet DataSource::GetListenersSet()
{
    PListenerSet live;
    pz::ThreadSyncLock lock(m_ListenerSync);
    for (const auto& entry : m_Listeners)
        for (const pz::weak_ptr<IDataSourceListener>& registered : entry.second)
            if (pz::shared_ptr<IDataSourceListener> strong = registered.lock())
                live.insert(std::move(strong));
    return live;
}

void DataSource::NotifyNewData(EDataType kind)
{
    // Every record passes here: the usual few listeners are held on the stack, not in a new vector.
    constexpr std::size_t kInline = 8;
    pz::shared_ptr<IDataSourceListener> inlined[kInline];
    std::size_t count = 0;
    pz::vector<pz::shared_ptr<IDataSourceListener>> more;
    {
        pz::ThreadSyncLock lock(m_ListenerSync);
        PListenerMap::iterator found = m_Listeners.find(kind);
        if (found == m_Listeners.end())
            return;
        for (const pz::weak_ptr<IDataSourceListener>& registered : found->second) {
            pz::shared_ptr<IDataSourceListener> strong = registered.lock();
            if (!strong)
                continue;
            // With ten listeners the first eight go inline and two into more; the loops below then
            // call them in registration order with the lock released.
            if (count < kInline)
                inlined[count++] = std::move(strong);
            else
                more.push_back(std::move(strong));
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        inlined[i]->OnNewData(this, kind);
    for (const pz::shared_ptr<IDataSourceListener>& listener : more)
        listener->OnNewData(this, kind);
}

void DataSource::NotifyDataInterruptionEvent(EDataType kind, EDataInterruptionReason reason, bool flag)
{
    for (const pz::shared_ptr<IDataSourceListener>& listener : GetDataTypeListeners(kind))
        listener->OnDataInterruptionEvent(kind, reason, flag);
}

void DataSource::NotifyPlayingStatusChanged(EPlayingStatus status)
{
    for (const pz::shared_ptr<IDataSourceListener>& listener : GetListenersSet())
        listener->OnPlayingStatusChanged(status);
}

// Calls are made per registration and under the lock: a listener registered for three kinds gets
// three calls.
void DataSource::NotifyNewProgress(long offset)
{
    pz::ThreadSyncLock lock(m_ListenerSync);
    for (const auto& entry : m_Listeners)
        for (const pz::weak_ptr<IDataSourceListener>& registered : entry.second)
            if (pz::shared_ptr<IDataSourceListener> strong = registered.lock())
                strong->OnProgressChanged(offset);
}

void DataSource::UpdateData(pz::shared_ptr<IData> record)
{
    if (!record)
        return;
    int slot = SlotOf(record->GetType());
    if (slot < 0)
        return;
    pz::ThreadSyncLock lock(m_DataSync);
    m_LatestData[slot] = std::move(record);
}

// The modifier runs with m_DataSync held, and also when nothing is stored yet, so it has to accept
// a null record.
pz::shared_ptr<IData> DataSource::GetLatestData(EDataType kind) const
{
    int slot = SlotOf(kind);
    if (slot < 0)
        return pz::shared_ptr<IData>();
    pz::ThreadSyncLock lock(m_DataSync);
    // The modifier transforms each read; what is stored stays as it came.
    if (m_DataModifiers[slot])
        return m_DataModifiers[slot](m_LatestData[slot]);
    return m_LatestData[slot];
}

void DataSource::SetDataModifiers(EDataType kind, PDataModifier modifier)
{
    int slot = SlotOf(kind);
    if (slot < 0)
        return;
    pz::ThreadSyncLock lock(m_DataSync);
    m_DataModifiers[slot] = std::move(modifier);
}

bool DataSource::IsDataModifier(EDataType kind) const
{
    int slot = SlotOf(kind);
    if (slot < 0)
        return false;
    pz::ThreadSyncLock lock(m_DataSync);
    return static_cast<bool>(m_DataModifiers[slot]);
}

// Unlike UpdateData this stores null too, which clears the route. The inner block ends the lock
// before listeners are called.
void DataSource::SetRoute(pz::shared_ptr<datatypes::IRouteObject> route)
{
    {
        pz::ThreadSyncLock lock(m_DataSync);
        m_LatestData[datatypes::DT_RouteObject] = std::move(route);
    }
    NotifyNewData(datatypes::DT_RouteObject);
}

// Values outside 1..11 give 0. Reason 9 stays 9, while 10 reads kReasons[9] and becomes 6.
EDataInterruptionReason DataSource::Convert(EInterruptionReason reason)
{
    // Sensor reasons 1..11; the last two have no data-source reason of their own.
    static const int32 kReasons[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 6};
    int32 value = static_cast<int32>(reason);
    if (value < 1 || value > 11)
        return static_cast<EDataInterruptionReason>(0);
    return static_cast<EDataInterruptionReason>(kReasons[value - 1]);
}

} // namespace datasource
} // namespace esm
