#pragma once
// The landmark stores collection: per store id the set of its selected category ids as a bit set.
// An entry with no member selects its store whole (the map's addresses, cities and type-5 stores).
// Generic categories (store type 8) stand for their map POI categories, which are selected in the
// map POI store's entry instead. Stores are borrowed from the manager for the length of a call.
// API thread, under the SDK lock; the listener is called synchronously.
#include <API/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/BitSet.h>
#include <Platform/STL/map.h>

namespace qorImpl {

class CLandmarkStoreMgr;

class CLandmarkStoresCollection : public qor::ILandmarkStoresCollection, public pzAlloc {
public:
    using TCategoryList = CObjListImpl<qor::ILandmarkCategory, CLandmarkCategory, qor::LandmarkCategory>;
    // Told of each category that comes in or goes, with the store's category (null when the store
    // does not know the id).
    using IListener = TCategoryList::IListImplListener;
    static constexpr int kPoiStoreId = 0x18000000;

    // The manager stores are borrowed from; null asks the SDK's at each call.
    explicit CLandmarkStoresCollection(CLandmarkStoreMgr* manager = nullptr) : m_manager(manager) {}
    // Copies take the entries (those whose set can be copied); the listener and manager stay.
    CLandmarkStoresCollection(const CLandmarkStoresCollection& other);
    CLandmarkStoresCollection& operator=(const CLandmarkStoresCollection& other);
    // Tells nobody.
    ~CLandmarkStoresCollection() override = default;

    int GetStoresCount() const override { return static_cast<int>(m_entries.size()); }
    int GetStoreId(int index) const override;
    bool Contains(int storeId) const override { return m_entries.find(storeId) != m_entries.end(); }
    int GetCategoriesCount(int storeId) const override;
    int GetStoreCategoryId(int storeId, int index) const override;
    int AddStoreCategoryId(int storeId, int categoryId) override;
    // Goes on over categories already selected.
    int AddStoreCategoryList(int storeId, const qor::IList<qor::ILandmarkCategory>& categories) override;
    int AddAllStoreCategories(int storeId) override;
    int RemoveStoreCategoryId(int storeId, int categoryId) override;
    int RemoveAllStoreCategories(int storeId) override;
    // Entries that cannot be removed the ordinary way (their store gone) go silently; the emptied
    // collection holds no memory.
    void RemoveAll() override;
    bool Contains(int storeId, int categoryId) const override
    {
        if ((storeId >> 27) == kGenericStoreType)
            return ContainsGeneric(categoryId);
        const auto found = m_entries.find(storeId);
        return found != m_entries.end() && found->second.Contains(categoryId);
    }

    // Not owned; null for none.
    void SetListener(IListener* listener) { m_listener = listener; }
    // Whether the map POI store's entry holds as many categories as the map scheme has.
    bool ContainsAllPOICategs() const;

private:
    using TEntries = pz::map<int, pz::CBitSet>;
    static constexpr int kGenericStoreType = 8;

    CLandmarkStoreMgr* Manager() const;
    // The categories of a registered store: 0, -11 when it is not registered, or the store's failure.
    int StoreCategories(int storeId, TCategoryList& categories) const;
    // The entry of storeId, made with an empty set when there is none; null without memory.
    TEntries::iterator Insert(int storeId);
    bool ContainsGeneric(int categoryId) const;
    // op(storeId, id) for each generic category of the mapping in its order: the first result that
    // is neither 0 nor passes, else 0.
    int ForEachGeneric(int storeId, int (CLandmarkStoresCollection::*op)(int, int), int passes);
    void Copy(const CLandmarkStoresCollection& other);

    TEntries m_entries;
    IListener* m_listener = nullptr;
    CLandmarkStoreMgr* m_manager = nullptr;
};

} // namespace qorImpl
