#pragma once
// A set of landmark stores, each whole or with some of its categories: what a map view shows and
// what the alarm service watches. A store's categories are not listed here (the stores know
// them), so a whole store is kept as "every category but these".
#include <API/LandmarkStoresCollection.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_set>

namespace qorImpl {

class CLandmarkStoresCollection : public qor::ILandmarkStoresCollection, public pzAlloc {
public:
    // Told of each (store, category) pair that comes in or goes; category -1 stands for every
    // category of the store.
    class IListener {
    public:
        virtual ~IListener() = default;
        virtual void ItemAdded(int storeId, int categoryId) = 0;
        virtual void ItemRemoved(int storeId, int categoryId) = 0;
    };
    static constexpr int kAllCategories = -1;
    // The store of the map's points of interest (store type 3).
    static constexpr int kPoiStoreId = 0x18000000;

    // Not owned; null for none.
    void SetListener(IListener* listener) { m_listener = listener; }

    // The store with every category.
    void Add(int storeId)
    {
        TStore& store = m_stores[storeId];
        store.whole = true;
        store.categories.clear();
        Tell(true, storeId, kAllCategories);
    }
    void AddAllStoreCategories(int storeId) { Add(storeId); }
    // One more category of the store; a whole store stays whole.
    void Add(int storeId, int categoryId)
    {
        if (Contains(storeId, categoryId))
            return;
        TStore& store = m_stores[storeId];
        if (store.whole)
            store.categories.erase(categoryId);
        else
            store.categories.insert(categoryId);
        Tell(true, storeId, categoryId);
    }
    // A store whose last category goes leaves the collection.
    void RemoveStoreCategoryId(int storeId, int categoryId)
    {
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end() || !Contains(storeId, categoryId))
            return;
        TStore& store = found->second;
        if (store.whole)
            store.categories.insert(categoryId);
        else if (store.categories.erase(categoryId) != 0 && store.categories.empty())
            m_stores.erase(found);
        Tell(false, storeId, categoryId);
    }
    void RemoveAllStoreCategories(int storeId)
    {
        if (m_stores.erase(storeId) != 0)
            Tell(false, storeId, kAllCategories);
    }

    bool Contains(int storeId) const { return m_stores.count(storeId) != 0; }
    bool Contains(int storeId, int categoryId) const
    {
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end())
            return false;
        const bool listed = found->second.categories.count(categoryId) != 0;
        return found->second.whole ? !listed : listed;
    }
    // Whether the point-of-interest store is in with none of its categories left out.
    bool ContainsAllPOICategs() const
    {
        const auto found = m_stores.find(kPoiStoreId);
        return found != m_stores.end() && found->second.whole && found->second.categories.empty();
    }
    int GetStoresCount() const { return static_cast<int>(m_stores.size()); }
    // In ascending id order; -1 outside 0..count-1.
    int GetStoreId(int index) const
    {
        if (index < 0 || index >= GetStoresCount())
            return -1;
        return std::next(m_stores.begin(), index)->first;
    }

    // The categories listed for the store, ascending; a whole store lists none (its categories
    // are the store's own).
    pz::vector<int> GetStoreCategoryIds(int storeId) const
    {
        pz::vector<int> ids;
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end() || found->second.whole)
            return ids;
        for (int id : found->second.categories)
            ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private:
    struct TStore {
        bool whole = false;
        // Whole: the categories left out; otherwise the categories in. Hashed: the current view's
        // filter looks a category up for each label the map builds.
        std::unordered_set<int> categories;
    };
    void Tell(bool added, int storeId, int categoryId)
    {
        if (m_listener == nullptr)
            return;
        if (added)
            m_listener->ItemAdded(storeId, categoryId);
        else
            m_listener->ItemRemoved(storeId, categoryId);
    }

    std::map<int, TStore> m_stores;
    IListener* m_listener = nullptr;
};

} // namespace qorImpl
