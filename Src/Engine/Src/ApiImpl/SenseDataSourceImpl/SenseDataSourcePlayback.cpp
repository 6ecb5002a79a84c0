// The playback controls of the engine-backed source over the provider's playback source, and its
// reopening over a recording or a simulated route. The live source has no playback source: its
// controls answer as a source that is not initialised.
#include <API/Route.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/Navigation/RouteSys.h>
#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/EventSources/IEventSource.h>

namespace qorImpl {

namespace ds = esm::datasource;

namespace {

// A source that could not be reopened reports the engine as not initialised.
constexpr int kReopenFailed = -40;

using TPlayback = pz::shared_ptr<ds::IPlaybackDataSource>;

pz::StringA PathUtf8(const qor::String& text)
{
    pz::StringA out;
    if (const qor::IString* string = text.getConst())
        if (string->GetData())
            out.SetString(string->GetData(), uint32(string->GetLength()));
    return out;
}

TPlayback PlaybackOfPath(const pz::StringA& path)
{
    if (const auto& make = SenseEngineSeams::TPathPlayback::GetMaker())
        return make(path);
    return ds::IDataSourceFactory::CreatePlaybackDataSource(path);
}

TPlayback PlaybackOfReader(pz::shared_ptr<esm::datastorage::ILogReader> reader)
{
    if (const auto& make = SenseEngineSeams::TReaderPlayback::GetMaker())
        return make(std::move(reader));
    return ds::IDataSourceFactory::CreatePlaybackDataSource(std::move(reader));
}

pz::shared_ptr<esm::datastorage::ILogReader> ReaderOfRoute(pz::shared_ptr<esm::datatypes::IRouteObject> route)
{
    if (const auto& make = SenseEngineSeams::TRouteReader::GetMaker())
        return make(std::move(route));
    return pz::make_shared<esm::datastorage::RouteReader>(std::move(route));
}

// The playback of a simulated drive along route; empty when the route has no live route object,
// its reader does not start or no playback source is made over it.
TPlayback PlaybackOfRoute(const qor::Route& route)
{
    const auto* api = dynamic_cast<const CRoute*>(route.getConst());
    const pz::shared_ptr<CRouteSys> live = api ? api->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!live)
        return TPlayback();
    const pz::shared_ptr<esm::datatypes::IRouteObject> object = live->GetEventSourceRoute();
    const pz::shared_ptr<esm::datastorage::ILogReader> reader = ReaderOfRoute(object);
    if (!reader || !reader->Init(pz::StringW()))
        return TPlayback();
    TPlayback playback = PlaybackOfReader(reader);
    if (playback)
        playback->SetRoute(object);
    return playback;
}

} // namespace

TPlayback SenseDataSourceImpl_Internal::Playback() const
{
    return m_positionProvider ? m_positionProvider->GetPlaybackDataSource() : TPlayback();
}

void SenseDataSourceImpl_Internal::step()
{
    if (const TPlayback playback = Playback())
        playback->Step();
}

float SenseDataSourceImpl_Internal::getSpeedMultiplier() const
{
    const TPlayback playback = Playback();
    return playback ? float(playback->GetPlaybackSpeed()) : 1.0f;
}

void SenseDataSourceImpl_Internal::setSpeedMultiplier(float multiplier)
{
    const TPlayback playback = Playback();
    // Map matching paces itself on the positions it is given: it hears only of a speed the
    // playback took, so that a refused one leaves both at the old pace.
    if (!playback || !playback->SetPlaybackSpeed(double(multiplier)))
        return;
    const pz::shared_ptr<esm::eventsource::IEventSource> matching = m_positionProvider->GetMMEventSource();
    if (!matching)
        return;
    const CString empty;
    qor::List<qor::Parameter> speed;
    speed.push_back(qor::Parameter(new CParameter(CString(u"playbackSpeedMultiplier", -1), double(multiplier), &empty),
                                   qor::AdoptTag{}));
    matching->SetPreferences(esm::datatypes::DT_Position, speed);
}

float SenseDataSourceImpl_Internal::getMinSpeedMultiplier() const
{
    return float(ds::IPlaybackDataSource::GetPlaybackMinSpeedMultiplier());
}

float SenseDataSourceImpl_Internal::getMaxSpeedMultiplier() const
{
    return float(ds::IPlaybackDataSource::GetPlaybackMaxSpeedMultiplier());
}

int64_t SenseDataSourceImpl_Internal::getCurrentPosition() const
{
    const TPlayback playback = Playback();
    return playback ? int64_t(playback->GetCurrentOffsetInMillis()) : 0;
}

int64_t SenseDataSourceImpl_Internal::setCurrentPosition(int64_t milliseconds)
{
    const TPlayback playback = Playback();
    if (!playback)
        return 0;
    const int64_t before = int64_t(playback->GetCurrentOffsetInMillis());
    playback->Seek(long(milliseconds));
    return before;
}

int64_t SenseDataSourceImpl_Internal::getDuration() const
{
    const TPlayback playback = Playback();
    return playback ? int64_t(playback->GetTotalLogDurationInMillis()) : 0;
}

void SenseDataSourceImpl_Internal::setLoopMode(bool loop)
{
    if (const TPlayback playback = Playback())
        playback->SetLoopMode(loop);
}

qor::String SenseDataSourceImpl_Internal::getLogPath() const
{
    const TPlayback playback = Playback();
    if (!playback)
        return qor::String();
    return qor::String(pz::StringA(playback->GetPath()).GetPtr());
}

template <class F> int SenseDataSourceImpl_Internal::Reopen(F open)
{
    // Each listener leaves with its engine registrations and comes back over the new source in
    // kind and registration order, without engine parameters and without direct calls.
    const std::map<qor::sense::EDataType, std::vector<SenseDataSourceListener>> listeners = GetListeners();
    for (const auto& kind : listeners)
        for (const SenseDataSourceListener& wrapper : kind.second)
            removeListener(wrapper.GetListener());
    const TPlayback playback = open();
    if (!playback || !Init(playback))
        return kReopenFailed;
    for (const auto& kind : listeners)
        for (const SenseDataSourceListener& wrapper : kind.second)
            addListener(wrapper.GetListener(), kind.first, qor::List<qor::Parameter>(), false);
    return 0;
}

int SenseDataSourceImpl_Internal::setLogPath(const qor::String& path)
{
    return Reopen([&path]() { return PlaybackOfPath(PathUtf8(path)); });
}

qor::Route SenseDataSourceImpl_Internal::getRoute() const { return qor::Route(); }

int SenseDataSourceImpl_Internal::setRoute(const qor::Route& route)
{
    return Reopen([&route]() { return PlaybackOfRoute(route); });
}

} // namespace qorImpl
