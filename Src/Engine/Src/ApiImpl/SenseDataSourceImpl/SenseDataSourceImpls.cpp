// The two concrete API data sources: the engine-backed one answers over the provider's engine
// source and event sources, the application-backed one forwards to the application's source and
// adds the engine side's preferences and records. The playback controls are in
// SenseDataSourcePlayback.cpp.
#include <API/Position.h>
#include <API/Route.h>
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/MockPosition.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/EventSources/IEventSource.h>

namespace qorImpl {

using qor::sense::EDataType;

namespace {

constexpr int kNotInitialised = -40;
constexpr int kRefused = -35;

int Control(bool done) { return done ? 0 : kRefused; }

// The engine data source behind the provider; empty while not initialised.
pz::shared_ptr<esm::datasource::IDataSource> EngineOf(const pz::shared_ptr<esm::newdp::IPositionProvider>& provider)
{
    return provider ? provider->GetDataSource() : pz::shared_ptr<esm::datasource::IDataSource>();
}

// An engine preference result as an API result.
int PreferenceResult(int engine)
{
    static constexpr int kResults[] = {0, -5, -15, -11, -37, -1, -7, -4};
    return engine >= 0 && engine < int(sizeof(kResults) / sizeof(kResults[0])) ? kResults[engine] : -1;
}

void Append(qor::SearchableParameterList& out, const qor::List<qor::Parameter>& parameters)
{
    if (const qor::IList<qor::IParameter>* list = parameters.getConst())
        for (qor::Parameter parameter : list->ToStd())
            out.push_back(std::move(parameter));
}

// The preferences of the engine source and of the provider's fusion and map-matching event
// sources, in this order. The interface default of an event source adds nothing.
void AppendEnginePreferences(qor::SearchableParameterList& out, const esm::newdp::IPositionProvider& provider,
                             esm::datatypes::EDataType kind)
{
    if (const auto engine = provider.GetDataSource())
        Append(out, engine->GetPreferences(kind));
    for (const auto& events : {provider.GetSFEventSource(), provider.GetMMEventSource()})
        if (events)
            Append(out, events->GetPreferences(kind));
}

// The public record of the provider's improved position (9) or mount information (13).
std::shared_ptr<qor::sense::IData> ProviderRecord(esm::newdp::IPositionProvider& provider, EDataType kind)
{
    if (kind == qor::sense::ImprovedPosition)
        return qor2esm::BuildDataAdapter(esm::datatypes::DataPtr(provider.GetImprovedPosition().first));
    return qor2esm::BuildDataAdapter(provider.GetMountInformation());
}

} // namespace

bool SenseDataSourceImpl_Internal::Init(const pz::shared_ptr<esm::datasource::IDataSource>& engine)
{
    return InitOver(engine);
}

bool SenseDataSourceImpl_Internal::Init(const pz::shared_ptr<esm::datasource::IPlaybackDataSource>& engine)
{
    return InitOver(engine);
}


int SenseDataSourceImpl_Internal::stop()
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    return Control(engine->StopSource());
}

int SenseDataSourceImpl_Internal::start()
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    return Control(engine->StartSource());
}

int SenseDataSourceImpl_Internal::pause()
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    return Control(engine->PauseSource());
}

int SenseDataSourceImpl_Internal::resume()
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    return Control(engine->ResumeSource());
}

bool SenseDataSourceImpl_Internal::isStopped() const
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return false;
    return int(engine->GetState()) == 4;
}

qor::sense::EPlayingStatus SenseDataSourceImpl_Internal::getState() const
{
    const auto engine = EngineOf(m_positionProvider);
    return engine ? ToQorPlayingStatus(engine->GetState()) : qor::sense::Unknown;
}

int SenseDataSourceImpl_Internal::getDataSourceType() const
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return 0;
    return engine->GetDataSourceType() == 1 ? 2 : 1;
}

bool SenseDataSourceImpl_Internal::isDataTypeAvailable(EDataType kind) const
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return false;
    esm::datatypes::EDataType engineKind;
    return qor2esm::EsmKindOf(kind, engineKind) && engine->IsDataTypeAvailable(engineKind);
}

qor::String SenseDataSourceImpl_Internal::getDataTypeDescription(EDataType kind) const
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return qor::String();
    return qor::String(engine->GetDataTypeDescription(qor2esm::EsmKindOf(kind)).GetPtr());
}

qor::List<EDataType> SenseDataSourceImpl_Internal::getAvailableDataTypes() const
{
    qor::List<EDataType> kinds;
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kinds;
    for (const esm::datatypes::EDataType engineKind : engine->GetAvailableDataTypes()) {
        EDataType kind;
        if (int(engineKind) >= 1 && int(engineKind) <= 14 && qor2esm::QorKindOf(engineKind, kind))
            kinds.push_back(EDataType(kind));
    }
    return kinds;
}

std::shared_ptr<qor::sense::IData> SenseDataSourceImpl_Internal::getLatestData(EDataType kind) const
{
    if (!IsInitialised())
        return nullptr;
    return SenseDataSource::getLatestData(kind);
}

int SenseDataSourceImpl_Internal::setPreferences(EDataType kind, const qor::List<qor::Parameter>& parameters)
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    qor::List<qor::Parameter> keyed;
    if (const qor::IList<qor::IParameter>* list = parameters.getConst())
        for (qor::Parameter parameter : list->ToStd())
            if (parameter.getConst() && parameter->GetKey().GetLength() > 0)
                keyed.push_back(std::move(parameter));
    const esm::datatypes::EDataType engineKind = qor2esm::EsmKindOf(kind);
    // A missing event source counts as one that takes no preferences (the engine's 7).
    const auto eventSourceResult = [&](const pz::shared_ptr<esm::eventsource::IEventSource>& events) {
        return PreferenceResult(events ? events->SetPreferences(engineKind, keyed) : 7);
    };
    const int fusion = eventSourceResult(m_positionProvider->GetSFEventSource());
    const int matching = eventSourceResult(m_positionProvider->GetMMEventSource());
    const int own = PreferenceResult(engine->SetPreferences(engineKind, keyed));
    return fusion == 0 || matching == 0 ? 0 : own;
}

qor::SearchableParameterList SenseDataSourceImpl_Internal::getPreferences(EDataType kind) const
{
    qor::SearchableParameterList preferences;
    if (m_positionProvider)
        AppendEnginePreferences(preferences, *m_positionProvider, qor2esm::EsmKindOf(kind));
    return preferences;
}

qor::Listener<qor::sense::IPlayback> SenseDataSourceImpl_Internal::getPlayback()
{
    if (IsInitialised() && !m_positionProvider->GetPlaybackDataSource())
        return qor::Listener<qor::sense::IPlayback>();
    return qor::Listener<qor::sense::IPlayback>(static_cast<qor::sense::IPlayback*>(this));
}

int SenseDataSourceImpl_Internal::setMockData(EDataType kind, std::shared_ptr<qor::sense::IData> data)
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine)
        return kNotInitialised;
    if (int(kind) < 0 || int(kind) > 13)
        return -15;
    if (!data) {
        engine->SetDataModifiers(qor2esm::EsmKindOf(kind), esm::datasource::PDataModifier());
        return 0;
    }
    if (kind != qor::sense::Position)
        return -4;
    // Only a position has anything to put in the engine's positions: other records install nothing.
    std::shared_ptr<const qor::sense::IPosition> mock = std::dynamic_pointer_cast<const qor::sense::IPosition>(data);
    if (!mock || (data->getType() != qor::sense::Position && data->getType() != qor::sense::ImprovedPosition))
        return -15;
    engine->SetDataModifiers(esm::datatypes::DT_Position, MockPositionModifier(std::move(mock)));
    return 0;
}

bool SenseDataSourceImpl_Internal::isMockData(EDataType kind) const
{
    const auto engine = EngineOf(m_positionProvider);
    if (!engine || int(kind) < 0 || int(kind) > 13)
        return false;
    return engine->IsDataModifier(qor2esm::EsmKindOf(kind));
}

int SenseDataSourceImpl_Internal::AddProxyListener(EDataType kind, const qor::List<qor::Parameter>& parameters)
{
    if (!IsInitialised())
        return kNotInitialised;
    return ProxyListener::Attach(m_positionProvider, m_proxyListener, kind, parameters);
}

int SenseDataSourceImpl_Internal::RemoveProxyListener(EDataType kind)
{
    if (!IsInitialised())
        return kNotInitialised;
    return ProxyListener::Detach(m_positionProvider, m_proxyListener, kind);
}

std::shared_ptr<qor::sense::IData> SenseDataSourceImpl_Internal::GetEsmLatestData(EDataType kind) const
{
    if (!m_positionProvider)
        return nullptr;
    if (kind == qor::sense::ImprovedPosition || kind == qor::sense::MountInformation)
        return ProviderRecord(*m_positionProvider, kind);
    esm::datatypes::EDataType engineKind;
    if (kind == qor::sense::Reserved12 || !qor2esm::EsmKindOf(kind, engineKind))
        return nullptr;
    return qor2esm::BuildDataAdapter(m_positionProvider->GetRawData(engineKind));
}

bool SenseDataSourceImpl_External::Init()
{
    // The provider reads the application's samples through an adapter in front of the source.
    return InitOver(pz::shared_ptr<esm::datasource::IDataSource>(DataSourceAdapter::ProduceDataSourceAdapter(m_source)));
}

int SenseDataSourceImpl_External::stop() { return m_source->stop(); }

int SenseDataSourceImpl_External::start() { return m_source->start(); }

bool SenseDataSourceImpl_External::isStopped() const { return m_source->isStopped(); }

int SenseDataSourceImpl_External::getDataSourceType() const { return m_source->getDataSourceType(); }

bool SenseDataSourceImpl_External::isDataTypeAvailable(EDataType kind) const
{
    return m_source->isDataTypeAvailable(kind);
}

qor::String SenseDataSourceImpl_External::getDataTypeDescription(EDataType kind) const
{
    return m_source->getDataTypeDescription(kind);
}

qor::List<EDataType> SenseDataSourceImpl_External::getAvailableDataTypes() const
{
    return m_source->getAvailableDataTypes();
}

std::shared_ptr<qor::sense::IData> SenseDataSourceImpl_External::getLatestData(EDataType kind) const
{
    return SenseDataSource::getLatestData(kind);
}

int SenseDataSourceImpl_External::setPreferences(EDataType kind, const qor::List<qor::Parameter>& parameters)
{
    // The engine side takes what it can; the application's source gives the answer.
    const esm::datatypes::EDataType engineKind = qor2esm::EsmKindOf(kind);
    if (m_positionProvider)
        for (const auto& events : {m_positionProvider->GetSFEventSource(), m_positionProvider->GetMMEventSource()})
            if (events)
                events->SetPreferences(engineKind, parameters);
    return m_source->setPreferences(kind, parameters);
}

qor::SearchableParameterList SenseDataSourceImpl_External::getPreferences(EDataType kind) const
{
    qor::SearchableParameterList preferences;
    if (m_positionProvider)
        AppendEnginePreferences(preferences, *m_positionProvider, qor2esm::EsmKindOf(kind));
    Append(preferences, m_source->getPreferences(kind));
    return preferences;
}

qor::Listener<qor::sense::IPlayback> SenseDataSourceImpl_External::getPlayback() { return m_source->getPlayback(); }

int SenseDataSourceImpl_External::setMockData(EDataType kind, std::shared_ptr<qor::sense::IData> data)
{
    return m_source->setMockData(kind, std::move(data));
}

bool SenseDataSourceImpl_External::isMockData(EDataType kind) const { return m_source->isMockData(kind); }

bool SenseDataSourceImpl_External::pushData(std::shared_ptr<qor::sense::IData> data)
{
    return m_source->pushData(std::move(data));
}

int SenseDataSourceImpl_External::AddProxyListener(EDataType kind, const qor::List<qor::Parameter>& parameters)
{
    return ProxyListener::Attach(m_positionProvider, m_proxyListener, kind, parameters);
}

int SenseDataSourceImpl_External::RemoveProxyListener(EDataType kind)
{
    return ProxyListener::Detach(m_positionProvider, m_proxyListener, kind);
}

std::shared_ptr<qor::sense::IData> SenseDataSourceImpl_External::GetEsmLatestData(EDataType kind) const
{
    if (kind == qor::sense::ImprovedPosition || kind == qor::sense::MountInformation)
        return m_positionProvider ? ProviderRecord(*m_positionProvider, kind) : nullptr;
    if (kind == qor::sense::Reserved12 || int(kind) < 0 || int(kind) > 13)
        return nullptr;
    return m_source->getLatestData(kind);
}

} // namespace qorImpl
