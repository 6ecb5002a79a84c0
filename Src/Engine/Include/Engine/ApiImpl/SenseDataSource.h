#pragma once
// The engine's data sources of the positioning API: the device's live sensors, the playback of a
// recording, a simulated drive along a route, a wrapper of an application's own source, and an
// inert placeholder. The shared base keeps the application's listeners per record kind (each one
// a SenseDataSourceListener, which carries calls over to the API thread), hands them the engine's
// records and the improved position, and sits on an engine position provider. Every source but
// the placeholder is registered with the position service from its factory to its destruction.
#include <API/DataSource.h>
#include <API/List.h>
#include <API/Parameter.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Engine/ApiImpl/ProxyListener.h>
#include <Engine/ApiImpl/SafeSenseDataSourceListener.h>
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/PositionProviders/IPositionProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>
// The application-fed source that the SDK wraps with ProduceExternalDS.
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qorImpl {

using TDataSourcePtr = std::shared_ptr<qor::sense::IDataSource>;

class SenseDataSource : public qor::sense::IDataSource {
public:
    using TListener = qor::Listener<qor::sense::IDataSourceListener>;
    using TNotify = void (SenseDataSourceListener::*)(std::weak_ptr<qor::sense::IDataSource>,
                                                      std::shared_ptr<qor::sense::IData>) const;

    // Each factory stores the new source in out and returns 0, or a negative result with out
    // empty. A maker set on a factory's seam answers in its place (hosts and tests).
    using TLiveSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out)>;
    using TDummySeam = TProducerSeam<SenseDataSource*, int(TDataSourcePtr& out)>;
    using TLogSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, const qor::String& path)>;
    using TSimulationSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, const qor::Route& route)>;
    using TExternalSeam = TProducerSeam<SenseDataSource, int(TDataSourcePtr& out, TDataSourcePtr source)>;

    // The device's live sensors, one source shared while it lives: 0; -14 no sensors manager, no
    // engine source or no provider; -21 the engine source did not start.
    static int ProduceLiveDS(TDataSourcePtr& out);
    // A source that is never initialised, not registered and delivers nothing: 0.
    static int ProduceDummy(TDataSourcePtr& out);
    // Playback of the recording at path: setLogPath's result.
    static int ProduceLogDS(TDataSourcePtr& out, const qor::String& path);
    // A simulated drive along route: setRoute's result.
    static int ProduceSimulationDS(TDataSourcePtr& out, const qor::Route& route);
    // The engine's wrapper of an application's source: -15 for none or for a source whose origin
    // is not 2 (the engine's own); -14 when it cannot be initialised.
    static int ProduceExternalDS(TDataSourcePtr& out, TDataSourcePtr source);

    // Unregisters from the position service.
    ~SenseDataSource() override;

    // Kind 9: the latest improved position; any other: GetEsmLatestData.
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType kind) const override;
    // 0; -15 kind not available (9, 12 and 13 are not asked) or empty handle; -5 already
    // registered for the kind; AddProxyListener's refusal of the kind's first listener. A source
    // that is not initialised answers 0 and registers nothing.
    int addListener(TListener listener, qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters,
                    bool direct) override;
    // 0; -15 the kind never had a listener; -11 the listener is not registered for it.
    int removeListener(TListener listener, qor::sense::EDataType kind) override;
    // From the kinds 0 to 13.
    void removeListener(TListener listener) override;
    int getOrigin() const override { return 1; }
    bool isSDKInstance() const override { return true; }

    // The engine registration of one kind, which exists while the kind has a listener.
    virtual int AddProxyListener(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) = 0;
    virtual int RemoveProxyListener(qor::sense::EDataType kind) = 0;
    // The engine's latest record of the kind as a public record.
    virtual std::shared_ptr<qor::sense::IData> GetEsmLatestData(qor::sense::EDataType kind) const = 0;

    // Calls member on each wrapper of the kind, on the calling thread, outside the lock.
    void NotifyListeners(TNotify member, qor::sense::EDataType kind, std::weak_ptr<qor::sense::IDataSource> source,
                         std::shared_ptr<qor::sense::IData> data);
    // Makes the provider's new improved position the latest one and hands it to the kind-9
    // listeners; without a new one nothing changes. Called on the API thread.
    void NotifyImprovedPosition();

    bool IsInitialised() const { return bool(m_positionProvider); }
    const pz::shared_ptr<esm::newdp::IPositionProvider>& GetPositionProvider() const { return m_positionProvider; }
    const pz::shared_ptr<ProxyListener>& GetProxyListener() const { return m_proxyListener; }
    // A copy of the registry, per kind in order of registration.
    std::map<qor::sense::EDataType, std::vector<SenseDataSourceListener>> GetListeners() const;

protected:
    SenseDataSource() = default;

    // Over engine: a new proxy listener and a provider produced over it and started (0 or 1), which
    // replace the source's own only once the start succeeded.
    template <class TEngineSource> bool InitOver(const pz::shared_ptr<TEngineSource>& engine);

    pz::shared_ptr<ProxyListener> m_proxyListener;
    pz::shared_ptr<esm::newdp::IPositionProvider> m_positionProvider;

private:
    // The engine's notifications reach the wrappers through the snapshot and the walk.
    friend class ProxyListener;

    // Per kind, the wrappers as an unchanging list that a change replaces: a delivery takes it
    // under the lock without copying a wrapper.
    using TWrappers = std::vector<SenseDataSourceListener>;
    using TRegistry = std::map<qor::sense::EDataType, std::shared_ptr<const TWrappers>>;

    // The kind's list under the lock; null when the kind has no entry.
    std::shared_ptr<const TWrappers> Snapshot(qor::sense::EDataType kind) const;
    // call(kind, wrapper) for every registration under the registry lock: kinds ascending, each
    // kind's in order of registration. A kind's list stays whole while a call changes the registry.
    template <class F> void ForEachRegistration(F call) const
    {
        pz::ThreadSyncLock hold(m_registryLock);
        for (const auto& entry : m_registry) {
            const std::shared_ptr<const TWrappers> wrappers = entry.second;
            for (const SenseDataSourceListener& wrapper : *wrappers)
                call(entry.first, wrapper);
        }
    }

    // Orders whole registry changes, engine calls included; never held while delivering.
    pz::ThreadSync m_changeLock;
    // Guards the registry, the retired post keys and the latest improved position.
    mutable pz::ThreadSync m_registryLock;
    TRegistry m_registry;
    // Per listener (resolved pointer), the post keys of its registrations already removed here,
    // cancelled at its last removal.
    std::map<const void*, std::vector<const void*>> m_retiredKeys;
    std::shared_ptr<qor::sense::IData> m_latestImprovedPosition;
};

// Over an engine data source: the live sensors, a recording or a simulation.
class SenseDataSourceImpl_Internal : public SenseDataSource, public qor::sense::IPlayback {
public:
    SenseDataSourceImpl_Internal() = default;

    bool Init(const pz::shared_ptr<esm::datasource::IDataSource>& engine);
    bool Init(const pz::shared_ptr<esm::datasource::IPlaybackDataSource>& engine);

    int stop() override;
    int start() override;
    bool isStopped() const override;
    int getDataSourceType() const override;
    bool isDataTypeAvailable(qor::sense::EDataType kind) const override;
    qor::String getDataTypeDescription(qor::sense::EDataType kind) const override;
    qor::List<qor::sense::EDataType> getAvailableDataTypes() const override;
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType kind) const override;
    int setPreferences(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override;
    qor::SearchableParameterList getPreferences(qor::sense::EDataType kind) const override;
    qor::Listener<qor::sense::IPlayback> getPlayback() override;
    int setMockData(qor::sense::EDataType kind, std::shared_ptr<qor::sense::IData> data) override;
    bool isMockData(qor::sense::EDataType kind) const override;

    int AddProxyListener(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override;
    int RemoveProxyListener(qor::sense::EDataType kind) override;
    std::shared_ptr<qor::sense::IData> GetEsmLatestData(qor::sense::EDataType kind) const override;

    int pause() override;
    int resume() override;
    void step() override;
    qor::sense::EPlayingStatus getState() const override;
    float getSpeedMultiplier() const override;
    void setSpeedMultiplier(float multiplier) override;
    float getMinSpeedMultiplier() const override;
    float getMaxSpeedMultiplier() const override;
    int64_t getCurrentPosition() const override;
    int64_t setCurrentPosition(int64_t milliseconds) override;
    int64_t getDuration() const override;
    void setLoopMode(bool loop) override;
    qor::String getLogPath() const override;
    int setLogPath(const qor::String& path) override;
    qor::Route getRoute() const override;
    int setRoute(const qor::Route& route) override;

private:
    // The provider's playback source; empty while not initialised and for the live source.
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> Playback() const;
    // Moves every listener over to the playback source that open makes (empty: failed): 0, or
    // -40 with the listeners removed.
    template <class F> int Reopen(F open);
};

// Over a source of the application, through an engine adapter fed by it.
class SenseDataSourceImpl_External : public SenseDataSource {
public:
    explicit SenseDataSourceImpl_External(TDataSourcePtr source) : m_source(std::move(source)) {}

    bool Init();

    int stop() override;
    int start() override;
    bool isStopped() const override;
    int getDataSourceType() const override;
    bool isDataTypeAvailable(qor::sense::EDataType kind) const override;
    qor::String getDataTypeDescription(qor::sense::EDataType kind) const override;
    qor::List<qor::sense::EDataType> getAvailableDataTypes() const override;
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType kind) const override;
    int setPreferences(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override;
    qor::SearchableParameterList getPreferences(qor::sense::EDataType kind) const override;
    qor::Listener<qor::sense::IPlayback> getPlayback() override;
    int getOrigin() const override { return 2; }
    int setMockData(qor::sense::EDataType kind, std::shared_ptr<qor::sense::IData> data) override;
    bool isMockData(qor::sense::EDataType kind) const override;
    bool pushData(std::shared_ptr<qor::sense::IData> data) override;

    int AddProxyListener(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override;
    int RemoveProxyListener(qor::sense::EDataType kind) override;
    std::shared_ptr<qor::sense::IData> GetEsmLatestData(qor::sense::EDataType kind) const override;

    const TDataSourcePtr& GetSource() const { return m_source; }

private:
    const TDataSourcePtr m_source;
};

// The engine's entries that the live source and Init reach, until the sensors, the data source
// factory and the position providers are built: without a maker each answers nothing.
struct SenseEngineSeams {
    // The process-wide live sensors manager and a new live data source over it in out: false
    // without a manager (the out source may then be empty as well).
    using TLiveSource = TProducerSeam<SenseEngineSeams*, bool(pz::shared_ptr<esm::datasource::IDataSource>& out)>;
    // The provider over an engine source and its code (IPositionProvider::Produce).
    using TProvider = TProducerSeam<SenseEngineSeams**,
                                    std::pair<int, pz::shared_ptr<esm::newdp::IPositionProvider>>(
                                        const pz::shared_ptr<esm::datasource::IDataSource>&)>;
    using TPlaybackProvider = TProducerSeam<SenseEngineSeams***,
                                            std::pair<int, pz::shared_ptr<esm::newdp::IPositionProvider>>(
                                                const pz::shared_ptr<esm::datasource::IPlaybackDataSource>&)>;

    // At SDK start-up: the process-wide sensor manager with the factory's live source, and the
    // engine's position providers, for each seam that has no maker yet; Uninstall takes back only
    // those.
    static void InstallEngine();
    static void UninstallEngine();

    // The playback sources that setLogPath and setRoute open. Without a maker each is the
    // engine's own: the data source factory over a file's path (UTF-8) or over a reader, and the
    // route reader over a route object.
    struct TPathPlaybackTag;
    struct TReaderPlaybackTag;
    struct TRouteReaderTag;
    using TPathPlayback =
        TProducerSeam<TPathPlaybackTag, pz::shared_ptr<esm::datasource::IPlaybackDataSource>(const pz::StringA& path)>;
    using TReaderPlayback = TProducerSeam<TReaderPlaybackTag, pz::shared_ptr<esm::datasource::IPlaybackDataSource>(
                                                                  pz::shared_ptr<esm::datastorage::ILogReader> reader)>;
    using TRouteReader = TProducerSeam<TRouteReaderTag, pz::shared_ptr<esm::datastorage::ILogReader>(
                                                            pz::shared_ptr<esm::datatypes::IRouteObject> route)>;
};

} // namespace qorImpl
