// The two concrete API data sources. What reaches the engine's data source directly is answered
// here over the provider's source, and the engine registration of listeners goes through the
// proxy listener; the engine's latest records, the preferences, the mock data and the playback
// over a file or a route are not built yet and answer as a source that is not initialised.
#include <API/Route.h>
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>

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

int SenseDataSourceImpl_Internal::setPreferences(EDataType, const qor::List<qor::Parameter>&) { return kNotInitialised; }

qor::SearchableParameterList SenseDataSourceImpl_Internal::getPreferences(EDataType) const
{
    return qor::SearchableParameterList();
}

qor::Listener<qor::sense::IPlayback> SenseDataSourceImpl_Internal::getPlayback()
{
    if (IsInitialised() && !m_positionProvider->GetPlaybackDataSource())
        return qor::Listener<qor::sense::IPlayback>();
    return qor::Listener<qor::sense::IPlayback>(static_cast<qor::sense::IPlayback*>(this));
}

int SenseDataSourceImpl_Internal::setMockData(EDataType, std::shared_ptr<qor::sense::IData>) { return kNotInitialised; }

bool SenseDataSourceImpl_Internal::isMockData(EDataType) const { return false; }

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

std::shared_ptr<qor::sense::IData> SenseDataSourceImpl_Internal::GetEsmLatestData(EDataType) const { return nullptr; }

void SenseDataSourceImpl_Internal::step() {}

float SenseDataSourceImpl_Internal::getSpeedMultiplier() const { return 1.0f; }

void SenseDataSourceImpl_Internal::setSpeedMultiplier(float) {}

float SenseDataSourceImpl_Internal::getMinSpeedMultiplier() const
{
    return float(esm::datasource::IPlaybackDataSource::GetPlaybackMinSpeedMultiplier());
}

float SenseDataSourceImpl_Internal::getMaxSpeedMultiplier() const
{
    return float(esm::datasource::IPlaybackDataSource::GetPlaybackMaxSpeedMultiplier());
}

int64_t SenseDataSourceImpl_Internal::getCurrentPosition() const { return 0; }

int64_t SenseDataSourceImpl_Internal::setCurrentPosition(int64_t) { return 0; }

int64_t SenseDataSourceImpl_Internal::getDuration() const { return 0; }

void SenseDataSourceImpl_Internal::setLoopMode(bool) {}

qor::String SenseDataSourceImpl_Internal::getLogPath() const { return qor::String(); }

int SenseDataSourceImpl_Internal::setLogPath(const qor::String&) { return kNotInitialised; }

qor::Route SenseDataSourceImpl_Internal::getRoute() const { return qor::Route(); }

int SenseDataSourceImpl_Internal::setRoute(const qor::Route&) { return kNotInitialised; }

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
    return m_source->setPreferences(kind, parameters);
}

qor::SearchableParameterList SenseDataSourceImpl_External::getPreferences(EDataType kind) const
{
    return m_source->getPreferences(kind);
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
    if (int(kind) == 9 || int(kind) == 12 || int(kind) == 13 || int(kind) < 0 || int(kind) > 13)
        return nullptr;
    return m_source->getLatestData(kind);
}

} // namespace qorImpl
