#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK, with the store ids the map's landmarks carry, the stores a map view lets go of and the
// manager's listeners. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>
#include <API/Listener.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>

namespace qorImpl {

class CLandmarkStoreMgr : public qor::ILandmarkStoreManager {
public:
    CLandmarkStoreMgr() = default;
    virtual ~CLandmarkStoreMgr() = default;
    // Prepares the stores; false on failure.
    virtual bool Init() { return true; }

    // The id of the store of a kind: the kind in bits 27 and up.
    static int GetLandmarkStoreId(qor::ELandmarkStoreType type) { return int(unsigned(type) << 27); }
    // The kind of a store id.
    static int GetLandmarkStoreType(int storeId) { return int(unsigned(storeId) >> 27); }
    // The store of address points.
    static int GetAddressLandmarkStoreId() { return 0x10000000; }

    // The store of id with its use count raised, which the borrower gives back through
    // ReleaseLandmarkStore; null when there is none (always, until the stores land here).
    virtual CLandmarkStore* GetLandmarkStore(int storeId) { return (void)storeId, nullptr; }
    // Lowers the use count GetLandmarkStore raised.
    virtual void ReleaseLandmarkStore(CLandmarkStore* store)
    {
        if (store != nullptr && store->GetUseCount() > 0)
            store->DecUseCount();
    }
    // 0, or a negative code when the listener cannot be kept.
    virtual int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) { return (void)listener, 0; }
    virtual void RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener) { (void)listener; }
};

} // namespace qorImpl

