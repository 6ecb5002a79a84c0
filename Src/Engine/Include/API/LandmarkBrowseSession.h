#pragma once
// The settings of a landmark browse session: the order, a name filter, one category or all, and
// the position distances are measured from.
#include <API/Coordinates.h>
#include <API/String.h>

namespace qor {

struct LandmarkBrowseSessionSettings {
    bool descending = false;
    // 0 by name, 1 by landmark id, 2 by distance from referencePosition; any other value by id.
    int ordering = 0;
    String nameFilter;
    // -2: all categories.
    int categoryId = -2;
    Coordinates referencePosition;
};

} // namespace qor
