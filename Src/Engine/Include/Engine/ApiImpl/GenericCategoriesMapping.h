#pragma once
// The generic landmark categories of the map scheme with the map POI categories each one stands
// for, and the generic category of every POI category. Built from the scheme and the map POI store
// on the first query (or by Init), emptied by Reset; a failed build leaves it empty, so that the
// next query tries again. API thread, under the SDK lock.
#include <API/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_vector.h>

namespace mapcustomization {
class CMapSchemeResource;
}

namespace qorImpl {

class CLandmarkStoreBase;

class CGenericCategoriesMapping : public qor::IGenericCategoriesMapping, public pzAlloc {
public:
    using TCategoryList = CObjListImpl<qor::ILandmarkCategory, CLandmarkCategory, qor::LandmarkCategory>;
    // The store of generic categories (type 8).
    static constexpr int kStoreId = 0x40000000;
    // Generated ids and mapping ids are this plus the position in the map scheme.
    static constexpr int kMappingIdBase = 1000;

    CGenericCategoriesMapping() = default;
    ~CGenericCategoriesMapping() override;
    CGenericCategoriesMapping(const CGenericCategoriesMapping&) = delete;
    CGenericCategoriesMapping& operator=(const CGenericCategoriesMapping&) = delete;

    const qor::IList<qor::ILandmarkCategory>* GetPoiCategories(int mappingId) override;
    int GetMappedCategory(int poiCategoryId) override;
    const qor::IList<qor::ILandmarkCategory>* GetCategories() override;
    // A binary search of the categories sorted by id.
    const qor::ILandmarkCategory* GetCategory(int id) override;
    int GetLandmarkStoreId() const override { return kStoreId; }

    // Builds the mapping in the scheme's current language; false, with everything empty, when a
    // POI category is listed twice or memory runs out, and false with nothing changed without a
    // map scheme or a map POI store. It does not empty a built mapping first: on one it finds its
    // POI categories mapped already and fails.
    virtual bool Init();
    // Empties the mapping; the next query or Init builds it again.
    virtual void Reset();

private:
    // Builds the mapping when it is empty; whether it holds one afterwards.
    bool Built();
    // Steps of Init over the scheme and the lent map POI store; false at the first failure.
    bool Build(const mapcustomization::CMapSchemeResource& scheme, CLandmarkStoreBase& poiStore);
    // Maps the POI category to mappingId and appends the store's category of it to list.
    bool Map(int poiId, unsigned mappingId, TCategoryList& list, CLandmarkStoreBase& poiStore);

    // By ascending id once built.
    TCategoryList m_categories;
    // One list per generic category, in map-scheme order; owned.
    pz::vector<TCategoryList*> m_poiLists;
    // POI category id to the mapping id of its generic category.
    pz::map<unsigned, unsigned> m_mapping;
};

} // namespace qorImpl
