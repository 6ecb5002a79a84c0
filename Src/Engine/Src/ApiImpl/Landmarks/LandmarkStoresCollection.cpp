/*
 * Keeps a selection of landmark categories as a map from store id to a set of category ids. The
 * bits of a store id from 27 up give its type, which decides the path: whole-store types are held
 * as an entry without categories, the generic type is translated into categories of the POI store,
 * and other ids are looked up through the manager, which lends the store for the operation.
 * Changes to single categories are made in the map first and then told to the listener. Methods
 * that return an int give 0 or a count on success and a negative code on failure.
 */
#include <Engine/ApiImpl/LandmarkStoresCollection.h>

#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Utils/System.h>

namespace qorImpl {

namespace {

// Store types whose entry selects the store whole, without a store object behind it.
bool IsWholeStoreType(int type) { return type == 2 || type == 4 || type == 5; }

// A store lent by the manager for the length of one operation.
class CLent {
public:
    // Without a manager there is no store either, so Release never reaches a null manager.
    CLent(CLandmarkStoreMgr* manager, int storeId)
        : m_manager(manager), m_store(manager ? manager->GetLandmarkStore(storeId) : nullptr)
    {
    }
    ~CLent() { Release(); }
    // Given back early: a listener told afterwards may remove the store.
    void Release()
    {
        if (m_store != nullptr)
            m_manager->ReleaseLandmarkStore(m_store);
        // Clearing the pointer makes the destructor's second call do nothing.
        m_store = nullptr;
    }
    // A copy would give the same store back twice.
    CLent(const CLent&) = delete;
    CLent& operator=(const CLent&) = delete;
    CLandmarkStoreBase* get() const { return m_store; }

private:
    CLandmarkStoreMgr* m_manager;
    CLandmarkStoreBase* m_store;
};

// The POI categories a generic category stands for; null when the mapping has no list for it.
const qor::IList<qor::ILandmarkCategory>* PoiCategoriesOf(int genericId)
{
    CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
    return mapping ? mapping->GetPoiCategories(genericId) : nullptr;
}

// Tells the listener (when set) of the store's category of id, null when the store knows no such;
// the store is given back first.
void Tell(CLandmarkStoresCollection::IListener* listener, CLent& store, int id, bool added)
{
    // With no listener the store is left lent here and the destructor of CLent gives it back.
    if (listener == nullptr)
        return;
    CLandmarkCategory category;
    // The category is looked up while the store is still lent. The listener gets a pointer to a
    // local object, valid only during the call.
    const CLandmarkCategory* told = store.get()->GetCategoryById(category, id) == 0 ? &category : nullptr;
    store.Release();
    if (added)
        listener->ItemAdded(told);
    else
        listener->ItemRemoved(told);
}

} // namespace

// The manager is taken over from the other collection, its listener is not.
CLandmarkStoresCollection::CLandmarkStoresCollection(const CLandmarkStoresCollection& other)
    : qor::ILandmarkStoresCollection(), pzAlloc(), m_manager(other.m_manager)
{
    Copy(other);
}

CLandmarkStoresCollection& CLandmarkStoresCollection::operator=(const CLandmarkStoresCollection& other)
{
    // Clearing first would empty the source when a collection is assigned to itself.
    if (&other != this) {
        m_entries.clear();
        Copy(other);
    }
    return *this;
}

void CLandmarkStoresCollection::Copy(const CLandmarkStoresCollection& other)
{
    for (auto entry = other.m_entries.begin(); entry != other.m_entries.end(); ++entry) {
        const auto made = Insert(entry->first);
        // An entry whose set could not be copied is dropped, since an empty set would pass for a
        // different selection. The copy goes on with the next entry and reports nothing.
        if (made != TEntries::iterator(nullptr) && !made->second.Assign(entry->second))
            m_entries.erase(made);
    }
}

// Returns the entry of the store, new or already there; an existing set is left as it is. An
// iterator made from nullptr means that no entry could be made, and callers must test for it
// before use.
CLandmarkStoresCollection::TEntries::iterator CLandmarkStoresCollection::Insert(int storeId)
{
    // A map whose head node was refused (made before the heap could give it) takes none: a fresh
    // one is tried.
    if (!m_entries.has_header()) {
        TEntries fresh;
        if (!fresh.has_header())
            return TEntries::iterator(nullptr);
        m_entries = std::move(fresh);
    }
    return m_entries.insert(TEntries::value_type(storeId, pz::CBitSet())).first;
}

CLandmarkStoreMgr* CLandmarkStoresCollection::Manager() const
{
    return m_manager != nullptr ? m_manager : SDK::GetLandmarkService();
}

// The index counts entries in map order, so it can shift when a store is added or removed. Out of
// range gives -12.
int CLandmarkStoresCollection::GetStoreId(int index) const
{
    if (index < 0 || index >= GetStoresCount())
        return -12;
    auto entry = m_entries.begin();
    for (int i = 0; i < index; ++i)
        ++entry;
    return entry->first;
}

// -11 means the store has no entry; a store selected whole has one with 0 members.
int CLandmarkStoresCollection::GetCategoriesCount(int storeId) const
{
    const auto found = m_entries.find(storeId);
    return found == m_entries.end() ? -11 : static_cast<int>(found->second.GetMembersCount());
}

int CLandmarkStoresCollection::GetStoreCategoryId(int storeId, int index) const
{
    const auto found = m_entries.find(storeId);
    if (found == m_entries.end())
        return -11;
    int32 id = -1;
    return index >= 0 && found->second.GetMember(uint32(index), id) ? id : -12;
}

// Gives 0 when added, -5 when already selected, -11 when the manager has no such store, -12 for a
// negative category and -14 when the entry or its set cannot be made large enough.
int CLandmarkStoresCollection::AddStoreCategoryId(int storeId, int categoryId)
{
    if (categoryId < 0) {
        pz::System::Assert(false, "categoryId >= 0", PZ_FUNC_NAME, __FILE__, __LINE__);
        // Never a member: the sets hold no negative id.
        return -12;
    }
    CLandmarkStoreMgr* manager = Manager();
    // The shift leaves the type: 268435461 is 2 * 2^27 + 5, so its type is 2.
    if ((storeId >> 27) == kGenericStoreType) {
        const qor::IList<qor::ILandmarkCategory>* pois = PoiCategoriesOf(categoryId);
        const int poiStore = manager ? manager->GetMapPoisLandmarkStoreId() : kPoiStoreId;
        for (int i = 0, n = pois ? pois->GetCount() : 0; i < n; ++i)
            if (const int result = AddStoreCategoryId(poiStore, pois->GetItem(i)->GetId()))
                return result;
        return 0;
    }
    CLent store(manager, storeId);
    if (store.get() == nullptr)
        return -11;
    auto entry = m_entries.find(storeId);
    // Remembers whether the entry is new, so that a failed Widen removes just an entry made here
    // and leaves an older selection alone.
    const bool made = entry == m_entries.end();
    if (made) {
        entry = Insert(storeId);
        if (entry == TEntries::iterator(nullptr))
            return -14;
    }
    if (!entry->second.Widen(categoryId)) {
        if (made)
            m_entries.erase(entry);
        return -14;
    }
    if (!entry->second.Set(categoryId))
        return -5;
    Tell(m_listener, store, categoryId, true);
    return 0;
}

// Null items and categories already selected are passed over. Any other failure stops the loop,
// and what was added before it stays.
int CLandmarkStoresCollection::AddStoreCategoryList(int storeId, const qor::IList<qor::ILandmarkCategory>& categories)
{
    for (int i = 0, n = categories.GetCount(); i < n; ++i) {
        const qor::ILandmarkCategory* category = categories.GetItem(i);
        if (category == nullptr)
            continue;
        const int result = AddStoreCategoryId(storeId, category->GetId());
        if (result != 0 && result != -5)
            return result;
    }
    return 0;
}

int CLandmarkStoresCollection::AddAllStoreCategories(int storeId)
{
    const int type = storeId >> 27;
    // For these types the entry itself is the selection: no store is asked for and no listener
    // told.
    if (IsWholeStoreType(type))
        return Insert(storeId) == TEntries::iterator(nullptr) ? -14 : 0;
    if (type == kGenericStoreType)
        return ForEachGeneric(storeId, &CLandmarkStoresCollection::AddStoreCategoryId, -5);
    TCategoryList categories;
    if (const int result = StoreCategories(storeId, categories))
        return result;
    return AddStoreCategoryList(storeId, categories);
}

// Gives the store back before the caller uses the list; the calls that add the categories borrow
// it again themselves.
int CLandmarkStoresCollection::StoreCategories(int storeId, TCategoryList& categories) const
{
    CLent store(Manager(), storeId);
    return store.get() == nullptr ? -11 : store.get()->GetCategories(categories);
}

int CLandmarkStoresCollection::RemoveStoreCategoryId(int storeId, int categoryId)
{
    CLandmarkStoreMgr* manager = Manager();
    if ((storeId >> 27) == kGenericStoreType) {
        const qor::IList<qor::ILandmarkCategory>* pois = PoiCategoriesOf(categoryId);
        const int poiStore = manager ? manager->GetMapPoisLandmarkStoreId() : kPoiStoreId;
        // A generic category counts as removed when at least one of its POI categories was
        // selected.
        int result = -11;
        for (int i = 0, n = pois ? pois->GetCount() : 0; i < n; ++i)
            if (RemoveStoreCategoryId(poiStore, pois->GetItem(i)->GetId()) == 0)
                result = 0;
        return result;
    }
    CLent store(manager, storeId);
    if (store.get() == nullptr)
        return -11;
    const auto entry = m_entries.find(storeId);
    if (entry == m_entries.end() || !entry->second.Reset(categoryId))
        return -11;
    // A store loses its entry with its last category, so GetStoresCount does not count it any
    // more. The iterator is invalid afterwards.
    if (entry->second.GetMembersCount() == 0)
        m_entries.erase(entry);
    Tell(m_listener, store, categoryId, false);
    return 0;
}

int CLandmarkStoresCollection::RemoveAllStoreCategories(int storeId)
{
    const int type = storeId >> 27;
    if (IsWholeStoreType(type)) {
        const auto entry = m_entries.find(storeId);
        if (entry == m_entries.end())
            return -11;
        m_entries.erase(entry);
        return 0;
    }
    if (type == kGenericStoreType)
        return ForEachGeneric(storeId, &CLandmarkStoresCollection::RemoveStoreCategoryId, -11);
    const auto entry = m_entries.find(storeId);
    if (entry == m_entries.end())
        return -11;
    TCategoryList categories;
    // Read before the entry goes: if the store cannot list its categories, the selection stays
    // unchanged.
    if (const int result = StoreCategories(storeId, categories))
        return result;
    m_entries.erase(entry);
    if (m_listener != nullptr)
        // Every category of the store, selected or not: the listener forgets them all.
        for (int i = 0, n = categories.GetCount(); i < n; ++i)
            m_listener->ItemRemoved(static_cast<const CLandmarkCategory*>(categories.GetItem(i)));
    return 0;
}

// Calls op for each generic category. The result in passes does not stop the loop: -5, already
// selected, when adding, and -11, not selected, when removing. Without a mapping there is nothing
// to do and the result is 0.
int CLandmarkStoresCollection::ForEachGeneric(int storeId, int (CLandmarkStoresCollection::*op)(int, int), int passes)
{
    CGenericCategoriesMapping* mapping = SDK::GetGenericCategories();
    const qor::IList<qor::ILandmarkCategory>* generic = mapping ? mapping->GetCategories() : nullptr;
    for (int i = 0, n = generic ? generic->GetCount() : 0; i < n; ++i) {
        const int result = (this->*op)(storeId, generic->GetItem(i)->GetId());
        if (result != 0 && result != passes)
            return result;
    }
    return 0;
}

void CLandmarkStoresCollection::RemoveAll()
{
    while (!m_entries.empty()) {
        const int storeId = m_entries.begin()->first;
        RemoveAllStoreCategories(storeId);
        // Removal can fail, for instance when the manager no longer has the store; the entry is
        // then erased here, or the loop would not end. It is looked up anew because the call above
        // may have erased it.
        const auto left = m_entries.find(storeId);
        if (left != m_entries.end())
            m_entries.erase(left);
    }
    // Emptied, the collection holds no memory at all; the next entry takes a head node anew.
    m_entries = TEntries(true);
}

// True when the whole POI list of the category is selected. One missing member gives false, an
// empty list true, and no list false.
bool CLandmarkStoresCollection::ContainsGeneric(int categoryId) const
{
    const qor::IList<qor::ILandmarkCategory>* pois = PoiCategoriesOf(categoryId);
    if (pois == nullptr)
        return false;
    for (int i = 0, n = pois->GetCount(); i < n; ++i)
        if (!Contains(kPoiStoreId, pois->GetItem(i)->GetId()))
            return false;
    return true;
}

// Compares the number of selected categories with the number there are, not the ids.
bool CLandmarkStoresCollection::ContainsAllPOICategs() const
{
    const auto found = m_entries.find(kPoiStoreId);
    return found != m_entries.end() &&
           static_cast<int>(found->second.GetMembersCount()) == CMapPoiLandmarkStore::GetCategoriesCount();
}

} // namespace qorImpl
