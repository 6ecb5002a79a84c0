#pragma once
// One location of a store-locator reply: its marker (the position as the marker's one point and
// the store's name), an identifier, a text and a number.
#include <API/Marker.h>
#include <API/String.h>

#include <cstdint>

namespace qor {

struct StoreLocation : public Marker {
    int64_t identifier = 0;
    String text;
    int32_t number = 0;
};

} // namespace qor
