// The position provider of a live or application-fed source, and the providers' common parts.
#include <EventSource/PositionProviders/PositionProvider.h>

#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/EventSources/IEventSource.h>
#include <EventSource/MapMatching/IMapMatch.h>
#include <EventSource/RouteBuilder.h>

#include <chrono>

namespace esm {
namespace newdp {

namespace {

int64 SystemWallClockMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A function-local static is constructed on first use, so the clock can be set or read during
// static initialisation too. Null stands for the system clock.
std::atomic<PositionProvider::TWallClock>& WallClock()
{
    static std::atomic<PositionProvider::TWallClock> clock{nullptr};
    return clock;
}

} // namespace

// The clock is shared by all providers in the process, and null brings the system clock back. A
// provider made earlier keeps the last time it took from the previous clock.
void PositionProvider::SetWallClock(TWallClock clock) { WallClock().store(clock); }

int64 PositionProvider::WallClockMicros()
{
    // Loaded once, so the pointer that is tested is also the one called even if SetWallClock runs
    // in between.
    const TWallClock clock = WallClock().load();
    return clock ? clock() : SystemWallClockMicros();
}

// The period for GetImprovedPosition counts from construction, so the first position is not
// flagged until a full period has passed.
PositionProvider::PositionProvider(pz::shared_ptr<datasource::IDataSource> dataSource,
                                   pz::shared_ptr<eventsource::IEventSourceManager> manager)
    : m_eventSourceManager(std::move(manager)), m_dataSource(std::move(dataSource)),
      m_lastImprovedMicros(WallClockMicros())
{
}

// Tells live sources (0), playbacks (1), playbacks of storage type 2 (2) and everything else,
// including no source (3), apart.
int PositionProvider::GetType() const
{
    const pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    if (!source)
        return 3;
    switch (source->GetDataSourceType()) {
    case 0:
        return 0;
    case 1: {
        const pz::shared_ptr<datasource::IPlaybackDataSource> playback = GetPlaybackDataSource();
        // The base GetPlaybackDataSource returns null, so a provider that does not override it
        // reports 1 for a playback source.
        return playback && playback->GetStorageType() == 2 ? 2 : 1;
    }
    default:
        return 3;
    }
}

// Turns the manager's pair of status and source into one pointer: it is set only if the status is
// 0 and a source was made, so callers have a single thing to test.
pz::shared_ptr<eventsource::IEventSource> PositionProvider::Request(eventsource::EEventSourceID id,
                                                                   const pz::shared_ptr<datasource::IDataSource>& source) const
{
    if (!m_eventSourceManager)
        return pz::shared_ptr<eventsource::IEventSource>();
    eventsource::IEventSourceManager::PResult made = m_eventSourceManager->GetEventSource(id, source);
    if (made.second != 0 || !made.first)
        return pz::shared_ptr<eventsource::IEventSource>();
    return made.first;
}

// Calling it again after success changes nothing and returns 0. It only obtains the event sources;
// the data source itself is not started here.
int PositionProvider::Start()
{
    if (GetMMEventSource())
        return 0;
    const pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    pz::shared_ptr<eventsource::IEventSource> fusion = Request(eventsource::EEventSourceID(16), source);
    if (!fusion)
        return 7;
    pz::shared_ptr<eventsource::IEventSource> matching = Request(eventsource::EEventSourceID(19), source);
    if (!matching)
        return 7;
    // Both sources are requested without the lock and stored under one, so a reader does not find
    // matching without fusion, and a refusal of either stores neither.
    pz::ThreadSyncLock lock(m_lock);
    m_sfEventSource = std::move(fusion);
    m_mmEventSource = std::move(matching);
    return 0;
}

// Detaching is expressed as a route object with id 0 and no links, so a null route from the caller
// is not passed on as null.
void PositionProvider::AttachRouteTo(datasource::IDataSource& source, pz::shared_ptr<datatypes::IRouteObject> route)
{
    source.SetRoute(route ? std::move(route) : RouteBuilder::BuildEmptyRouteObject(0));
}

// Returns 0 even when there is no source to attach the route to.
int PositionProvider::AttachPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route)
{
    if (const pz::shared_ptr<datasource::IDataSource> source = GetDataSource())
        AttachRouteTo(*source, std::move(route));
    return 0;
}

pz::shared_ptr<datatypes::IData> PositionProvider::GetRawData(datatypes::EDataType kind) const
{
    const pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    return source ? source->GetLatestData(kind) : pz::shared_ptr<datatypes::IData>();
}

// Gives the current matched position and whether it is due, meaning that more than the engine's
// minimum period has passed since the last flagged one. The position is returned in either case;
// the flag alone is rate-limited.
std::pair<pz::shared_ptr<datatypes::IPosition>, bool> PositionProvider::GetImprovedPosition()
{
    const pz::shared_ptr<eventsource::IEventSource> matching = GetMMEventSource();
    if (!matching)
        return {pz::shared_ptr<datatypes::IPosition>(), false};
    pz::shared_ptr<datatypes::IPosition> position = CurrentImprovedPosition(*this);
    // A position of fix quality 0 is passed on unflagged and leaves m_lastImprovedMicros alone, so
    // it does not use up the period.
    if (!position || position->GetFixQuality() == 0)
        return {position, false};
    const pz::shared_ptr<mm::IMapMatch> engine = matching->GetMMPtr();
    if (!engine)
        return {position, false};
    const int64 now = WallClockMicros();
    const int64 period = engine->GetMinPeriod();
    // The comparison is strict and in microseconds: with last at 1000000 and a period of 900000, a
    // call at 1900000 is not flagged and one at 1900001 is. If another thread has meanwhile stored
    // a later time than now, the difference is negative and nothing is flagged.
    int64 last = m_lastImprovedMicros.load();
    // Of callers racing over the same elapsed period, only the one whose exchange succeeds flags.
    const bool flagged = period < now - last && m_lastImprovedMicros.compare_exchange_strong(last, now);
    return {position, flagged};
}

// Mount data comes from the fusion source, so it is empty until Start has stored one.
pz::shared_ptr<datatypes::IData> PositionProvider::GetMountInformation() const
{
    const pz::shared_ptr<eventsource::IEventSource> fusion = GetSFEventSource();
    return fusion ? fusion->GetData(datatypes::DT_MountInformation, 0) : pz::shared_ptr<datatypes::IData>();
}

// This and the two event source getters return a copy made under m_lock. The caller can use it
// after the lock is released, even if a setter replaces the member meanwhile.
pz::shared_ptr<datasource::IDataSource> PositionProvider::GetDataSource() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_dataSource;
}

// A plain provider has no playback; the playback providers override this, and GetType relies on
// it.
pz::shared_ptr<datasource::IPlaybackDataSource> PositionProvider::GetPlaybackDataSource() const
{
    return pz::shared_ptr<datasource::IPlaybackDataSource>();
}

pz::shared_ptr<eventsource::IEventSource> PositionProvider::GetSFEventSource() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_sfEventSource;
}

pz::shared_ptr<eventsource::IEventSource> PositionProvider::GetMMEventSource() const
{
    pz::ThreadSyncLock lock(m_lock);
    return m_mmEventSource;
}

void PositionProvider::SetSFEventSource(pz::shared_ptr<eventsource::IEventSource> source)
{
    pz::ThreadSyncLock lock(m_lock);
    m_sfEventSource = std::move(source);
}

void PositionProvider::SetMMEventSource(pz::shared_ptr<eventsource::IEventSource> source)
{
    pz::ThreadSyncLock lock(m_lock);
    m_mmEventSource = std::move(source);
}

void PositionProvider::SetDataSource(pz::shared_ptr<datasource::IDataSource> source)
{
    pz::ThreadSyncLock lock(m_lock);
    m_dataSource = std::move(source);
}

// Works on the interface, so it serves every kind of provider. A missing matching source or
// missing data gives an empty pointer.
pz::shared_ptr<datatypes::IPosition> CurrentImprovedPosition(const IPositionProvider& provider)
{
    const pz::shared_ptr<eventsource::IEventSource> matching = provider.GetMMEventSource();
    const pz::shared_ptr<datatypes::IData> data =
        matching ? matching->GetData(datatypes::DT_Position, 0) : pz::shared_ptr<datatypes::IData>();
    return data ? data->CastPtr<datatypes::IPosition>() : pz::shared_ptr<datatypes::IPosition>();
}

// The status is 0 with a provider and 7 if none could be created. The provider still has to be
// started by the caller.
IPositionProvider::PProduced IPositionProvider::Produce(pz::shared_ptr<datasource::IDataSource> dataSource)
{
    pz::shared_ptr<IPositionProvider> provider = pz::make_shared<PositionProvider>(std::move(dataSource));
    return {provider ? 0 : 7, provider};
}

// Storage type 2 selects the simulation provider. A null playback ends up with the log provider,
// whose Start then returns 7.
IPositionProvider::PProduced IPositionProvider::Produce(pz::shared_ptr<datasource::IPlaybackDataSource> playback)
{
    pz::shared_ptr<IPositionProvider> provider;
    if (playback && playback->GetStorageType() == 2)
        provider = pz::make_shared<SimulationPositionProvider>(std::move(playback));
    else
        provider = pz::make_shared<LogPositionProvider>(std::move(playback));
    return {provider ? 0 : 7, provider};
}

} // namespace newdp
} // namespace esm
