// Creation of the matching while this build carries no matching engine: an engine that keeps its
// configuration and preferences, takes every batch and matches nothing, so that the graph over it
// can be built and configured.
#include <EventSource/MapMatching/IMapMatch.h>

#include <EventSource/DataTypes/MapAccessor.h>
#include <Platform/Threads/ThreadSync.h>

#include <algorithm>
#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr int kKeepThreshold = 2147483647;

class UnmatchedMapMatch : public IMapMatch {
public:
    int AddListener(pz::shared_ptr<IMapMatchListener>) override { return 0; }
    int RemoveListener(IMapMatchListener*) override { return 1; }
    void Configure(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute, float,
                   float) override
    {
        pz::ThreadSyncLock lock(m_lock);
        SetFrequency(maxFreq);
        m_defMode = defMode;
        m_computePath = computePath;
        m_alwaysOnRoute = alwaysOnRoute;
    }
    void SetMaxFreq(int maxFreq) override
    {
        pz::ThreadSyncLock lock(m_lock);
        SetFrequency(maxFreq);
    }
    int GetMaxFreq() const override { return m_maxFreq; }
    int GetMinPeriod() const override { return m_minPeriod; }
    void SetDefTransportMode(datatypes::ETransportMode mode) override { m_defMode = mode; }
    datatypes::ETransportMode GetDefTransportMode() const override { return m_defMode; }
    void SetSnapThreshold(int vehicle, int bike) override
    {
        pz::ThreadSyncLock lock(m_lock);
        if (vehicle != kKeepThreshold)
            m_snapVehicle = std::clamp(vehicle, 0, 1000);
        if (bike != kKeepThreshold)
            m_snapBike = std::clamp(bike, 0, 1000);
    }
    int GetSnapThresholdForAutomobile() const override { return m_snapVehicle; }
    int GetSnapThresholdForBike() const override { return m_snapBike; }
    void SetAlwaysPutOnRoute(bool on) override { m_alwaysOnRoute = on; }
    bool GetAlwaysPutOnRoute() const override { return m_alwaysOnRoute; }
    void SetPlaybackSpeedMultiplier(double) override {}
    void PostData(const PBatch&) override {}
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType, long, double) override
    {
        return pz::shared_ptr<datatypes::IData>();
    }
    int LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject>) override { return -1; }
    int UnloadPlannedRoute() override { return 0; }
    pz::shared_ptr<datatypes::IMapAccessor> GetMapAccessor() const override
    {
        return pz::shared_ptr<datatypes::IMapAccessor>();
    }
    int IsInCarMount(bool& inCar) override
    {
        inCar = false;
        return 0;
    }
    void SaveState(pz::Stream*) override {}
    void LoadState(pz::Stream*) override {}

private:
    void SetFrequency(int maxFreq)
    {
        m_maxFreq = maxFreq;
        m_minPeriod = maxFreq <= 0 ? 33000 : std::max(5, static_cast<int>(std::lround(1000000.0 / maxFreq)));
    }

    pz::ThreadSync m_lock;
    int m_maxFreq = 30;
    int m_minPeriod = 33000;
    datatypes::ETransportMode m_defMode = datatypes::ETransportMode_Unknown;
    bool m_computePath = false;
    bool m_alwaysOnRoute = false;
    int m_snapVehicle = 50;
    int m_snapBike = 10;
};

} // namespace

pz::shared_ptr<IMapMatch> IMapMatch::CreateMapMatch(pz::shared_ptr<CDBTools>)
{
    return pz::shared_ptr<IMapMatch>(pz::make_shared<UnmatchedMapMatch>());
}

} // namespace mm
} // namespace esm
