#pragma once
// Stand-in for the position service of the positioning API until it lands here: no provider, no
// position, every call succeeds doing nothing. Its owner replaces the bodies in this file.
#include <API/DataSource.h>
#include <API/PositionService.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <API/Position.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/PositionProviders/IPositionProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <vector>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace esm::datatypes {
class IRouteObject;
}


namespace qorImpl {

class CMapSceneObject;

class CPositionService : public qor::IPositionService {
public:
    virtual ~CPositionService() = default;
    // Publishes the latest improved position; called at every tick.
    virtual void UpdateImprovedPosition() {}
    // Null while there is no default provider.
    virtual esm::newdp::IPositionProvider* GetPositionProvider() const { return nullptr; }
    // Navigation ended: a simulation provider on top of the stack is removed; true when one was.
    virtual bool EndNavigation() { return false; }
    // listener (not owned) hears the positions of type until RemoveListener; a second
    // registration of the same pair is ignored. The service calls it on the API thread.
    virtual void AddListener(qor::IPositionListener* listener, qor::sense::EDataType type)
    {
        for (const TRegistration& r : m_positionListeners)
            if (r.listener == listener && r.type == type)
                return;
        m_positionListeners.push_back(TRegistration{listener, type});
    }
    // Forgets every registration of listener.
    virtual void RemoveListener(qor::IPositionListener* listener)
    {
        m_positionListeners.erase(std::remove_if(m_positionListeners.begin(), m_positionListeners.end(),
                                                 [listener](const TRegistration& r) { return r.listener == listener; }),
                                  m_positionListeners.end());
    }
    // Whether listener is registered for type.
    bool HasListener(const qor::IPositionListener* listener, qor::sense::EDataType type) const
    {
        for (const TRegistration& r : m_positionListeners)
            if (r.listener == listener && r.type == type)
                return true;
        return false;
    }
    // The registry of the API data sources the factories made: the service holds them weakly, so
    // a registration never keeps a source alive; each one unregisters itself as it is destroyed.
    using TDataSources = std::map<const qor::sense::IDataSource*, std::weak_ptr<qor::sense::IDataSource>>;
    void RegisterDataSource(const std::shared_ptr<qor::sense::IDataSource>& source)
    {
        if (!source)
            return;
        std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
        m_dataSources[source.get()] = source;
    }
    void UnregisterDataSource(const qor::sense::IDataSource* source)
    {
        std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
        m_dataSources.erase(source);
    }
    // A copy taken under the lock, in key order.
    TDataSources GetDataSources() const
    {
        std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
        return m_dataSources;
    }
    // True while source is registered.
    virtual bool IsRegisteredDataSource(const qor::sense::IDataSource* source) const
    {
        std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
        return m_dataSources.count(source) != 0;
    }
    // 0; -5 when source is already the current one.
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override { return (void)source, 0; }
    // Whether the current source simulates positions along a route.
    virtual bool IsSimulation() const { return false; }
    // The engine object of the default position tracker, made first with create; null while there
    // is none (there is none yet).
    static CMapSceneObject* GetDefPosTrackerSceneObj(bool create) { return (void)create, nullptr; }

private:
    struct TRegistration {
        qor::IPositionListener* listener;
        qor::sense::EDataType type;
    };
    // The C++ heap: the service may outlive the platform heap in a test.
    std::vector<TRegistration> m_positionListeners;
    mutable std::recursive_mutex m_dataSourcesLock;
    TDataSources m_dataSources;
};

} // namespace qorImpl
