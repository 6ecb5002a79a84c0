#pragma once
// The SDK's landmark store manager as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

// The kinds of landmark stores; a store's id carries its kind in bits 27 and up.
enum ELandmarkStoreType : int {
    LST_MapPois = 3,   // the read-only store over the map's points of interest
    LST_MapCities = 4, // the read-only store over the map's places
};

class ILandmarkStoreManager : public ISdkOwner {
public:
    virtual ~ILandmarkStoreManager() = default;
};

} // namespace qor
