#pragma once
// A landmark store as the API sees it: the store manager lends it and takes it back through
// Release. Neither shared nor copied. The store's other operations join with the store, in slot
// order between GetLandmarkStoreName and Release.
#include <API/String.h>

namespace qor {

// The order of the virtual operations is part of the interface: keep it.
class ILandmarkStore {
public:
    virtual ~ILandmarkStore() = default;
    virtual int GetLandmarkStoreId() const = 0;
    // 1 a user store, 3 the store over the map's points of interest.
    virtual int GetLandmarkStoreType() const = 0;
    virtual const IString& GetLandmarkStoreName() const = 0;
    // Gives one lending back: the use count afterwards, never below 0. The manager owns the store.
    virtual int Release() = 0;
};

} // namespace qor
