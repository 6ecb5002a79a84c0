#pragma once
// One layer of the map style: its id and its name, as the style names it.
#include <API/String.h>

namespace qor {

struct StyleLayerInfo {
    unsigned int id = 0;
    String name;
};

} // namespace qor
