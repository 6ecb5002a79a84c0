/*
 * Sorts the POI categories of the map under the generic categories of the map scheme and answers
 * lookups in both directions. The first query builds everything through Init: Build makes one
 * category and one POI list per scheme record, and Map files each POI id under a mapping id. A
 * mapping id is kMappingIdBase plus the record's position in the scheme, so m_poiLists must keep
 * scheme order, while m_categories is sorted by id afterwards for the binary search in
 * GetCategory. A failed build is emptied again, so a later query starts afresh.
 */
#include <Engine/ApiImpl/GenericCategoriesMapping.h>

#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/STL/stl_algo.h>
#include <Sphere/MapSchemeResource.h>

namespace qorImpl {

namespace {

// The icon identity of every generic category.
constexpr unsigned char kGenericIconType = 31;
// A scheme record with this id has none of its own, and its category takes the mapping id instead.
constexpr uint32 kNoOwnId = 0xFFFFFFFFu;

} // namespace

CGenericCategoriesMapping::~CGenericCategoriesMapping() { Reset(); }

void CGenericCategoriesMapping::Reset()
{
    m_categories.RemoveAll();
    // The vector holds owning raw pointers, so clearing it alone would leak the lists.
    for (TCategoryList* list : m_poiLists)
        delete list;
    m_poiLists.clear();
    m_mapping.clear();
}

bool CGenericCategoriesMapping::Build(const mapcustomization::CMapSchemeResource& scheme, CLandmarkStoreBase& poiStore)
{
    const uint32 count = scheme.GetGenericPoiCategoriesCount();
    m_poiLists.set_alloc_failed(false);
    m_poiLists.reserve(m_poiLists.size() + count);
    if (m_poiLists.is_alloc_failed())
        return false;
    // Stays -1 while each record lists some POI category. If several list none, the last one
    // becomes the catch-all and the others keep empty lists.
    int catchAll = -1;
    for (uint32 position = 0; position < count; ++position) {
        const mapcustomization::CGenericPoiCategory& record = scheme.GetGenericPoiCategory(position);
        // The record at position 3 gets kMappingIdBase + 3, from which GetPoiCategories gets back
        // to m_poiLists[3].
        const unsigned mappingId = unsigned(kMappingIdBase) + position;
        CLandmarkCategory category;
        category.SetName(CString(record.GetName()));
        category.m_nId = record.GetId() == kNoOwnId ? int(mappingId) : int(record.GetId());
        category.SetIcon(icon::CProtofileIcon(record.GetIcon(), kGenericIconType, 0, 0));
        category.m_nLandmarkStoreId = kStoreId;
        if (m_categories.AppendItem(category) != 0)
            return false;
        const uint32 poiCount = record.GetMapPoiCategoriesCount();
        if (poiCount == 0)
            catchAll = int(position);
        TCategoryList* list = new TCategoryList();
        if (list == nullptr)
            return false;
        // Stored before it is filled, so that Reset frees it when a later step fails.
        m_poiLists.push_back(list);
        if (m_poiLists.is_alloc_failed()) {
            delete list;
            return false;
        }
        for (uint32 i = 0; i < poiCount; ++i)
            if (!Map(record.GetMapPoiCategoryId(i), mappingId, *list, poiStore))
                return false;
    }
    if (catchAll >= 0) {
        // The catch-all takes every POI category that no other lists.
        TCategoryList& rest = *m_poiLists[size_t(catchAll)];
        const unsigned restId = unsigned(kMappingIdBase + catchAll);
        // Runs after the loop above, because only then does m_mapping hold every id that a record
        // lists.
        for (int id = 0, n = CMapPoiLandmarkStore::GetCategoriesCount(); id < n; ++id)
            if (m_mapping.find(unsigned(id)) == m_mapping.end() && !Map(id, restId, rest, poiStore))
                return false;
    }
    return true;
}

bool CGenericCategoriesMapping::Map(int poiId, unsigned mappingId, TCategoryList& list, CLandmarkStoreBase& poiStore)
{
    // A POI category belongs to one generic category: one listed twice fails the whole build.
    if (!m_mapping.insert(pz::map<unsigned, unsigned>::value_type(unsigned(poiId), mappingId)).second)
        return false;
    qor::ILandmarkCategory* item = list.AppendItem();
    return item != nullptr && poiStore.GetCategoryById(*item, poiId) == 0;
}

bool CGenericCategoriesMapping::Init()
{
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    CLandmarkStoreMgr* manager = SDK::GetLandmarkService();
    CLandmarkStoreBase* poiStore =
        scheme && manager ? manager->GetLandmarkStore(manager->GetMapPoisLandmarkStoreId()) : nullptr;
    if (poiStore == nullptr)
        return false;

    const bool whole = Build(*scheme, *poiStore);
    manager->ReleaseLandmarkStore(poiStore);
    if (!whole) {
        // Built() goes by the category count alone, so a partial build left here would pass for a
        // complete one.
        Reset();
        return false;
    }
    std::vector<qor::LandmarkCategory>& items = m_categories.ToStd();
    // Only m_categories is reordered. From here on an index in it is no longer a scheme position.
    pz::hsort(items.begin(), items.end(), [](const qor::LandmarkCategory& a, const qor::LandmarkCategory& b) {
        return a.getConst()->GetId() < b.getConst()->GetId();
    });
    return true;
}

bool CGenericCategoriesMapping::Built() { return m_categories.GetCount() > 0 || Init(); }

const qor::IList<qor::ILandmarkCategory>* CGenericCategoriesMapping::GetPoiCategories(int mappingId)
{
    if (!Built())
        return nullptr;
    const int position = mappingId - kMappingIdBase;
    return position >= 0 && size_t(position) < m_poiLists.size() ? m_poiLists[size_t(position)] : nullptr;
}

// Returns a mapping id, which is what GetPoiCategories takes. GetCategory takes the category's own
// id, which differs when the record has one.
int CGenericCategoriesMapping::GetMappedCategory(int poiCategoryId)
{
    if (poiCategoryId < 0 || !Built())
        return -1;
    const auto found = m_mapping.find(unsigned(poiCategoryId));
    return found == m_mapping.end() ? -1 : int(found->second);
}

const qor::IList<qor::ILandmarkCategory>* CGenericCategoriesMapping::GetCategories()
{
    return Built() ? &m_categories : nullptr;
}

const qor::ILandmarkCategory* CGenericCategoriesMapping::GetCategory(int id)
{
    if (!Built())
        return nullptr;
    // Finds the first id not below the wanted one. With ids 2, 5, 9 and 5 wanted, the range goes
    // from 0..3 to 0..1 to 1..1, and item 1 matches. An id above all others ends at the count,
    // hence the null test.
    int low = 0, high = m_categories.GetCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_categories.GetItem(middle)->GetId() < id)
            low = middle + 1;
        else
            high = middle;
    }
    const qor::ILandmarkCategory* found = m_categories.GetItem(low);
    return found != nullptr && found->GetId() == id ? found : nullptr;
}

} // namespace qorImpl
