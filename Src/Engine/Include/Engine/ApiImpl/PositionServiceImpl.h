#pragma once
// The one position service: the registry of every API data source, the stack of active sources
// (a route simulation stacked over the source it interrupts), the position listeners by record
// kind, the default position tracker, the map-update suspension of the event sources and the last
// position of a live source.
#include <API/DataSource.h>
#include <API/Position.h>
#include <API/PositionService.h>
#include <DBReader/UpdateListener.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/PositionProviders/IPositionProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Math/Vectors/Vector2.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace esm::eventsource {
class IEventSourceManager;
}

namespace qor {
class MapSceneObject;
}

namespace qorImpl {

class CMapSceneObject;

// One registration of a position listener: the handle and the public record kind it hears.
struct PositionListener {
    qor::Listener<qor::IPositionListener> listener;
    qor::sense::EDataType kind;

    // Calls the listener, a weakly held one kept alive for the call; a listener that is gone is
    // skipped.
    void OnNewPosition(const std::weak_ptr<qor::sense::IDataSource>& source,
                       const std::shared_ptr<qor::sense::IPosition>& position) const;
};

class CPositionService : public qor::IPositionService,
                         public DBReader::IUpdateListener,
                         public qor::sense::IDataSourceListener,
                         public pzAlloc {
public:
    struct TActiveDataSource {
        std::shared_ptr<qor::sense::IDataSource> source;
        pz::shared_ptr<esm::newdp::IPositionProvider> provider;
    };
    using TDataSources = std::map<const qor::sense::IDataSource*, std::weak_ptr<qor::sense::IDataSource>>;

    // Joins the map database reader's notifications, first in their order.
    CPositionService();
    // Leaves the active source, drops the tracker, empties stack and registry.
    ~CPositionService() override;

    int AddListener(qor::Listener<qor::IPositionListener> listener, qor::sense::EDataType kind) override;
    int RemoveListener(qor::Listener<qor::IPositionListener> listener) override;
    // Whether listener is registered for kind.
    bool HasListener(const qor::IPositionListener* listener, qor::sense::EDataType kind) const;
    std::shared_ptr<qor::sense::IPosition> GetPosition(qor::sense::EDataType kind) const override;
    int GetSourceType() const override;
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override;
    std::shared_ptr<qor::sense::IDataSource> GetDataSource() const override;

    // Suspends the event sources while the map database changes its storage, resumes them after.
    void MapUpdated(TUpdType type) override;

    // The service as listener of the active source (kinds 8 and 9, on the API thread).
    void onNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data) override;
    void onNewData(std::shared_ptr<qor::sense::IData>) override {}

    // The registry of the API data sources, held weakly: a registration never keeps a source
    // alive; each one unregisters itself as it is destroyed. Any thread.
    void RegisterDataSource(const std::shared_ptr<qor::sense::IDataSource>& source);
    void UnregisterDataSource(const qor::sense::IDataSource* source);
    virtual bool IsRegisteredDataSource(const qor::sense::IDataSource* source) const;
    // A copy taken under the lock, in key order.
    TDataSources GetDataSources() const;

    // The active provider; empty without an active source. Any thread: the copy is taken under
    // the top's lock, so the caller keeps the provider alive while the API thread lets it go.
    virtual pz::shared_ptr<esm::newdp::IPositionProvider> GetPositionProvider() const;
    // Whether the active provider simulates a drive along a route.
    virtual bool IsSimulation() const;
    // The active source's playback controls; empty without an active source.
    qor::Listener<qor::sense::IPlayback> GetPlayback() const;
    // Navigation ended: a simulation on top of the stack is popped (true) and the service listens
    // to the source below again.
    virtual bool EndNavigation();
    // Asks every registered source to publish its new improved position; at every API tick.
    virtual void UpdateImprovedPosition();

    // The default position tracker, made with create once the default map scene exists; empty
    // before.
    std::shared_ptr<qor::MapSceneObject> GetDefPosTrackerSceneObj(bool create);
    // Points an existing default tracker at the active source (none: at no source).
    void UpdateDefPosTrackerSceneObj();

    // Engine coordinates (1/3,200,000 degree, x longitude) of the last position heard while the
    // active source was live; (0, 0) before the first.
    pz::Vec2<int> GetLastLivePosition() const { return m_lastLivePosition; }
    // The number of stacked sources (the last one is active).
    size_t GetActiveSourceCount() const { return m_activeDataSources.size(); }

private:
    // The listener handle under which the service registers with its sources.
    qor::Listener<qor::sense::IDataSourceListener> SelfHandle();
    void Subscribe(const std::shared_ptr<qor::sense::IDataSource>& source);
    void Unsubscribe(const std::shared_ptr<qor::sense::IDataSource>& source);
    // Stack changes under the top's lock; a popped entry is released by the caller, outside it.
    TActiveDataSource PopTop();
    bool PushTop(TActiveDataSource entry);
    const TActiveDataSource* Top() const;

protected:
    // Taken by the first SetDataSource with a source.
    pz::shared_ptr<esm::eventsource::IEventSourceManager> m_eventSourceManager;
    // Made by GetDefPosTrackerSceneObj(true).
    std::shared_ptr<qor::MapSceneObject> m_defaultTracker;

private:
    pz::vector<PositionListener> m_positionListeners;
    pz::vector<TActiveDataSource> m_activeDataSources;
    // Guards the stack against the readers of the active provider off the API thread.
    mutable std::mutex m_topLock;
    mutable std::recursive_mutex m_dataSourcesLock;
    TDataSources m_dataSources;
    pz::Vec2<int> m_lastLivePosition{0, 0};
};

// The engine object of the SDK's position service's default tracker (made first with create);
// null without a service or a tracker.
CMapSceneObject* DefaultPositionTracker(bool create);

// The initial bearing in degrees from the first point to the second (WGS84 degrees): 0 north,
// clockwise; a west-going bearing along one parallel is negative.
double CalculateAzimuth(double lat1, double lon1, double lat2, double lon2);

} // namespace qorImpl
