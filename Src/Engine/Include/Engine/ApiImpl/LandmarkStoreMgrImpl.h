#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK, with the store ids the map's landmarks carry. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>

namespace qorImpl {

class CLandmarkStore;

class CLandmarkStoreMgr : public qor::ILandmarkStoreManager {
public:
    CLandmarkStoreMgr() = default;
    virtual ~CLandmarkStoreMgr() = default;
    // Prepares the stores; false on failure.
    virtual bool Init() { return true; }

    // The id of the store of a kind: the kind in bits 27 and up.
    static int GetLandmarkStoreId(qor::ELandmarkStoreType type) { return int(unsigned(type) << 27); }
    // The store of address points.
    static int GetAddressLandmarkStoreId() { return 0x10000000; }
    // The kind of the store of storeId, read off its top bits (3: the map's points of interest).
    virtual int GetLandmarkStoreType(int storeId) const { return int(unsigned(storeId) >> 27); }
    // The store of storeId with a use count taken, which the caller gives back; null when there is
    // none (always, until the stores land here).
    virtual CLandmarkStore* GetLandmarkStore(int storeId) { return (void)storeId, nullptr; }
};

} // namespace qorImpl
