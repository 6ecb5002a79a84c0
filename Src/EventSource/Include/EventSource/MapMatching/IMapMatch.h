#pragma once
// The map matching as the rest of the engine uses it: configuration, batches of sensor records
// and the planned route in, the matched position for any time out.
#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class CDBTools;

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {
class IMapAccessor;
class IRouteObject;
} // namespace datatypes

namespace mm {

class IMapMatchListener;

class IMapMatch : public pzAlloc {
public:
    using PBatch = pz::vector<pz::shared_ptr<datatypes::IData>>;

    // A new matching over the map tools; empty when this build carries no matching engine.
    static pz::shared_ptr<IMapMatch> CreateMapMatch(pz::shared_ptr<CDBTools> tools);

    // 0 added, 1 already registered.
    virtual int AddListener(pz::shared_ptr<IMapMatchListener> listener) = 0;
    // 0 removed, 1 not found.
    virtual int RemoveListener(IMapMatchListener* listener) = 0;
    virtual void Configure(int maxFreq, datatypes::ETransportMode defMode, bool computePath, bool alwaysOnRoute,
                           float minLength, float minLength2) = 0;
    // Improved positions per second at most.
    virtual void SetMaxFreq(int maxFreq) = 0;
    virtual int GetMaxFreq() const = 0;
    // Microseconds.
    virtual int GetMinPeriod() const = 0;
    virtual void SetDefTransportMode(datatypes::ETransportMode mode) = 0;
    virtual datatypes::ETransportMode GetDefTransportMode() const = 0;
    // Metres; 2147483647 leaves a threshold as it is.
    virtual void SetSnapThreshold(int vehicle, int bike) = 0;
    virtual int GetSnapThresholdForAutomobile() const = 0;
    virtual int GetSnapThresholdForBike() const = 0;
    virtual void SetAlwaysPutOnRoute(bool on) = 0;
    virtual bool GetAlwaysPutOnRoute() const = 0;
    virtual void SetPlaybackSpeedMultiplier(double multiplier) = 0;
    // The records are taken in acquisition-time order.
    virtual void PostData(const PBatch& batch) = 0;
    virtual pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, long timeMs, double playbackSpeed) = 0;
    // 0 loaded, -1 otherwise.
    virtual int LoadPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route) = 0;
    virtual int UnloadPlannedRoute() = 0;
    virtual pz::shared_ptr<datatypes::IMapAccessor> GetMapAccessor() const = 0;
    virtual int IsInCarMount(bool& inCar) = 0;
    virtual void SaveState(pz::Stream* stream) = 0;
    virtual void LoadState(pz::Stream* stream) = 0;
    virtual ~IMapMatch() = default;
};

} // namespace mm
} // namespace esm
