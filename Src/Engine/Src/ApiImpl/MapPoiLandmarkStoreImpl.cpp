/*
 * Presents the POI categories of the current map scheme as a landmark store. Categories are not
 * stored here: one helper builds them from the scheme at each request, so answers follow the
 * scheme that is current at that moment. Without a scheme the count is 0 and the full list gains
 * nothing. The search methods ignore their listener and deliver no result.
 */
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>

#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Sphere/MapSchemeResource.h>

namespace qorImpl {

namespace {

constexpr int kMapPoisStoreId = 0x18000000;
// The main category of map POI icons.
constexpr unsigned char kPoiIconType = 1;

// The category of POI id read from the scheme; withIcon false leaves the icon out.
CLandmarkCategory PoiCategory(const mapcustomization::CMapSchemeResource* scheme, int id, bool withIcon)
{
    // An id outside [0, count), or a missing scheme, still yields a category that carries the id
    // and the store id, but no name or icon is set on it here.
    CLandmarkCategory category;
    const int count = scheme ? static_cast<int>(scheme->GetPoiCategoriesCount()) : 0;
    if (id >= 0 && id < count) {
        category.SetName(CString(scheme->GetPoiCategory(static_cast<unsigned>(id)).GetName()));
        const mapcustomization::CLabelInfo& label = scheme->GetDefScheme().GetPoiLabelInfo(static_cast<unsigned>(id));
        // The icon is set when the caller insists or when the label has one, so withIcon false
        // drops it only for labels without an icon.
        if (withIcon || label.HasIcon())
            category.SetIcon(icon::CProtofileIcon(label.GetIcon(), kPoiIconType, static_cast<unsigned short>(id), 0));
    }
    category.m_nId = id;
    category.m_nLandmarkStoreId = kMapPoisStoreId;
    return category;
}

} // namespace

CMapPoiLandmarkStore::CMapPoiLandmarkStore(unsigned storeId) : CLandmarkStoreBase(u"MapPoi")
{
    m_Header.m_nId = static_cast<int32>(storeId);
}

ISearchResultSet* CMapPoiLandmarkStore::SearchResultSet(const ISearchListener* listener) const
{
    (void)listener;
    return nullptr;
}

void CMapPoiLandmarkStore::AsyncSearchAround(ISearchListener* listener) { (void)listener; }
void CMapPoiLandmarkStore::AsyncSearchInArea(ISearchListener* listener) { (void)listener; }
void CMapPoiLandmarkStore::AsyncSearchText(ISearchListener* listener) { (void)listener; }

int CMapPoiLandmarkStore::GetLandmarkStoreId() const { return kMapPoisStoreId; }

int CMapPoiLandmarkStore::Init(bool create, const char16_t* name)
{
    (void)create, (void)name;
    return 0;
}

int CMapPoiLandmarkStore::GetCategoryById(qor::ILandmarkCategory& out, int id)
{
    // The shared pointer keeps the scheme alive while the helper reads it through a raw pointer.
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    out.Assign(PoiCategory(scheme.get(), id, false));
    return 0;
}

int CMapPoiLandmarkStore::GetCategories(qor::IList<qor::ILandmarkCategory>& list)
{
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    const int count = scheme ? static_cast<int>(scheme->GetPoiCategoriesCount()) : 0;
    // Appends to what the list already holds; the overload for a landmark empties the list first.
    for (int id = 0; id < count; ++id)
        list.AppendItem(PoiCategory(scheme.get(), id, true));
    return 0;
}

int CMapPoiLandmarkStore::GetCategories(qor::IList<qor::ILandmarkCategory>& list, int landmarkId)
{
    list.RemoveAll();
    if (landmarkId < 0)
        pz::System::Assert(false, "nLandmarkId >= 0", PZ_FUNC_NAME, __FILE__, __LINE__);
    CLandmarkCategory category;
    // The landmark id doubles as the category id, so the list ends with a single category.
    GetCategoryById(category, landmarkId);
    list.AppendItem(category);
    return 0;
}

void CMapPoiLandmarkStore::GetFilePath(qor::IString& out) const { out.Assign(u"", -1); }

int CMapPoiLandmarkStore::GetCategoriesCount()
{
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    return scheme ? static_cast<int>(scheme->GetPoiCategoriesCount()) : 0;
}

} // namespace qorImpl
