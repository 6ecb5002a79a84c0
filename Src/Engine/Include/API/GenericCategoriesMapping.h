#pragma once
// The SDK's generic landmark categories: the groups of map POI categories that the map scheme
// defines, each a category of the generic store.
// The SDK owns it for its whole life. The order of the virtual operations is part of the interface.
#include <API/LandmarkCategory.h>
#include <API/List.h>
#include <API/Shared.h>

namespace qor {

class IGenericCategoriesMapping : public ISdkOwner {
public:
    virtual ~IGenericCategoriesMapping() = default;
    // The POI categories of the generic category with that mapping id (1000 + its position in the
    // map scheme), or null.
    virtual const IList<ILandmarkCategory>* GetPoiCategories(int mappingId) = 0;
    // The mapping id of the generic category a POI category belongs to; -1 for none.
    virtual int GetMappedCategory(int poiCategoryId) = 0;
    // Every generic category by ascending id; null when there can be none.
    virtual const IList<ILandmarkCategory>* GetCategories() = 0;
    // The generic category of exactly that id, or null.
    virtual const ILandmarkCategory* GetCategory(int id) = 0;
    // The store id every generic category carries.
    virtual int GetLandmarkStoreId() const = 0;
};

} // namespace qor
