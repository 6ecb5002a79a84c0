#pragma once
// The routes a map view shows. Only the record of one shown route is here so far; the collection
// itself, the render settings and the result join with the map view's route collection.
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

} // namespace qor
