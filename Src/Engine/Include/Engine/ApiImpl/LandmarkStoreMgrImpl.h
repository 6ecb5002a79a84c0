#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK, with the store ids the map's landmarks carry. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>

namespace qorImpl {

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
};

} // namespace qorImpl
