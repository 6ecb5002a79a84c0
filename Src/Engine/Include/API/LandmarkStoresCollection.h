#pragma once
// A set of (landmark store, category) pairs: what a map view shows of the landmark stores, and
// where a search looks. So far only the interface itself; its operations join with it.

namespace qor {

class ILandmarkStoresCollection {
public:
    virtual ~ILandmarkStoresCollection() = default;
};

} // namespace qor
