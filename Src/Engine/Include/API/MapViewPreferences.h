#pragma once
// The preferences of one map view as its host reaches them: the objects the view keeps for its
// whole life (what it shows and how it follows the position). So far only the objects
// themselves; their operations join with each of them.
#include <API/LandmarkStoresCollection.h>
#include <API/MapViewMarkerCollections.h>
#include <API/MapViewPathCollection.h>
#include <API/RouteCollection.h>

namespace qor {

// How the view behaves while it follows the position.
class IFollowPositionPreferences {
public:
    virtual ~IFollowPositionPreferences() = default;
};

// Each object is owned by the map view and lives as long as it.
class IMapViewPreferences {
public:
    virtual ~IMapViewPreferences() = default;
    virtual ILandmarkStoresCollection* LandmarkStores() = 0;
    virtual IMapViewRouteCollection* RoutesCollection() = 0;
    virtual IMapViewPathCollection* PathCollection() = 0;
    virtual IMapViewMarkerCollections* MarkerCollections() = 0;
    virtual IFollowPositionPreferences* GetFollowPositionPreferences() = 0;
};

} // namespace qor
