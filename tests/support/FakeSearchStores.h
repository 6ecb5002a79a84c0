#pragma once
// A user landmark store that a search run can search (a fake dataset answering inside its start
// call) with one category, and a store manager that lends the test's stores by id and counts their
// returns.
#include "support/FakeSearchDatasets.h"
#include "support/LentLandmarkStore.h"
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>

#include <map>
#include <string>
#include <vector>

namespace qortest {

class SearchableStore : public qorImpl::CLandmarkStore, public FakeSearchDataset {
public:
    SearchableStore(std::string name, std::vector<std::string>* journal, int type = 1)
        : FakeSearchDataset(std::move(name), journal, eInsideStart), m_type(type)
    {
    }
    int GetLandmarkStoreType() const override { return m_type; }
    ISearchLocationDataset* SearchDataset() override { return static_cast<FakeSearchDataset*>(this); }
    // One category of its own, kCategory, without a file behind it.
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override
    {
        return id == kCategory ? out.Assign(CategoryOf(id, GetLandmarkStoreId())) : -11;
    }
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override
    {
        return list.AppendItem(CategoryOf(kCategory, GetLandmarkStoreId()));
    }
    static constexpr int kCategory = 10000;
    int m_type;
};

class StoreManager : public qorImpl::CLandmarkStoreMgr {
public:
    qorImpl::CLandmarkStore* GetLandmarkStore(int id) override
    {
        const auto found = m_stores.find(id);
        if (found == m_stores.end())
            return nullptr;
        found->second->IncUseCount();
        return found->second;
    }
    void ReleaseLandmarkStore(qor::ILandmarkStore* store) override
    {
        ++m_releases[static_cast<qorImpl::CLandmarkStore*>(store)];
        qorImpl::CLandmarkStoreMgr::ReleaseLandmarkStore(store);
    }
    std::map<int, qorImpl::CLandmarkStore*> m_stores;
    std::map<qorImpl::CLandmarkStore*, int> m_releases;
};

} // namespace qortest
