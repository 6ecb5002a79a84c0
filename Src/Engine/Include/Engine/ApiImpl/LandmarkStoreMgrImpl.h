#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK, with the store ids the map's landmarks carry, the stores a map view lets go of and the
// manager's listeners. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>
#include <API/List.h>
#include <API/Listener.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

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
    // The ids of all stores, in the manager's order (none until the stores land).
    virtual pz::vector<int> Enumerator() const { return pz::vector<int>(); }
    // A new store of name (id -1: the manager picks one) in folder (null: the default one): its
    // id, or a negative code when it cannot be made (-4 until the stores land).
    virtual int CreateLandmarkStore(const pz::StringW& name, int id, const pz::StringW* folder)
    {
        return (void)name, (void)id, (void)folder, -4;
    }
    // Deletes the store and its landmarks: 0, or a negative code (-11 for no such store).
    virtual int RemoveLandmarkStore(int storeId) { return (void)storeId, -11; }
    // 0, or a negative code when the listener cannot be kept.
    virtual int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) { return (void)listener, 0; }
    virtual void RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener) { (void)listener; }
    // Calls the listeners for a change of kind in the store (no listener until the manager lands).
    virtual void NotifyLandmarkStoreUpdated(int storeId, int kind, int id) { (void)storeId, (void)kind, (void)id; }
    virtual void NotifyLandmarkStoreUpdated(int storeId, int kind, const qor::List<int>& ids)
    {
        (void)storeId, (void)kind, (void)ids;
    }
    // Whether at least one listener is registered.
    virtual bool HasNotificationTarget() const { return false; }
};

} // namespace qorImpl

