#pragma once
// A selection of landmark categories, each named by (landmark store id, category id): what a map
// view shows of the landmark stores, what a search looks in and what the alarms watch. A store may
// also be selected whole, without categories (the map's addresses and cities).
// The order of the virtual operations is part of the interface: keep it.
#include <API/LandmarkCategory.h>
#include <API/List.h>

namespace qor {

class ILandmarkStoresCollection {
public:
    virtual ~ILandmarkStoresCollection() = default;
    virtual int GetStoresCount() const = 0;
    // By ascending store id; -12 outside 0..count-1.
    virtual int GetStoreId(int index) const = 0;
    virtual bool Contains(int storeId) const = 0;
    // -11 for a store not in the collection.
    virtual int GetCategoriesCount(int storeId) const = 0;
    // The index-th smallest category id: -11 for a store not in, -12 outside 0..count-1.
    virtual int GetStoreCategoryId(int storeId, int index) const = 0;
    // 0, -5 when already selected, -11 for a store not registered, -14 without memory.
    virtual int AddStoreCategoryId(int storeId, int categoryId) = 0;
    virtual int AddStoreCategoryList(int storeId, const IList<ILandmarkCategory>& categories) = 0;
    virtual int AddAllStoreCategories(int storeId) = 0;
    // 0, or -11 when it was not selected.
    virtual int RemoveStoreCategoryId(int storeId, int categoryId) = 0;
    virtual int RemoveAllStoreCategories(int storeId) = 0;
    virtual void RemoveAll() = 0;
    virtual bool Contains(int storeId, int categoryId) const = 0;
};

} // namespace qor
