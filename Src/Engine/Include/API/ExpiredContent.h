#pragma once
// One content item that the installed world map no longer supports (a region map of another map
// version), as the offboard listener hears of it: the item's id and its name (the file's path).
// The record is its own list item: no handle stands between.
#include <API/String.h>

#include <cstdint>

namespace qor {

class ExpiredContent {
public:
    ExpiredContent() = default;
    ExpiredContent(uint32_t itemId, const String& itemName) : id(itemId), name(itemName) {}

    uint32_t id = 0;
    String name;
};

} // namespace qor
