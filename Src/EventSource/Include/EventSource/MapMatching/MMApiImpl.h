#pragma once
// The map matching behind its interface: one driver, the map accessor over the engine's map tools,
// the conversion of records into raw fixes and the result codes. Every call that reads or changes
// the driver's state runs under one recursive lock.
#include <EventSource/MapMatching/IMapMatch.h>
#include <EventSource/MapMatching/MapMatching.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>

namespace esm {
namespace mm {

class MMApiImpl : public IMapMatch, public pz::enable_shared_from_this<MMApiImpl> {
public:
    explicit MMApiImpl(pz::shared_ptr<CDBTools> tools);

    int AddListener(pz::shared_ptr<IMapMatchListener> listener) override;
    int RemoveListener(IMapMatchListener* listener) override;
    void Configure(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute,
                   float minLength, float minLength2) override;
    void SetMaxFreq(int maxFreq) override;
    int GetMaxFreq() const override { return m_matcher.GetConfigMaxFreq(); }
    int GetMinPeriod() const override { return m_matcher.GetConfigMinPeriod(); }
    void SetDefTransportMode(datatypes::ETransportMode mode) override;
    datatypes::ETransportMode GetDefTransportMode() const override;
    void SetSnapThreshold(int vehicle, int bike) override;
    int GetSnapThresholdForAutomobile() const override;
    int GetSnapThresholdForBike() const override;
    void SetAlwaysPutOnRoute(bool on) override;
    bool GetAlwaysPutOnRoute() const override;
    void SetPlaybackSpeedMultiplier(double multiplier) override;
    // Sorts the caller's sequence in place by acquisition time.
    void PostData(const PBatch& batch) override;
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, long timeMs, double playbackSpeed) override;
    int LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route) override;
    int UnloadPlannedRoute() override;
    pz::shared_ptr<datatypes::IMapAccessor> GetMapAccessor() const override;
    int IsInCarMount(bool& inCar) override;
    void SaveState(pz::Stream* stream) override;
    void LoadState(pz::Stream* stream) override;

    // 0 with a smoothed position, -3 without, -2 when neither map data nor a route is there.
    int InitialCheck();
    // One raw fix straight into the driver, no output: -3 no raw position, -2 map data not ready,
    // 0 matched to a link, 2 not.
    int PutNavigationData(double time, TLatLon position, float horizontalAccuracy, float altitude, float speed,
                          float speedAccuracy, float course, float courseAccuracy, datatypes::ELocationProvider provider,
                          datatypes::EFixQuality quality);
    void GenerateNewPosition(double time, bool newRaw, bool noFix, double);
    // 0 valid, -4 not, -2 map data not ready.
    int ValidateTrafficSign(ETSRid sign, bool inMph, double latitude, double longitude, float side, float, float ahead,
                            bool& applies, bool& confirmed, bool& onRamp, pz::function<void> onChange);

    const MapMatching& Matcher() const { return m_matcher; }

private:
    void PostPosition(const datatypes::IPosition& position);
    bool MapReady() const;

    MapMatching m_matcher;
    pz::shared_ptr<MapDataHandler> m_mapAccessor;
    mutable pz::ThreadSync m_lock;
    double m_lastRecordTime = 0.0;
    bool m_noFix = false;
};

} // namespace mm
} // namespace esm
