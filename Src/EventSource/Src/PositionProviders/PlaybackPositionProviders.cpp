// The position providers of a recording's playback and of a route simulation.
#include <EventSource/PositionProviders/PositionProvider.h>

#include <API/Parameter.h>
#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/DataTypes/IRouteObject.h>

#include <chrono>
#include <thread>

namespace esm {
namespace newdp {

namespace {

// The playback sets Playing on its timer thread, normally within one 10 ms tick.
bool WaitUntilPlaying(datasource::IDataSource& source)
{
    // A steady clock keeps the wait at its set length even if the system time is changed
    // meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPlayingWaitMillis);
    while (source.GetState() != datasource::Playing) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Accepts null, so a provider built without a playback can be destroyed through it too.
void PauseUnlessStopped(datasource::IDataSource* source)
{
    if (source && source->GetState() != datasource::Stopped)
        source->PauseSource();
}

} // namespace

// The base is initialised first and gets a copy; only then is playback moved into m_playback. Both
// refer to the same source.
LogPositionProvider::LogPositionProvider(pz::shared_ptr<datasource::IPlaybackDataSource> playback,
                                         pz::shared_ptr<eventsource::IEventSourceManager> manager)
    : PositionProvider(playback, std::move(manager)), m_playback(std::move(playback))
{
}

LogPositionProvider::~LogPositionProvider() { PauseUnlessStopped(m_playback.get()); }

// Returns 0 once the playback reports Playing, and 7 if there is no playback, a source is refused
// or the wait runs out.
int LogPositionProvider::Start()
{
    if (!m_playback)
        return 7;
    // A paused playback that already has its matching source goes on with the sources it has; in
    // other states both are requested anew.
    if (GetMMEventSource() && m_playback->GetState() == datasource::Paused) {
        m_playback->ResumeSource();
        return WaitUntilPlaying(*m_playback) ? 0 : 7;
    }
    pz::shared_ptr<eventsource::IEventSource> fusion = Request(eventsource::EEventSourceID(16), m_playback);
    if (!fusion)
        return 7;
    SetSFEventSource(std::move(fusion));
    pz::shared_ptr<eventsource::IEventSource> matching = Request(eventsource::EEventSourceID(19), m_playback);
    if (!matching)
        return 7;
    SetMMEventSource(std::move(matching));
    // Started last, so a refused fusion or matching source returns before the playback runs.
    m_playback->StartSource();
    return WaitUntilPlaying(*m_playback) ? 0 : 7;
}

// Pauses rather than stops and keeps the event sources, so that a later Start can take the resume
// path. 2 means there was nothing to stop.
int LogPositionProvider::Stop()
{
    if (!m_playback || m_playback->GetState() == datasource::Stopped)
        return 2;
    m_playback->PauseSource();
    return 0;
}

pz::shared_ptr<datasource::IPlaybackDataSource> LogPositionProvider::GetPlaybackDataSource() const { return m_playback; }

// playback is copied, not moved, because the later initialisers still read it. The storage id is
// taken here once; AttachPlannedRoute compares route ids with it.
SimulationPositionProvider::SimulationPositionProvider(pz::shared_ptr<datasource::IPlaybackDataSource> playback,
                                                       pz::shared_ptr<eventsource::IEventSourceManager> manager)
    : PositionProvider(playback, std::move(manager)), m_playback(playback),
      m_storageId(playback ? playback->GetStorageId() : 0)
{
}

SimulationPositionProvider::~SimulationPositionProvider()
{
    const pz::shared_ptr<datasource::IPlaybackDataSource> playback = Playback();
    PauseUnlessStopped(playback.get());
}

// Hands out a copy taken under the lock because AttachPlannedRoute can replace m_playback. The
// caller's copy keeps the old playback alive until the caller is done, so methods take it once and
// work on that.
pz::shared_ptr<datasource::IPlaybackDataSource> SimulationPositionProvider::Playback() const
{
    pz::ThreadSyncLock lock(m_playbackLock);
    return m_playback;
}

pz::shared_ptr<datasource::IPlaybackDataSource> SimulationPositionProvider::GetPlaybackDataSource() const
{
    return Playback();
}

// Returns 1 if already playing, 0 when started or resumed and 7 on failure. Unlike the log
// provider it does not wait for Playing but trusts the result of the call.
int SimulationPositionProvider::Start()
{
    const pz::shared_ptr<datasource::IPlaybackDataSource> playback = Playback();
    if (!playback)
        return 7;
    if (playback->GetState() == datasource::Playing)
        return 1;
    // A matching source is stored just before the first start, so finding one means the playback
    // is to be resumed, not started.
    if (GetMMEventSource())
        return playback->ResumeSource() ? 0 : 7;
    pz::shared_ptr<eventsource::IEventSource> matching = Request(eventsource::EEventSourceID(20), playback);
    if (!matching)
        return 7;
    SetMMEventSource(std::move(matching));
    return playback->StartSource() ? 0 : 7;
}

int SimulationPositionProvider::Stop()
{
    const pz::shared_ptr<datasource::IPlaybackDataSource> playback = Playback();
    if (!playback || playback->GetState() == datasource::Stopped)
        return 2;
    return playback->PauseSource() ? 0 : 7;
}

// Chooses between three cases: no route or another id stops the playback and attaches what was
// given; the same id with equal content attaches it and lets the playback run on; the same id with
// different content builds a new playback over the new route. With storage id 7, for instance, a
// route of id 9 takes the first way.
int SimulationPositionProvider::AttachPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route)
{
    const pz::shared_ptr<datasource::IPlaybackDataSource> playback = Playback();
    if (!playback)
        return 0;
    if (!route || route->GetId() != m_storageId) {
        playback->StopSource();
        AttachRouteTo(*playback, std::move(route));
        return 0;
    }
    const pz::shared_ptr<datatypes::IData> latest = playback->GetLatestData(datatypes::DT_RouteObject);
    // With no route among the latest data, playing stays empty and the code goes on to rebuild.
    const pz::shared_ptr<datatypes::IRouteObject> playing =
        latest ? latest->CastPtr<datatypes::IRouteObject>() : pz::shared_ptr<datatypes::IRouteObject>();
    if (playing && playing->Equal(route)) {
        AttachRouteTo(*playback, std::move(route));
        return 0;
    }

    // The same route id with other links: a new simulation over the new route.
    playback->StopSource();
    pz::shared_ptr<datastorage::RouteReader> reader = pz::make_shared<datastorage::RouteReader>(route);
    if (!reader || !reader->Init(pz::StringW()))
        return 7;
    // Listeners and speed are read from the old playback so they can be carried over to its
    // replacement; without this, position listeners would stay behind on the stopped one.
    const datasource::PListeners listeners = playback->ExportListeners(datatypes::DT_Position);
    const double speed = playback->GetPlaybackSpeed();
    pz::shared_ptr<datasource::IPlaybackDataSource> rebuilt = datasource::IDataSourceFactory::CreatePlaybackDataSource(reader);
    if (!rebuilt)
        return 7;
    {
        // The lock covers the assignment alone; requesting the matching source and starting the
        // playback happen outside it.
        pz::ThreadSyncLock lock(m_playbackLock);
        m_playback = rebuilt;
    }
    // The base class keeps its own pointer to the source. Both have to change together, or GetType
    // and GetRawData would go on asking the old playback.
    SetDataSource(rebuilt);
    pz::shared_ptr<eventsource::IEventSource> matching = Request(eventsource::EEventSourceID(20), rebuilt);
    // 4 differs from the 7 above in that the new playback has already taken the old one's place.
    if (!matching)
        return 4;
    SetMMEventSource(std::move(matching));
    rebuilt->StartSource();
    // The reader was given a copy of route, so this last use may move it.
    AttachRouteTo(*rebuilt, std::move(route));
    rebuilt->ImportListeners(listeners, datatypes::DT_Position, datasource::PParameters());
    rebuilt->SetPlaybackSpeed(speed);
    return 0;
}

} // namespace newdp
} // namespace esm
