#pragma once
// A landmark service that lends one user store (type 1) with a use count taken, as the real
// manager does, a store that notes each view it joins or leaves with its use count then, and the
// categories a view is told of.
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>

#include <string>
#include <vector>

namespace qortest {

class NotedLandmarkStore : public qorImpl::CLandmarkStore {
public:
    explicit NotedLandmarkStore(std::vector<std::string>* heard) : m_heard(heard) {}
    void AddToMapView(qorImpl::CMapView*) override
    {
        m_heard->push_back("store added, in use " + std::to_string(GetUseCount()));
    }
    void RemoveFromMapView(qorImpl::CMapView*) override
    {
        m_heard->push_back("left view, in use " + std::to_string(GetUseCount()));
    }

private:
    std::vector<std::string>* m_heard;
};

class OneStoreService : public qorImpl::CLandmarkStoreMgr {
public:
    explicit OneStoreService(std::vector<std::string>* heard) : store(heard) {}
    qorImpl::CLandmarkStore* GetLandmarkStore(int storeId) override
    {
        if (storeId != kStore)
            return nullptr;
        store.IncUseCount();
        return &store;
    }
    static constexpr int kStore = 0x08000005;
    NotedLandmarkStore store;
};

// A category of id in the store of storeId, as a store sets them (-1: of no store).
inline qorImpl::CLandmarkCategory CategoryOf(int id, int storeId)
{
    qorImpl::CLandmarkCategory category;
    category.m_nId = id;
    category.m_nLandmarkStoreId = storeId;
    return category;
}

} // namespace qortest
