#pragma once
// The read-only store over the map's points of interest ("MapPoi"): no landmarks, and as categories
// the POI categories of the current map scheme, read at every call. Every write and landmark query
// is not supported (-4); as a search dataset it finds nothing.
#include <Engine/ApiImpl/LandmarkStoreBase.h>

namespace qorImpl {

class CMapPoiLandmarkStore : public CLandmarkStoreBase {
public:
    // The id is kept in the header; the store still answers the map POI store's id.
    explicit CMapPoiLandmarkStore(unsigned storeId);

    ISearchResultSet* SearchResultSet(const ISearchListener* listener) const override;
    void AsyncSearchAround(ISearchListener* listener) override;
    void AsyncSearchInArea(ISearchListener* listener) override;
    void AsyncSearchText(ISearchListener* listener) override;

    int GetLandmarkStoreId() const override;
    int GetLandmarkStoreType() const override { return 3; }
    // Opens nothing.
    int Init(bool create, const char16_t* name) override;
    // The category of that POI id; an id outside the scheme's gets an empty name and no icon. Always 0.
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override;
    // Appends every POI category; the list is not emptied first.
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override;
    // The list holds the one category whose id is landmarkId (a POI's landmark id is its category id).
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list, int landmarkId) override;
    void GetFilePath(qor::IString& out) const override;

    // The number of POI categories of the current map scheme; 0 without one.
    static int GetCategoriesCount();
};

} // namespace qorImpl
