#pragma once
// An alarm service of navigation: it watches what lies ahead of the tracked position and tells
// one alarm listener. The SDK lists every one alive.
#include <API/CoordinatesReferenceList.h>
#include <API/GeographicArea.h>
// Its handle must be known wherever a list of landmark alarms is instantiated.
#include <API/LandmarkPosition.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/NavigationListener.h>

#include <memory>

namespace qor {

class ILandmarkStoresCollection;
class IOverlayCollection;
class IOverlayItemPosition;
namespace sense {
class IDataSource;
class IPosition;
} // namespace sense

class IAlarmService {
public:
    virtual ~IAlarmService() = default;
    // A listener starts the periodic alarm check, an empty handle stops it.
    virtual void SetAlarmListener(Listener<IAlarmListener> listener) = 0;
    virtual int MonitorArea(const IGeographicArea& area) = 0;
    virtual int UnmonitorArea(const IGeographicArea& area) = 0;
    // -15 for a negative distance (nothing changes).
    virtual int SetAlarmDistance(double metres) = 0;
    virtual double GetAlarmDistance() const = 0;
    // The (store, category) pairs whose landmarks raise alarms.
    virtual ILandmarkStoresCollection& LandmarkStores() = 0;
    // The overlays whose items raise alarms.
    virtual IOverlayCollection& OverlayCollection() = 0;
    virtual void SetMonitorWithoutRoute(bool on) = 0;
    virtual bool GetMonitorWithoutRoute() const = 0;
    // lowLimits: the tolerance in m/s above limits of at most 60 km/h, else above higher ones.
    virtual void SetOverSpeedThreshold(double threshold, bool lowLimits) = 0;
    virtual double GetOverSpeedThreshold(bool lowLimits) const = 0;
    // Navigation's current position; empty before the first.
    virtual std::shared_ptr<sense::IPosition> GetReferencePosition() const = 0;
    // The areas entered at the last check.
    virtual const IList<IGeographicArea>& GetCrossedBoundaries() const = 0;
    virtual const ICoordinatesReferenceList<ILandmarkPosition>& GetLandmarkAlarms() const = 0;
    virtual const ICoordinatesReferenceList<IOverlayItemPosition>& GetOverlayItemAlarms() const = 0;
    virtual const ICoordinatesReferenceList<ILandmarkPosition>& GetLandmarkAlarmsPassedOver() const = 0;
    virtual const ICoordinatesReferenceList<IOverlayItemPosition>& GetOverlayItemAlarmsPassedOver() const = 0;
    // Always -4: the service tracks the position service's source.
    virtual int SetTrackedPositionSource(std::shared_ptr<sense::IDataSource> source) = 0;
    virtual std::shared_ptr<sense::IDataSource> GetTrackedPositionSource() const = 0;
    // Deletes the service while the SDK lives; inside one of the service's own calls the
    // deletion waits for that call to return.
    virtual void Release() = 0;
};

} // namespace qor
