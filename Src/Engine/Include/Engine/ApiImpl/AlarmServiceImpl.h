#pragma once
// Stand-in for the alarm services of navigation until they land here: the SDK lists the ones
// alive and deletes each through DeleteAlarmService; the map's point-of-interest search reaches
// one through its core, and the overlay managers' alarm searches too. Their owner replaces the body in this file.
#include <API/AlarmService.h>
#include <DataProvider/Tile.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

class IOverlayIcon;

namespace qorImpl {

class CLandmark;

// What an alarm service offers the searches of its watched stores.
class IAlarmServiceCore {
public:
    virtual ~IAlarmServiceCore() = default;
    // The watched stores and categories.
    virtual const CLandmarkStoresCollection& LandmarkStores() const = 0;
    // The node tiles loaded for the alarms; searches append to it.
    virtual pz::vector<pz::shared_ptr<dp::ITile>>& GetLandmarkAlarmsDomain() = 0;
    // The envelope around the current position in which alarms are searched.
    virtual pz::Envelope<int> GetGPSAlarmEnvelope() const = 0;
    // left <= x < right and top <= y < bottom of the alarm envelope.
    virtual bool IsPointInGPSAlarmArea(const pz::Vec2<int>& point) const = 0;
    // Metres from the current position.
    virtual double GetDistanceToGPS(const pz::Vec2<int>& point) const = 0;
    virtual double GetAlarmDistance() const = 0;
    // A new alarm entry (the service's); null when none can be made.
    virtual CLandmark* AddLandmark(int distance, int storeId) = 0;
    // The data provider tiles of the last overlay alarm search; searches append to it.
    virtual pz::vector<pz::shared_ptr<dp::ITile>>& GetOverlayItemAlarmsDomain() = 0;
    // Records the overlay item as alarmed at distance metres; false when it cannot be recorded.
    virtual bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance) = 0;
};

class CAlarmService : public qor::IAlarmService, public pzAlloc {
public:
    ~CAlarmService() override = default;
};

} // namespace qorImpl
