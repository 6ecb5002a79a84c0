#pragma once
// A landmark service that lends one user store (type 1) and the map POI store with a use count taken, as the real
// manager does, a store that notes each view it joins or leaves with its use count then and knows
// the categories 4, 5 and 9, and the categories a view is told of.
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>

#include <string>
#include <vector>

namespace qortest {

// A category of id in the store of storeId, as a store sets them (-1: of no store).
inline qorImpl::CLandmarkCategory CategoryOf(int id, int storeId)
{
    qorImpl::CLandmarkCategory category;
    category.m_nId = id;
    category.m_nLandmarkStoreId = storeId;
    return category;
}

// Its categories are m_categories, without a file behind them.
class NotedLandmarkStore : public qorImpl::CLandmarkStore {
public:
    static constexpr int kStore = 0x08000005;
    explicit NotedLandmarkStore(std::vector<std::string>* heard) : m_heard(heard) {}
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override
    {
        for (int known : m_categories)
            if (known == id)
                return out.Assign(CategoryOf(id, kStore));
        return -11;
    }
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override
    {
        for (int id : m_categories)
            if (const int result = list.AppendItem(CategoryOf(id, kStore)))
                return result;
        return 0;
    }
    void AddToMapView(qorImpl::CMapView*) override
    {
        m_heard->push_back("store added, in use " + std::to_string(GetUseCount()));
    }
    void RemoveFromMapView(qorImpl::CMapView*) override
    {
        m_heard->push_back("left view, in use " + std::to_string(GetUseCount()));
    }

    std::vector<int> m_categories{4, 5, 9};

private:
    std::vector<std::string>* m_heard;
};

class OneStoreService : public qorImpl::CLandmarkStoreMgr {
public:
    explicit OneStoreService(std::vector<std::string>* heard) : store(heard) {}
    // The user store, or the map POI store (no map scheme: its categories have ids only).
    qorImpl::CLandmarkStoreBase* GetLandmarkStore(int storeId) override
    {
        qorImpl::CLandmarkStoreBase* lent = nullptr;
        if (storeId == kStore)
            lent = &store;
        else if (storeId == kMapPoisStoreId)
            lent = &pois;
        if (lent != nullptr)
            lent->IncUseCount();
        return lent;
    }
    static constexpr int kStore = NotedLandmarkStore::kStore;
    NotedLandmarkStore store;
    qorImpl::CMapPoiLandmarkStore pois{unsigned(kMapPoisStoreId)};
};

} // namespace qortest
