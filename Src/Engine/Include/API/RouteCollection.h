#pragma once
// The routes a map view shows. Only the record of one shown route and the collection's interface
// itself are here so far; the collection's operations, the render settings and the result join
// with the map view's route collection.
#include <API/Image.h>
#include <API/List.h>
#include <API/Route.h>
#include <API/String.h>

namespace qor {

// Copied and moved member by member: a moved-from record is left on the default route, label and
// list.
struct MapViewRoute {
    Route route;
    String label;
    List<Image> labelIcons;
};

// The routes one map view shows, owned by the view.
class IMapViewRouteCollection {
public:
    virtual ~IMapViewRouteCollection() = default;
};

} // namespace qor
