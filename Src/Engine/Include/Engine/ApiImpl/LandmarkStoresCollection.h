#pragma once
// A set of landmark stores, each whole or with some of its categories, as the alarm service
// watches them. Until the landmarks land here it holds only what the watch needs; its owner
// completes this file.
#include <Platform/Alloc/MemMgr.h>

#include <map>
#include <set>

namespace qorImpl {

class CLandmarkStoresCollection : public pzAlloc {
public:
    // The store with every category.
    void Add(int storeId) { m_Stores[storeId].clear(); }
    // One more category of the store; a whole store stays whole.
    void Add(int storeId, int categoryId)
    {
        const auto found = m_Stores.find(storeId);
        if (found == m_Stores.end())
            m_Stores[storeId].insert(categoryId);
        else if (!found->second.empty())
            found->second.insert(categoryId);
    }
    bool Contains(int storeId) const { return m_Stores.count(storeId) != 0; }
    // A whole store contains every category.
    bool Contains(int storeId, int categoryId) const
    {
        const auto found = m_Stores.find(storeId);
        return found != m_Stores.end() && (found->second.empty() || found->second.count(categoryId) != 0);
    }

private:
    // No categories: the whole store.
    std::map<int, std::set<int>> m_Stores;
};

} // namespace qorImpl
