#pragma once
// A landmark category: a named group of landmarks within one store. Until the landmarks land here
// it holds only the ids a map view asks of a category added to it; its owner completes this file.
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CLandmarkCategory : public pzAlloc {
public:
    CLandmarkCategory() = default;
    CLandmarkCategory(int id, int storeId) : m_Id(id), m_StoreId(storeId), m_HasStore(true) {}
    virtual ~CLandmarkCategory() = default;

    int GetId() const { return m_Id; }
    // The store holding the category; -11 for a category of no store.
    int GetLandmarkStoreId() const { return m_HasStore ? m_StoreId : -11; }

private:
    int m_Id = 0;
    int m_StoreId = 0;
    bool m_HasStore = false;
};

} // namespace qorImpl
